#include "keyward/panel/user_code_windows.h"
#include "keyward/protocol/crlf.h"

#include "keyward/base/step.h"
#include "keyward/controls/twips.h"
#include "keyward/controls/uc_progress_bar.h"
#include "keyward/controls/window_parts.h"
#include "keyward/protocol/tavlin_checksum.h"
#include "keyward/protocol/user_code_commands.h"
#include "keyward/startup/message_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

void AnswerWait::start()
{
    m_started = true;
    m_ticks = 0;
    m_time.start();
}

AnswerWait::Outcome AnswerWait::tick(const UserCodeHost &host)
{
    // The host has taken the answer, and stored, deleted or told the failure.
    if (!host.saveWaiting())
        return Outcome::Ended;
    if (!host.panelConnected())
        return Outcome::LinkLost;
    if (++m_ticks >= SaveAnswerWaitMs / 10 && m_time.elapsed() >= SaveAnswerWaitMs)
        return Outcome::Silent;
    return Outcome::Waiting;
}

bool LinkAnewWait::waiting(const UserCodeHost &host) const
{
    return started() && !host.panelConnected() && host.panelConnecting() &&
           m_time.elapsed() < LinkAnewWaitMs;
}

Form3::Form3(UserCodeHost &host, QWidget *parent)
    : QDialog(parent)
    , m_host(host)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Saving..."));
    setFixedSize(twips(4995), twips(2400));

    Label1 = label(this, "Label1", QStringLiteral("Saving"), twipsRect(240, 120, 4500, 495));
    QFont heading = Label1->font();
    heading.setBold(true);
    heading.setPointSize(heading.pointSize() + 6);
    Label1->setFont(heading);
    Label2 = label(this, "Label2", QStringLiteral("Please Wait... Saving data to Tavlin"),
                   twipsRect(240, 720, 4500, 285));
    Label3 = label(this, "Label3", QString(), twipsRect(240, 1080, 1500, 285));

    Bar = new ucProgressBar(this);
    Bar->setObjectName(QStringLiteral("Bar"));
    Bar->setGeometry(twipsRect(600, 1560, 3735, 255));
    Bar->setScrolling(9);
    Bar->setShowText(true);
    Bar->setColor(64); // RGB(64, 0, 0), red in the low byte
    Bar->setMax(100);
    Bar->setValue(0);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, &Form3::tick);
    Timer1->start();
}

bool Form3::sendSetMessage(const QString &codeField, SaveFrame frame)
{
    const QString message =
        cu::setMessage(Label3->text(), m_host.masterCode(), codeField, m_host.qdCommand());
    if (message.isEmpty())
        return false;
    const QString sent = panelLine(message);
    step([&] { m_host.sendToPanel(Label3->text(), sent, frame); });
    step([&] { m_host.setLastUserFrame(sent); });
    return true;
}

void Form3::reject() {}

