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
#include <QFile>
#include <QLineEdit>

#include <QSocketNotifier>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

AccountRights accountRights(const QString &loginType, const std::optional<QString> &showCode1)
{
    if (loginType == QLatin1String("Administrator"))
        return {true, true, showCode1 != QStringLiteral("1")};
    if (loginType == QLatin1String("Supervisor"))
        return {true, false, true};
    // "User", and any text the program does not know (a hand-edited file): the least rights.
    return {false, false, true};
}

namespace {
// File systems whose files other hosts change without the kernel here telling of it.
bool changedFromAfar(const QByteArray &path)
{
    struct statfs fs
    {
    };
    if (::statfs(path.constData(), &fs) != 0)
        return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969:     // NFS
    case 0x517B:     // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x65735546: // FUSE
    case 0x01021997: // 9P
    case 0x00C36400: // Ceph
    case 0x5346414F: // AFS
    case 0x01161970: // GFS2
    case 0x7461636F: // OCFS2
        return true;
    default:
        return false;
    }
}
} // namespace

ShowCodeWatch::ShowCodeWatch(Notices notices)
{
    if (notices == Notices::Kernel)
        m_notices = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_notices < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_notices, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { takeNotices(); });
}

ShowCodeWatch::~ShowCodeWatch()
{
    m_notifier.reset();
    if (m_notices >= 0)
        ::close(m_notices);
}

void ShowCodeWatch::watch(const QString &path)
{
    unwatch();
    if (m_notices < 0 || path == m_unwatchable)
        return;
    // A write or truncation, an unlink or a rename over it (the link count), the file moved. Not
    // the closing of a writable descriptor: every connection's close, the tick's own, brings one.
    constexpr uint32_t mask = IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;
    if (!changedFromAfar(m_statPath))
        m_watch = ::inotify_add_watch(m_notices, m_statPath.constData(), mask);
    if (m_watch < 0)
        m_unwatchable = path; // no watch to be had (a network file system, no watches left)
}

void ShowCodeWatch::unwatch()
{
    if (m_watch >= 0)
        ::inotify_rm_watch(m_notices, m_watch);
    m_watch = -1;
}

void ShowCodeWatch::takeNotices()
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_notices, buffer, sizeof buffer);
        if (got <= 0)
            return;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                m_changed = true; // notices were lost
                continue;
            }
            if (event->wd != m_watch)
                continue; // a watch given up already
            m_changed = true;
            // The file is gone from its path or the watch ended: the path is stated again.
            if (event->mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED)) {
                if (!(event->mask & IN_IGNORED))
                    ::inotify_rm_watch(m_notices, m_watch);
                m_watch = -1;
            }
        }
    }
}

std::optional<QString> ShowCodeWatch::current(const QString &path, const QString &password)
{
    constexpr long long settleNs = 2'000'000'000;
    const auto ns = [](const timespec &t) { return t.tv_sec * 1'000'000'000LL + t.tv_nsec; };

    const bool sameFile = path == m_path && password == m_password;
    // Watched and no notice since the last read: nothing to ask the file system.
    if (m_known && sameFile && !m_changed && m_watch >= 0)
        return m_value;

    // The file name is encoded once per path, not on every tick.
    if (path != m_statPathOf) {
        m_statPath = QFile::encodeName(path);
        m_statPathOf = path;
    }
    struct stat st
    {
    };
    if (::stat(m_statPath.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        m_known = false;
        m_value.reset();
        return m_value;
    }
    const Stamp stamp{st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
    if (m_known && sameFile && !m_changed && stamp == m_stamp &&
        m_readNs - std::max(stamp.mtimeNs, stamp.ctimeNs) >= settleNs)
        return m_value;
    // Watched before the read, so a change while it reads brings a notice; a file renamed over
    // the path is watched anew.
    if (m_watch < 0 || path != m_path || stamp.dev != m_watchedDev || stamp.ino != m_watchedIno) {
        watch(path);
        m_watchedDev = stamp.dev;
        m_watchedIno = stamp.ino;
    }
    m_changed = false;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::optional<QString> value;
    try {
        const std::optional<QVariant> read =
            site::firstShowCode1Now(dao::Workspace::first().OpenDatabase(path, password));
        if (read)
            value = read->toString();
    } catch (const dao::Error &e) {
        if (e.number() == dao::Locked) {
            // Another program holds the file: what was read last stays, a later tick reads.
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
    m_stamp = stamp;
    m_readNs = ns(now);
    m_value = value;
    return m_value;
}

void Main::user_codes_Timer()
{
    // Ten times a second for the whole run; an unchanged file costs nothing or one stat.
    if (!showCodeWatch)
        showCodeWatch = std::make_shared<ShowCodeWatch>();
    const std::optional<QString> showCode1 =
        showCodeWatch->current(database_path, ctx.databasePassword());
    if (appliedRules && appliedRules->first == login_type && appliedRules->second == showCode1)
        return;
    appliedRules.emplace(login_type, showCode1);
    const AccountRights rights = accountRights(login_type, showCode1);
    settings1->setEnabled(rights.settings);
    user_logins->setEnabled(rights.manageUsers);
    // Only how the code is drawn changes, never its text.
    const auto look = rights.codesMasked ? QLineEdit::Password : QLineEdit::Normal;
    if (user_code && user_code->echoMode() != look)
        setMasked(*user_code, rights.codesMasked);
}

void Main::Timer1_Timer()
{
    const std::pair<QAction *, Pelk_Button *> items[] = {
        {add_user, add_button}, {edit_user, cmdEdit}, {del_user, delete_}};
    for (const auto &[item, button] : items)
        if (button)
            item->setEnabled(button->Enabled());
}

void Main::user_logins_Click()
{
    const QString file =
        ctx.login ? ctx.path(QStringLiteral("databases/") + ctx.login->database->currentText())
                  : database_path;
    try {
        dao::Database siteFile = dao::Workspace::first().OpenDatabase(file, ctx.databasePassword());
        dao::Recordset logins = site::openLogins(siteFile);
        // A field name is looked up before the row, so an empty table is checked too.
        do {
            try {
                site::loginUsername(logins);
                site::loginType(logins);
            } catch (const dao::Error &e) {
                if (e.number() != dao::NoCurrentRecord)
                    throw;
                break;
            }
            logins.MoveNext();
        } while (!logins.EOF_());
    } catch (const dao::Error &e) {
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
    settings window(
        ctx, database_path, [this] { Connect_to_tavlin(); }, this);
    window.exec();
}

void Main::change_login_Click()
{
    change_pass window(ctx, database_path, this);
    window.exec();
}
