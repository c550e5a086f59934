#include "platform/registry/registry.h"

#include "platform/file_watch/file_watch.h"
#include "platform/file_watch/own_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSettings>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace registry {

namespace {

// QSettings keeps each file's parsed text for the whole process and trusts it while the file's
// size and modification time (to the millisecond) stay the same. Between processes that fails
// twice: a file another process replaces while this one reads it can leave the old text paired
// with the new file's stamp (it reads the text before it takes the stamp), and a rewrite of the
// same size within one tick of the file system's clock keeps the stamp. Every later read here,
// and every write merged into that text, would then use the old values for good (a plug-in's
// handle published by another process stayed unseen). So each access looks at the file's full
// identity before and after QSettings reads it, and at what this process saw last; where
// QSettings could be misled, the file's modification time is moved back by a millisecond, so
// that the stamp kept with the old text no longer matches, and it is read again.
qint64 mtimeMs(const FileState &s)
{
    return s.mtimeNs / 1'000'000;
}

// What QSettings compares.
bool looksLike(const FileState &a, const FileState &b)
{
    return a.exists && b.exists && a.size == b.size && mtimeMs(a) == mtimeMs(b);
}

// Gives the file a modification time that QSettings' copies of it do not hold.
void restamp(const QByteArray &native, const FileState &now)
{
    if (!now.exists)
        return;
    const qint64 ms = mtimeMs(now) - 1;
    timespec times[2] = {{0, UTIME_OMIT}, {time_t(ms / 1000), long(ms % 1000) * 1000000}};
    ::utimensat(AT_FDCWD, native.constData(), times, 0);
}

// Each file as this process last read it whole. Kept to the end (settings are read at exit).
struct Seen
{
    QMutex lock;
    QHash<QString, FileState> stamps;
};

Seen &seen()
{
    static Seen *const s = new Seen;
    return *s;
}

// A QSettings on the file whose text is the file's present one.
std::unique_ptr<QSettings> openStore(const QString &file)
{
    const QByteArray native = QFile::encodeName(file);
    for (int attempt = 0;; ++attempt) {
        FileState before = FileState::of(native);
        {
            QMutexLocker locker(&seen().lock);
            const auto last = seen().stamps.constFind(file);
            if (last != seen().stamps.constEnd() && !(*last == before) &&
                looksLike(*last, before)) {
                restamp(native, before); // rewritten since, in a way QSettings cannot tell
                before = FileState::of(native);
            }
        }
        auto settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
        const FileState after = FileState::of(native);
        if (before == after || attempt == 4) {
            QMutexLocker locker(&seen().lock);
            seen().stamps.insert(file, after);
            return settings;
        }
        settings.reset(); // changed while it was read
        restamp(native, after);
    }
}

// After a write: the file as this process left it.
void noteWritten(const QString &file)
{
    const FileState now = FileState::of(QFile::encodeName(file));
    QMutexLocker locker(&seen().lock);
    seen().stamps.insert(file, now);
}

QString fileFor(const QString &appName)
{
    return QDir(storeFolder()).filePath(appName + QStringLiteral(".ini"));
}

// Section and key as one QSettings path. A slash would open a sub-group; the store has none.
QString pathFor(const QString &section, const QString &key)
{
    QString s = section, k = key;
    s.replace(QLatin1Char('/'), QLatin1Char('\\'));
    k.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return k.isEmpty() ? s : s + QLatin1Char('/') + k;
}

void finish(QSettings &settings, const char *what)
{
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw Error(what);
}

} // namespace

QString storeFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QFileInfo(base).isRelative())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Keyward");
}

void SaveSetting(const QString &appName, const QString &section, const QString &key,
                 const QString &setting)
{
    if (appName.isEmpty() || section.isEmpty() || key.isEmpty())
        throw Error("empty application, section or key name");
    if (!own_file::makeFolders(storeFolder()))
        throw Error("settings folder cannot be created");
    const QString file = fileFor(appName);
    // A new file is made the user's alone before anything is written to it; the store's
    // rewrites keep a file's mode.
    own_file::ensureFile(file);
    const auto settings = openStore(file);
    settings->setValue(pathFor(section, key), setting);
    finish(*settings, "setting cannot be written");
    noteWritten(file);
}

QString GetSetting(const QString &appName, const QString &section, const QString &key,
                   const QString &defaultValue)
{
    if (appName.isEmpty() || section.isEmpty() || key.isEmpty())
        return defaultValue;
    const QString file = fileFor(appName);
    if (!QFileInfo::exists(file))
        return defaultValue;
    const QVariant value = openStore(file)->value(pathFor(section, key));
    if (!value.isValid())
        return defaultValue;
    return value.toString();
}

void DeleteSetting(const QString &appName, const QString &section, const QString &key)
{
    if (appName.isEmpty() || section.isEmpty())
        throw Error("empty application or section name");
    const QString file = fileFor(appName);
    if (!QFileInfo::exists(file))
        return;
    const auto settings = openStore(file);
    settings->remove(pathFor(section, key));
    finish(*settings, "setting cannot be deleted");
    noteWritten(file);
}

} // namespace registry
