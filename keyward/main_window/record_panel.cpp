// The record panel: the person's boxes, number list, code box and area ticks, its buttons,
// selection, "New User", "Edit User", "Cancel", the area mask and the plug-in hand-off.
#include "keyward/main_window/record_panel.h"
#include "keyward/base/app_messenger.h"
#include "keyward/base/log_file.h"
#include "keyward/base/prox_plugin.h"
#include "keyward/base/step.h"
#include "keyward/controls/pelk_button.h"
#include "keyward/controls/program_fonts.h"
#include "keyward/controls/twips.h"
#include "keyward/controls/window_parts.h"
#include "keyward/main_window/main_window.h"
#include "keyward/main_window/user_numbers.h"
#include "keyward/main_window/user_records_rules.h"
#include "keyward/panel/panel_connection.h"
#include "keyward/panel/random_code_windows.h"
#include "keyward/protocol/crlf.h"
#include "keyward/protocol/qd_command_module.h"
#include "keyward/protocol/user_code_commands.h"
#include "keyward/site/site_file.h"
#include "keyward/startup/message_window.h"
#include "keyward/startup/program_context.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

namespace {

QLabel *caption(QWidget *parent, const QString &text, int left, int top, int width)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(twipsRect(left, top, width, 285));
    return l;
}

QLabel *heading(QWidget *parent, const QString &text, int top)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(twipsRect(3360, top, 1695, 285));
    // No artwork lies behind the headings: the navy of the bottom band keeps them readable.
    l->setStyleSheet(QStringLiteral("color: white; font-weight: bold; background-color: #1f3a5f; "
                                    "padding-left: 4px;"));
    return l;
}

QLineEdit *textBox(QWidget *parent, const char *name, const QRect &geometry, int maxLength)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(geometry);
    box->setMaxLength(maxLength);
    return box;
}

// While the search box shows its prompt, focus by mouse or keyboard selects the prompt, so what
// is typed replaces it and is searched for alone.
class PromptSelection : public QObject
{
public:
    PromptSelection(QLineEdit *box, const QString &prompt)
        : QObject(box)
        , m_box(box)
        , m_prompt(prompt)
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched != m_box || m_box->text() != m_prompt)
            return false;
        // A click's press places the cursor after the focus came; its release selects again.
        if (e->type() == QEvent::FocusIn ||
            (e->type() == QEvent::MouseButtonRelease &&
             static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton))
            m_box->selectAll();
        return false;
    }

private:
    QLineEdit *m_box;
    QString m_prompt;
};

} // namespace

