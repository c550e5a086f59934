/*
 * Implements Form6, the Manage Users dialog, and Form7, its delete confirmation. Form6 lists the
 * site file's login rows and keeps index-aligned lists of their names and row ids. On a selection
 * it reopens the file, reads that row by id into the boxes and keeps the open row in m_rs for a
 * later edit or delete. Save adds or edits depending on the save_type label's text, which Add and
 * selection set. Each successful store rebuilds the list, which clears the selection and m_rs.
 * Form7's Yes calls back into its owner's DeleteUser.
 */
#include "keyward/startup/logins_window.h"
#include "keyward/controls/program_fonts.h"

#include "keyward/base/log_file.h"
#include "keyward/base/step.h"
#include "keyward/controls/twips.h"
#include "keyward/controls/window_parts.h"
#include "keyward/site/site_file.h"
#include "keyward/startup/message_window.h"
#include "keyward/startup/program_context.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

namespace {

// The order matters: lstdataClick maps the stored types to indexes 0, 1 and 2 of this list.
const QStringList AccountTypes = {QStringLiteral("Administrator"), QStringLiteral("Supervisor"),
                                  QStringLiteral("User")};

// Shown in the password box of a selected login in place of the stored password, which is a
// hash and is never put in a window.
const QString StoredPasswordStandIn = QStringLiteral("********");

} // namespace

// Letter case is ignored, so any casing of DefaultLoginName counts as the default login.
bool isDefaultLogin(const QString &username)
{
    return dao::equalIgnoringCase(username, DefaultLoginName);
}

// The list entry's text: ("jo", "") gives "jo (Administrator)" and ("jo", "User") gives "jo
// (User)". Because the type word is part of this text, names are never read back from it.
QString loginEntry(const QString &username, const QString &type)
{
    const QString shown = type.isEmpty() ? QStringLiteral("Administrator") : type;
    return username + QStringLiteral(" (") + shown + QStringLiteral(")");
}

