#pragma once
// What an account type may use in the main window, and whether it sees user codes.
#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

#include <sys/types.h>

class QSocketNotifier;

struct AccountRights
{
    bool settings = false;    // the "Settings" item
    bool manageUsers = false; // the "Manage Users" item
    bool codesMasked = true;
};

// `loginType` compares exactly: "Administrator", "Supervisor" and "User" have their rights, any
// other text has a User's (the login has already made a row's empty type "Administrator").
// `showCode1` is the site's show_code1, nullopt when it could not be read; only "1" shows codes,
// and only to an Administrator.
AccountRights accountRights(const QString &loginType, const std::optional<QString> &showCode1);

// The site's show_code1 as the 100 ms tick needs it. Where the kernel tells of each change to
// the file (inotify on a local file system), a tick reads nothing until such a notice came. Else
// each tick stats the file, and reads it only when its identity or state (device, inode, size,
// modification and change times) changed since the last read, or when that read came less than
// 2 s after the file's last change (a change within the times' resolution leaves them as they
// were). The read never waits for another program's lock: then the last value stays and a later
// tick reads again.
class ShowCodeWatch
{
public:
    enum class Notices { Kernel, None };
    explicit ShowCodeWatch(Notices notices = Notices::Kernel);
    ~ShowCodeWatch();
    ShowCodeWatch(const ShowCodeWatch &) = delete;
    ShowCodeWatch &operator=(const ShowCodeWatch &) = delete;

    // nullopt when the value cannot be read (no file, no row, a failing file).
    std::optional<QString> current(const QString &path, const QString &password);

private:
    struct Stamp
    {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        long long mtimeNs = 0, ctimeNs = 0;
        bool operator==(const Stamp &) const = default;
    };
    void watch(const QString &path);
    void unwatch();
    void takeNotices();

    QString m_statPathOf;  // the path m_statPath encodes
    QByteArray m_statPath; // in the file system's encoding
    bool m_known = false;  // m_value is what the file held at m_stamp
    QString m_path, m_password;
    Stamp m_stamp;
    long long m_readNs = 0; // when that read began (the clock of the file times)
    std::optional<QString> m_value;

    int m_notices = -1; // the inotify descriptor, -1 without one
    std::unique_ptr<QSocketNotifier> m_notifier;
    // The watch on m_path's file, -1 without one: a watch is set only just before a read, which
    // then names m_path.
    int m_watch = -1;
    dev_t m_watchedDev = 0; // the file the path named when it was watched
    ino_t m_watchedIno = 0;
    QString m_unwatchable;  // a path the kernel gives no notices of
    bool m_changed = false; // a notice came since the last read began
};