void Main::buildPeopleArea()
{
    form4 = new Form4Instance(this);
    // Form4Instance is no QObject: a child of the window ends it with the window.
    connect(new QObject(this), &QObject::destroyed, [f = form4] { delete f; });
    // The top row: the search box with "Show All".
    txtSearch =
        textBox(peopleFrame, "txtSearch", twipsRect(5880, 45, 2775, 315), people::ColumnLength);
    txtSearch->setFont(designFont(QStringLiteral("Arial")));
    txtSearch->setText(people::SearchPrompt);
    new PromptSelection(txtSearch, people::SearchPrompt);
    Check1 = new QCheckBox(peopleFrame);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setGeometry(twipsRect(8820, 90, 255, 255));
    Label35 = caption(peopleFrame, QStringLiteral("Show All"), 9120, 90, 975);
    Label35->setObjectName(QStringLiteral("Label35"));

    add_button = pictureButton(peopleFrame, "add_button", QStringLiteral("New User"), "contact-new",
                               twipsRect(120, 405, 1095, 375));
    cmdEdit = pictureButton(peopleFrame, "cmdEdit", QStringLiteral("Edit User"),
                            "document-properties", twipsRect(1320, 405, 1095, 375));
    delete_ = pictureButton(peopleFrame, "delete", QStringLiteral("Delete User"), "edit-delete",
                            twipsRect(2400, 405, 1245, 375));
    cancel = pictureButton(peopleFrame, "cancel", QStringLiteral("Cancel"), "process-stop",
                           twipsRect(3840, 410, 855, 375));
    cmdsave = pictureButton(peopleFrame, "cmdsave", QStringLiteral("Save"), "document-save",
                            twipsRect(120, 15, 855, 375));
    cmdEdit->setEnabled(false);
    delete_->setEnabled(false);
    cancel->setEnabled(false);
    cmdsave->setEnabled(false);

    // The content area: the user list on the left, the record on the right.
    content = new QFrame(peopleFrame);
    content->setObjectName(QStringLiteral("content"));
    content->setGeometry(twipsRect(120, 1080, 10215, 6495));
    lstdata = new QListWidget(content);
    lstdata->setObjectName(QStringLiteral("lstdata"));
    lstdata->setUniformItemSizes(true); // one line each: a big site is not measured row by row
    lstdata->setGeometry(twipsRect(0, 60, 3255, 6375));

    heading(content, QStringLiteral("Account Name"), 60);
    heading(content, QStringLiteral("Contact Details"), 1860);
    heading(content, QStringLiteral("Access"), 4875);
    const int L = people::ColumnLength;
    caption(content, QStringLiteral("First Name:"), 3480, 600, 975);
    txtFirstName = textBox(content, "txtFirstName", twipsRect(4680, 600, 1695, 285), L);
    caption(content, QStringLiteral("Last Name:"), 6720, 600, 1095);
    txtLastName = textBox(content, "txtLastName", twipsRect(7680, 600, 1695, 285), L);
    caption(content, QStringLiteral("Middle Name:"), 3480, 1080, 1095);
    txtMiddleName = textBox(content, "txtMiddleName", twipsRect(4680, 1080, 1695, 285), L);
    caption(content, QStringLiteral("Phone Number:"), 3480, 2450, 1335);
    txtPhone = textBox(content, "txtPhone", twipsRect(4680, 2400, 1695, 285), L);
    caption(content, QStringLiteral("Fax Number:"), 6720, 2450, 1095);
    txtfax = textBox(content, "txtfax", twipsRect(7920, 2400, 1695, 285), L);
    caption(content, QStringLiteral("Email Address:"), 3480, 2910, 1095);
    txtemail = textBox(content, "txtemail", twipsRect(4680, 2880, 4935, 285), L);
    caption(content, QStringLiteral("Notes:"), 3480, 3360, 1095);
    txtNotes = new QPlainTextEdit(content);
    txtNotes->setObjectName(QStringLiteral("txtNotes"));
    txtNotes->setGeometry(twipsRect(4680, 3360, 4935, 975));
    // As in any multi-line box of the program: Tab and Shift+Tab go on to the next control.
    txtNotes->setTabChangesFocus(true);
    // The notes column holds 50 characters too; a longer text never reaches it.
    connect(txtNotes, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = txtNotes->toPlainText();
        if (t.size() > people::ColumnLength) {
            txtNotes->setPlainText(t.left(people::ColumnLength));
            txtNotes->moveCursor(QTextCursor::End);
        }
    });
    caption(content, QStringLiteral("User Number:"), 3480, 5400, 1215);
    user_numbers = new QComboBox(peopleFrame);
    user_numbers->setObjectName(QStringLiteral("user_numbers"));
    user_numbers->setGeometry(twipsRect(4680, 6440, 1335, 315));
    // A short drop-down: a popup the height of the screen hides the window.
    user_numbers->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    user_numbers->setMaxVisibleItems(12);
    caption(content, QStringLiteral("User Code:"), 3480, 5880, 975);
    user_code =
        textBox(content, "user_code", twipsRect(4560, 5850, 1335, 285), people::UserCodeLength);

    auto *areas = new QFrame(content);
    areas->setObjectName(QStringLiteral("areas"));
    areas->setGeometry(twipsRect(6120, 5280, 3495, 495));
    // Made before the ticks, so that it lies beneath them and never takes their clicks.
    caption(areas, QStringLiteral("Areas:"), 0, 120, 1215);
    QCheckBox **named[8] = {&area1_tick, &area2_tick, &area3_tick, &area4_tick,
                            &area5_tick, &area6_tick, &area7_tick, &area8_tick};
    for (int k = 0; k < 8; ++k) {
        auto *tick = new QCheckBox(areas);
        tick->setObjectName(QStringLiteral("area%1_tick").arg(k + 1));
        tick->setGeometry(twipsRect(600 + 360 * k, 0, 255, 255));
        *named[k] = tick;
        areaTicks[k] = tick;
        // Each digit stands centred under its own tick's box, whatever the font.
        QStyleOptionButton box;
        box.initFrom(tick);
        const QRect mark = tick->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &box, tick);
        auto *digit = new QLabel(QString::number(k + 1), areas);
        digit->setObjectName(QStringLiteral("area%1_digit").arg(k + 1));
        digit->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        digit->setAttribute(Qt::WA_TransparentForMouseEvents);
        const int width = twips(360);
        const int top = qMax(twips(240), tick->geometry().bottom() + 1);
        digit->setGeometry(tick->x() + mark.center().x() - width / 2 + 1, top, width,
                           areas->height() - top);
    }

    for (QWidget *w :
         std::initializer_list<QWidget *>{txtFirstName, txtLastName, txtMiddleName, txtPhone,
                                          txtfax, txtemail, txtNotes, user_numbers, user_code})
        w->setEnabled(false);
    for (QCheckBox *t : areaTicks)
        t->setEnabled(false);

    connect(Check1, &QCheckBox::toggled, this, &Main::Check1_Click);
    connect(txtSearch, &QLineEdit::textChanged, this, &Main::txtSearch_Change);
    connect(lstdata, &QListWidget::itemSelectionChanged, this, &Main::lstdata_Click);
    connect(user_code, &QLineEdit::textChanged, this, &Main::user_code_Change);
    connect(add_button, &Pelk_Button::Click, this, &Main::add_button_Click);
    connect(cmdEdit, &Pelk_Button::Click, this, &Main::cmdEdit_Click);
    connect(delete_, &Pelk_Button::Click, this, &Main::delete_Click);
    connect(cancel, &Pelk_Button::Click, this, &Main::cancel_Click);
    connect(cmdsave, &Pelk_Button::Click, this, &Main::cmdsave_Click);
}

