// The private folder at first use: one owned by another user is refused (no windows, no
// sends), and the layer works again once the folder is its own.
#include "platform/winmsg/winmsg.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class tst_winmsg_folder : public QObject
{
    Q_OBJECT

private slots:
    void foreignFolderRefused()
    {
        if (::geteuid() != 0)
            QSKIP("needs to hand a folder to another user (root)");
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const QString folder = winmsg::privateFolderPath();
        QCOMPARE(folder, runtime.path() + "/kw-msg");
        QVERIFY(QDir().mkdir(folder));
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);

        QCOMPARE(winmsg::CreateWindow("STATIC", "x"), winmsg::HWND(0));
        QCOMPARE(winmsg::GetLastError(), winmsg::ERROR_PRIVATE_FOLDER);
        QVERIFY(!QFile::exists(folder + "/s1"));
        QVERIFY(!winmsg::IsWindow(winmsg::HWND((1u << 10) | 1)));

        QVERIFY(QDir().rmdir(folder));
        const winmsg::HWND h = winmsg::CreateWindow("STATIC", "x");
        QVERIFY(h != 0);
        struct stat st;
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QCOMPARE(uint(st.st_uid), uint(::geteuid()));
    }
};

QTEST_MAIN(tst_winmsg_folder)
#include "tst_winmsg_folder.moc"