Form6::Form6(ProgramContext &ctx, const QString &siteFile, QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx)
    , m_siteFile(siteFile)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Manage Users"));
    setFixedSize(twips(7620), twips(9660));

    Label1 =
        label(this, "Label1", QStringLiteral("Manage User Logins"), twipsRect(240, 120, 7140, 400));
    QFont heading = Label1->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.4);
    Label1->setFont(heading);
    Label20 = label(this, "Label20",
                    QStringLiteral("Logging into the Keyward software requires a username and "
                                   "password. This page you can manage these login details."),
                    twipsRect(240, 540, 7140, 600));
    Label20->setWordWrap(true);
    Label38 =
        label(this, "Label38", QStringLiteral("User Logins"), twipsRect(240, 1200, 4200, 255));
    lstdata = place<QListWidget>(this, "lstdata", twipsRect(240, 1470, 4200, 2400));
    add_button = pictureButton(this, "add_button", QStringLiteral("Add a User"), "contact-new",
                               twipsRect(4560, 1470, 2820, 375));
    cmdEdit = pictureButton(this, "cmdEdit", QStringLiteral("Edit User"), "document-properties",
                            twipsRect(4560, 1920, 2820, 375));
    cmdEdit->setEnabled(false);
    delete_ = pictureButton(this, "delete", QStringLiteral("Delete Selected User"), "edit-delete",
                            twipsRect(4560, 2370, 2820, 375));
    delete_->setEnabled(false);

    Label19 =
        label(this, "Label19", QStringLiteral("User Setttings"), twipsRect(240, 4020, 7140, 255));
    Label3 = label(this, "Label3", QStringLiteral("Username:"), twipsRect(240, 4380, 1500, 255));
    txtuser = place<QLineEdit>(this, "txtuser", twipsRect(1800, 4350, 3000, 315));
    txtuser->setFont(designFont(QStringLiteral("Arial")));
    txtuser->setEnabled(false);
    Label4 = label(this, "Label4", QStringLiteral("Password:"), twipsRect(240, 4800, 1500, 255));
    txtpass = place<QLineEdit>(this, "txtpass", twipsRect(1800, 4770, 3000, 315));
    setMasked(*txtpass, true);
    txtpass->setEnabled(false);
    Label5 =
        label(this, "Label5", QStringLiteral("Account Type:"), twipsRect(240, 5220, 1500, 255));
    type_box = place<QComboBox>(this, "type_box", twipsRect(1800, 5190, 3000, 315));
    type_box->setEnabled(false);
    for (QLineEdit *box : {txtuser, txtpass})
        box->setMaxLength(50);

    Label2 = label(this, "Label2", QStringLiteral("Account Login Types"),
                   twipsRect(240, 5760, 7140, 255));
    // Each row of the table gives the member to fill, its object name, its text and its position
    // in twips; all share a width of 4800 and a height of 240.
    struct Line
    {
        QLabel **member;
        const char *name;
        const char *text;
        int left;
        int top;
    };
    const Line lines[] = {
        {&Label6, "Label6", "Administrator", 240, 6060},
        {&Label7, "Label7", "- Can create/view/edit Keyward logins", 360, 6300},
        {&Label8, "Label8", "- View User codes stored in the software", 360, 6540},
        {&Label17, "Label17", "- Can change connection settings", 360, 6780},
        {&Label9, "Label9", "Supervisor", 240, 7080},
        {&Label10, "Label10", "- Can't Create/view/edit Keyward logins", 360, 7320},
        {&Label11, "Label11", "- Can't view user codes stored in the software", 360, 7560},
        {&Label18, "Label18", "- Can change connection settings", 360, 7800},
        {&Label15, "Label15", "User", 240, 8100},
        {&Label14, "Label14", "- Can't Create/view/edit Keyward logins", 360, 8340},
        {&Label13, "Label13", "- Can't view user codes stored in the software", 360, 8580},
        {&Label16, "Label16", "- Can't change connection settings", 360, 8820},
    };
    for (const Line &l : lines)
        *l.member =
            label(this, l.name, QString::fromLatin1(l.text), twipsRect(l.left, l.top, 4800, 240));

    ok_button = button(this, "ok_button", QStringLiteral("Save"), twipsRect(4920, 9120, 1200, 375));
    ok_button->setEnabled(false);
    zbButtons_H2 =
        button(this, "zbButtons_H2", QStringLiteral("Done"), twipsRect(6180, 9120, 1200, 375));
    // Below the visible area: the save mode and its caption.
    save_type = label(this, "save_type", QStringLiteral("add"), twipsRect(1800, 9960, 1500, 255));
    Label12 =
        label(this, "Label12", QStringLiteral("add or edit"), twipsRect(240, 9960, 1500, 255));

    // m_building suppresses reactions while buildList clears and refills the list, since the clear
    // itself changes the selection.
    connect(lstdata, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_building && !lstdata->selectedItems().isEmpty())
            lstdataClick();
    });
    // A click on the highlighted login selects it again once the boxes show something else
    // ("Add a User" empties them but leaves the highlight).
    connect(lstdata, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // The id compared with m_shownId skips a re-read when the boxes already show this login.
        if (!m_building && item && item->isSelected() && item->data(Qt::UserRole) != m_shownId)
            lstdataClick();
    });
    connect(add_button, &Pelk_Button::Click, this, &Form6::addButtonClick);
    connect(cmdEdit, &Pelk_Button::Click, this, &Form6::cmdEditClick);
    connect(delete_, &Pelk_Button::Click, this, &Form6::ConfirmDeleteUser);
    connect(ok_button, &QPushButton::clicked, this, &Form6::okButtonClick);
    connect(zbButtons_H2, &QPushButton::clicked, this, &QDialog::accept);
    // Any typing in the password box drops the kept marker, so Save hashes what was typed.
    // showStoredPassword's own setText raises no textEdited and so keeps the marker.
    connect(txtpass, &QLineEdit::textEdited, this, [this] { m_storedPasswordKept = false; });

    // Load.
    type_box->addItems(AccountTypes);
    // An index of -1 leaves no type chosen until a login is selected or Add is pressed.
    type_box->setCurrentIndex(-1);
    txtuser->setEchoMode(QLineEdit::Normal);
    buildList();
}

void Form6::showError(const QString &text)
{
    showMessage(m_ctx, QStringLiteral("Error..."), text, MessagePicture::Stop, true);
}

// With true, the box shows the fixed asterisk text and Save leaves the stored hash alone unless
// the box is edited. For example, a login with a hash shows "********", and Save without touching
// the box passes no hash to editLogin.
void Form6::showStoredPassword(bool hasPassword)
{
    txtpass->setText(hasPassword ? StoredPasswordStandIn : QString());
    m_storedPasswordKept = hasPassword;
}

