// Saving and deleting user records, and what the panel's answers to them show.
#include "keyward/controls/pelk_button.h"
#include "keyward/main_window/main_window.h"
#include "keyward/main_window/user_numbers.h"
#include "keyward/main_window/user_records_rules.h"
#include "keyward/panel/panel_connection.h"
#include "keyward/panel/user_code_windows.h"
#include "keyward/protocol/crlf.h"
#include "keyward/protocol/reply_parser.h"
#include "keyward/protocol/user_code_commands.h"
#include "keyward/startup/log_file.h"
#include "keyward/startup/message_window.h"
#include "keyward/startup/program_context.h"
#include "keyward/startup/step.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>

void peopleEmptyFields(Main &m);
void peopleEnableFields(Main &m, bool enabled);
void peopleSetWorking(Main &m, bool working);

namespace {

// The main window as Form3 and delete_users see it.
class MainHost final : public UserCodeHost
{
public:
    explicit MainHost(Main &m)
        : m(m)
    {}
    ProgramContext &context() override { return m.ctx; }
    bool panelConnected() const override { return m.Winsock1->isConnected(); }
    void sendToPanel(const QString &userNumber, const QString &line) override
    {
        m.sendCodeCommand(userNumber, line);
    }
    QString masterCode() const override { return m.master_code; }
    QString proxReply() const override { return m.prox_reply; }
    QString userCodeText() const override { return m.user_code->text(); }
    QString qdCommand() const override { return m.qd_command; }
    void setLastUserFrame(const QString &line) override { m.last_user_frame = line; }
    void Label21_Click() override { m.Label21_Click(); }
    QString userNumbersText() const override { return m.user_numbers->currentText(); }
    void enableUserNumber(int number) override { ItemEnabled(*m.user_numbers, number, true); }
    void delete_user() override { m.delete_user(); }

private:
    Main &m;
};

QString areaAccessOf(const Main &m)
{
    people::AreaTicks ticks{};
    for (int k = 0; k < 8; ++k)
        ticks[k] = m.areaTicks[k]->isChecked();
    return people::areaAccess(ticks);
}

// The columns of a row as the panel holds them; `each` runs one column write.
template<class Each> void writeColumns(Main &m, dao::Recordset &row, Each each)
{
    const std::pair<const char *, QString> columns[] = {
        {"first_name", m.txtFirstName->text()},
        {"last_name", m.txtLastName->text()},
        {"middle_name", m.txtMiddleName->text()},
        {"Phone_number", m.txtPhone->text()},
        {"Fax_number", m.txtfax->text()},
        {"email_address", m.txtemail->text()},
        {"user_number", m.user_numbers->currentText()},
        {"user_code", m.user_code->text()},
        {"area_access", areaAccessOf(m)},
        {"Future_1", m.txtNotes->toPlainText()},
    };
    for (const auto &[name, value] : columns)
        each([&] { row.SetField(QString::fromLatin1(name), value); });
}

// The code the row will hold: the one the panel was sent (see cu::panelCode), written back into
// the code box when it differs, which sends it to the plug-in.
void normaliseStoredCode(Main &m)
{
    const auto code = cu::panelCode(m.user_code->text(), m.prox_reply);
    if (code && code->stored != m.user_code->text())
        m.user_code->setText(code->stored);
}

// Runs a write of the site file; the engine's reason when it fails.
template<class F> std::optional<QString> writeFailure(F &&write)
{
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
    box.exec();
}

} // namespace

void Main::cmdsave_Click()
{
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
    unansweredCommands.clear();
    unansweredNotStored = false;

    MainHost host(*this);
    Form3 saving(host, this);
    saving.Label3->setText(user_numbers->currentText());
    saveInProgress = true;
    saving.exec();
    saveInProgress = false;
}

void Main::sendCodeCommand(const QString &userNumber, const QString &line)
{
    // A command outside a save (a deletion) starts its own count.
    if (!saveInProgress) {
        unansweredCommands.clear();
        unansweredNotStored = false;
        pending_user_number = userNumber;
    }
    Winsock1->send(line);
    unansweredCommands.append(userNumber);
}

void Main::storeFailed(const QString &userNumber, const QString &why, bool deleting)
{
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
    normaliseStoredCode(*this);
    // The row goes in whole or not at all; a refusal keeps the form for another Save. The
    // listed set reads only what the list shows: the row is written with every column through
    // a set of its own, and then joins the listed set.
    dao::Recordset row;
    const auto failure = writeFailure([&] {
        row = rs.AddNewFullRow();
        writeColumns(*this, row, [](auto &&write) { write(); });
        row.Update();
    });
    if (failure) {
        step([&] { row.CancelUpdate(); });
        storeFailed(user_numbers->currentText(), *failure, false);
        return;
    }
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
    normaliseStoredCode(*this);
    const QString number = user_numbers->currentText();
    QString oldNumber;
    dao::Recordset row;
    const auto failure = writeFailure([&] {
        row = selectedRow();
        oldNumber = row.Text(QStringLiteral("user_number"));
        row.Edit();
        writeColumns(*this, row, [](auto &&write) { write(); });
        row.Update();
    });
    if (failure) {
        // The panel stays in editing and the row as stored.
        step([&] { row.CancelUpdate(); });
        storeFailed(number, *failure, false);
        return;
    }
    // A person moved to another number: the old number's code must not stay live in the panel.
    if (oldNumber != number) {
        const QString clear = cu::deleteMessage(oldNumber, master_code);
        if (!clear.isEmpty())
            sendCodeCommand(oldNumber, cu::line(clear));
    }
    step([&] {
        peopleEmptyFields(*this);
        peopleEnableFields(*this, false);
        peopleSetWorking(*this, false);
        rs = openUsers(UserSet::Everyone);
        editing = false;
        List();
    });
}

void Main::delete_Click()
{
    check_master_code->start(100);
    MainHost host(*this);
    delete_users question(host, this);
    question.mess->setText(people::deleteQuestion(txtFirstName->text(), txtLastName->text(),
                                                  user_numbers->currentText()));
    question.exec();
}

void Main::delete_user()
{
    const QString number = user_numbers->currentText();
    const auto failure = writeFailure([&] { selectedRow().Delete(); });
    if (failure)
        storeFailed(number, *failure, true);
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
        const auto refusal = people::codeReplyRefusal(reply.result, pending_user_number);
        const bool quiet = unansweredNotStored && !unansweredCommands.isEmpty();
        // The number moves on to the next unanswered command; a save keeps its own to its end.
        if (!unansweredCommands.isEmpty())
            unansweredCommands.removeFirst();
        if (!unansweredCommands.isEmpty())
            pending_user_number = unansweredCommands.first();
        else if (!saveInProgress)
            pending_user_number.clear();
        if (unansweredCommands.isEmpty())
            unansweredNotStored = false;
        // It answered a command, but says neither that it was taken nor refused (logged).
        if (reply.kind == PanelReplyKind::UnreadableCodeResult)
            break;
        if (refusal) {
            showMessage(ctx, refusal->title, refusal->text, MessagePicture::Cross, false);
            break;
        }
        if (!quiet) {
            status_line->setText(people::userChangedText(reply.result));
            footer_clear_timer->start(9000);
        }
        List();
        lstdata->clearSelection();
        lstdata->setCurrentRow(-1);
        break;
    }
    default:
        break;
    }
}
