#include "platform/file_watch/file_watch.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(FileWatch::Notices)

class FileWatchTest : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(content) != content.size())
            return {};
        return path;
    }
    static bool putTimesBack(const QString &path, const struct stat &before)
    {
        const timespec times[2] = {before.st_atim, before.st_mtim};
        return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
    }
    // The watch has nothing new to tell: notices that may still come are taken first.
    static bool quiet(FileWatch &watch, const QString &path)
    {
        QTest::qWait(50);
        return !watch.changed(path);
    }

private slots:
    void everyChangeIsSeen_data()
    {
        QTest::addColumn<FileWatch::Notices>("notices");
        QTest::newRow("the kernel's notices") << FileWatch::Notices::Kernel;
        QTest::newRow("a stat per check") << FileWatch::Notices::None;
    }
    // Settled at once, so that only a change makes the watch say so.
    void everyChangeIsSeen()
    {
        QFETCH(FileWatch::Notices, notices);
        FileWatch watch(notices, 0ms);
        const QString path = write("f", "one");
        QVERIFY(!path.isEmpty());
        QVERIFY(watch.changed(path)); // never read
        QVERIFY(watch.state().regular);
        watch.reading();
        QVERIFY(quiet(watch, path));

        QVERIFY(!write("f", "three").isEmpty()); // another size
        QTRY_VERIFY(watch.changed(path));
        watch.reading();
        QVERIFY(quiet(watch, path));

        // A rewrite of the same size straight after, its modification time put back.
        struct stat before
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        QVERIFY(!write("f", "THREE").isEmpty());
        QVERIFY(putTimesBack(path, before));
        QTRY_VERIFY(watch.changed(path));
        watch.reading();
        QVERIFY(quiet(watch, path));

        // Another file of the same size and times renamed over the path, while the first lives on
        // (still open); then the new file changes.
        const ino_t first = watch.state().ino;
        QFile held(path);
        QVERIFY(held.open(QIODevice::ReadOnly));
        const QString other = write("other", "three");
        QVERIFY(putTimesBack(other, before));
        QCOMPARE(
            ::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
        QTRY_VERIFY(watch.changed(path));
        QVERIFY(watch.state().ino != first);
        watch.reading();
        QVERIFY(quiet(watch, path));
        QVERIFY(!write("f", "four!").isEmpty());
        QTRY_VERIFY(watch.changed(path));
        watch.reading();

        // Gone: changed, and so it stays until it is back.
        QVERIFY(QFile::remove(path));
        QTRY_VERIFY(watch.changed(path));
        QVERIFY(!watch.state().exists);
        QVERIFY(watch.changed(path));
        QVERIFY(!write("f", "back").isEmpty());
        QVERIFY(watch.changed(path));
        QVERIFY(watch.state().regular);
        watch.reading();
        QVERIFY(quiet(watch, path));

        // Another path is another file; a failed read is read again.
        const QString second = write("second", "two");
        QVERIFY(watch.changed(second));
        watch.reading();
        QVERIFY(watch.changed(path));
        watch.reading();
        QVERIFY(quiet(watch, path));
        watch.forget();
        QVERIFY(watch.changed(path));
        QVERIFY(watch.changed(dir.path())); // a folder
        QVERIFY(watch.state().exists && !watch.state().regular);
    }

    // A file read within the stamps' resolution of its change may change again unseen by stat:
    // without notices it is read again until that time has passed.
    void readJustAfterAChange()
    {
        const QString path = write("settle", "one");
        FileWatch byStat(FileWatch::Notices::None);
        QVERIFY(byStat.changed(path));
        byStat.reading();
        QVERIFY(byStat.changed(path));

        FileWatch byNotices(FileWatch::Notices::Kernel);
        QVERIFY(byNotices.changed(path));
        byNotices.reading();
        QVERIFY(quiet(byNotices, path));
    }
};

QTEST_GUILESS_MAIN(FileWatchTest)
#include "tst_file_watch.moc"
