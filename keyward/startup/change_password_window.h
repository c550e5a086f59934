#pragma once
// change_pass: changes the password of the first program login of the open site file.
#include "platform/dao/dao.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class ProgramContext;

class change_pass : public QDialog
{
    Q_OBJECT
public:
    // `databasePath` is the main window's database_path.
    change_pass(ProgramContext &ctx, const QString &databasePath, QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label8 = nullptr;
    QLineEdit *current_pass = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *new_pass1 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *new_pass2 = nullptr;
    QPushButton *login = nullptr;
    QPushButton *zbButtons_H2 = nullptr;
    // Below the visible area.
    QLabel *Label2 = nullptr;
    QLineEdit *current_user = nullptr;
    QLabel *Label9 = nullptr;
    QLineEdit *txtnewuser = nullptr;
    QLabel *Label10 = nullptr;
    QLabel *Label7 = nullptr; // the first login's user name
    QLabel *Label6 = nullptr;
    QLabel *Label11 = nullptr; // stays empty: the stored password is a hash and is never shown

private:
    void loginClick();

    ProgramContext &m_ctx;
    dao::Database m_db;
    dao::Recordset m_rs; // the first login's row, from load to unload
    bool m_haveFirstRow = false;
    QString m_storedHash;
};
