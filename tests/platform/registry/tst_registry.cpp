// The per-user settings store: values, defaults, deletes, the XDG_CONFIG_HOME folder, failures,
// and values another process rewrites.
#include "platform/registry/registry.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace registry;

class tst_registry : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }

    void saveGetDelete()
    {
        QCOMPARE(GetSetting("App", "Sec", "Key", "dflt"), QStringLiteral("dflt"));
        SaveSetting("App", "Sec", "Key", "value");
        SaveSetting("App", "Sec", "Other", "2");
        SaveSetting("App", "Sec2", "Key", "elsewhere");
        QCOMPARE(GetSetting("App", "Sec", "Key", "dflt"), QStringLiteral("value"));
        QCOMPARE(GetSetting("app2", "Sec", "Key", "dflt"), QStringLiteral("dflt"));
        SaveSetting("App", "Sec", "Key", "");
        QCOMPARE(GetSetting("App", "Sec", "Key", "dflt"), QString());
        DeleteSetting("App", "Sec", "Key");
        QCOMPARE(GetSetting("App", "Sec", "Key", "dflt"), QStringLiteral("dflt"));
        QCOMPARE(GetSetting("App", "Sec", "Other"), QStringLiteral("2"));
        DeleteSetting("App", "Sec", "Key"); // not there: no error
        DeleteSetting("App", "Sec");
        QCOMPARE(GetSetting("App", "Sec", "Other", "gone"), QStringLiteral("gone"));
        QCOMPARE(GetSetting("App", "Sec2", "Key"), QStringLiteral("elsewhere"));
        // Odd names stay names: no sub-groups, no collisions.
        SaveSetting("App", "{C2A3AC5E-618F}", "a/b", "slash");
        SaveSetting("App", "{C2A3AC5E-618F}", "a", "plain");
        QCOMPARE(GetSetting("App", "{C2A3AC5E-618F}", "a/b"), QStringLiteral("slash"));
        QCOMPARE(GetSetting("App", "{C2A3AC5E-618F}", "a"), QStringLiteral("plain"));
    }

    // The settings are their user's alone: the folders and files the store makes are 0700 and
    // 0600; what was there keeps its mode.
    void madeForItsUserAlone()
    {
        QTemporaryDir base;
        const QString config = base.filePath("deep/config");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        auto mode = [](const QString &path) {
            struct stat st;
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777)
                                                                         : -1;
        };
        SaveSetting("App", "Sec", "Key", "value");
        QCOMPARE(mode(base.filePath("deep")), 0700);
        QCOMPARE(mode(config), 0700);
        QCOMPARE(mode(config + "/Keyward"), 0700);
        QCOMPARE(mode(config + "/Keyward/App.ini"), 0600);
        QCOMPARE(GetSetting("App", "Sec", "Key"), QStringLiteral("value"));

        QCOMPARE(::chmod(QFile::encodeName(config + "/Keyward").constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(config + "/Keyward/App.ini").constData(), 0644), 0);
        SaveSetting("App", "Sec", "Key", "again");
        SaveSetting("Other", "Sec", "Key", "new");
        QCOMPARE(mode(config + "/Keyward"), 0755);
        QCOMPARE(mode(config + "/Keyward/App.ini"), 0644);
        QCOMPARE(mode(config + "/Keyward/Other.ini"), 0600);
        QCOMPARE(GetSetting("App", "Sec", "Key"), QStringLiteral("again"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }

    void followsXdgConfigHome()
    {
        QTemporaryDir other;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(other.path()));
        SaveSetting("AppMessage", "Handles", "KW", "123");
        QVERIFY(QFile::exists(other.filePath("Keyward/AppMessage.ini")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QCOMPARE(GetSetting("AppMessage", "Handles", "KW", "0"), QStringLiteral("0"));
    }

    void otherProcessSeesWrites()
    {
        // A value written by another process is read fresh, also after this one read it.
        SaveSetting("Shared", "S", "K", "1");
        QCOMPARE(GetSetting("Shared", "S", "K"), QStringLiteral("1"));
        QSettings outside(m_config.filePath("Keyward/Shared.ini"), QSettings::IniFormat);
        outside.setValue("S/K", "22");
        outside.sync();
        QCOMPARE(GetSetting("Shared", "S", "K"), QStringLiteral("22"));
    }

    // Another process (this program started again) rewrites a value with one of the same length,
    // as a plug-in publishing its new handle does. Where the file system's clock ticks coarsely
    // the rewritten file can keep the old modification time; it is set back here to make that
    // sure. Reads here see the new value, and a write here keeps it.
    void rewriteByAnotherProcessIsSeen_data()
    {
        QTest::addColumn<bool>("writeHereFirst");
        QTest::newRow("read") << false;
        QTest::newRow("write merged into it") << true;
    }
    void rewriteByAnotherProcessIsSeen()
    {
        QFETCH(bool, writeHereFirst);
        const QString app = QStringLiteral("Rewrite") + QTest::currentDataTag()[0];
        SaveSetting(app, "Handles", "ProxCode", "2050");
        QCOMPARE(GetSetting(app, "Handles", "ProxCode"), QStringLiteral("2050"));
        const QByteArray file = QFile::encodeName(m_config.filePath("Keyward/" + app + ".ini"));
        struct stat before;
        QCOMPARE(::stat(file.constData(), &before), 0);

        QProcess other;
        other.setProcessChannelMode(QProcess::ForwardedChannels);
        other.start(QCoreApplication::applicationFilePath(),
                    {"--write", app, "Handles", "ProxCode", "3074"});
        QVERIFY(other.waitForFinished(30000));
        QCOMPARE(other.exitCode(), 0);
        struct stat after;
        QCOMPARE(::stat(file.constData(), &after), 0);
        QCOMPARE(after.st_size, before.st_size);
        const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, file.constData(), times, 0), 0);

        if (writeHereFirst)
            SaveSetting(app, "Handles", "KW", "1026");
        QCOMPARE(GetSetting(app, "Handles", "ProxCode"), QStringLiteral("3074"));
        QFile raw(QFile::decodeName(file));
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray text = raw.readAll();
        QVERIFY2(text.contains("ProxCode=3074"), text.constData());
        QCOMPARE(text.contains("KW=1026"), writeHereFirst);
    }

    void failuresThrow()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("notafolder"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(file.fileName()));
        QVERIFY_THROWS_EXCEPTION(Error, SaveSetting("App", "Sec", "Key", "v"));
        QCOMPARE(GetSetting("App", "Sec", "Key", "d"), QStringLiteral("d"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QVERIFY_THROWS_EXCEPTION(Error, SaveSetting("App", "Sec", "", "v"));
        QVERIFY_THROWS_EXCEPTION(Error, DeleteSetting("App", ""));
    }
};

int main(int argc, char **argv)
{
    // Started again by the test as the other process: writes one value and ends.
    if (argc == 6 && qstrcmp(argv[1], "--write") == 0) {
        QCoreApplication app(argc, argv);
        try {
            SaveSetting(argv[2], argv[3], argv[4], argv[5]);
        } catch (const Error &) {
            return 1;
        }
        return 0;
    }
    QCoreApplication app(argc, argv);
    tst_registry test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_registry.moc"
