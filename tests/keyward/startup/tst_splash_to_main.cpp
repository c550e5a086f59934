// The first run as the user sees it, with the real windows: splash, login window on
// "Default.mdb", quilt / quilt, the main window connected to the panel; a screenshot of each
// window goes to the artefacts. And the real program starting on its own folder.
#include "keyward/base/executable_name.h"
#include "keyward/controls/pelk_button.h"
#include "keyward/main_window/main_window.h"
#include "keyward/startup/about_help.h"
#include "keyward/startup/login_window.h"
#include "keyward/startup/new_database.h"
#include "keyward/startup/splash.h"
#include "tests/keyward/main_window/tst_main_fixture.h"
#include "tests/support/fake_panel.h"
#include "tests/support/postwick2.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QtTest>

#include <unistd.h>

using namespace fixture;

// The slots run in order, so initTestCase registers Postwick2 before firstRun needs the plug-in to
// answer through it.
class SplashToMain : public QObject
{
    Q_OBJECT

    static void shoot(QWidget *w, const QString &name)
    {
        // The file name also goes into the failure message, so a failed save says which screenshot
        // it was.
        QVERIFY2(w->grab().save(artefact(name)), qPrintable(name));
    }

    template<class W> static W *shownWindow()
    {
        // Returns the first visible top-level widget of type W, or nullptr; callers use it to find
        // a window opened by a click they cannot otherwise reach.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *w = qobject_cast<W *>(top); w && w->isVisible())
                return w;
        return nullptr;
    }

private slots:
    void initTestCase() { QVERIFY(registerPostwick2ForTests()); }