void Form3::closeEvent(QCloseEvent *event)
{
    if (!m_ended)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void Form3::end()
{
    Timer1->stop();
    m_ended = true;
    accept();
}

bool Form3::begin()
{
    // A file moved over the site file since "Save" was clicked gets nothing.
    if (!m_host.siteFileReady()) {
        end();
        return false;
    }
    // The code field is fixed here, before anything is sent: a plug-in answer that changes
    // later cannot change what the second frame carries or what the row stores.
    m_code = m_host.codeToSend();
    if (!m_code) {
        end();
        showMessage(m_host.context(), QStringLiteral("User Code Error..."),
                    QStringLiteral("The code of User Number '") + Label3->text() +
                        QStringLiteral("' could not be prepared for the Tavlin: the prox-card "
                                       "plug-in has not answered for exactly this code.") +
                        CRLF + CRLF +
                        QStringLiteral("Nothing was sent to the Tavlin and nothing was stored. "
                                       "Click 'Save' again."),
                    MessagePicture::Stop, true);
        return false;
    }
    if (!m_host.beginSave(*m_code)) {
        end();
        return false;
    }
    m_begun = true;
    return true;
}

void Form3::tick()
{
    setWindowTitle(Label1->text() + QStringLiteral("..."));

    if (!m_linkChecked) {
        m_linkChecked = true;
        if (m_host.panelConnected() && m_host.openLinkAnew())
            m_link.start();
    }

    if (m_answer.started()) {
        switch (m_answer.tick(m_host)) {
        case AnswerWait::Outcome::Waiting:
            break;
        case AnswerWait::Outcome::Ended:
            end();
            break;
        case AnswerWait::Outcome::LinkLost:
            end();
            m_host.saveUnanswered(true);
            break;
        case AnswerWait::Outcome::Silent:
            end();
            m_host.saveUnanswered(false);
            break;
        }
        return;
    }

    if (Bar->Value() >= 100) {
        end();
        return;
    }
    // The first frame waits for a link opened anew; one that does not come is no link.
    if (Bar->Value() == 89 && m_link.waiting(m_host))
        return;
    Bar->setValue(Bar->Value() + 1);

    if (Bar->Value() == 90) {
        if (m_host.panelConnected() && begin())
            sendSetMessage(cu::ClearedCodeField, SaveFrame::Clear);
        return;
    }
    if (Bar->Value() == 95) {
        if (m_host.panelConnected()) {
            if (!m_begun && !begin())
                return;
            // A refusal of an earlier frame has already ended the save.
            if (!m_host.saveWaiting()) {
                end();
                return;
            }
            if (!sendSetMessage(m_code->field, SaveFrame::Code)) {
                end();
                m_host.saveUnanswered(false);
                return;
            }
            m_answer.start();
        } else if (m_begun) {
            // The link went between the two frames: the number's code may be cleared already.
            end();
            m_host.saveUnanswered(true);
        } else {
            // The bar runs on while the message is open and closes the window at 100.
            showMessage(m_host.context(), QStringLiteral("Connection Error..."),
                        QStringLiteral("You are not connected to the Tavlin.") + CRLF + CRLF +
                            QStringLiteral("You must be connected to the Tavlin when sending "
                                           "Tavlin user codes."),
                        MessagePicture::Stop, true);
        }
    }
}

delete_users::delete_users(UserCodeHost &host, QWidget *parent)
    : QDialog(parent)
    , m_host(host)
{
    setObjectName(QStringLiteral("delete_users"));
    setWindowTitle(QStringLiteral("Delete User..."));
    setFixedSize(twips(5400), twips(2760));

    Label1 = label(this, "Label1", QStringLiteral("Delete User"), twipsRect(240, 120, 4800, 495));
    QFont heading = Label1->font();
    heading.setBold(true);
    heading.setPointSize(heading.pointSize() + 6);
    Label1->setFont(heading);
    mess = label(this, "mess", QStringLiteral("Are you sure you want to delete"),
                 twipsRect(240, 720, 4920, 735));
    mess->setWordWrap(true);

    Check1 = new QCheckBox(QStringLiteral("Automatically delete"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setGeometry(twipsRect(240, 1560, 2400, 285));
    Check1->setEnabled(false);

    yes = button(this, "yes", QStringLiteral("Yes"), twipsRect(2760, 2160, 1095, 375));
    no = button(this, "no", QStringLiteral("No"), twipsRect(3960, 2160, 1095, 375));
    yes->setAutoDefault(false);
    no->setAutoDefault(false);

    connect(yes, &QPushButton::clicked, this, &delete_users::yesClicked);
    connect(no, &QPushButton::clicked, this, &delete_users::reject);

    m_timer = new QTimer(this);
    m_timer->setInterval(10);
    connect(m_timer, &QTimer::timeout, this, &delete_users::tick);
}

void delete_users::reject()
{
    if (!m_answer.started() && !m_link.started())
        QDialog::reject();
}

void delete_users::closeEvent(QCloseEvent *event)
{
    if ((m_answer.started() && m_timer->isActive()) || m_link.started())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void delete_users::yesClicked()
{
    if (m_answer.started() || m_link.started())
        return;
    if (m_host.panelConnected()) {
        // The file is checked as the answer is given: it may have been replaced while the
        // question was open.
        if (!m_host.siteFileReady()) {
            QDialog::reject();
            return;
        }
        // The delete frame waits for a link opened anew, the question staying up meanwhile;
        // once is enough, as the old link's answers are forgotten with it.
        const bool askLink = !m_linkAsked;
        m_linkAsked = true;
        if (askLink && m_host.openLinkAnew()) {
            yes->setEnabled(false);
            no->setEnabled(false);
            m_link.start();
            m_timer->start();
            return;
        }
        // A row another program removed, or one that cannot be read, gets no frame.
        if (m_host.selectedRowGone()) {
            accept();
            return;
        }
        QString number;
        step([&] { number = m_host.userNumbersText(); });
        // No frame for a number the panel does not have: nothing is cleared, nothing deleted.
        const QString message = cu::deleteMessage(number, m_host.masterCode());
        if (message.isEmpty()) {
            showMessage(m_host.context(), QStringLiteral("Delete Error..."),
                        QStringLiteral("Nothing was sent to the Tavlin: the stored user number '") +
                            number + QStringLiteral("' is not a Tavlin user number (001 to 199).") +
                            CRLF + CRLF + QStringLiteral("The user was not deleted."),
                        MessagePicture::Stop, true);
            QDialog::reject();
            return;
        }
        if (!m_host.beginDelete(number)) {
            QDialog::reject();
            return;
        }
        // The row goes once the panel has taken the frame; until then the question stays up.
        yes->setEnabled(false);
        no->setEnabled(false);
        m_answer.start();
        step([&] { m_host.sendToPanel(number, panelLine(message), SaveFrame::Code); });
        m_timer->start();
        return;
    }
    showMessage(m_host.context(), QStringLiteral("Connection..."),
                QStringLiteral("Not connected to the Tavlin.") + CRLF + CRLF +
                    QStringLiteral("You must be connected to the Tavlin before you can delete a "
                                   "user."),
                MessagePicture::Stop, true);
}

void delete_users::tick()
{
    if (m_link.started()) {
        if (m_link.waiting(m_host))
            return;
        // Connected, or not: "Yes" goes on as it would have.
        m_link.stop();
        m_timer->stop();
        yes->setEnabled(true);
        no->setEnabled(true);
        yesClicked();
        return;
    }
    const AnswerWait::Outcome outcome = m_answer.tick(m_host);
    if (outcome == AnswerWait::Outcome::Waiting)
        return;
    m_timer->stop();
    accept();
    if (outcome != AnswerWait::Outcome::Ended)
        m_host.saveUnanswered(outcome == AnswerWait::Outcome::LinkLost);
}