bool Main::cancelEnabled() const
{
    return cancel->isEnabled();
}

dao::Recordset Main::selectedRow() const
{
    // A row read from another site file is none of this file's rows, whatever its ID.
    if (!db.sameFile(selectedRowFile))
        throw dao::Error(dao::NoCurrentRecord, QStringLiteral("No current record."));
    return site::openPersonById(db, selectedRowId); // 3021 when the row is gone
}

void Main::lstdata_Click()
{
    const QList<QListWidgetItem *> chosen = lstdata->selectedItems();
    if (chosen.isEmpty())
        return;
    const QString number = people::userNumberFromEntry(chosen.first()->text());

    // The person's row is read through a set of its own: `rs` stays the listing, which every
    // later List() shows again.
    dao::Recordset row;
    step([&] { row = site::openPersonByNumber(db, number); });
    selectedRowId = QVariant();
    selectedRowFile = db;
    step([&] {
        row.MoveFirst();
        selectedRowId = site::personId(row);
    });
    // A column without value, or a row that is gone, empties its box: the panel never shows
    // another person's data as this one's.
    const site::Person person = site::readPerson(row);
    txtFirstName->setText(person.firstName);
    txtLastName->setText(person.lastName);
    txtMiddleName->setText(person.middleName);
    txtPhone->setText(person.phone);
    txtfax->setText(person.fax);
    txtemail->setText(person.email);
    setUserNumbersText(*user_numbers, person.userNumber);
    user_code->setText(person.userCode);
    txtNotes->setPlainText(person.notes);
    const people::AreaTicks ticks = people::ticksFromAreaAccess(person.areaAccess);
    for (int k = 0; k < 8; ++k)
        areaTicks[k]->setChecked(ticks[k]);

    // Nothing to edit or delete when the row is gone (removed by another program).
    const bool found = selectedRowId.isValid();
    cmdEdit->setEnabled(found);
    delete_->setEnabled(found);
}

namespace {

void emptyFields(Main &m)
{
    for (QLineEdit *box :
         {m.txtFirstName, m.txtLastName, m.txtMiddleName, m.txtPhone, m.txtfax, m.txtemail})
        box->setText(QString());
    m.txtNotes->setPlainText(QString());
    setUserNumbersText(*m.user_numbers, QString());
    m.user_code->setText(QString());
    for (QCheckBox *t : m.areaTicks)
        t->setChecked(false);
}

void enableFields(Main &m, bool enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{
             m.txtFirstName, m.txtLastName, m.txtMiddleName, m.txtPhone, m.txtfax, m.txtemail,
             m.txtNotes, m.user_code, m.user_numbers})
        w->setEnabled(enabled);
    for (QCheckBox *t : m.areaTicks)
        t->setEnabled(enabled);
}

