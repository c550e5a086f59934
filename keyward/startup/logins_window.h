#pragma once
// Form6: lists, adds, edits and deletes the program logins of the open site file;
// Form7: asks before one is deleted.
#include "platform/dao/dao.h"

#include <QDialog>
#include <QStringList>
#include <QVariant>

class Pelk_Button;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class ProgramContext;

// The default login of every new site file; it cannot be edited or deleted here. Two names are
// the same name when they are equal ignoring case (every letter, not ASCII only), and nothing
// else: Add, rename and delete all judge a name by this one rule.
inline const QString DefaultLoginName = QStringLiteral("quilt");
bool isDefaultLogin(const QString &username);

// The list's text for a login: "name (type)", an empty type showing as Administrator.
QString loginEntry(const QString &username, const QString &type);

class Form6 : public QDialog
{
    Q_OBJECT
public:
    // `siteFile` is the full path of the site file chosen at the login.
    Form6(ProgramContext &ctx, const QString &siteFile, QWidget *parent = nullptr);

    // Deletes the login found by the last selection and lists the logins again.
    void DeleteUser();

    QLabel *Label1 = nullptr;
    QLabel *Label20 = nullptr;
    QLabel *Label38 = nullptr;
    QListWidget *lstdata = nullptr;
    Pelk_Button *add_button = nullptr;
    Pelk_Button *cmdEdit = nullptr;
    Pelk_Button *delete_ = nullptr; // objectName "delete"
    QLabel *Label19 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *txtuser = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *txtpass = nullptr;
    QLabel *Label5 = nullptr;
    QComboBox *type_box = nullptr;
    QPushButton *ok_button = nullptr;
    QPushButton *zbButtons_H2 = nullptr;
    QLabel *save_type = nullptr;
    QLabel *Label12 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr, *Label17 = nullptr;
    QLabel *Label9 = nullptr, *Label10 = nullptr, *Label11 = nullptr, *Label18 = nullptr;
    QLabel *Label15 = nullptr, *Label14 = nullptr, *Label13 = nullptr, *Label16 = nullptr;

private:
    void buildList();
    void lstdataClick();
    void addButtonClick();
    void cmdEditClick();
    void okButtonClick();
    void ConfirmDeleteUser();
    void showError(const QString &text);
    void showStoredPassword(bool hasPassword);
    bool nameTaken(const QString &username, const QVariant &exceptId) const;
    void storeFailed(const QString &done, const QString &username, const QString &why);
    // A Save or Delete of a login whose row the selection could not read: told as the store
    // that could not be done, the boxes kept. False when the selection was read.
    bool selectionUnread(const QString &done);

    ProgramContext &m_ctx;
    QString m_siteFile;
    dao::Database m_db;
    dao::Recordset m_rs; // the last query: after a selection, the selected login's row
    QStringList m_listedNames;
    QList<QVariant> m_listedIds; // the ID of each listed name
    // The selected login's name as stored; its row is found again by ID, never by its text.
    QString m_selectedName;
    // The ID of the login whose data the boxes show; none after "Add a User" or a new list.
    QVariant m_shownId;
    // Why the selected login's row could not be read (the site file could not be read); empty
    // when it was read, or when no login is selected.
    QString m_selectionUnreadable;
    bool m_building = false;
    // The password box shows a stand-in for the stored password; a save keeps the stored one.
    bool m_storedPasswordKept = false;
};

class Form7 : public QDialog
{
    Q_OBJECT
public:
    explicit Form7(Form6 &owner);

    QLabel *Label1 = nullptr;
    QLabel *mess = nullptr;
    QCheckBox *Check1 = nullptr;
    QPushButton *yes = nullptr;
    QPushButton *no = nullptr;
    QLabel *Image1 = nullptr;
};
