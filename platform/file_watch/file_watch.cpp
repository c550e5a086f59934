#include "platform/file_watch/file_watch.h"

#include <QFile>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

namespace {

qint64 nanoseconds(const timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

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

FileState FileState::of(const QByteArray &path)
{
    FileState s;
    struct stat st
    {
    };
    if (::stat(path.constData(), &st) != 0)
        return s;
    s.exists = true;
    s.regular = S_ISREG(st.st_mode);
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = nanoseconds(st.st_mtim);
    s.ctimeNs = nanoseconds(st.st_ctim);
    return s;
}

FileState FileState::of(const QString &path)
{
    return of(QFile::encodeName(path));
}

FileWatch::FileWatch(Notices notices, std::chrono::milliseconds settle)
    : m_settleNs(std::chrono::nanoseconds(settle).count())
{
    if (notices == Notices::Kernel)
        m_notices = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_notices < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_notices, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { takeNotices(); });
}

FileWatch::~FileWatch()
{
    m_notifier.reset();
    if (m_notices >= 0)
        ::close(m_notices);
}

bool FileWatch::changed(const QString &path)
{
    // Watched and no notice since the last read: nothing to ask the file system.
    if (m_read && path == m_readPath && !m_noticed && m_watch >= 0)
        return false;
    // The file name is encoded once per path, not on every check.
    if (path != m_path || m_native.isEmpty()) {
        m_path = path;
        m_native = QFile::encodeName(path);
    }
    m_state = FileState::of(m_native);
    if (!m_read || path != m_readPath || m_noticed || m_state != m_readState)
        return true;
    return m_readNs - std::max(m_state.mtimeNs, m_state.ctimeNs) < m_settleNs;
}

void FileWatch::reading()
{
    // Watched before the read, so a change while it reads brings a notice; a file renamed over
    // the path is watched anew.
    if (m_watch < 0 || m_path != m_watchedPath || !m_state.sameFile(m_watched))
        watch();
    m_noticed = false;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now); // the clock the file system stamps with
    m_read = true;
    m_readPath = m_path;
    m_readState = m_state;
    m_readNs = nanoseconds(now);
}

void FileWatch::watch()
{
    unwatch();
    m_watchedPath = m_path;
    m_watched = m_state;
    if (m_notices < 0 || !m_state.regular || m_path == m_unwatchable)
        return;
    // A write or truncation, an unlink or a rename over it (the link count), the file moved. Not
    // the closing of a writable descriptor: every connection's close, a reader's own, brings one.
    constexpr uint32_t mask = IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;
    if (!changedFromAfar(m_native))
        m_watch = ::inotify_add_watch(m_notices, m_native.constData(), mask);
    if (m_watch < 0)
        m_unwatchable = m_path; // no watch to be had (a network file system, no watches left)
}

void FileWatch::unwatch()
{
    if (m_watch >= 0)
        ::inotify_rm_watch(m_notices, m_watch);
    m_watch = -1;
}

void FileWatch::takeNotices()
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
                m_noticed = true; // notices were lost
                continue;
            }
            if (event->wd != m_watch)
                continue; // a watch given up already
            m_noticed = true;
            // The file is gone from its path or the watch ended: the path is stated again.
            if (event->mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED)) {
                if (!(event->mask & IN_IGNORED))
                    ::inotify_rm_watch(m_notices, m_watch);
                m_watch = -1;
            }
        }
    }
}
