// Keyward's side: AppMessenger over the registered Postwick2 (and without it), and the
// prox-card plug-in contract against the fake plug-in started from a program folder.
#include "keyward/base/app_messenger.h"
#include "keyward/base/executable_name.h"
#include "keyward/base/prox_plugin.h"
#include "messaging/postwick2.h"
#include "platform/component/component.h"
#include "platform/registry/registry.h"
#include "platform/winmsg/winmsg.h"
#include "tests/support/postwick2.h"
#include "tests/support/program_folder.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

class tst_app_messenger : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;

private slots:
    // m_config lives as long as the test object, so every test runs against the same temporary
    // configuration folder.
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // Set before any AppMessenger or registry call, so whatever is read through
        // XDG_CONFIG_HOME points into the temporary folder for the whole run.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }

    // With nothing registered, every call returns without effect. No signal arrives within the 10
    // ms wait, and listen publishes no handle, so the setting falls back to the given default
    // "none".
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

    // Without a messaging object the program goes on and its log says why, once.
    void whyItCannotBeCreatedIsLogged_data()
    {
        // An empty library means no class is registered. The other rows register a missing path or
        // a plain text file, and each row names the words the failure text must contain.
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("why");
        QTest::newRow("no class registered") << ""
                                             << "is not registered";
        QTest::newRow("the file missing") << "gone/Postwick2.so"
                                          << "does not exist";
        QTest::newRow("not loadable") << "plain.so"
                                      << "cannot be loaded";
    }
    void whyItCannotBeCreatedIsLogged()
    {
        QFETCH(QString, library);
        QFETCH(QString, why);
        TestProgramFolder folder;
        // The guard unregisters the class even when a QVERIFY returns early, so a later row or
        // test never sees this row's registration.
        auto unregister =
            qScopeGuard([] { component::unregisterClass(Postwick2::CLSID_cAppMessager); });
        if (!library.isEmpty()) {
            const QString file = folder.file(library);
            // Text written into plain.so gives a file that exists but is no library, which
            // separates "cannot be loaded" from "does not exist".
            if (library == "plain.so") {
                QFile f(file);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("not a library\n");
            }
            QCOMPARE(component::registerClass(Postwick2::CLSID_cAppMessager, file, "x"),
                     component::S_OK);
        }
        {
            // As the login window and then the main window make theirs.
            AppMessenger login(nullptr, folder.path());
            QVERIFY(!login.created());
            QVERIFY2(login.failure().contains(why), qPrintable(login.failure()));
            login.listen(QStringLiteral("KW"));
            AppMessenger main(nullptr, folder.path());
            QVERIFY(!main.created());
        }
        QFile log(folder.file("log.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // Log lines end in CR LF, so splitting on "\r\n" and skipping empty parts counts exactly
        // the lines written.
        const QStringList lines =
            QString::fromUtf8(log.readAll()).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(
            lines[0].contains("]  Messaging is off: Postwick2.cAppMessager cannot be created: ") &&
                lines[0].contains(why),
            qPrintable(lines[0]));
        // With a registration, the line also names the file that was tried.
        if (!library.isEmpty())
            QVERIFY(lines[0].contains(folder.file(library)));
    }

    // A private messaging folder that cannot be used is logged as the reason messaging is off.
    void aRefusedFolderIsLogged()
    {
        QVERIFY(registerPostwick2ForTests());
        TestProgramFolder folder;
        QTemporaryDir runtime;
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", saved); });
        // A fresh runtime folder makes privateFolderPath compute its path from it. The guard
        // restores the old value so later tests use the usual folder.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const QString messaging = winmsg::privateFolderPath();
        // A symbolic link at the messaging folder's name is what checkPrivateFolder refuses as
        // "not a folder".
        QVERIFY(QFile::link(folder.path(), messaging));
        {
            AppMessenger m(nullptr, folder.path());
            // created() stays true: the refused folder only turns messaging off, which the log
            // records.
            QVERIFY(m.created());
            m.listen(QStringLiteral("KW"));
        }
        QFile log(folder.file("log.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QVERIFY2(text.contains("Messaging is off: the private messaging folder " + messaging +
                               " is refused: not a folder"),
                 qPrintable(text));
        QVERIFY(unregisterPostwick2ForTests());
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
        // The handle published after both objects listened. It must stay unchanged after the login
        // object goes.
        const QString published = registry::GetSetting("AppMessage", "Handles", "KW");

        // A sender that does not listen: a listening one would become the receiver itself.
        AppMessenger sender;
        sender.send(QStringLiteral("KW"), QStringLiteral("hello"));
        // Asynchronous: not yet.
        QCOMPARE(mainSpy.count(), 0);
        // QTRY_COMPARE runs the event loop until delivery or its default time-out. The first
        // signal argument, the sender, is expected to be empty here.
        QTRY_COMPARE(mainSpy.count(), 1);
        QCOMPARE(mainSpy.at(0).at(0).toString(), QString());
        QCOMPARE(mainSpy.at(0).at(1).toString(), QStringLiteral("hello"));
        // Only the later listener under "KW" receives; the login object gets nothing.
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
        // Each row puts something other than a runnable program at the plug-in's path (or
        // nothing), and start must refuse all three.
        const QString plugin = folder.file("plugins/" + executableName("proxc"));
        if (what == "folder") {
            QVERIFY(QDir().mkpath(plugin));
        } else if (what == "plain file") {
            QFile f(plugin);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n");
            f.close();
            // Owner read and write only, with no execute bit, so the shebang line alone does not
            // make the file startable.
            QVERIFY(QFile::setPermissions(plugin, QFile::ReadOwner | QFile::WriteOwner));
        }
        QVERIFY(!prox::start(folder.path()));
    }

    // The built library in both processes, each creating the class by its id.
    void postwick2LibraryInBothProcesses()
    {
        QVERIFY(registerPostwick2ForTests());
        // Looks for the canonical path of the Postwick2 library in /proc/<pid>/maps, so symbolic
        // links in the path do not hide the mapping.
        const auto loadsLibrary = [](qint64 pid) {
            QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
            const QString library = QFileInfo(postwick2LibraryPath()).canonicalFilePath();
            return maps.open(QIODevice::ReadOnly) &&
                   QString::fromUtf8(maps.readAll()).contains(library);
        };
        AppMessenger kw;
        QVERIFY(kw.created());
        // Creating the messaging object has already mapped the library into this process.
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
        // The comma expression sends a code on each retry and then checks for an answer, since
        // codes sent before the plug-in listens reach no one. The 30 s cover the child's start.
        QTRY_VERIFY_WITH_TIMEOUT(
            (prox::sendCode(kw, QStringLiteral("123456")), !received.isEmpty()), 30000);
        QCOMPARE(received.first(), QStringLiteral("ProxCode: 010203040506"));
        // Checked after the first answer, when the plug-in has certainly created its messaging
        // object.
        QVERIFY(loadsLibrary(plugin.processId()));

        // An exit code of 0 shows the plug-in ended on the exit message rather than by the kill in
        // the guard.
        prox::sendExit(kw);
        QVERIFY(plugin.waitForFinished(30000));
        QCOMPARE(plugin.exitCode(), 0);
        QVERIFY(unregisterPostwick2ForTests());
    }

    void proxPlugin()
    {
        QVERIFY(registerPostwick2ForTests());
        TestProgramFolder folder;
        // Another user made the folder name any local user can compute first: it stops nothing.
        const QString guessable =
            "/tmp/kw-msg-" + QString::number(::geteuid()) + "-" +
            QCryptographicHash::hash(
                QFile::encodeName(QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR"))),
                QCryptographicHash::Sha256)
                .toHex()
                .left(12);
        // Whatever is at that name is removed first and replaced by a link to the program folder.
        // Messaging must still work, because the folder in use lies in the runtime folder or
        // carries a key that also depends on the secret in the settings.
        QDir(guessable).removeRecursively();
        QFile::remove(guessable);
        QVERIFY(QFile::link(folder.path(), guessable));
        // The guard removes the link even when the test stops early.
        auto untake = qScopeGuard([&] { QFile::remove(guessable); });
        // Before the fake plug-in is installed there is no program to start, so start returns
        // false.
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
        // The answer the fake plug-in gives for the first code.
        QCOMPARE(prox_reply, QStringLiteral("010203040506"));
        // A five-digit code draws the different answer compared below; the wait ends when the
        // reply changes to it.
        prox::sendCode(kw, QStringLiteral("54321"));
        QTRY_COMPARE_WITH_TIMEOUT(prox_reply, QStringLiteral("Keypad Pin must be 5 Characters"),
                                  30000);

        // Every answer comes from the plug-in's key.
        QCOMPARE(senders.count(prox::Key), senders.size());
        QCOMPARE(prox_reply, QStringLiteral("Keypad Pin must be 5 Characters"));

        // "exit" ends it.
        const winmsg::HWND plugin =
            registry::GetSetting("AppMessage", "Handles", prox::Key, "0").toInt();
        // The plug-in's handle comes from the "Handles" entry under its key. IsWindow reaches the
        // other process's window through its socket.
        QVERIFY(winmsg::IsWindow(plugin));
        prox::sendExit(kw);
        // The window vanishing is the sign that the plug-in ended, since this test holds no
        // QProcess for it.
        QTRY_VERIFY_WITH_TIMEOUT(!winmsg::IsWindow(plugin), 30000);
    }
};

// QTEST_MAIN makes the application object that the messaging layer requires on its thread.
QTEST_MAIN(tst_app_messenger)
#include "tst_app_messenger.moc"
