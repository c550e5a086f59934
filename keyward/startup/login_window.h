#pragma once
// Form2: picks a site database file (or makes a new one) and logs the user in against its
// program logins.
#include "platform/dao/dao.h"

#include <QWidget>

#include <functional>
#include <memory>

class AppMessenger;
class Main;
class ProgramContext;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The account type a login row's `type` gives: empty counts as "Administrator".
QString account_type(const QString &storedType);

// Names of the site files in `folder`, in name order (letter case ignored): names ending
// exactly in ".mdb" and longer than those four characters.
QStringList databaseFiles(const QString &folder);

class Form2 : public QWidget
{
    Q_OBJECT
public:
    explicit Form2(ProgramContext &ctx);
    ~Form2() override;

    void Label8_Click();
    void login_Click();
    void database_SelectionMade(const QString &text);
    // Makes the listed file `fileName` the chosen one, as picking it in the list does.
    void pickDatabase(const QString &fileName);

    // How the program ends "at once" (Cancel, closing); tests replace it.
    std::function<void()> endProgram;

    QComboBox *database = nullptr;
    QLineEdit *txtuser = nullptr;
    QLineEdit *txtpass = nullptr;
    QPushButton *login = nullptr;
    QPushButton *zbButtons_H2 = nullptr; // Cancel
    QPushButton *zbButtons_H1 = nullptr; // About
    QTimer *Timer1 = nullptr;
    QLabel *KW_version = nullptr;
    QLabel *KW_Build = nullptr;
    QLabel *KW_release = nullptr;
    QLabel *Label8 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label4 = nullptr;
    QFrame *Frame1 = nullptr;

    AppMessenger *objApp = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fillList();
    void endWithExit();

    ProgramContext &ctx;
    std::unique_ptr<Main> m_main;
    // The last attempt's handles, kept until the next attempt replaces them.
    dao::Database m_db;
    dao::Recordset m_rs;
};
