// The asynchronous send's time-out against a real plug-in process that holds its only thread
// for a few seconds: each instance's own Timeout decides whether its send gives up.
#include "tests/messaging/messaging_fixture.h"
#include "tests/support/postwick2.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Postwick2;

class tst_messaging_timeout_slow : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;
    QTemporaryDir m_runtime{QStringLiteral("/tmp/kw-msg-stall-XXXXXX")};

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    void eachSendKeepsItsOwnTimeout()
    {
        const QString record = m_config.filePath(QStringLiteral("received.txt"));
        QProcess plugin;
        auto end = qScopeGuard([&] {
            plugin.kill();
            plugin.waitForFinished(30000);
        });
        QVERIFY(startFakeProxPlugin(plugin, {"--key", "ProxStall", "--stall", "3000", "--record",
                                             record, "--to", "Nobody"}));
        Messager quick;
        Messager patient;
        QTRY_VERIFY_WITH_TIMEOUT(plugin.state() != QProcess::Running ||
                                     quick->AppRunning(QStringLiteral("ProxStall")),
                                 30000);
        QCOMPARE(plugin.state(), QProcess::Running);
        const auto received = [&] {
            QFile f(record);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };

        // The plug-in takes "stall" and then holds its thread for three seconds.
        QCOMPARE(quick->SendAppMessage(QStringLiteral("ProxStall"), QStringLiteral("stall")),
                 SendErrorNoError);
        QTRY_VERIFY_WITH_TIMEOUT(received().contains("stall\n"), 30000);

        // Side by side: the short time-out is set first, so neither follows the one set last.
        quick->put_Timeout(200);
        patient->put_Timeout(60000);
        QCOMPARE(quick->SendAppMessage(QStringLiteral("ProxStall"), QStringLiteral("quick")),
                 SendErrorOther);
        QCOMPARE(winmsg::GetLastError(), winmsg::ERROR_TIMEOUT);
        QCOMPARE(patient->SendAppMessage(QStringLiteral("ProxStall"), QStringLiteral("patient")),
                 SendErrorNoError);
        QTRY_VERIFY_WITH_TIMEOUT(received().contains("patient\n"), 30000);
    }
};

QTEST_MAIN(tst_messaging_timeout_slow)
#include "tst_messaging_timeout_slow.moc"