// Resets every selection-related member before reading, so after any rebuild no login is selected
// and m_rs is empty; the edit branch of okButtonClick relies on this.
void Form6::buildList()
{
    m_building = true;
    lstdata->clear();
    m_listedNames.clear();
    m_listedIds.clear();
    m_rs = {};
    m_selectedName.clear();
    m_shownId.clear();
    m_selectionUnreadable.clear();
    int count = 0;
    // If the file or its logins cannot be opened, count stays 0 and the list stays empty.
    const bool opened = step([&] {
        m_db = site::openSiteFile(m_siteFile, m_ctx.databasePassword());
        m_rs = site::openLogins(m_db);
    });
    if (opened) {
        step([&] {
            m_rs.MoveLast();
            m_rs.MoveFirst();
        });
        step([&] { count = m_rs.RecordCount(); });
    }
    for (int i = 0; i < count; ++i) {
        // The item, its name and its id are added in one step, which keeps lstdata, m_listedNames
        // and m_listedIds index-aligned.
        step([&] {
            const QString username = site::loginUsername(m_rs);
            const QString type = site::loginType(m_rs);
            const QVariant id = site::loginId(m_rs);
            auto *item = new QListWidgetItem(loginEntry(username, type));
            item->setData(Qt::UserRole, id);
            lstdata->addItem(item);
            m_listedNames << username;
            m_listedIds << id;
        });
        step([&] { m_rs.MoveNext(); });
    }
    m_building = false;
}

// Switches the boxes to edit mode before reading, then reads the selected row afresh by its id.
void Form6::lstdataClick()
{
    cmdEdit->setEnabled(false);
    add_button->setEnabled(true);
    save_type->setText(QStringLiteral("edit"));
    txtuser->setEnabled(false);
    txtpass->setEnabled(true);
    type_box->setEnabled(true);
    ok_button->setEnabled(true);
    ok_button->setText(QStringLiteral("Save"));
    delete_->setEnabled(true);

    // The entry's own row: names that differ only in case, or that hold a type word, are
    // different logins.
    const QVariant id = lstdata->selectedItems().value(0)->data(Qt::UserRole);
    // Selection state is cleared before the read, so a failed read leaves nothing counted as
    // selected, and m_selectionUnreadable records why.
    m_rs = {};
    m_selectedName.clear();
    m_shownId = id;
    m_selectionUnreadable.clear();
    QString username;
    QString type;
    bool found = false;
    try {
        m_db = site::openSiteFile(m_siteFile, m_ctx.databasePassword());
        m_rs = site::openLogin(m_db, id);
        username = site::loginUsername(m_rs);
        const QString stored = site::loginPassword(m_rs);
        type = site::loginType(m_rs);
        txtuser->setText(username);
        showStoredPassword(!stored.isEmpty());
        m_selectedName = username;
        found = true;
    } catch (const dao::Error &e) {
        // A row removed by another program is no selection; a file that cannot be read is a
        // store that cannot be done, and a Save or Delete says so.
        if (e.number() != dao::NoCurrentRecord)
            m_selectionUnreadable = e.description();
    } catch (const std::exception &e) {
        m_selectionUnreadable = QString::fromUtf8(e.what());
    }
    // The boxes do not show this login: a click on its entry reads it again.
    if (!found)
        m_shownId.clear();

    // The default login is shown, but its boxes and Save are disabled. Delete stays enabled here
    // and is refused in ConfirmDeleteUser.
    if (found && isDefaultLogin(username)) {
        for (QWidget *w : {static_cast<QWidget *>(txtuser), static_cast<QWidget *>(txtpass),
                           static_cast<QWidget *>(type_box), static_cast<QWidget *>(ok_button)})
            w->setEnabled(false);
        return;
    }
    for (QWidget *w : {static_cast<QWidget *>(txtuser), static_cast<QWidget *>(txtpass),
                       static_cast<QWidget *>(type_box), static_cast<QWidget *>(ok_button)})
        w->setEnabled(true);
    if (!found)
        return;
    // Types are matched case-sensitively: "" or "Administrator" gives 0, "Supervisor" gives 1, and
    // "User" gives 2.
    if (type.isEmpty() || type == QLatin1String("Administrator"))
        type_box->setCurrentIndex(0);
    else if (type == QLatin1String("Supervisor"))
        type_box->setCurrentIndex(1);
    else if (type == QLatin1String("User"))
        type_box->setCurrentIndex(2);
    else
        type_box->setCurrentIndex(-1); // no type it has: a Save asks for one, never keeps another's
}

