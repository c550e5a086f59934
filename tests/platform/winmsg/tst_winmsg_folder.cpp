// The private folder at first use: its sockets stay short however deep the runtime folder lies;
// one owned by another user is refused (no windows, no sends), and the layer works again once
// the folder is its own.
#include "platform/winmsg/winmsg.h"

#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class tst_winmsg_folder : public QObject
{
    Q_OBJECT

private slots:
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
};

QTEST_MAIN(tst_winmsg_folder)
#include "tst_winmsg_folder.moc"