// The buttons, list and search box of a panel that is adding or editing (true) or not.
void setWorking(Main &m, bool working)
{
    m.add_button->setEnabled(!working);
    m.cmdEdit->setEnabled(false);
    m.delete_->setEnabled(false);
    m.cancel->setEnabled(working);
    m.txtSearch->setEnabled(!working);
    m.lstdata->setEnabled(!working);
    m.cmdsave->setEnabled(working);
}

} // namespace

void peopleEmptyFields(Main &m)
{
    emptyFields(m);
}
void peopleEnableFields(Main &m, bool enabled)
{
    enableFields(m, enabled);
}
void peopleSetWorking(Main &m, bool working)
{
    setWorking(m, working);
}

void Main::add_button_Click()
{
    step([&] { rs = openUsers(UserSet::WithLastName); });
    List();
    check_master_code->start(100);
    if (!Winsock1->isConnected()) {
        showMessage(
            ctx, QStringLiteral("Connection..."),
            QStringLiteral("Not connected to the Tavlin.") + CRLF + CRLF +
                QStringLiteral("You must be connected to the Tavlin before you can add a user."),
            MessagePicture::Stop, true);
        return;
    }
    emptyFields(*this);
    enableFields(*this, true);
    setWorking(*this, true);
    adding = true;
    editing = false;
}

void Main::cmdEdit_Click()
{
    check_master_code->start(100);
    if (!Winsock1->isConnected()) {
        showMessage(
            ctx, QStringLiteral("Connection..."),
            QStringLiteral("Not connected to the Tavlin.") + CRLF + CRLF +
                QStringLiteral("You must be connected to the Tavlin before you can Edit a user."),
            MessagePicture::Stop, true);
        return;
    }
    step([&] {
        bool ok = false;
        const int n = site::personNumber(selectedRow()).toInt(&ok);
        if (ok)
            ItemEnabled(*user_numbers, n, true);
    });
    enableFields(*this, true);
    setWorking(*this, true);
    adding = false;
    editing = true;
}

void Main::cancel_Click()
{
    check_master_code->stop();
    emptyFields(*this);
    enableFields(*this, false);
    setWorking(*this, false);
    step([&] { rs = openUsers(UserSet::Everyone); });
    List();
}

void Main::qd_command_timer_Timer()
{
    people::AreaTicks ticks{};
    for (int k = 0; k < 8; ++k)
        ticks[k] = areaTicks[k]->isChecked();
    // Ten times a second for the whole run: the mask is built again only when a tick changed.
    if (ticks == qd_command_ticks)
        return;
    if (const auto mask = BuildAreaMask(people::areaAccess(ticks))) {
        qd_command = *mask;
        qd_command_ticks = ticks;
    }
}

void Main::user_code_Change()
{
    if (objApp) {
        prox::sendCode(*objApp, user_code->text());
        proxAsked.append({user_code->text(), QDateTime::currentMSecsSinceEpoch()});
        // A plug-in that is not there answers nothing: the oldest texts are let go.
        while (proxAsked.size() > 64)
            proxAsked.removeFirst();
    }
}

void Main::objApp_NewMessage(const QString &FromApplication, const QString &MessageText)
{
    if (FromApplication != prox::Key)
        return;
    // The plug-in answers each text in turn, promptly: this answer is to the oldest text sent in
    // the last few seconds, or to none known. It takes that text off the queue whether it is
    // used or not, so the answers after it still pair with their own texts.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    while (!proxAsked.isEmpty() && now - proxAsked.first().second > 3000)
        proxAsked.removeFirst();
    const QString asked = proxAsked.isEmpty() ? QString() : proxAsked.takeFirst().first;
    // Any program of this user can post under the plug-in's key: only an answer of the known
    // shapes ever reaches a frame. Its text is never logged: it may carry a code's digits.
    if (!cu::usableProxAnswer(MessageText)) {
        ctx.limitedLog().write(QStringLiteral("Prox-card plug-in answer ignored"),
                               QStringLiteral("Prox-card plug-in answer ignored: it is neither a "
                                              "code field nor the five-digit text"));
        return;
    }
    prox_reply = MessageText;
    prox_reply_code = asked;
}
