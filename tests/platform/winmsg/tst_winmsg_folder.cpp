// The private folder at first use: its sockets stay short however deep the runtime folder lies;
// one owned by another user is refused (no windows, no sends, a warning), and the layer works
// again once the folder is its own; a name that another user takes first stops nothing.
#include "platform/winmsg/winmsg.h"

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The name the /tmp folder had when it came from the runtime folder alone: any local user can
// compute it and take it first.
QString guessableName(const QString &runtime)
{
    return "/tmp/kw-msg-" + QString::number(::geteuid()) + "-" +
           QCryptographicHash::hash(QFile::encodeName(QDir::cleanPath(runtime)),
                                    QCryptographicHash::Sha256)
               .toHex()
               .left(12);
}

// A temporary runtime folder short enough for socket names wherever the build tree lies (the
// test's own temporary folder sits below it and can be too deep already).
QString shortBase()
{
    return QStringLiteral("/tmp/kw-folder-test-XXXXXX");
}

QString deepen(QString path)
{
    while (path.size() < 160)
        path += "/a-rather-deep-folder";
    return path;
}

} // namespace

class tst_winmsg_folder : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }

    // First, while this process serves nothing: a refused folder gives no window, and says
    // which folder and why, once.
    void aRefusalIsTold()
    {
        QTemporaryDir base(shortBase());
        const QString runtime = base.filePath("run");
        QVERIFY(QDir().mkdir(runtime));
        QVERIFY(
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        const QString folder = winmsg::privateFolderPath();
        QCOMPARE(folder, runtime + "/keyward-msg");
        QVERIFY(QFile::link(base.path(), folder));
        const QString refusal = winmsg::privateFolderRefusal();
        QVERIFY2(refusal.contains(folder) && refusal.contains("not a folder"), qPrintable(refusal));
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("private messaging folder .* refused: not a folder"));
        QCOMPARE(winmsg::CreateWindow("STATIC", "x"), winmsg::HWND(0));
        QCOMPARE(winmsg::GetLastError(), winmsg::ERROR_PRIVATE_FOLDER);
        QCOMPARE(winmsg::CreateWindow("STATIC", "x"), winmsg::HWND(0)); // no second warning
        QVERIFY(QFile::remove(folder));
        QVERIFY(winmsg::privateFolderRefusal().isEmpty());
    }

    void deepRuntimeFolderAndForeignOwner()
    {
        QTemporaryDir base;
        QString runtime = base.path();
        while (runtime.size() < 160)
            runtime += "/a-rather-deep-folder";
        QVERIFY(QDir().mkpath(runtime));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        const QString folder = winmsg::privateFolderPath();
        QVERIFY2(folder.size() + QStringLiteral("/s2097151").size() < 108, qPrintable(folder));
        // One folder per runtime folder, the same at every ask.
        QCOMPARE(winmsg::privateFolderPath(), folder);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base.path()));
        QVERIFY(winmsg::privateFolderPath() != folder);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        QDir(folder).removeRecursively();

        if (::geteuid() == 0) {
            QVERIFY(QDir().mkdir(folder));
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
            QCOMPARE(winmsg::CreateWindow("STATIC", "x"), winmsg::HWND(0));
            QCOMPARE(winmsg::GetLastError(), winmsg::ERROR_PRIVATE_FOLDER);
            QVERIFY(!QFile::exists(folder + "/s1"));
            QVERIFY(!winmsg::IsWindow(winmsg::HWND((1u << 10) | 1)));
            QVERIFY(QDir().rmdir(folder));
        }

        const winmsg::HWND h = winmsg::CreateWindow("STATIC", "x");
        QVERIFY(h != 0);
        struct stat st;
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QCOMPARE(uint(st.st_uid), uint(::geteuid()));
        // Its socket is served where another process looks for it.
        QLocalSocket peer;
        peer.connectToServer(folder + "/s" + QString::number(quint32(h) >> 10));
        QVERIFY(peer.waitForConnected(5000));
        winmsg::DestroyWindow(h);
    }

    // The secret in the /tmp folder's name is the user's alone, so no other user can compute
    // the name and take it first: its file is 0600 in a settings folder of 0700, and a file an
    // older run left readable is narrowed at the next use. Another user cannot read it.
    void theSecretIsItsUsersAlone()
    {
        if (::geteuid() != 0)
            QSKIP("needs another user (root)");
        QTemporaryDir config;
        QTemporaryDir base(shortBase());
        // As a home's settings folder is: others may pass through it.
        QVERIFY(QFile::setPermissions(config.path(), QFile::Permissions(0x7755)));
        const QString runtime = base.filePath("run");
        QVERIFY(QDir().mkdir(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::Permissions(0x7777))); // shared: /tmp is used
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        auto restore =
            qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path())); });
        const QString store = config.filePath("Keyward");
        const QByteArray secretFile = QFile::encodeName(store + "/Messaging.ini");
        auto mode = [](const QByteArray &path) {
            struct stat st;
            return ::stat(path.constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        // Whether another user can open the secret's file.
        auto othersRead = [&] {
            const pid_t child = ::fork();
            if (child == 0) {
                if (::syscall(SYS_setgid, 65534) != 0 || ::syscall(SYS_setuid, 65534) != 0)
                    ::_exit(3);
                const int fd = ::open(secretFile.constData(), O_RDONLY);
                ::_exit(fd >= 0 ? 1 : 0);
            }
            int status = -1;
            ::waitpid(child, &status, 0);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        };

        const QString folder = winmsg::privateFolderPath();
        QVERIFY(folder.startsWith("/tmp/kw-msg-"));
        auto cleanup = qScopeGuard([&] { QDir(folder).removeRecursively(); });
        QCOMPARE(mode(secretFile), 0600);
        QCOMPARE(mode(QFile::encodeName(store)), 0700);
        QCOMPARE(othersRead(), 0);

        // As an older run left them.
        QCOMPARE(::chmod(QFile::encodeName(store).constData(), 0755), 0);
        QCOMPARE(::chmod(secretFile.constData(), 0644), 0);
        QCOMPARE(winmsg::privateFolderPath(), folder);
        QCOMPARE(mode(secretFile), 0600);
        QCOMPARE(othersRead(), 0);
        QVERIFY(winmsg::privateFolderRefusal().isEmpty());
    }

    // Another user who makes the computable name first (a file, a link to a folder of theirs,
    // a folder of theirs) switches nothing off: the user's runtime folder is used where it is
    // the user's own and short enough, otherwise a name holding the user's secret.
    void aNameTakenFirstStopsNothing_data()
    {
        QTest::addColumn<QString>("runtimeFolder");
        QTest::addColumn<QString>("taken");
        for (const char *where : {"private", "shared", "deep"})
            for (const char *how : {"file", "link", "foreign folder"})
                QTest::addRow("%s runtime folder, %s", where, how) << where << how;
    }
    void aNameTakenFirstStopsNothing()
    {
        QFETCH(QString, runtimeFolder);
        QFETCH(QString, taken);
        if (taken == "foreign folder" && ::geteuid() != 0)
            QSKIP("needs another user (root)");
        QTemporaryDir base(shortBase());
        QString runtime = base.filePath("run");
        if (runtimeFolder == "deep")
            runtime = deepen(runtime);
        QVERIFY(QDir().mkpath(runtime));
        // A shared one (others may write in it) is never used for the sockets.
        QVERIFY(QFile::setPermissions(runtime, runtimeFolder == "shared"
                                                   ? QFile::Permissions(0x7777)
                                                   : QFile::Permissions(0x7700)));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

        const QString guessable = guessableName(runtime);
        const QByteArray native = QFile::encodeName(guessable);
        auto cleanup = qScopeGuard([&] {
            ::unlink(native.constData());
            ::rmdir(native.constData());
        });
        QVERIFY(!QFileInfo::exists(guessable) || QDir(guessable).removeRecursively());
        if (taken == "file") {
            QFile f(guessable);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (taken == "link") {
            QVERIFY(QFile::link(base.path(), guessable));
        } else {
            QCOMPARE(::mkdir(native.constData(), 0755), 0);
            QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
        }

        const QString folder = winmsg::privateFolderPath();
        QVERIFY(folder != guessable);
        QCOMPARE(winmsg::privateFolderPath(), folder); // the same at every ask
        QVERIFY2(QFile::encodeName(folder).size() + 9 < 108, qPrintable(folder));
        QCOMPARE(folder.startsWith(runtime), runtimeFolder == "private");
        const QString refusal = winmsg::privateFolderRefusal();
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        struct stat st;
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QCOMPARE(uint(st.st_uid), uint(::geteuid()));
        if (!folder.startsWith(runtime))
            QDir(folder).removeRecursively();
    }
};

QTEST_MAIN(tst_winmsg_folder)
#include "tst_winmsg_folder.moc"
