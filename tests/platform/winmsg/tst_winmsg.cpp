// Window messaging inside one process, time-outs and dead handles towards others, the socket
// frames, and the private folder's rights and owner check.
#include "platform/winmsg/winmsg.h"
#include "platform/winmsg/wire.h"

#include <QLocalServer>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace winmsg;

namespace {
QList<QByteArray> g_seen;
int g_ticks = 0;
WNDPROC g_old = nullptr;

LRESULT recordingProc(HWND h, quint32 msg, WPARAM w, LPARAM l)
{
    const LRESULT r = CallWindowProc(g_old, h, msg, w, l);
    if (msg == WM_SETTEXT)
        g_seen.append(QByteArray(reinterpret_cast<const char *>(l)));
    return r + 100;
}

void countTick(HWND h, quint32 msg, quintptr id, quint32)
{
    QCOMPARE(msg, WM_TIMER);
    QCOMPARE(id, quintptr(7));
    QVERIFY(IsWindow(h));
    ++g_ticks;
}

LRESULT send(HWND h, const QByteArray &text)
{
    return SendMessage(h, WM_SETTEXT, 0, LPARAM(text.constData()));
}
} // namespace

class tst_winmsg : public QObject
{
    Q_OBJECT
    // The runtime folder lies in /tmp, which every user may pass: a test below reaches a socket as
    // another user, and a checkout inside a closed folder (a home of mode 0700) must not stop it.
    QTemporaryDir m_runtime{QStringLiteral("/tmp/kw-winmsg-test-XXXXXX")};

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    void windowsTextsAndSubclassing()
    {
        const HWND top = CreateWindow("STATIC", "top");
        const HWND child = CreateWindow("STATIC", "BLANK", top);
        QVERIFY(top > 0 && child > 0 && top != child);
        QVERIFY(IsWindow(top) && IsWindow(child));
        char buffer[100];
        QCOMPARE(GetWindowText(child, buffer, 100), 5);
        QCOMPARE(QByteArray(buffer), QByteArray("BLANK"));

        QCOMPARE(send(child, "hello"), LRESULT(1));
        QCOMPARE(GetLastError(), ERROR_SUCCESS);
        QCOMPARE(SendMessage(child, WM_GETTEXTLENGTH, 0, 0), LRESULT(5));
        // A 100-character buffer holds 99 characters and the NUL.
        send(child, QByteArray(150, 'x'));
        QCOMPARE(GetWindowText(child, buffer, 100), 99);
        QCOMPARE(QByteArray(buffer), QByteArray(99, 'x'));
        // Latin-1 bytes stay as they are.
        send(child, "\xe9\xff");
        QCOMPARE(GetWindowText(child, buffer, 100), 2);
        QCOMPARE(QByteArray(buffer), QByteArray("\xe9\xff"));

        // Subclassing: the new procedure sees every set-text and its answer goes back.
        g_old = SetWindowProc(child, &recordingProc);
        QVERIFY(g_old == &DefWindowProc);
        g_seen.clear();
        QCOMPARE(send(child, "via proc"), LRESULT(101));
        QCOMPARE(g_seen, QList<QByteArray>{"via proc"});
        LRESULT answer = 0;
        QCOMPARE(SendMessageTimeout(child, WM_SETTEXT, 0, LPARAM("timed"), 100, &answer),
                 LRESULT(1));
        QCOMPARE(answer, LRESULT(101));

        // Destroying the parent destroys the child; sends then fail with a window error.
        QVERIFY(DestroyWindow(top));
        QVERIFY(!IsWindow(top) && !IsWindow(child));
        QCOMPARE(send(child, "gone"), LRESULT(0));
        QCOMPARE(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        SetLastError(0);
        QCOMPARE(SendMessageTimeout(child, WM_SETTEXT, 0, LPARAM("gone"), 100, &answer),
                 LRESULT(0));
        QCOMPARE(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        QVERIFY(!DestroyWindow(child));
        QCOMPARE(send(0, "none"), LRESULT(0));
        QCOMPARE(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        QVERIFY(!IsWindow(0));
        QVERIFY(!SetWindowProc(child, &recordingProc));
    }

    void classes()
    {
        QVERIFY(RegisterClass("Mine", nullptr));
        QVERIFY(!RegisterClass("Mine", nullptr));
        QCOMPARE(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
        QVERIFY(!RegisterClass("STATIC", nullptr));
        QCOMPARE(CreateWindow("NoSuchClass", "x"), HWND(0));
        QCOMPARE(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
        const HWND h = CreateWindow("Mine", "x");
        QVERIFY(h != 0);
        DestroyWindow(h);
    }

    void timers()
    {
        const HWND h = CreateWindow("STATIC", "t");
        g_ticks = 0;
        QCOMPARE(SetTimer(h, 7, 1, &countTick), quintptr(7));
        QTRY_COMPARE(g_ticks, 1);
        QTest::qWait(20);
        QCOMPARE(g_ticks, 1); // once only

        // Set again before it fires: one tick for both.
        SetTimer(h, 7, 5, &countTick);
        SetTimer(h, 7, 5, &countTick);
        QTRY_COMPARE(g_ticks, 2);
        QTest::qWait(30);
        QCOMPARE(g_ticks, 2);

        // Killed, or its window destroyed: no tick.
        SetTimer(h, 7, 5, &countTick);
        QVERIFY(KillTimer(h, 7));
        QVERIFY(!KillTimer(h, 7));
        SetTimer(h, 7, 5, &countTick);
        DestroyWindow(h);
        QTest::qWait(30);
        QCOMPARE(g_ticks, 2);
        QCOMPARE(SetTimer(h, 7, 5, &countTick), quintptr(0));
    }

    void otherProcessesHandles()
    {
        const HWND own = CreateWindow("STATIC", "own");
        QVERIFY(own != 0);
        const QString folder = privateFolderPath();
        struct stat st;
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QCOMPARE(uint(st.st_uid), uint(::geteuid()));

        // A slot nobody serves: no window.
        const HWND dead = HWND((2000000u << 10) | 1);
        QVERIFY(!IsWindow(dead));
        SetLastError(0);
        QCOMPARE(send(dead, "x"), LRESULT(0));
        QCOMPARE(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

        // A process that takes the connection and never answers: the timed send gives up.
        QLocalServer silent;
        const quint32 slot = 2000001;
        QLocalServer::removeServer(folder + "/s" + QString::number(slot));
        QVERIFY(silent.listen(folder + "/s" + QString::number(slot)));
        const HWND busy = HWND((slot << 10) | 1);
        LRESULT answer = 0;
        QCOMPARE(SendMessageTimeout(busy, WM_SETTEXT, 0, LPARAM("x"), 200, &answer), LRESULT(0));
        QCOMPARE(GetLastError(), ERROR_TIMEOUT);
        // A peer that vanishes while the sender waits: no window.
        QTimer::singleShot(0, &silent, [&] { silent.close(); });
        silent.close();
        QCOMPARE(SendMessageTimeout(busy, WM_SETTEXT, 0, LPARAM("x"), 200, &answer), LRESULT(0));
        QCOMPARE(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        DestroyWindow(own);
    }

    // Another user reaches nothing: a socket in the folder that another user owns is never
    // connected to, and a peer of another user is refused even where the rights let it in.
    void foreignEntriesAndPeersRefused()
    {
        if (::geteuid() != 0)
            QSKIP("needs another user (root)");
        const HWND own = CreateWindow("STATIC", "own");
        QVERIFY(own != 0);
        const QString folder = privateFolderPath();
        const QByteArray folderName = QFile::encodeName(folder);

        QLocalServer foreign;
        const quint32 slot = 2000002;
        const QString foreignPath = folder + "/s" + QString::number(slot);
        QLocalServer::removeServer(foreignPath);
        QVERIFY(foreign.listen(foreignPath));
        QCOMPARE(::chown(QFile::encodeName(foreignPath).constData(), 65534, 65534), 0);
        LRESULT answer = 0;
        QCOMPARE(
            SendMessageTimeout(HWND((slot << 10) | 1), WM_SETTEXT, 0, LPARAM("x"), 500, &answer),
            LRESULT(0));
        QCOMPARE(GetLastError(), ERROR_ACCESS_DENIED);
        QTest::qWait(50);
        QVERIFY(!foreign.hasPendingConnections());

        const QByteArray ownPath =
            QFile::encodeName(folder + "/s" + QString::number(quint32(own) >> 10));
        // The folder (and the runtime folder it may lie in) opened so far that the other user
        // reaches the socket: only the peer check is left to refuse it.
        const QByteArray parentName = QFile::encodeName(QFileInfo(folder).path());
        struct stat parentStat;
        QCOMPARE(::stat(parentName.constData(), &parentStat), 0);
        if (parentName != "/tmp")
            QCOMPARE(::chmod(parentName.constData(), 0711), 0);
        QCOMPARE(::chmod(folderName.constData(), 0711), 0);
        QCOMPARE(::chmod(ownPath.constData(), 0777), 0);
        wire::Request r;
        r.handle = own;
        r.msg = WM_SETTEXT;
        r.text = "0|Intruder|x";
        const QByteArray request = wire::encode(r);
        // The child's exit code: 0 refused, 1 answered (let in), 2 not connected, 3 not the
        // other user, 4 and 6 another write or read error, 5 neither answered nor closed.
        const pid_t child = ::fork();
        if (child == 0) {
            // Plain system calls only (no library's thread bookkeeping), as another user.
            if (::syscall(SYS_setgid, 65534) != 0 || ::syscall(SYS_setuid, 65534) != 0)
                ::_exit(3);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, ownPath.constData(), sizeof address.sun_path - 1);
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
                ::_exit(2);
            // The refusal closes the connection: before the write (which then fails) or after
            // it (the read then meets the end or a reset). Only an answer is a let-in, and a
            // connection neither answered nor closed is no refusal either.
            const auto closed = [] { return errno == EPIPE || errno == ECONNRESET; };
            if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) !=
                request.size())
                ::_exit(closed() ? 0 : 4);
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0)
                ::_exit(5);
            char byte;
            const ssize_t got = ::read(fd, &byte, 1);
            ::_exit(got == 1 ? 1 : got == 0 || closed() ? 0 : 6);
        }
        QVERIFY(child > 0);
        int status = -1;
        QElapsedTimer waited;
        waited.start();
        bool ended = false;
        while (!(ended = ::waitpid(child, &status, WNOHANG) == child) && !waited.hasExpired(30000))
            QTest::qWait(20);
        if (!ended) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        ::chmod(folderName.constData(), 0700);
        ::chmod(ownPath.constData(), 0700);
        if (parentName != "/tmp")
            ::chmod(parentName.constData(), parentStat.st_mode & 07777);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        char text[16];
        QCOMPARE(GetWindowText(own, text, sizeof text), 3);
        QCOMPARE(QByteArray(text), QByteArray("own"));
        DestroyWindow(own);
    }

    void frames_data()
    {
        using namespace winmsg::wire;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("parse"); // 0 need more, 1 bad, 2 ok
        Request r;
        r.handle = 1025;
        r.msg = WM_SETTEXT;
        r.text = "0|KW|x";
        const QByteArray good = encode(r);
        QTest::newRow("whole") << good << 2;
        QTest::newRow("half") << good.left(10) << 0;
        QTest::newRow("magic only") << good.left(3) << 0;
        QTest::newRow("bad magic") << QByteArray("XWM1") + good.mid(4) << 1;
        QByteArray op = good;
        op[4] = 9;
        QTest::newRow("unknown op") << op << 1;
        QByteArray huge = good.left(RequestHeader);
        huge[RequestHeader - 4] = char(0x7f);
        QTest::newRow("huge length") << huge << 1;
        QTest::newRow("empty") << QByteArray() << 0;
    }
    void frames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, parse);
        winmsg::wire::Request out;
        QByteArray buffer = bytes;
        QCOMPARE(int(winmsg::wire::take(buffer, out)), parse);
        if (parse == 2) {
            QCOMPARE(out.handle, 1025);
            QCOMPARE(out.text, QByteArray("0|KW|x"));
            QVERIFY(buffer.isEmpty());
        }
    }

    void ownerCheck()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("private");
        QVERIFY(QDir().mkdir(path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther);
        QString why;
        // Owned by this user with wide rights: narrowed to 0700.
        QVERIFY(checkPrivateFolder(path, uint(::geteuid()), &why));
        struct stat st;
        ::lstat(QFile::encodeName(path).constData(), &st);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        // Another owner is refused.
        QVERIFY(!checkPrivateFolder(path, uint(::geteuid()) + 1, &why));
        QCOMPARE(why, QStringLiteral("owned by another user"));
        if (::geteuid() == 0) {
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
            QVERIFY(!checkPrivateFolder(path, 0, &why));
        }
        // A link to a folder is no folder.
        const QString link = dir.filePath("link");
        QVERIFY(QFile::link(dir.path(), link));
        QVERIFY(!checkPrivateFolder(link, uint(::geteuid()), &why));
        QVERIFY(!checkPrivateFolder(dir.filePath("missing"), uint(::geteuid()), &why));
    }
};

QTEST_MAIN(tst_winmsg)
#include "tst_winmsg.moc"
