#pragma once
// new_database: makes a new site database file from the template under a name the user gives.
#include <QDialog>

class ProgramContext;
class QLabel;
class QLineEdit;
class QPushButton;

class new_database : public QDialog
{
    Q_OBJECT
public:
    explicit new_database(ProgramContext &ctx, QWidget *parent = nullptr);

    void login_Click();
    void zbButtons_H2_Click();
    void FileRes1();

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    // The name box; objectName "new_database" (a C++ member cannot share its class's name).
    QLineEdit *nameBox = nullptr;
    QPushButton *login = nullptr;        // OK
    QPushButton *zbButtons_H2 = nullptr; // Cancel

    // Cancel, Escape and the close box: back to the login window.
    void reject() override;

private:
    ProgramContext &ctx;
};
