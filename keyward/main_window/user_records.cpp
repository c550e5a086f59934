// Saving and deleting user records, and what the panel's answers to them show.
#include "keyward/base/log_file.h"
#include "keyward/base/step.h"
#include "keyward/controls/pelk_button.h"
#include "keyward/main_window/main_window.h"
#include "keyward/main_window/record_panel.h"
#include "keyward/main_window/save_mark.h"
#include "keyward/main_window/user_numbers.h"
#include "keyward/main_window/user_records_rules.h"
#include "keyward/panel/panel_connection.h"
#include "keyward/panel/user_code_windows.h"
#include "keyward/protocol/crlf.h"
#include "keyward/protocol/reply_parser.h"
#include "keyward/protocol/tavlin_checksum.h"
#include "keyward/protocol/user_code_commands.h"
#include "keyward/site/site_file.h"
#include "keyward/startup/message_window.h"
#include "keyward/startup/program_context.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <functional>

// Adapter that lets the save and delete dialogs (Form3, delete_users) reach Main through the
// UserCodeHost interface. It holds only a reference to Main and is built on the stack around each
// dialog's exec(), so it never outlives the call that made it.
class Main::UserCodeHostOfMain final : public UserCodeHost
{
public:
    explicit UserCodeHostOfMain(Main &m)
        : m(m)
    {}
    ProgramContext &context() override { return m.ctx; }
    bool panelConnected() const override { return m.Winsock1->isConnected(); }
    bool panelConnecting() const override { return m.Winsock1->isConnecting(); }
    // Reconnects only when commands are still owed answers and the link is up; the bool tells
    // whether it did.
    bool openLinkAnew() override { return m.openLinkAnewIfOwed(); }
    void sendToPanel(const QString &userNumber, const QString &line, SaveFrame frame) override
    {
        m.sendCodeCommand(userNumber, line, frame);
    }
    QString masterCode() const override { return m.master_code; }
    QString qdCommand() const override { return m.qd_command; }
    void setLastUserFrame(const QString &line) override { m.last_user_frame = line; }
    std::optional<cu::PanelCode> codeToSend() const override { return m.codeToSend(); }
    bool siteFileReady() override { return m.siteFileReady(); }
    bool beginSave(const cu::PanelCode &code) override { return m.beginSave(code); }
    bool beginDelete(const QString &userNumber) override { return m.beginDelete(userNumber); }
    bool saveWaiting() const override { return m.saveWaiting(); }
    void saveUnanswered(bool linkLost) override { m.saveUnanswered(linkLost); }
    // Always passes deleting as true, so a gone or unreadable row is reported under the delete
    // title and wording.
    bool selectedRowGone() override { return m.selectedRowGone(true); }
    QString userNumbersText() const override { return m.user_numbers->currentText(); }

private:
    Main &m;
};

