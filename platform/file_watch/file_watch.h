#pragma once
// Whether a file changed since it was last read, for the readers that keep what they read: the
// file's identity and state as stat gives them, and a watch over them.
#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

#include <sys/types.h>

class QSocketNotifier;

// A file's identity (device, inode) and state (size, modification and change times). Two states
// are equal only for the same file, unchanged as far as stat can tell.
struct FileState
{
    bool exists = false;  // stat found something at the path
    bool regular = false; // and it is a plain file
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    qint64 mtimeNs = 0, ctimeNs = 0;

    // `path` in the file system's encoding.
    static FileState of(const QByteArray &path);
    static FileState of(const QString &path);
    bool sameFile(const FileState &o) const { return dev == o.dev && ino == o.ino; }
    bool operator==(const FileState &) const = default;
};

// Tells a reader when to read its file again. Where the kernel tells of each change (inotify on
// a local file system; notices arrive through the event loop) nothing is asked of the file system
// until such a notice came. Else the file is stated on every check, and is read again when its
// identity or state differ from the last read's, or when that read came less than `settle` after
// the file's last change (changes within the time stamps' resolution leave them as they were).
class FileWatch
{
public:
    enum class Notices { Kernel, None };
    static constexpr std::chrono::milliseconds DefaultSettle{2000};

    explicit FileWatch(Notices notices, std::chrono::milliseconds settle = DefaultSettle);
    ~FileWatch();
    FileWatch(const FileWatch &) = delete;
    FileWatch &operator=(const FileWatch &) = delete;

    // Whether `path` must be read: never read, last read under another path, or changed (or
    // possibly changed) since. When it says so, state() is the file's state now.
    bool changed(const QString &path);
    // The state the last `changed` found (or, when it asked nothing, the last read's).
    const FileState &state() const { return m_state; }
    // The path of the last `changed` is being read now, in state(): call it just before the
    // read, so a change during the read shows at the next check.
    void reading();
    // The last read failed: the next check says `changed`.
    void forget() { m_read = false; }

private:
    void watch();
    void unwatch();
    void takeNotices();

    const qint64 m_settleNs;
    QString m_path;      // the path of the last check
    QByteArray m_native; // m_path in the file system's encoding
    FileState m_state;   // what the last check found
    bool m_read = false; // m_readPath was read in m_readState
    QString m_readPath;
    FileState m_readState;
    qint64 m_readNs = 0; // when that read began (the clock of the file times)

    int m_notices = -1; // the inotify descriptor, -1 without one
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_watch = -1; // the watch on the file last read, -1 without one
    QString m_watchedPath;
    FileState m_watched;    // the file the path named when it was watched
    QString m_unwatchable;  // a path the kernel gives no notices of
    bool m_noticed = false; // a notice came since the last read began
};
