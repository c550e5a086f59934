// The account-type rules of the main window and the menu items of the settings windows.
#include "keyward/main_window/account_rules.h"

#include "keyward/controls/program_fonts.h"

#include "keyward/base/step.h"
#include "keyward/controls/pelk_button.h"
#include "keyward/main_window/main_window.h"
#include "keyward/site/site_file.h"
#include "keyward/startup/change_password_window.h"
#include "keyward/startup/login_window.h"
#include "keyward/startup/logins_window.h"
#include "keyward/startup/message_window.h"
#include "keyward/startup/program_context.h"
#include "keyward/startup/settings_window.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

// Rights are picked by the exact text of the type. Only an Administrator's codes can be shown, and
// only when showCode1 is exactly "1"; nullopt or any other text keeps them masked. For example
// ("Administrator", "1") gives {true, true, false}, ("Administrator", nullopt) gives {true, true,
// true], and ("Supervisor", "1") still gives masked codes.
AccountRights accountRights(const QString &loginType, const std::optional<QString> &showCode1)
{
    if (loginType == QLatin1String("Administrator"))
        return {true, true, showCode1 != QStringLiteral("1")};
    if (loginType == QLatin1String("Supervisor"))
        return {true, false, true};
    // "User", and any text the program does not know (a hand-edited file): the least rights.
    return {false, false, true};
}

ShowCodeWatch::ShowCodeWatch(Notices notices)
    : m_file(notices)
{}

// The cached value is returned without opening the file only when three things hold: the last read
// succeeded, the path and password are the same as then, and the watch reports no change. Any
// other case reads the file again.
std::optional<QString> ShowCodeWatch::current(const QString &path, const QString &password)
{
    const bool sameFile = path == m_path && password == m_password;
    const bool changed = m_file.changed(path);
    if (m_known && sameFile && !changed)
        return m_value;
    // A path that is not a regular file, such as a missing file or a folder, drops the cache. The
    // caller gets nullopt, and the next call tries again instead of trusting an old value.
    if (!m_file.state().regular) {
        m_known = false;
        m_value.reset();
        return m_value;
    }
    m_file.reading();
    std::optional<QString> value;
    try {
        // A file that opens but has no show_code1 row leaves value as nullopt, which accountRights
        // treats as masked.
        const std::optional<QVariant> read =
            site::firstShowCode1Now(site::openSiteFile(path, password));
        if (read)
            value = read->toString();
    } catch (const dao::Error &e) {
        if (e.number() == dao::Locked) {
            // Another program holds the file: what was read last stays, a later tick reads.
            m_file.forget();
            m_known = false;
            if (!sameFile)
                m_value.reset();
            m_path = path;
            m_password = password;
            return m_value;
        }
    }
    m_known = true;
    m_path = path;
    m_password = password;
    m_value = value;
    return m_value;
}

// The watch is made on the first tick rather than in the constructor.
void Main::user_codes_Timer()
{
    // Ten times a second for the whole run; an unchanged file costs nothing or one stat.
    if (!showCodeWatch)
        showCodeWatch = std::make_shared<ShowCodeWatch>();
    const std::optional<QString> showCode1 =
        showCodeWatch->current(database_path, ctx.databasePassword());
    // Rules are applied only when the login type or show code differs from the last applied pair,
    // so the menu items and echo mode are not set again every 100 ms.
    if (appliedRules && appliedRules->first == login_type && appliedRules->second == showCode1)
        return;
    appliedRules.emplace(login_type, showCode1);
    const AccountRights rights = accountRights(login_type, showCode1);
    settings1->setEnabled(rights.settings);
    user_logins->setEnabled(rights.manageUsers);
    // Only how the code is drawn changes, never its text.
    const auto look = rights.codesMasked ? QLineEdit::Password : QLineEdit::Normal;
    // setMasked runs only when the echo mode differs from the one wanted.
    if (user_code && user_code->echoMode() != look)
        setMasked(*user_code, rights.codesMasked);
}

// Each second, New, Edit and Delete User copy the enabled state of their buttons. A missing button
// leaves its item as it was.
void Main::Timer1_Timer()
{
    const std::pair<QAction *, Pelk_Button *> items[] = {
        {add_user, add_button}, {edit_user, cmdEdit}, {del_user, delete_}};
    for (const auto &[item, button] : items)
        if (button)
            item->setEnabled(button->Enabled());
}

// The file checked is the one picked in the login window's database list when a login window
// exists, else the main window's own file.
void Main::user_logins_Click()
{
    const QString file =
        ctx.login ? site::siteFilePath(ctx.databasesFolder(), ctx.login->database->currentText())
                  : database_path;
    try {
        dao::Database siteFile = site::openSiteFile(file, ctx.databasePassword());
        dao::Recordset logins = site::openLogins(siteFile);
        // A field name is looked up before the row, so an empty table is checked too.
        do {
            try {
                site::loginUsername(logins);
                site::loginType(logins);
            } catch (const dao::Error &e) {
                // Only NoCurrentRecord ends the walk; it comes when the walk goes past the last
                // row or the table is empty. Any other error goes to the outer handler.
                if (e.number() != dao::NoCurrentRecord)
                    throw;
                break;
            }
            logins.MoveNext();
        } while (!logins.EOF_());
    } catch (const dao::Error &e) {
        // ItemNotFound means the logins table lacks a username or type field, so the user is told
        // to make a new database. Every failing case returns without opening the window.
        if (e.number() == dao::ItemNotFound) {
            showMessage(ctx, QStringLiteral("Database version..."),
                        QStringLiteral("Your database version does not support this feature.\r\n"
                                       "\r\nPlease create a new database before logging in and it "
                                       "will support this feature."),
                        MessagePicture::Cross, false);
            pending_user_number.clear();
        }
        return;
    }
    Form6 logins(ctx, file, this);
    logins.exec();
}

void Main::settings1_Click()
{
    // The settings window gets Connect_to_tavlin as a callback, to run when it asks to reconnect
    // to the panel.
    settings window(
        ctx, database_path, [this] { Connect_to_tavlin(); }, this);
    window.exec();
}

void Main::change_login_Click()
{
    change_pass window(ctx, database_path, this);
    window.exec();
}