namespace {

// Check box k gives tick k, for the eight areas, before people::areaAccess turns the ticks into
// the stored text.
QString areaAccessOf(const Main &m)
{
    people::AreaTicks ticks{};
    for (int k = 0; k < 8; ++k)
        ticks[k] = m.areaTicks[k]->isChecked();
    return people::areaAccess(ticks);
}

// The person as the panel holds them.
site::Person personOf(const Main &m)
{
    // Reads the form as it is now, including the code box; Add and edit therefore normalise the
    // code box before calling this.
    site::Person p;
    p.firstName = m.txtFirstName->text();
    p.lastName = m.txtLastName->text();
    p.middleName = m.txtMiddleName->text();
    p.phone = m.txtPhone->text();
    p.fax = m.txtfax->text();
    p.email = m.txtemail->text();
    p.userNumber = m.user_numbers->currentText();
    p.userCode = m.user_code->text();
    p.areaAccess = areaAccessOf(m);
    p.notes = m.txtNotes->toPlainText();
    return p;
}

// The code the row will hold: the one the panel was sent, written back into the code box when
// it differs, which sends it to the plug-in.
void normaliseStoredCode(Main &m, const QString &stored)
{
    // Writing only on a difference keeps an equal code from raising a change of the box.
    if (stored != m.user_code->text())
        m.user_code->setText(stored);
}

// Runs a write of the site file; the engine's reason when it fails.
template<class F> std::optional<QString> writeFailure(F &&write)
{
    // Returns nullopt on success. A dao::Error gives its description and any other std::exception
    // its what() text; exceptions of other types are not caught here.
    try {
        write();
        return std::nullopt;
    } catch (const dao::Error &e) {
        return e.description();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

void lastNameMissing(Main &m)
{
    // Under the window's own design title and picture.
    message &box = m.ctx.messageWindow();
    box.mess->setText(QStringLiteral("Users Last Name must contain data"));
    // Modal: returns only once the user closes the box.
    box.exec();
}

QString saveMarkPath(const Main &m)
{
    return save_mark::pathIn(m.ctx.programFolder());
}

} // namespace

// Held through a shared pointer. Each owed command keeps the run it belongs to, so a late answer
// can still be matched to its run after saveRun has been reset or replaced by a newer run.
struct Main::SaveRun
{
    using State = people::FrameState;
    QString number;    // the number saved
    QString oldNumber; // the number the person leaves, empty when it stays
    QString who;       // "'<first> <last>' (User <number>)" for the messages
    cu::PanelCode code;
    bool deleting = false; // a delete: one frame, which carries no code
    bool ended = false;
    // Indexed by the SaveFrame value cast to int; all four start in the default state.
    State frames[4] = {}; // by SaveFrame
    State &of(SaveFrame f) { return frames[int(f)]; }

    // What the panel holds now, as far as its answers tell.
    QString panelNow() const
    {
        // Derived from the two numbers and the states of the ClearOld, Clear and Code frames only.
        return people::panelNow({number, oldNumber, frames[int(SaveFrame::ClearOld)],
                                 frames[int(SaveFrame::Clear)], frames[int(SaveFrame::Code)]});
    }
};

// Steps in order: the site file must be ready; saveCheck may refuse; the code is normalised; the
// pending number is set; the old run is dropped; then the modal saving dialog runs. While the
// dialog is open, saveInProgress keeps peopleReply from clearing pending_user_number.
void Main::cmdsave_Click()
{
    if (!siteFileReady())
        return;
    const auto refusal =
        people::saveCheck({txtLastName->text(), user_numbers->currentText(), user_code->text(),
                           master_code, Winsock1->isConnected(), prox_reply});
    if (refusal) {
        showMessage(ctx, refusal->title, refusal->text, MessagePicture::Stop, true);
        return;
    }
    // A rewrite is a change of the code box, so the plug-in hears of it at once.
    const QString code = people::normaliseCodeAtSave(user_code->text(), prox_reply);
    if (code != user_code->text())
        user_code->setText(code);
    pending_user_number = user_numbers->currentText();
    // Answers still owed to earlier commands stay owed: they are matched to those commands.
    unansweredNotStored = false;
    // Drops only Main's handle: owed commands still point at the earlier run, so their answers go
    // to lateAcceptance or the log rather than to the new run.
    saveRun.reset();

    UserCodeHostOfMain host(*this);
    Form3 saving(host, this);
    saving.Label3->setText(user_numbers->currentText());
    saveInProgress = true;
    saving.exec();
    saveInProgress = false;
}

// Gives nullopt when cu::panelCode rejects the text. A stored form longer than six characters is
// also held back unless prox_reply_code equals the box text exactly; for example, an
// eight-character code typed by hand is not sent.
std::optional<cu::PanelCode> Main::codeToSend() const
{
    const QString text = user_code->text();
    const auto code = cu::panelCode(text, prox_reply);
    // A longer code goes as the plug-in's field, and only as its answer to this very code.
    if (code && code->stored.size() > 6 && prox_reply_code != text)
        return std::nullopt;
    return code;
}

namespace {

// Durable before the first frame: a crash from here on is reported at the next start. A mark
// that cannot be written is said in the log, as nothing else will tell of such a crash.
void writeRunMark(const Main &m, const QString &who, bool deleting)
{
    const QString path = saveMarkPath(m);
    // save_mark::write answers with failure text, or nothing on success.
    if (const auto failed = save_mark::write(path, {who, m.database_path, deleting}))
        WriteLog(m.ctx.programFolder(),
                 QStringLiteral("The %1 of %2 could not be marked in %3 (%4): if Keyward is cut "
                                "off before it ends, the next start cannot tell of it")
                     .arg(deleting ? QStringLiteral("delete") : QStringLiteral("save"), who, path,
                          *failed));
}

} // namespace

// Prepares a save run. When editing, the row must still be readable, and its stored number becomes
// oldNumber only if it differs from the chosen number and is a valid user number. The file must
// then be writable. Any false return leaves saveRun as it was and writes no mark. For a move from
// 005 to 012, who names "005 to 012".
bool Main::beginSave(const cu::PanelCode &code)
{
    auto run = std::make_shared<SaveRun>();
    run->number = user_numbers->currentText();
    run->code = code;
    if (editing) {
        if (selectedRowGone(false))
            return false;
        QString stored;
        // Read before the writable check, so a row that has gone is reported as gone and not as a
        // write failure.
        step([&] { stored = site::personNumber(selectedRow()); });
        if (stored != run->number && cu::isUserNumber(stored))
            run->oldNumber = stored;
    }
    if (!siteFileWritable(false))
        return false;
    run->who = people::quotedPerson(txtFirstName->text(), txtLastName->text(),
                                    run->oldNumber.isEmpty()
                                        ? run->number
                                        : run->oldNumber + QStringLiteral(" to ") + run->number);
    // Set before the ClearOld frame is sent: sendCodeCommand ties a frame to the run only while
    // saveWaiting() is true.
    saveRun = run;
    writeRunMark(*this, run->who, false);

    // A person who moves leaves the old number first: should the panel refuse the new one,
    // no number is left holding the person's code unknown to the site file.
    if (!run->oldNumber.isEmpty())
        sendCodeCommand(run->oldNumber, panelLine(cu::deleteMessage(run->oldNumber, master_code)),
                        SaveFrame::ClearOld);
    return true;
}

// Unlike beginSave, this does not check that the row is still there, and it sets
// pending_user_number itself, since the delete does not pass through cmdsave_Click.
bool Main::beginDelete(const QString &userNumber)
{
    if (!siteFileWritable(true))
        return false;
    auto run = std::make_shared<SaveRun>();
    run->number = userNumber;
    run->deleting = true;
    run->who = people::quotedPerson(txtFirstName->text(), txtLastName->text(), userNumber);
    // Clears any failure left by an earlier run, so only this run's site-file write decides it.
    unansweredNotStored = false;
    saveRun = run;
    pending_user_number = userNumber;
    writeRunMark(*this, run->who, true);
    return true;
}

bool Main::saveWaiting() const
{
    // True from beginSave or beginDelete until endSave, or until a Code answer sets ended.
    return saveRun && !saveRun->ended;
}

// Removing the mark file means the next start reports nothing for this run.
void Main::endSave()
{
    if (saveRun)
        saveRun->ended = true;
    save_mark::remove(saveMarkPath(*this));
}

namespace {

const QString KeptForRetry =
    QStringLiteral("The site file was not changed. What you entered is kept: correct it if "
                   "needed and click 'Save' again.");

// What a delete that the panel did not take leaves, after what happened.
QString deleteNotDone(const QString &what, const QString &number, bool refused)
{
    return what + CRLF + CRLF +
           QStringLiteral("The person is still in the site file, and the Tavlin still holds the "
                          "code of User Number '") +
           number +
           (refused ? QStringLiteral("'.")
                    : QStringLiteral("' unless it took the delete without answering.")) +
           CRLF + CRLF + QStringLiteral("Click 'Delete User' to try again.");
}

} // namespace

// Ends a run that got no answer. The reference stays valid after endSave because saveRun still
// owns the run. endSave comes before the modal messages, so nothing treats the run as waiting
// while they show.
void Main::saveUnanswered(bool linkLost)
{
    if (!saveWaiting())
        return;
    SaveRun &run = *saveRun;
    endSave();
    WriteLog(ctx.programFolder(),
             QStringLiteral("%1 of User %2 not %3: %4")
                 .arg(run.deleting ? QStringLiteral("Delete") : QStringLiteral("Save"), run.number,
                      run.deleting ? QStringLiteral("done") : QStringLiteral("stored"),
                      linkLost ? QStringLiteral("the connection was lost")
                               : QStringLiteral("the Tavlin did not answer")));
    if (run.deleting) {
        const QString what =
            linkLost ? QStringLiteral("The connection to the Tavlin was lost while ") + run.who +
                           QStringLiteral(" was being deleted.")
                     : QStringLiteral("The Tavlin did not answer the delete sent for ") + run.who +
                           QStringLiteral(".");
        // The list shows who is there now, whatever another program did meanwhile.
        step([&] { rs = openUsers(UserSet::Everyone); });
        // The list is refreshed even if reopening the set failed.
        List();
        showMessage(ctx, QStringLiteral("Delete Error..."), deleteNotDone(what, run.number, false),
                    MessagePicture::Stop, true);
        return;
    }
    const QString what = linkLost ? QStringLiteral("The connection to the Tavlin was lost while ") +
                                        run.who + QStringLiteral(" was being saved.")
                                  : QStringLiteral("The Tavlin did not answer the code sent for ") +
                                        run.who + QStringLiteral(".");
    // A save keeps the form as entered; the message adds what the panel holds now, from the
    // frames' answers.
    showMessage(ctx, QStringLiteral("Save Error..."),
                what + CRLF + CRLF + run.panelNow() + CRLF + CRLF + KeptForRetry,
                MessagePicture::Stop, true);
}

// Three outcomes. If the row reads, the answer is false. NoCurrentRecord means the person was
// removed: the form goes back to browsing and the answer is true. Any other error means the file
// is unreadable: the form is kept, a message is shown and the answer is true.
bool Main::selectedRowGone(bool deleting)
{
    std::optional<QString> unreadable;
    bool there = false;
    try {
        selectedRow();
        there = true;
    } catch (const dao::Error &e) {
        // NoCurrentRecord counts as gone, not as unreadable, so it falls through to the gone
        // branch below.
        if (e.number() != dao::NoCurrentRecord)
            unreadable = e.description();
    } catch (const std::exception &e) {
        unreadable = QString::fromUtf8(e.what());
    }
    if (there)
        return false;
    const QString who = people::quotedPerson(txtFirstName->text(), txtLastName->text(),
                                             user_numbers->currentText());
    const QString title =
        deleting ? QStringLiteral("Delete Error...") : QStringLiteral("Save Error...");
    if (unreadable) {
        // Locked is not gone: the person is there, and the form stays for another try.
        const bool locked = unreadable->contains(QLatin1String("locked"));
        WriteLog(ctx.programFolder(),
                 QStringLiteral("User %1 could not be read from the site file: nothing was sent "
                                "(%2)")
                     .arg(user_numbers->currentText(), *unreadable));
        showMessage(ctx, title,
                    (locked ? QStringLiteral("The site file is in use by another program, so ")
                            : QStringLiteral("The site file could not be read (") + *unreadable +
                                  QStringLiteral("), so ")) +
                        who + QStringLiteral(" could not be read from it.") + CRLF + CRLF +
                        QStringLiteral("Nothing was sent to the Tavlin and the site file was not "
                                       "changed. ") +
                        (deleting ? QStringLiteral("Click 'Delete User' again once the other "
                                                   "program has finished.")
                                  : QStringLiteral("What you entered is kept: click 'Save' again "
                                                   "once the other program has finished.")),
                    MessagePicture::Stop, true);
        return true;
    }
    WriteLog(ctx.programFolder(),
             QStringLiteral("User %1 is no longer in the site file: nothing was sent")
                 .arg(user_numbers->currentText()));
    // Back to browsing, as after Cancel: the list shows who is there now.
    cancel_Click();
    // The form is cleared before the message, so its wording relies on `who`, which was built
    // earlier.
    showMessage(ctx, title,
                who +
                    QStringLiteral(" is no longer in the site file: another program has "
                                   "removed this person.") +
                    CRLF + CRLF + QStringLiteral("Nothing was sent to the Tavlin."),
                MessagePicture::Stop, true);
    return true;
}

bool Main::siteFileWritable(bool deleting)
{
    // Same locked-text test as selectedRowGone. Here it only changes the wording, since both cases
    // refuse the run.
    const auto failure = writeFailure([&] { db.CheckWritable(); });
    if (!failure)
        return true;
    const QString number = user_numbers->currentText();
    const QString who = people::quotedPerson(txtFirstName->text(), txtLastName->text(), number);
    const bool locked = failure->contains(QLatin1String("locked"));
    WriteLog(ctx.programFolder(),
             QStringLiteral("User %1 could not be written to the site file: nothing was sent (%2)")
                 .arg(number, *failure));
    const QString once = locked ? QStringLiteral("once the other program has finished.")
                                : QStringLiteral("once the site file can be written.");
    showMessage(ctx, deleting ? QStringLiteral("Delete Error...") : QStringLiteral("Save Error..."),
                (locked ? QStringLiteral("The site file is in use by another program, so ")
                        : QStringLiteral("The site file cannot be written (") + *failure +
                              QStringLiteral("), so ")) +
                    who +
                    (deleting ? QStringLiteral(" could not be deleted from it.")
                              : QStringLiteral(" could not be stored in it.")) +
                    CRLF + CRLF +
                    QStringLiteral("Nothing was sent to the Tavlin and the site file was not "
                                   "changed. ") +
                    (deleting
                         ? QStringLiteral("Click 'Delete User' again ") + once
                         : QStringLiteral("What you entered is kept: click 'Save' again ") + once),
                MessagePicture::Stop, true);
    return false;
}

void Main::reportInterruptedSave()
{
    // A mark left on disk means an earlier run never reached endSave; takeLeft answers with
    // nothing when there is none.
    const auto mark = save_mark::takeLeft(saveMarkPath(*this));
    if (!mark)
        return;
    const QString &who = mark->who;
    const QString &site = mark->site;
    const bool deleting = mark->deleting;
    // Only the file name of the site path is shown and logged, not its folder.
    const QString file = QFileInfo(site).fileName();
    const QString what = deleting ? QStringLiteral("delete") : QStringLiteral("save");
    WriteLog(ctx.programFolder(),
             QStringLiteral("The %1 of %2 in %3 was interrupted; the Tavlin may not hold what "
                            "the site file shows")
                 .arg(what, who, file));
    showInterruptedSave(
        deleting ? QStringLiteral("Interrupted Delete...") : QStringLiteral("Interrupted Save..."),
        QStringLiteral("The ") + what + QStringLiteral(" of ") + who +
            QStringLiteral(" in the site file '") + file +
            QStringLiteral("' was interrupted before it ended.") + CRLF + CRLF +
            (deleting ? QStringLiteral("The Tavlin may no longer hold the code of this person, "
                                       "who is still in the site file. Check the person, then "
                                       "delete the person again.")
                      : QStringLiteral("The Tavlin may not hold what the site file shows for this "
                                       "person. Check the person's code and areas, then save the "
                                       "person again.")));
}

namespace {

// Runs `show` once the window is on the screen.
class WhenShown : public QObject
{
public:
    // Parented to the window, so it is deleted with the window even if the window is never shown.
    // The filter returns false, so the window still gets its Show event.
    WhenShown(QWidget *window, std::function<void()> show)
        : QObject(window)
        , m_show(std::move(show))
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            // Removed at the first Show, so `show` runs once.
            watched->removeEventFilter(this);
            // After the window's own show has run, so the message lies over it.
            QTimer::singleShot(0, parent(), m_show);
            // deleteLater rather than delete, because this object is still inside its own
            // eventFilter call.
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_show;
};

} // namespace

void Main::showInterruptedSave(const QString &title, const QString &text)
{
    // Before the window is visible, the call is put off and repeated from WhenShown; by then
    // isVisible() is true.
    if (!isVisible()) {
        new WhenShown(this, [this, title, text] { showInterruptedSave(title, text); });
        return;
    }
    // Over the main window: the shared message window takes it as its parent while it shows.
    message &box = ctx.messageWindow();
    // Reparented only while the box is hidden and not already ours. Passing Qt::Dialog keeps it a
    // separate window rather than a child widget drawn inside the main window.
    if (!box.isVisible() && box.parentWidget() != this)
        box.setParent(this, box.windowFlags() | Qt::Dialog);
    showMessage(ctx, title, text, MessagePicture::Warning, false);
}

void Main::forgetOwedAnswers()
{
    unansweredCommands.clear();
}

bool Main::openLinkAnewIfOwed()
{
    // With two commands owed, the log says "2 earlier command(s)". The answer is true only when
    // the link was opened anew.
    if (unansweredCommands.isEmpty() || !Winsock1->isConnected())
        return false;
    WriteLog(ctx.programFolder(),
             QStringLiteral("Connecting to Tavlin[%1:%2] anew: %3 earlier command(s) may still be "
                            "answered")
                 .arg(panel_address, panel_port)
                 .arg(unansweredCommands.size()));
    openPanelLink(panel_address, panel_port);
    return true;
}

// Sends first, then records the command at the end of unansweredCommands, whose order is the send
// order used to match answers. A command with frame None, or sent while no run waits, is kept with
// a null run.
void Main::sendCodeCommand(const QString &userNumber, const QString &line, SaveFrame frame)
{
    Winsock1->send(line);
    const bool ofRun = frame != SaveFrame::None && saveWaiting();
    unansweredCommands.append({userNumber, frame, ofRun ? saveRun : nullptr});
    if (ofRun)
        saveRun->of(frame) = SaveRun::State::Sent;
}

void Main::storeFailed(const QString &userNumber, const QString &why, bool deleting)
{
    // Callers read this flag after Add, edit or delete_user to learn that the site file was not
    // written. The footer timer is stopped and the status text cleared so no success text shows.
    unansweredNotStored = true;
    footer_clear_timer->stop();
    status_line->setText(QString());
    WriteLog(ctx.programFolder(),
             QStringLiteral("User %1 could not be %2 the site file: %3")
                 .arg(userNumber,
                      deleting ? QStringLiteral("deleted from") : QStringLiteral("stored in"),
                      why));
    const QString text =
        deleting
            ? QStringLiteral("User Number '") + userNumber +
                  QStringLiteral("' was deleted from the Tavlin, but the site file could not be "
                                 "written.") +
                  CRLF + CRLF + QStringLiteral("Reason: ") + why + CRLF + CRLF +
                  QStringLiteral("The Tavlin no longer holds this code. Make sure the site file "
                                 "can be written, then click 'Delete User' again.")
            : QStringLiteral("User Number '") + userNumber +
                  QStringLiteral("' was sent to the Tavlin, but the site file could not be "
                                 "written.") +
                  CRLF + CRLF + QStringLiteral("Reason: ") + why + CRLF + CRLF +
                  QStringLiteral("The Tavlin now holds this code. Make sure the site file can be "
                                 "written, then click 'Save' again.");
    showMessage(ctx, deleting ? QStringLiteral("Delete Error...") : QStringLiteral("Save Error..."),
                text, MessagePicture::Stop, true);
}

void Main::Label21_Click()
{
    // With neither flag set, nothing is written and unansweredNotStored keeps its value.
    if (adding)
        Add();
    else if (editing)
        edit();
}

void Main::Add()
{
    if (txtLastName->text().isEmpty()) {
        lastNameMissing(*this);
        return;
    }
    if (saveRun)
        normaliseStoredCode(*this, saveRun->code.stored);
    // The row goes in whole or not at all; a refusal keeps the form for another Save. The
    // listed set reads only what the list shows: the row is written with every column through
    // a set of its own, and then joins the listed set.
    dao::Recordset row;
    const auto failure = writeFailure([&] {
        row = rs.AddNewFullRow();
        site::writePerson(row, personOf(*this));
        row.Update();
    });
    if (failure) {
        // Under step, because the row may never have entered an edit if AddNewFullRow threw.
        step([&] { row.CancelUpdate(); });
        storeFailed(user_numbers->currentText(), *failure, false);
        return;
    }
    // The form is cleared and the list refreshed only after the row was written.
    peopleEmptyFields(*this);
    peopleEnableFields(*this, false);
    peopleSetWorking(*this, false);
    List();
}

void Main::edit()
{
    if (txtLastName->text().isEmpty()) {
        lastNameMissing(*this);
        return;
    }
    if (saveRun)
        normaliseStoredCode(*this, saveRun->code.stored);
    const QString number = user_numbers->currentText();
    QString oldNumber;
    dao::Recordset row;
    const auto failure = writeFailure([&] {
        // The old number is read inside the write, from the row as stored rather than from the
        // form.
        row = selectedRow();
        oldNumber = site::personNumber(row);
        row.Edit();
        site::writePerson(row, personOf(*this));
        row.Update();
    });
    if (failure) {
        // The panel stays in editing and the row as stored.
        step([&] { row.CancelUpdate(); });
        storeFailed(number, *failure, false);
        return;
    }
    step([&] {
        peopleEmptyFields(*this);
        peopleEnableFields(*this, false);
        peopleSetWorking(*this, false);
        rs = openUsers(UserSet::Everyone);
        editing = false;
        List();
    });
    // The number the person left is free again.
    bool ok = false;
    // Example: an old number "005" and a new "012" free item 5. An empty oldNumber fails toInt, so
    // nothing changes.
    const int old = oldNumber.toInt(&ok);
    if (ok && oldNumber != number)
        ItemEnabled(*user_numbers, old, true);
}

void Main::delete_Click()
{
    if (!siteFileReady())
        return;
    // The timer runs with a 100 ms interval from before the question dialog opens.
    check_master_code->start(100);
    UserCodeHostOfMain host(*this);
    delete_users question(host, this);
    question.mess->setText(people::deleteQuestion(txtFirstName->text(), txtLastName->text(),
                                                  user_numbers->currentText()));
    question.exec();
}

void Main::delete_user()
{
    // Read before the delete, because List() afterwards may change the current text.
    const QString number = user_numbers->currentText();
    const auto failure = writeFailure([&] { selectedRow().Delete(); });
    if (failure)
        storeFailed(number, *failure, true);
    // Short-circuit: the set is reopened only after a successful delete. Either failure still
    // refreshes the list and returns before the working state is cleared.
    if (failure || !step([&] { rs = openUsers(UserSet::Everyone); })) {
        List();
        return;
    }
    peopleSetWorking(*this, false);
    lstdata->clear();
    List();
}

namespace {
const QString ProgrammingModeLines = QStringLiteral("Tavlin programming mode");
} // namespace

// Called only for an answer to the waiting run's own command, so saveRun is set. A refusal marks
// the frame, ends the run, logs and tells. An acceptance of a ClearOld or Clear frame only marks
// it and waits for the Code frame.
void Main::saveFrameAnswered(SaveFrame frame, const QString &result,
                             const std::optional<people::Refusal> &refusal)
{
    SaveRun &run = *saveRun;
    if (refusal) {
        run.of(frame) = SaveRun::State::Refused;
        endSave();
        WriteLog(
            ctx.programFolder(),
            QStringLiteral("%1 of User %2 not %3: the Tavlin refused it (%4)")
                .arg(run.deleting ? QStringLiteral("Delete") : QStringLiteral("Save"), run.number,
                     run.deleting ? QStringLiteral("done") : QStringLiteral("stored"), result));
        if (run.deleting) {
            step([&] { rs = openUsers(UserSet::Everyone); });
            List();
            showMessage(ctx, QStringLiteral("Delete Error..."),
                        deleteNotDone(QStringLiteral("The Tavlin refused to delete ") + run.who +
                                          (result == QLatin1String("000")
                                               ? QStringLiteral(": the master code was not "
                                                                "accepted. Please make sure "
                                                                "that the master code is "
                                                                "correct.")
                                               : QStringLiteral(".")),
                                      run.number, true),
                        MessagePicture::Cross, false);
            return;
        }
        showMessage(ctx, refusal->title,
                    refusal->text + CRLF + CRLF + run.panelNow() + CRLF + CRLF + KeptForRetry,
                    MessagePicture::Cross, false);
        return;
    }
    run.of(frame) = SaveRun::State::Taken;
    if (frame != SaveFrame::Code)
        return;
    // The panel holds the code (or no longer holds it): now the site file may say so. The run
    // has its answer, so nothing waits for another while a failure is being told; its mark
    // stays until the site file has been written.
    run.ended = true;
    unansweredNotStored = false;
    if (run.deleting) {
        delete_user();
        // The number is free once the row that held it is gone.
        bool ok = false;
        const int n = run.number.toInt(&ok);
        // The number is freed only when delete_user did not report a failure.
        if (ok && !unansweredNotStored)
            ItemEnabled(*user_numbers, n, true);
    } else {
        Label21_Click();
    }
    // Read before endSave and used only after it: success text is shown only when the site file
    // was written.
    const bool stored = !unansweredNotStored;
    endSave();
    if (stored) {
        status_line->setText(people::userChangedText(result));
        // The status text is cleared by the footer timer after 9000 ms.
        footer_clear_timer->start(9000);
        lstdata->clearSelection();
        lstdata->setCurrentRow(-1);
    }
}

void Main::lateAcceptance(const SentCommand &answered, const QString &result)
{
    // answered.run may be a run other than saveRun, one that has ended. Comparing panelNow before
    // and after marking the frame Taken shows whether the earlier message still holds.
    SaveRun &run = *answered.run;
    const QString told = run.panelNow();
    run.of(answered.frame) = SaveRun::State::Taken;
    List();
    // A Code frame always counts as news, since the site file does not hold the code the panel
    // took.
    const bool code = answered.frame == SaveFrame::Code;
    // A number cleared after all, where the run's message already said it may be: still true.
    if (!code && run.panelNow() == told) {
        ctx.limitedLog().write(QStringLiteral("Late panel answer"),
                               QStringLiteral("Tavlin answer CU%1 came after its save had ended: "
                                              "the number was cleared")
                                   .arg(result));
        return;
    }
    WriteLog(ctx.programFolder(),
             run.deleting ? QStringLiteral("Delete of User %1 taken by the Tavlin after it had "
                                           "ended: the person is still in the site file")
                                .arg(run.number)
             : code ? QStringLiteral("Save of User %1 taken by the Tavlin after it had ended: "
                                     "the site file does not hold its code")
                          .arg(run.number)
                    : QStringLiteral("Save of User %1: the Tavlin cleared User %2 after the "
                                     "save had ended")
                          .arg(run.number, answered.userNumber));
    const QString text =
        run.deleting
            ? QStringLiteral("The Tavlin has deleted ") + run.who +
                  QStringLiteral(" after all: its answer came after the delete had ended.") + CRLF +
                  CRLF + QStringLiteral("The Tavlin no longer holds the code of User Number '") +
                  run.number + QStringLiteral("', but the person is still in the site file.") +
                  CRLF + CRLF +
                  QStringLiteral("Click 'Delete User' to delete the person from the site file "
                                 "as well.")
            : (code ? QStringLiteral("The Tavlin has taken the code sent for ") + run.who
                    : QStringLiteral("The Tavlin has cleared User Number '") + answered.userNumber +
                          QStringLiteral("' for ") + run.who) +
                  QStringLiteral(" after all: its answer came after the save had ended.") + CRLF +
                  CRLF + run.panelNow() + CRLF + CRLF +
                  (code ? QStringLiteral("The site file was not changed by this save, so it does "
                                         "not hold this code.")
                        : QStringLiteral("The site file was not changed by this save, so it does "
                                         "not show what the Tavlin now holds.")) +
                  QStringLiteral(" Save the person again so that the site file holds what the "
                                 "Tavlin holds.");
    showMessage(ctx, QStringLiteral("Late Tavlin Answer..."), text, MessagePicture::Warning, false);
}

void Main::peopleReply(const PanelReply &reply)
{
    switch (reply.kind) {
    case PanelReplyKind::ProgrammingModeLeft:
        // Logged once per change, and a few changes a minute, so a panel repeating or toggling
        // its state cannot fill the disk.
        if (panelProgramming != 0)
            ctx.limitedLog().write(ProgrammingModeLines,
                                   QStringLiteral("Tavlin Exit from Programming Mode"));
        panelProgramming = 0;
        programming_mode_banner->hide();
        status_line->show();
        List();
        break;
    case PanelReplyKind::ProgrammingModeEntered:
        if (panelProgramming != 1)
            ctx.limitedLog().write(ProgrammingModeLines,
                                   QStringLiteral("Tavlin Entered Programming Mode"));
        panelProgramming = 1;
        programming_mode_banner->setText(QStringLiteral("Tavlin in Programming Mode"));
        programming_mode_banner->show();
        status_line->hide();
        break;
    case PanelReplyKind::UnreadableCodeResult:
    case PanelReplyKind::CodeResult: {
        // Both kinds go through codeAnswer; an unreadable reply still consumes a command.
        const people::CodeAnswer kind =
            people::codeAnswer(reply.kind == PanelReplyKind::CodeResult, reply.result);
        const bool acceptance = kind == people::CodeAnswer::Acceptance;
        QList<people::SentCode> sent;
        for (const SentCommand &c : unansweredCommands)
            sent.append({c.userNumber, c.answeredWithoutNumber});
        // sent is built in the same order as unansweredCommands, so `at` indexes both; -1 means no
        // command matched.
        const qsizetype at = people::answeredCommand(sent, kind, reply.result);
        std::optional<SentCommand> answered;
        if (at >= 0) {
            // Copied before removal, so `answered` stays valid after removeAt.
            answered = unansweredCommands[at];
            // An answer without a number may have been another's: a later acceptance of this
            // command's number is still its answer.
            if (acceptance)
                unansweredCommands.removeAt(at);
            else
                unansweredCommands[at].answeredWithoutNumber = true;
        }
        // Worked out with the pending number as it was, before it moves on below.
        const auto refusal = people::codeReplyRefusal(reply.result, pending_user_number);
        // The number moves on to the next unanswered command; a save keeps its own to its end.
        const auto next =
            std::find_if(unansweredCommands.cbegin(), unansweredCommands.cend(),
                         [](const SentCommand &c) { return !c.answeredWithoutNumber; });
        if (next != unansweredCommands.cend())
            pending_user_number = next->userNumber;
        else if (!saveInProgress)
            pending_user_number.clear();
        // It answered a command, but says neither that it was taken nor refused (logged); a
        // run waiting for that answer ends as unanswered.
        if (kind == people::CodeAnswer::Unreadable)
            break;
        // Only a command of the run that still waits goes on; the refusal is checked against the
        // run's own number rather than the pending one.
        if (answered && answered->run && answered->run == saveRun && saveWaiting()) {
            saveFrameAnswered(answered->frame, reply.result,
                              people::codeReplyRefusal(reply.result, saveRun->number));
            break;
        }
        // An acceptance for a run that has ended, or for an earlier run, is told as a late answer.
        if (answered && answered->run && acceptance) {
            lateAcceptance(*answered, reply.result);
            break;
        }
        // A late refusal of a run that has ended (told already), or an answer that no command
        // in flight waits for while a run is under way: neither changes what was said.
        if ((answered && answered->run) || (!answered && saveWaiting())) {
            ctx.limitedLog().write(
                QStringLiteral("Late panel answer"),
                QStringLiteral("Tavlin answer CU%1 taken as no change: %2")
                    .arg(reply.result, answered ? QStringLiteral("its command has ended")
                                                : QStringLiteral("no command waits for it")));
            if (acceptance)
                List();
            break;
        }
        // A refusal for a command outside any run, with no run waiting, is shown as it stands.
        if (refusal) {
            showMessage(ctx, refusal->title, refusal->text, MessagePicture::Cross, false);
            break;
        }
        // An acceptance outside any run: the status text for 9000 ms, a refreshed list and no
        // selection.
        status_line->setText(people::userChangedText(reply.result));
        footer_clear_timer->start(9000);
        List();
        lstdata->clearSelection();
        lstdata->setCurrentRow(-1);
        break;
    }
    default:
        break;
    }
}
