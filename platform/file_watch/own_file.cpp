/*
 * Reads, replaces, appends to and creates small files and folders, using plain system calls. Most
 * calls go by lstat or O_NOFOLLOW, so a link at the name is not followed. A replacement is written
 * to a temporary sibling, synced and renamed over the name, so readers see the old content or the
 * new. Failures come back as false or nullopt; only writePlain gives a reason.
 */
#include "platform/file_watch/own_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace own_file {

namespace {

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Loops because write may take only part of the buffer; an interrupted call is retried, and a zero
// or failing write ends with false, leaving errno to the caller.
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

Kind kindOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Kind::Missing;
    return S_ISREG(st.st_mode) ? Kind::Regular : Kind::Other;
}

std::optional<QByteArray> readPlain(const QString &path, qint64 maxBytes)
{
    // Opened without waiting and without following a link, then checked for what it is: a pipe
    // opened for reading would wait for a writer.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    std::optional<QByteArray> out;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // The buffer is sized to maxBytes and cut to what was read, so a longer file gives only
        // its first maxBytes bytes and a negative limit gives an empty array.
        QByteArray bytes(qsizetype(qMax<qint64>(0, maxBytes)), Qt::Uninitialized);
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            // A read error drops everything read so far: the result is nullopt, as for a failed
            // open or a file that is not regular.
            if (n < 0) {
                got = -1;
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        if (got >= 0) {
            bytes.truncate(got);
            out = bytes;
        }
    }
    ::close(fd);
    return out;
}

bool writePlain(const QString &path, const QByteArray &bytes, QString *why)
{
    auto refuse = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    const bool existed = ::lstat(native.constData(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode))
        return refuse(QStringLiteral("something other than a file stands at its name"));
    // mkstemp makes the file with FileMode.
    QByteArray temp = native + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return refuse(reason(errno));
    bool ok = writeAll(fd, bytes);
    // errno is kept at once, before fchmod, fsync, close or rename can change it.
    int error = errno;
    // A replaced file keeps its own permission bits: a 0640 file stays 0640.
    if (ok && existed && ::fchmod(fd, st.st_mode & 07777) != 0) {
        ok = false;
        error = errno;
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = errno;
    }
    ::close(fd);
    if (ok && ::rename(temp.constData(), native.constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.constData());
        return refuse(reason(error));
    }
    // The rename itself lasts once the folder is on the disk.
    const int dir = ::open(QFile::encodeName(QFileInfo(path).path()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or synced does not undo the write; success is still reported.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void removePlain(const QString &path)
{
    // Only a regular file is unlinked; a link, folder or missing name is left alone.
    if (kindOf(path) == Kind::Regular)
        ::unlink(QFile::encodeName(path).constData());
}

bool append(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, FileMode);
    if (fd < 0)
        return false;
    const bool ok = writeAll(fd, bytes);
    ::close(fd);
    return ok;
}

bool createNew(const QString &path, const QByteArray &bytes)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd =
        ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, FileMode);
    if (fd < 0)
        return false;
    const bool ok = writeAll(fd, bytes);
    // A short write or failing close removes the partial file, so the name is free for another
    // try.
    if (::close(fd) != 0 || !ok) {
        ::unlink(native.constData());
        return false;
    }
    return true;
}

bool ensureFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, FileMode);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // Also true when something already exists at the name, whoever made it.
    return errno == EEXIST && QFileInfo::exists(path);
}

bool makeFolders(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    QFileInfo info(clean);
    if (info.isDir())
        return true;
    const QString parent = info.path();
    // Parents are made first; at the root the parent equals the path, which ends the recursion, so
    // "/a/b" makes "/a" and then "/a/b".
    if (parent != clean && !makeFolders(parent))
        return false;
    if (::mkdir(QFile::encodeName(clean).constData(), FolderMode) == 0)
        return true;
    // A folder made by another process in the meantime still counts as success.
    return errno == EEXIST && QFileInfo(clean).isDir();
}

bool keepPrivate(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if ((st.st_mode & 0077) == 0)
        return true;
    // Group and other bits are cleared, along with setuid, setgid and sticky: 0644 becomes 0600
    // and 04755 becomes 0700.
    return ::chmod(native.constData(), st.st_mode & 0700) == 0;
}

} // namespace own_file
