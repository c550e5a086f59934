// Saving and deleting user records, and what the panel's answers to them show.
#include "keyward/controls/pelk_button.h"
#include "keyward/main_window/main_window.h"
#include "keyward/main_window/user_numbers.h"
#include "keyward/main_window/user_records_rules.h"
#include "keyward/panel/panel_connection.h"
#include "keyward/panel/reply_parser.h"
#include "keyward/panel/user_code_windows.h"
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
    void sendToPanel(const QString &line) override { m.Winsock1->send(line); }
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
                           master_code, Winsock1->isConnected()});
    if (refusal) {
        showMessage(ctx, refusal->title, refusal->text, MessagePicture::Stop, true);
        return;
    }
    // A rewrite is a change of the code box, so the plug-in hears of it at once.
    const QString code = people::normaliseCodeAtSave(user_code->text(), prox_reply);
    if (code != user_code->text())
        user_code->setText(code);
    pending_user_number = user_numbers->currentText();

    MainHost host(*this);
    Form3 saving(host, this);
    saving.Label3->setText(user_numbers->currentText());
    saving.exec();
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
    step([&] { rs.AddNew(); });
    if (prox_reply.isEmpty()) {
        const QString code = people::normaliseCodeToStore(user_code->text(), prox_reply);
        if (code != user_code->text())
            user_code->setText(code);
    }
    writeColumns(*this, rs, [](auto &&write) { step(write); });
    step([&] { rs.Update(); });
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
    // Stops at its first failing step: the panel stays in editing and the row as stored.
    step([&] {
        dao::Recordset row = selectedRow();
        row.Edit();
        if (prox_reply.isEmpty()) {
            const QString code = people::normaliseCodeToStore(user_code->text(), prox_reply);
            if (code != user_code->text())
                user_code->setText(code);
        }
        writeColumns(*this, row, [](auto &&write) { write(); });
        row.Update();
        peopleEmptyFields(*this);
        peopleEnableFields(*this, false);
        peopleSetWorking(*this, false);
        rs = db.OpenRecordset(QStringLiteral("KW_users"));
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
    const bool done = step([&] {
        dao::Recordset row = selectedRow();
        row.Delete();
        rs = db.OpenRecordset(QStringLiteral("KW_users"));
    });
    if (!done) {
        List();
        return;
    }
    peopleSetWorking(*this, false);
    lstdata->clear();
    List();
}

void Main::peopleReply(const PanelReply &reply)
{
    switch (reply.kind) {
    case PanelReplyKind::ProgrammingModeLeft:
        WriteLog(ctx.programFolder(), QStringLiteral("Tavlin Exit from Programming Mode"));
        programming_mode_banner->hide();
        status_line->show();
        List();
        break;
    case PanelReplyKind::ProgrammingModeEntered:
        WriteLog(ctx.programFolder(), QStringLiteral("Tavlin Entered Programming Mode"));
        programming_mode_banner->setText(QStringLiteral("Tavlin in Programming Mode"));
        programming_mode_banner->show();
        status_line->hide();
        break;
    case PanelReplyKind::CodeResult:
        if (const auto refusal = people::codeReplyRefusal(reply.result, pending_user_number)) {
            pending_user_number.clear();
            showMessage(ctx, refusal->title, refusal->text, MessagePicture::Cross, false);
            break;
        }
        status_line->setText(people::userChangedText(reply.result));
        footer_clear_timer->start(9000);
        pending_user_number.clear();
        List();
        lstdata->clearSelection();
        lstdata->setCurrentRow(-1);
        break;
    default:
        break;
    }
}
