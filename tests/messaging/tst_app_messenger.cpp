// Keyward's side: AppMessenger over the registered Postwick2 (and without it), and the
// prox-card plug-in contract against the fake plug-in started from a program folder.
#include "keyward/main_window/prox_plugin.h"
#include "keyward/startup/app_messenger.h"
#include "keyward/startup/executable_name.h"
#include "platform/registry/registry.h"
#include "platform/winmsg/winmsg.h"
#include "tests/support/postwick2.h"
#include "tests/support/program_folder.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class tst_app_messenger : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }

    void withoutRegistrationTheProgramGoesOn()
    {
        AppMessenger m;
        QVERIFY(!m.created());
        QSignalSpy spy(&m, &AppMessenger::NewMessage);
        m.listen(QStringLiteral("KW"));
        m.send(QStringLiteral("KW"), QStringLiteral("x"));
        prox::sendCode(m, QStringLiteral("1234"));
        prox::sendExit(m);
        QTest::qWait(10);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(registry::GetSetting("AppMessage", "Handles", "KW", "none"),
                 QStringLiteral("none"));
    }

    void loginAndMainWindowObjects()
    {
        QVERIFY(registerPostwick2ForTests());
        // As the login window and then the main window do: both under "KW".
        auto *login = new AppMessenger;
        QVERIFY(login->created());
        QSignalSpy loginSpy(login, &AppMessenger::NewMessage);
        login->listen(QStringLiteral("KW"));
        AppMessenger main;
        QSignalSpy mainSpy(&main, &AppMessenger::NewMessage);
        main.listen(QStringLiteral("KW"));
        const QString published = registry::GetSetting("AppMessage", "Handles", "KW");

        // A sender that does not listen: a listening one would become the receiver itself.
        AppMessenger sender;
        sender.send(QStringLiteral("KW"), QStringLiteral("hello"));
        // Asynchronous: not yet.
        QCOMPARE(mainSpy.count(), 0);
        QTRY_COMPARE(mainSpy.count(), 1);
        QCOMPARE(mainSpy.at(0).at(0).toString(), QString());
        QCOMPARE(mainSpy.at(0).at(1).toString(), QStringLiteral("hello"));
        QCOMPARE(loginSpy.count(), 0);

        // The login window's object going away leaves the main window's registration.
        delete login;
        QCOMPARE(registry::GetSetting("AppMessage", "Handles", "KW"), published);
        // The main window's object stays the receiver.
        sender.send(QStringLiteral("KW"), QStringLiteral("again"));
        QTRY_COMPARE(mainSpy.count(), 2);
        QVERIFY(unregisterPostwick2ForTests());
    }

    // Only a file that can be started counts as the plug-in.
    void onlyAProgramIsStarted_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("nothing") << "nothing";
        QTest::newRow("a folder named proxc") << "folder";
        QTest::newRow("a file that cannot be started") << "plain file";
    }
    void onlyAProgramIsStarted()
    {
        QFETCH(QString, what);
        TestProgramFolder folder;
        const QString plugin = folder.file("plugins/" + executableName("proxc"));
        if (what == "folder") {
            QVERIFY(QDir().mkpath(plugin));
        } else if (what == "plain file") {
            QFile f(plugin);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n");
            f.close();
            QVERIFY(QFile::setPermissions(plugin, QFile::ReadOwner | QFile::WriteOwner));
        }
        QVERIFY(!prox::start(folder.path()));
    }

    // The built library in both processes, each creating the class by its id.
    void postwick2LibraryInBothProcesses()
    {
        QVERIFY(registerPostwick2ForTests());
        const auto loadsLibrary = [](qint64 pid) {
            QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
            const QString library = QFileInfo(postwick2LibraryPath()).canonicalFilePath();
            return maps.open(QIODevice::ReadOnly) &&
                   QString::fromUtf8(maps.readAll()).contains(library);
        };
        AppMessenger kw;
        QVERIFY(kw.created());
        QVERIFY(loadsLibrary(QCoreApplication::applicationPid()));
        QStringList received;
        connect(&kw, &AppMessenger::NewMessage, this,
                [&](const QString &from, const QString &text) { received << from + ": " + text; });
        kw.listen(QStringLiteral("KW"));

        QProcess plugin;
        auto end = qScopeGuard([&] {
            plugin.kill();
            plugin.waitForFinished(30000);
        });
        QVERIFY(startFakeProxPlugin(plugin, {"--by-class-id"}));
        QTRY_VERIFY_WITH_TIMEOUT(
            (prox::sendCode(kw, QStringLiteral("123456")), !received.isEmpty()), 30000);
        QCOMPARE(received.first(), QStringLiteral("ProxCode: 010203040506"));
        QVERIFY(loadsLibrary(plugin.processId()));

        prox::sendExit(kw);
        QVERIFY(plugin.waitForFinished(30000));
        QCOMPARE(plugin.exitCode(), 0);
        QVERIFY(unregisterPostwick2ForTests());
    }

    void proxPlugin()
    {
        QVERIFY(registerPostwick2ForTests());
        TestProgramFolder folder;
        QVERIFY(!prox::start(folder.path())); // not installed: nothing started
        QVERIFY(!installFakeProxPlugin(folder.path()).isEmpty());

        AppMessenger kw;
        QVERIFY(kw.created());
        QString prox_reply;
        QStringList senders;
        connect(&kw, &AppMessenger::NewMessage, this,
                [&](const QString &from, const QString &text) {
                    senders << from;
                    prox_reply = text;
                });
        kw.listen(QStringLiteral("KW"));
        QVERIFY(prox::start(folder.path()));

        // Until it listens the code texts reach no one; keep sending until it answers.
        QTRY_VERIFY_WITH_TIMEOUT(
            (prox::sendCode(kw, QStringLiteral("123456")), !prox_reply.isEmpty()), 30000);
        QCOMPARE(prox_reply, QStringLiteral("010203040506"));
        prox::sendCode(kw, QStringLiteral("54321"));
        QTRY_COMPARE_WITH_TIMEOUT(prox_reply, QStringLiteral("Keypad Pin must be 5 Characters"),
                                  30000);

        // Every answer comes from the plug-in's key.
        QCOMPARE(senders.count(prox::Key), senders.size());
        QCOMPARE(prox_reply, QStringLiteral("Keypad Pin must be 5 Characters"));

        // "exit" ends it.
        const winmsg::HWND plugin =
            registry::GetSetting("AppMessage", "Handles", prox::Key, "0").toInt();
        QVERIFY(winmsg::IsWindow(plugin));
        prox::sendExit(kw);
        QTRY_VERIFY_WITH_TIMEOUT(!winmsg::IsWindow(plugin), 30000);
    }
};

QTEST_MAIN(tst_app_messenger)
#include "tst_app_messenger.moc"
