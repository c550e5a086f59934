// The per-user settings store: values, defaults, deletes, the XDG_CONFIG_HOME folder, failures.
#include "platform/registry/registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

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

QTEST_MAIN(tst_registry)
#include "tst_registry.moc"