    void firstRun()
    {
        TestProgramFolder folder;
        FakePanel panel;
        const QString site = addSite(folder);
        // Points the site's connection at the fake panel on loopback, so the main window connects
        // to the test's own panel.
        setConnection(site, "127.0.0.1", panel.portText());
        // An empty return would mean the plug-in was not installed.
        QVERIFY(!installFakeProxPlugin(folder.path()).isEmpty());

        ProgramContext ctx(folder.path());
        QPointer<Form1> splash = new Form1(ctx);
        splash->show();
        QVERIFY(QTest::qWaitForWindowExposed(splash));
        // Waits for the plug-in step before taking the screenshot, so the picture shows that text.
        QTRY_COMPARE(splash->Label1->text(), QString("Finding Plug-ins"));
        shoot(splash, "01-splash.png");
        // The splash ends by destroying itself; the QPointer turns null then.
        QTRY_VERIFY(!splash);

        Form2 *login = ctx.login;
        QVERIFY(login && login->isVisible());
        // An empty endProgram keeps anything the login window does to end the program from
        // stopping the test process.
        login->endProgram = [] {};
        QCOMPARE(login->windowTitle(), QString("Login - Keyward"));
        QCOMPARE(login->database->currentText(), QString("Default.mdb"));
        QCOMPARE(login->login->text(), QString("Login"));
        QTest::keyClicks(login->txtuser, "quilt");
        QTest::keyClicks(login->txtpass, "quilt");
        shoot(login, "02-login.png");

        // The new-database window, and back.
        login->database->setCurrentIndex(0);
        // Queued before the click so that it can find, fill in and close the window the click
        // opens; it waits with QTRY_VERIFY until that window shows.
        QTimer::singleShot(0, this, [] {
            QTRY_VERIFY(shownWindow<new_database>());
            new_database *w = shownWindow<new_database>();
            w->nameBox->setText("Second site");
            shoot(w, "03-new-database.png");
            w->zbButtons_H2->click();
        });
        // Index 0 is selected, so this click leads to the new-database window instead of a login,
        // and the login window stays up.
        login->login->click();
        QVERIFY(login->isVisible());
        login->database->setCurrentIndex(1);

        // A wrong password, answered by the message window.
        login->txtpass->setText("wrong");
        {
            // The callback runs on each message window the hand catches, here only to take a
            // screenshot; hand.shown keeps what was caught, checked for one "Login Error..."
            // window.
            MessageHand hand(ctx, [](message &m) {
                QTest::qWait(350); // the title band takes the caption after 300 ms
                shoot(&m, "04-login-error.png");
            });
            QTest::mouseClick(login->login, Qt::LeftButton);
            QCOMPARE(hand.shown.size(), 1);
            QCOMPARE(hand.shown[0].title, QString("Login Error..."));
        }

        // About from the login window.
        QTimer::singleShot(0, this, [] {
            QTRY_VERIFY(shownWindow<pro_about>());
            pro_about *about = shownWindow<pro_about>();
            QCOMPARE(about->pro_version->text(), QString("2.2.1"));
            shoot(about, "05-about.png");
            about->ok_button->click();
        });
        // zbButtons_H1 opens About; the timer queued above checks its version, takes a picture and
        // closes it with the OK button.
        login->zbButtons_H1->click();

        login->txtpass->setText("quilt");
        // Return in the password field logs in; the context then holds the main window.
        QTest::keyClick(login->txtpass, Qt::Key_Return);
        Main *main = ctx.main;
        QVERIFY(main);
        main->endProgram = [] {};
        QVERIFY(QTest::qWaitForWindowExposed(main));
        QVERIFY(!login->isVisible());
        // The main window is only checked as online once the fake panel has seen a client connect.
        QVERIFY(panel.waitForClient());
        QTRY_COMPARE(main->Label4->text(), QString("Online"));
        QTRY_VERIFY(main->reconnect_countdown->isHidden());
        // The default quilt login counts as Administrator.
        QCOMPARE(main->login_type, QString("Administrator"));
        shoot(main, "06-main.png");

        // The plug-in that the splash started answers the code box's text through Postwick2.
        main->user_code->setText("123456");
        // 15 s leaves time for the plug-in to receive the text through Postwick2 and for its reply
        // to reach prox_reply.
        QTRY_COMPARE_WITH_TIMEOUT(main->prox_reply, QString("010203040506"), 15000);

        main->program_help->setEnabled(true); // the item is hidden and disabled in the menu
        main->program_help->trigger();
        QTRY_VERIFY(shownWindow<help_file>());
        shoot(shownWindow<help_file>(), "07-help.png");
        // Emitting the button's Click signal closes the help window directly, without a mouse
        // event.
        emit shownWindow<help_file>()->Pelk_Button2->Click();

        // The log must record the connection exactly once before exit, so a reconnect would show
        // up here.
        QTRY_COMPARE(logTexts(folder).count("Tavlin Connected"), 1);
        // Exiting writes "Software Closed", which must be the log's last entry, after one
        // "Software Loaded".
        main->exit->trigger();
        const QStringList texts = logTexts(folder);
        QCOMPARE(texts.count("Software Loaded"), 1);
        QCOMPARE(texts.last(), QString("Software Closed"));
        // The fake panel must have recorded no protocol violations over the whole session.
        QVERIFY(panel.violations().isEmpty());
        delete ctx.login;
        // Closes the databases still open in the shared workspace, so none stays open after the
        // test.
        dao::Workspace::first().closeAll();
    }

    void theProgramStartsOnItsOwnFolder()
    {
        // The real executable, linked into a folder of its own: its splash looks for the
        // plug-in beside itself.
        TestProgramFolder folder;
        addSite(folder);
        const QString program = folder.file(executableName("Keyward"));
        const QString built = QDir(KW_PROGRAM_DIR).filePath(executableName("Keyward"));
        // A hard link is tried first, and a copy is made if it fails, for example when the build
        // folder is on another file system; either way the program runs from the test's folder.
        if (::link(QFile::encodeName(built).constData(), QFile::encodeName(program).constData()) !=
            0)
            QVERIFY(QFile::copy(built, program));
        const QString plugin = folder.file("plugins/" + executableName("proxc"));
        QFile script(plugin);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script only creates a file named started beside itself, which proves the plug-in
        // launched from this folder's plugins directory.
        script.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
        script.close();
        QFile::setPermissions(plugin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcess keyward;
        keyward.setProcessChannelMode(QProcess::ForwardedChannels);
        keyward.start(program, {});
        QVERIFY(keyward.waitForStarted(30000));
        // Up to 30 s for the real program to start and reach the splash's plug-in step.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder.file("plugins/started")), 30000);
        // The program must still be running when the plug-in has started; it is then killed, since
        // nothing here closes it.
        QCOMPARE(keyward.state(), QProcess::Running);
        keyward.kill();
        keyward.waitForFinished(10000);
    }
};

QTEST_MAIN(SplashToMain)
#include "tst_splash_to_main.moc"
