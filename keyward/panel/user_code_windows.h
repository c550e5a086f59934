#pragma once
// The two windows that send the "cu" command through the main window's connection: the saving
// window Form3 and the confirmation delete_users.
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class ucProgressBar;
class QPushButton;
class QTimer;
class ProgramContext;

// What the two windows need of the main window: its connection, its shared state and the
// operations they call back.
class UserCodeHost
{
public:
    virtual ~UserCodeHost() = default;
    virtual ProgramContext &context() = 0;
    virtual bool panelConnected() const = 0;
    // One "cu" command's line, and the user number it names.
    virtual void sendToPanel(const QString &userNumber, const QString &line) = 0;
    virtual QString masterCode() const = 0;
    virtual QString proxReply() const = 0;
    virtual QString userCodeText() const = 0;
    virtual QString qdCommand() const = 0;
    virtual void setLastUserFrame(const QString &line) = 0;
    virtual void Label21_Click() = 0;
    // The text of the number list, and making a number selectable again.
    virtual QString userNumbersText() const = 0;
    virtual void enableUserNumber(int number) = 0;
    virtual void delete_user() = 0;
};

// Form3: "Saving...", drives its bar every 10 ms, sends the two set messages and has the main
// window store the record.
class Form3 : public QDialog
{
    Q_OBJECT
public:
    explicit Form3(UserCodeHost &host, QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr; // the user number being saved, set by the caller
    ucProgressBar *Bar = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    // A save, once begun, runs to its end: neither Escape nor the close box ends it.
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void tick();
    bool sendSetMessage(const QString &codeField);

    UserCodeHost &m_host;
    bool m_ended = false;
};

// delete_users: "Delete User...", asks before the person's code is cleared in the panel.
class delete_users : public QDialog
{
    Q_OBJECT
public:
    explicit delete_users(UserCodeHost &host, QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLabel *mess = nullptr; // the question, set by the caller
    QCheckBox *Check1 = nullptr;
    QPushButton *yes = nullptr;
    QPushButton *no = nullptr;

private:
    void yesClicked();

    UserCodeHost &m_host;
};