void Form6::addButtonClick()
{
    // Clearing m_shownId lets a click on the still-highlighted entry read it again.
    m_shownId.clear();
    txtuser->clear();
    showStoredPassword(false);
    // A new login starts as Administrator, index 0.
    type_box->setCurrentIndex(0);
    cmdEdit->setEnabled(true);
    add_button->setEnabled(false);
    delete_->setEnabled(false);
    save_type->setText(QStringLiteral("add"));
    txtuser->setEnabled(true);
    txtpass->setEnabled(true);
    type_box->setEnabled(true);
    ok_button->setEnabled(true);
    ok_button->setText(QStringLiteral("Add user"));
}

// Only enabled states and the Save caption change here; save_type and the boxes' contents stay as
// they were.
void Form6::cmdEditClick()
{
    cmdEdit->setEnabled(false);
    add_button->setEnabled(true);
    txtuser->setEnabled(false);
    txtpass->setEnabled(true);
    type_box->setEnabled(true);
    ok_button->setEnabled(true);
    ok_button->setText(QStringLiteral("Save"));
}

// A name is taken when another listed login has it, whatever its letter case; the default
// login's name is never free, so no other login can become as untouchable as it is.
bool Form6::nameTaken(const QString &username, const QVariant &exceptId) const
{
    // The default name is taken even for the default login itself; edits of that login are stopped
    // before this call.
    if (isDefaultLogin(username))
        return true;
    // exceptId skips the login being edited. Renaming "Jo" to "JO" passes unless another listed
    // login is named "jo" in any case. An add passes an empty QVariant.
    for (qsizetype i = 0; i < m_listedNames.size(); ++i)
        if (m_listedIds.value(i) != exceptId && dao::equalIgnoringCase(m_listedNames[i], username))
            return true;
    return false;
}

// A store that did not reach the file: the boxes and the selection stay for another try.
void Form6::storeFailed(const QString &done, const QString &username, const QString &why)
{
    // The same text is logged and shown. `done` fills "could not be %2", for example "added".
    WriteLog(m_ctx.programFolder(),
             QStringLiteral("Login '%1' could not be %2: %3").arg(username, done, why));
    showError(QStringLiteral("The login '%1' could not be %2: the site file could not be "
                             "written (%3).\r\n\r\nPlease check the site file and try again.")
                  .arg(username, done, why));
}

// Returns true only when the last read of the selected row failed. The name comes from the lists
// by id, and an id no longer listed gives an empty name, because value(-1) returns an empty
// QString.
bool Form6::selectionUnread(const QString &done)
{
    if (m_selectionUnreadable.isEmpty() || lstdata->selectedItems().isEmpty())
        return false;
    const QVariant id = lstdata->selectedItems().value(0)->data(Qt::UserRole);
    const QString username = m_listedNames.value(m_listedIds.indexOf(id));
    WriteLog(m_ctx.programFolder(), QStringLiteral("Login '%1' could not be %2: %3")
                                        .arg(username, done, m_selectionUnreadable));
    // Only a new selection reads the row, and shows whose data the boxes hold.
    showError(QStringLiteral("The login '%1' could not be %2: the site file could not be read "
                             "(%3).\r\n\r\nPlease check the site file, then select the login "
                             "again.")
                  .arg(username, done, m_selectionUnreadable));
    return true;
}

