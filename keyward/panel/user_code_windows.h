#pragma once
// The two windows that send the "cu" command through the main window's connection: the saving
// window Form3 and the confirmation delete_users.
#include "keyward/protocol/user_code_commands.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

#include <optional>

class QCheckBox;
class QLabel;
class ucProgressBar;
class QPushButton;
class QTimer;
class ProgramContext;

// The "cu" frames of one save, in the order they go: the old number cleared when the person
// moves, the number's code cleared, the frame that carries the code.
enum class SaveFrame : int { None, ClearOld, Clear, Code };

// What the two windows need of the main window: its connection, its shared state and the
// operations they call back.
class UserCodeHost
{
public:
    virtual ~UserCodeHost() = default;
    virtual ProgramContext &context() = 0;
    virtual bool panelConnected() const = 0;
    // A connection attempt is under way.
    virtual bool panelConnecting() const = 0;
    // Before the first frame: while answers to earlier commands may still come, the link is
    // opened anew, so none of them can be taken for this one's (true; the first frame then
    // waits for the connect).
    virtual bool openLinkAnew() = 0;
    // One "cu" command's line, the user number it names and the frame of a save it is.
    virtual void sendToPanel(const QString &userNumber, const QString &line,
                             SaveFrame frame = SaveFrame::None) = 0;
    virtual QString masterCode() const = 0;
    virtual QString qdCommand() const = 0;
    virtual void setLastUserFrame(const QString &line) = 0;
    // The code the save stores and the field that encodes it; none when the field cannot be
    // built for exactly that code.
    virtual std::optional<cu::PanelCode> codeToSend() const = 0;
    // When a save or a delete is about to send: false when the site file was replaced since it
    // was listed, or its people cannot be read (the host has said why), and nothing may be sent.
    virtual bool siteFileReady() = 0;
    // Just before the first frame: false when nothing may be sent (the host has said why), as
    // when the site file could not store the person now.
    virtual bool beginSave(const cu::PanelCode &code) = 0;
    // Just before the delete frame of that number, likewise. The host deletes the row once the
    // panel has taken the frame.
    virtual bool beginDelete(const QString &userNumber) = 0;
    // Whether the save or delete still waits for the panel to take the frame that carries the
    // code (no code, for a delete).
    virtual bool saveWaiting() const = 0;
    // It ends without that answer: the link was lost, or the panel stayed silent.
    virtual void saveUnanswered(bool linkLost) = 0;
    // Before the delete frame: true when the selected row is gone or cannot be read (the host
    // has said so), and nothing may be sent.
    virtual bool selectedRowGone() = 0;
    // The text of the number list.
    virtual QString userNumbersText() const = 0;
};

// How long a save or a delete waits for the panel to answer the frame that carries the code.
constexpr int SaveAnswerWaitMs = 5000;
// How long its first frame waits for a link opened anew; then it goes on as not connected.
constexpr int LinkAnewWaitMs = 5000;

// That wait, from the link's opening on.
class LinkAnewWait
{
public:
    void start() { m_time.start(); }
    bool started() const { return m_time.isValid(); }
    void stop() { m_time.invalidate(); }
    // Still waiting: the attempt runs and has time left.
    bool waiting(const UserCodeHost &host) const;

private:
    QElapsedTimer m_time;
};

// The wait for that answer, ticked by the window's 10 ms timer. Counted in ticks as well as in
// time: a window held up by a slow site file does not time out the answer that waits behind it.
class AnswerWait
{
public:
    enum class Outcome { Waiting, Ended, LinkLost, Silent };
    void start();
    bool started() const { return m_started; }
    Outcome tick(const UserCodeHost &host);

private:
    bool m_started = false;
    QElapsedTimer m_time;
    int m_ticks = 0;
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
    bool begin();
    void end();
    bool sendSetMessage(const QString &codeField, SaveFrame frame);

    UserCodeHost &m_host;
    bool m_ended = false;
    // Fixed once, before the first frame.
    std::optional<cu::PanelCode> m_code;
    bool m_begun = false;
    bool m_linkChecked = false;
    LinkAnewWait m_link;
    AnswerWait m_answer;
};

// delete_users: "Delete User...", asks before the person's code is cleared in the panel, and
// waits for the panel to take the delete.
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

protected:
    // While the panel's answer is awaited, neither "No", Escape nor the close box ends it.
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void yesClicked();
    void tick();

    UserCodeHost &m_host;
    QTimer *m_timer = nullptr;
    bool m_linkAsked = false;
    LinkAnewWait m_link;
    AnswerWait m_answer;
};