void Form6::okButtonClick()
{
    // Checks run in order: username, then password, then type. The first empty one is reported and
    // nothing is stored.
    if (txtuser->text().isEmpty()) {
        showError(QStringLiteral("You forgot to enter in a username"));
        return;
    }
    if (txtpass->text().isEmpty()) {
        showError(QStringLiteral("You forgot to enter in a password"));
        return;
    }
    if (type_box->currentText().isEmpty()) {
        showError(QStringLiteral("You forgot to select the account type for this user"));
        return;
    }

    const QString username = txtuser->text();
    const QString type = type_box->currentText();
    const QString takenText = QStringLiteral(
        "The username is already taken.\r\n\r\nYou can only have 1 user with the same username");
    // save_type's text picks the branch; any text other than "add" or "edit" stores nothing.
    if (save_type->text() == QLatin1String("add")) {
        if (nameTaken(username, QVariant())) {
            showError(takenText);
            return;
        }
        try {
            // The add uses its own local handle, separate from m_db and m_rs.
            dao::Database db = site::openSiteFile(m_siteFile, m_ctx.databasePassword());
            site::addLogin(db, username, dao::hashPassword(txtpass->text()), type);
        } catch (const dao::Error &e) {
            storeFailed(QStringLiteral("added"), username, e.description());
            return;
        }
        // The rebuild shows the new login and leaves none selected.
        buildList();
        return;
    }

    if (save_type->text() == QLatin1String("edit")) {
        // After the list has been built again no login is selected: write to none.
        if (m_rs.isNothing() || !step([&] { site::loginUsername(m_rs); })) {
            if (selectionUnread(QStringLiteral("saved")))
                return;
            showError(QStringLiteral("You forgot to select a user from the list"));
            return;
        }
        if (isDefaultLogin(m_selectedName))
            return; // its Save is never enabled; nothing may change it
        // A new name must be free; the login's own name, unchanged, stays its own.
        if (username != m_selectedName && nameTaken(username, m_shownId)) {
            showError(takenText);
            return;
        }

        try {
            // A refused store leaves no half-made edit pending.
            std::optional<QString> hash;
            // The optional stays empty while the box still holds the untouched marker; otherwise
            // the typed text is hashed.
            if (!m_storedPasswordKept)
                hash = dao::hashPassword(txtpass->text());
            site::editLogin(m_rs, username, hash, type);
        } catch (const dao::Error &e) {
            storeFailed(QStringLiteral("saved"), m_selectedName, e.description());
            return;
        }
        buildList();
    }
}

void Form6::ConfirmDeleteUser()
{
    // The selected login as stored decides, by the rule that Add and rename use: the entry's
    // text, with its type word and brackets, is no name to judge it by.
    const QString name = lstdata->selectedItems().isEmpty() ? QString() : m_selectedName;
    // The default check comes before the empty check, so the default login gets its own refusal.
    if (isDefaultLogin(name)) {
        showError(
            QStringLiteral("This user account cannot be deleted as it's the main user account "
                           "for the Keyward software"));
        return;
    }
    if (name.isEmpty()) {
        if (selectionUnread(QStringLiteral("deleted")))
            return;
        showError(QStringLiteral("You forgot to select a user from the list"));
        return;
    }
    Form7 confirm(*this);
    confirm.setWindowTitle(QStringLiteral("Delete User..."));
    confirm.mess->setText(QStringLiteral("Are you sure you want to delete the user '") +
                          QString(name).remove(QLatin1Char(' ')) +
                          QStringLiteral("' from the Keyward software?"));
    confirm.exec();
}

void Form6::DeleteUser()
{
    // Deletes the row held in m_rs, the one read on selection. The list is rebuilt afterwards even
    // when nothing was deleted.
    if (!isDefaultLogin(m_selectedName)) {
        try {
            m_rs.Delete();
        } catch (const dao::Error &e) {
            storeFailed(QStringLiteral("deleted"), m_selectedName, e.description());
            return;
        }
    }
    buildList();
}

Form7::Form7(Form6 &owner)
    : QDialog(&owner)
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Delete User..."));
    setFixedSize(twips(5400), twips(2400));
    Label1 = label(this, "Label1", QStringLiteral("Delete User"), twipsRect(240, 120, 4920, 300));
    QFont heading = Label1->font();
    heading.setBold(true);
    Label1->setFont(heading);
    Image1 = place<QLabel>(this, "Image1", twipsRect(240, 600, 720, 720));
    // The icon is drawn at twips(720) pixels square, the size of its label.
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(twips(720)));
    mess = label(this, "mess", QStringLiteral("Are you sure you want to delete"),
                 twipsRect(1080, 600, 4080, 900));
    mess->setWordWrap(true);
    Check1 = place<QCheckBox>(this, "Check1", twipsRect(1080, 1560, 2400, 255));
    Check1->setText(QStringLiteral("Automatically delete"));
    // The box is shown disabled, and nothing in this dialog reads it.
    Check1->setEnabled(false);
    yes = button(this, "yes", QStringLiteral("Yes"), twipsRect(2880, 1860, 1080, 375));
    no = button(this, "no", QStringLiteral("No"), twipsRect(4080, 1860, 1080, 375));
    // Yes deletes through the owner before this dialog closes, so a failed delete shows its error
    // while the dialog is still up. No closes it and does nothing else.
    connect(yes, &QPushButton::clicked, this, [this, &owner] {
        owner.DeleteUser();
        accept();
    });
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
}
