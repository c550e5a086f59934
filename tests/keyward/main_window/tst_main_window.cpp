// The main window after a real login: its load, shared state, timers, menus, the panel link's
// log lines and state, Logout, Exit and Check for Updates.
#include "keyward/base/executable_name.h"
#include "keyward/main_window/main_window.h"
#include "keyward/panel/panel_connection.h"
#include "keyward/panel/random_code_windows.h"
#include "keyward/startup/about_help.h"
#include "keyward/startup/login_window.h"
#include "platform/registry/registry.h"
#include "platform/winmsg/winmsg.h"
#include "tests/keyward/main_window/tst_main_fixture.h"
#include "tests/support/fake_panel.h"
#include "tests/support/main_road.h"
#include "tests/support/postwick2.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTreeWidget>
#include <QtTest>

using namespace fixture;

// Each slot builds its own Setup, so each test gets a fresh folder, site file, fake panel and
// login.
class MainWindow : public QObject
{
    Q_OBJECT

    // The template's site file on the fake panel, and a login as quilt that counts the ends.
    struct Setup : MainRoad
    {
        // Counts calls of the end callback handed to logIn; tests expect 1 for each way out of the
        // program and 0 while it goes on.
        int ended = 0;

        Setup() { templateSite(); }
        Main *login()
        {
            return logIn([this] { ++ended; });
        }
    };

private slots:
    // A failure here in initTestCase stops the whole run, so no slot runs without the
    // registration.
    void initTestCase() { QVERIFY(registerPostwick2ForTests()); }

    void loadLogsAndConnects()
    {
        Setup s;
        Main *main = s.login();
        QVERIFY(main);
        QVERIFY(s.panel.waitForClient());
        QTRY_COMPARE(main->Label4->text(), QString("Online"));
        const QString port = s.panel.portText();
        // The log must hold exactly these lines in this order: a rule of 77 dashes, the load
        // lines, then the address, port and connect lines with the fake panel's port; QTRY_COMPARE
        // retries until all have arrived.
        QTRY_COMPARE(
            logTexts(s.folder),
            QStringList({QString(77, '-'), "Software Loaded", "Software Version: 2.2.1",
                         "Software Build: 2204", "Tavlin IP Address: 127.0.0.1",
                         "Tavlin Port Number: " + port,
                         "Connecting to Tavlin[127.0.0.1:" + port + "]", "Tavlin Connected"}));
        QCOMPARE(main->windowTitle(), QString("Main - Keyward"));
        QCOMPARE(main->panel_address, QString("127.0.0.1"));
        QCOMPARE(main->panel_port, port);
        // The master code comes from the template's site file; the same value is the "factory
        // default" row below.
        QCOMPARE(main->master_code, QString("583914"));
        QCOMPARE(main->database_path, s.folder.file("databases/Default.mdb"));
        QVERIFY(!main->rs.isNothing());
        QVERIFY(main->prox_reply.isEmpty());
        QVERIFY(main->event_download_state.isEmpty());
        QVERIFY(!main->connect_->isEnabled());
        QVERIFY(main->disconnect_->isEnabled());
        // Just after login the countdown may still show, but if it does it reads 10.
        QVERIFY(main->reconnect_countdown->isHidden() || main->reconnect_countdown->text() == "10");
        QTRY_VERIFY(main->reconnect_countdown->isHidden());
        QVERIFY(s.panel.violations().isEmpty());
    }

    void timersAsDesigned()
    {
        Setup s;
        Main *main = s.login();
        QVERIFY(main);
        // Intervals are in milliseconds.
        const QList<QPair<QTimer *, int>> running = {{main->connection_check_time, 1000},
                                                     {main->user_codes, 100},
                                                     {main->qd_command_timer, 100},
                                                     {main->Timer1, 1000}};
        for (const auto &[timer, interval] : running) {
            QVERIFY2(timer->isActive(), qPrintable(timer->objectName()));
            QCOMPARE(timer->interval(), interval);
        }
        // These timers must be idle right after login.
        for (QTimer *idle : {main->check_master_code, main->footer_clear_timer, main->Timer4})
            QVERIFY2(!idle->isActive(), qPrintable(idle->objectName()));
        // The link check keeps its interval; the socket's state changes do its work.
        QCOMPARE(main->findChild<QTimer *>("check_connection"), main->check_connection);
        QCOMPARE(main->check_connection->interval(), 10);
    }

    void menusAsDesigned()
    {
        Setup s;
        Main *main = s.login();
        QVERIFY(main);
        // A menu in the menu bar is hidden through its menuAction, so that is what is checked.
        for (QMenu *hidden : {main->view, main->users, main->menu_event_log})
            QVERIFY2(!hidden->menuAction()->isVisible(), qPrintable(hidden->objectName()));
        for (QAction *hidden :
             {main->synchronize_users, main->program_help, main->updates, main->feedback})
            QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
        // program_help and feedback are both hidden and disabled.
        for (QAction *disabled :
             {main->user_options_toolbar, main->search_toolbar, main->program_help, main->feedback})
            QVERIFY2(!disabled->isEnabled(), qPrintable(disabled->objectName()));
        for (QAction *open : {main->logout, main->exit, main->change_login, main->user_logins,
                              main->settings1, main->About})
            QVERIFY2(open->isVisible() && open->isEnabled(), qPrintable(open->objectName()));
        QCOMPARE(main->synchronize_users->shortcut(), QKeySequence(Qt::Key_F6));
        QCOMPARE(main->program_help->shortcut(), QKeySequence(Qt::Key_F1));
        QStringList popup;
        for (QAction *a : main->menu_event_log->actions())
            popup << a->objectName() + "=" + a->text();
        // Both the object names and the texts of the event log popup are fixed, in this order.
        QCOMPARE(popup, QStringList({"event1=Events 1 - 10", "event2=Events 1 - 50",
                                     "event3=Events 1 - 100", "event4=Events 1 - 200",
                                     "event5=Events 1 - 300", "event6=Events 1 - 400",
                                     "event7=Events 1 - 500", "event8=All Events"}));
        // Every separator beside a hidden item is hidden: the Help menu shows About alone.
        QStringList helpShown;
        for (QAction *a : main->help->actions())
            if (a->isVisible())
                helpShown << (a->isSeparator() ? "-" : a->text());
        QCOMPARE(helpShown, QStringList{"About"});
    }

    void connectAgainAndDisconnect()
    {
        Setup s;
        Main *main = s.login();
        QVERIFY(main);
        QVERIFY(s.panel.waitForClient());
        QTRY_COMPARE(logTexts(s.folder).count("Tavlin Connected"), 1);

        main->connect_->setEnabled(true); // enabled only while offline; the item's routine runs
        main->connect_->trigger();
        QTRY_COMPARE(logTexts(s.folder).count("Tavlin Connected"), 2);
        QCOMPARE(
            logTexts(s.folder).count("Connecting to Tavlin[127.0.0.1:" + s.panel.portText() + "]"),
            2);
        // Each Connect writes the address line again, so two connects give two such lines.
        QCOMPARE(logTexts(s.folder).count("Tavlin IP Address: 127.0.0.1"), 2);
        QCOMPARE(s.panel.connectionCount(), 2);

        QTRY_COMPARE(main->Label4->text(), QString("Online"));
        main->disconnect_->trigger();
        // Disconnect takes the socket down at once, before the event loop runs.
        QVERIFY(!main->Winsock1->isConnected());
        QTRY_VERIFY(main->Label4->text() == "Offline" && main->connect_->isEnabled() &&
                    !main->disconnect_->isEnabled());
        // Our own close is no close by the other side.
        QTest::qWait(50);
        QCOMPARE(logTexts(s.folder).count("Tavlin Connection Closed"), 0);
    }

    // The status and the Connect and Disconnect items show the link's state at every moment:
    // checked between the events the program handles, through connecting, Disconnect,
    // connecting again and a close by the panel.
    void linkStateFollowsTheSocketAtOnce()
    {
        Setup s;
        Main *main = s.login();
        QVERIFY(main);
        int checked = 0;
        QStringList wrong;
        // The shown state is the status text plus "+" or "-" for Connect and Disconnect being
        // enabled: up must read "Online-+", down "Offline+-". At most five mismatches are kept for
        // the message.
        auto check = [&] {
            ++checked;
            const bool up = main->Winsock1->isConnected();
            const QString shown = main->Label4->text() + (main->connect_->isEnabled() ? "+" : "-") +
                                  (main->disconnect_->isEnabled() ? "+" : "-");
            const QString expected = up ? "Online-+" : "Offline+-";
            if (shown != expected && wrong.size() < 5)
                wrong << shown + " while " + expected;
        };
        // At every pass of the event loop, between the handlers.
        QTimer everyPass;
        connect(&everyPass, &QTimer::timeout, this, check);
        everyPass.start(0);

        QVERIFY(s.panel.waitForClient());
        QTRY_VERIFY(main->Winsock1->isConnected());
        main->disconnect_->trigger();
        // Called directly so the state right after the trigger is checked before any event is
        // handled.
        check();
        QCOMPARE(main->Label4->text(), QString("Offline"));
        main->connect_->trigger(); // Connect_to_tavlin again
        QTRY_VERIFY(main->Winsock1->isConnected());
        s.panel.closeClient();
        QTRY_VERIFY(!main->Winsock1->isConnected());
        QTRY_COMPARE(main->Label4->text(), QString("Offline"));
        everyPass.stop();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ")));
        QVERIFY(checked > 0);
        // After the panel's close the link check timer is not running.
        QVERIFY(!main->check_connection->isActive());
    }

    void noConnectionRowChangesNothing()
    {
        Setup s;
        {
            // The block ends the recordset before login reads the site file.
            dao::Recordset rs = open(s.site).OpenRecordset("KW_connection");
            rs.MoveFirst();
            rs.Delete();
        }
        Main *main = s.login();
        QVERIFY(main);
        QTest::qWait(100);
        const QStringList texts = logTexts(s.folder);
        // Four lines: the dashed rule, "Software Loaded", the version and the build; with no
        // connection row no address, port or connect line follows.
        QCOMPARE(texts.size(), 4); // the load's own lines only
        QCOMPARE(main->master_code, QString());
        // With no connection row the address is never read and keeps the text "Label43", and no
        // connection is tried.
        QCOMPARE(main->panel_address, QString("Label43"));
        QCOMPARE(s.panel.connectionCount(), 0);
        QCOMPARE(main->Label4->text(), QString("Offline"));
    }

    void masterCodeWatchAndFooterClear()
    {
        Setup s;
        Main *main = s.login();
        QVERIFY(main);
        // With the record panel's Cancel disabled the watch clears the status and stops.
        main->status_line->setText("Master code is invaild. Please change it before saving.");
        setTimerInterval(main->check_master_code, 100);
        QTRY_VERIFY(!main->check_master_code->isActive());
        QCOMPARE(main->status_line->text(), QString());

        main->status_line->setText("User Code Updated");
        setTimerInterval(main->footer_clear_timer, 9000);
        QCOMPARE(main->footer_clear_timer->interval(), 9000);
        // The tick is called directly instead of waiting 9 s; it clears the text and leaves the
        // timer stopped.
        main->footer_clear_timer_Timer();
        QCOMPARE(main->status_line->text(), QString());
        QVERIFY(!main->footer_clear_timer->isActive());
    }

    void masterCodeWarningWhileAddingAUser_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("warns");
        // The template's code and an empty code both warn; any other code gives an empty status
        // line.
        QTest::newRow("factory default") << "583914" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("changed") << "123456" << false;
    }
    void masterCodeWarningWhileAddingAUser()
    {
        QFETCH(QString, code);
        QFETCH(bool, warns);
        Setup s;
        setMasterCode(s.site, code);
        Main *main = s.login();
        QVERIFY(main);
        QTRY_VERIFY(main->Winsock1->isConnected());
        QCOMPARE(main->master_code, code);
        const QString warning = "Master code is invaild. Please change it before saving.";
        main->status_line->setText("before");
        // Add starts the 100 ms master-code watch.
        main->add_button_Click();
        QVERIFY(main->check_master_code->isActive());
        QCOMPARE(main->check_master_code->interval(), 100);
        QTRY_COMPARE(main->status_line->text(), warns ? warning : QString());
        // Cancel stops the watch before a tick sees the disabled button: the text stays.
        main->cancel_Click();
        QVERIFY(!main->check_master_code->isActive());
        // 250 ms is more than two ticks of 100 ms, so a running watch would have changed the text
        // by now.
        QTest::qWait(250);
        QCOMPARE(main->status_line->text(), warns ? warning : QString());
    }

    void exitWritesOneClosedLineAndEndsThePlugin()
    {
        Setup s;
        QProcess plugin;
        QVERIFY(startFakeProxPlugin(plugin));
        Main *main = s.login();
        QVERIFY(main);
        // The plug-in listens under its key (a handle left by an earlier plug-in is no window),
        // so the exit can reach it.
        QTRY_VERIFY_WITH_TIMEOUT(
            winmsg::IsWindow(
                registry::GetSetting("AppMessage", "Handles", "ProxCode", "0").toInt()),
            30000);
        main->exit->trigger();
        // Exit ends the program once and logs "Software Closed" once.
        QCOMPARE(s.ended, 1);
        QCOMPARE(logTexts(s.folder).count("Software Closed"), 1);
        QVERIFY(plugin.waitForFinished(15000));
    }

    // Every way out of the program, and what a plug-in running beside it hears of it.
    void endingTellsThePlugin_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("exitSent");
        // Every row sends the plug-in "exit" except Check for Updates.
        QTest::newRow("login window Cancel") << "login cancel" << true;
        QTest::newRow("login window closed") << "login close" << true;
        QTest::newRow("File > Exit") << "exit" << true;
        QTest::newRow("main window closed") << "main close" << true;
        QTest::newRow("Check for Updates") << "updates" << false;
    }
    void endingTellsThePlugin()
    {
        QFETCH(QString, how);
        QFETCH(bool, exitSent);
        Setup s;
        QProcess plugin;
        QVERIFY(startFakeProxPlugin(plugin));
        QTRY_VERIFY_WITH_TIMEOUT(
            winmsg::IsWindow(
                registry::GetSetting("AppMessage", "Handles", "ProxCode", "0").toInt()),
            15000);
        if (how.startsWith("login")) {
            // These rows build the login window by hand with its own end callback, since no main
            // window exists yet.
            s.ctx.login = new Form2(s.ctx);
            s.ctx.login->endProgram = [&s] { ++s.ended; };
            s.ctx.login->show();
            if (how == "login cancel")
                s.ctx.login->zbButtons_H2->click();
            else
                s.ctx.login->close();
        } else {
            Main *main = s.login();
            QVERIFY(main);
            if (how == "exit") {
                main->exit->trigger();
            } else if (how == "main close") {
                main->close();
            } else {
                const QString updater = s.folder.file(executableName("update"));
                QFile script(updater);
                QVERIFY(script.open(QIODevice::WriteOnly));
                script.write("#!/bin/sh\nexit 0\n");
                script.close();
                QFile::setPermissions(updater,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                main->updates->trigger();
            }
        }
        QCOMPARE(s.ended, 1);
        // The plug-in ends on "exit" and on nothing else.
        QCOMPARE(plugin.waitForFinished(exitSent ? 15000 : 1500), exitSent);
        // The plug-in that was not told to exit is killed so it does not live on into the next
        // row.
        if (!exitSent) {
            plugin.kill();
            plugin.waitForFinished();
        }
    }

    void closingTheWindowIsExit()
    {
        Setup s;
        Main *main = s.login();
        QVERIFY(main);
        // Closing the main window counts as Exit: one end and one "Software Closed" line.
        main->close();
        QCOMPARE(s.ended, 1);
        QCOMPARE(logTexts(s.folder).count("Software Closed"), 1);
    }

    void checkForUpdatesStartsTheUpdater()
    {
        Setup s;
        Main *main = s.login();
        QVERIFY(main);
        QTRY_COMPARE(logTexts(s.folder).count("Tavlin Connected"), 1);
        const int lines = logTexts(s.folder).size();
        // Missing updater: the program goes on.
        main->updates->trigger();
        QCOMPARE(s.ended, 0);

        const QString updater = s.folder.file(executableName("update"));
        QFile script(updater);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes its argument count to a marker file beside itself, so the test sees
        // both that it ran and with what.
        script.write("#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/updater-started\"\n");
        script.close();
        QFile::setPermissions(updater, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        main->updates->trigger();
        QCOMPARE(s.ended, 1);
        auto marker = [&] {
            QFile f(s.folder.file("updater-started"));
            return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
        };
        QTRY_COMPARE_WITH_TIMEOUT(marker(), QByteArray("0"), 10000); // started, with no arguments
        // Unlike Exit, Check for Updates writes no log line, not even "Software Closed".
        QCOMPARE(logTexts(s.folder).size(), lines);
    }

    void logoutKeepsTheConnection()
    {
        Setup s;
        Main *main = s.login();
        QVERIFY(main);
        QVERIFY(s.panel.waitForClient());
        main->logout->trigger();
        // Logout hides the main window and shows the login window but leaves the socket up: still
        // one connection.
        QVERIFY(!main->isVisible());
        QVERIFY(s.ctx.login->isVisible());
        QTest::qWait(50);
        QVERIFY(main->Winsock1->isConnected());
        QCOMPARE(s.panel.connectionCount(), 1);
    }

    void randomUserOpensTheRandomCodeWindow()
    {
        Setup s;
        Main *main = s.login();
        QVERIFY(main);
        bool shown = false;
        // Queued before the trigger: the modal window's own event loop runs this, which checks the
        // window and closes it so the trigger can return.
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            auto *w = qobject_cast<Form4 *>(QApplication::activeModalWidget());
            shown = w && w->windowTitle() == "Generate Random Users";
            QApplication::activeModalWidget()->close();
        });
        main->random_user->trigger();
        QVERIFY(shown);
    }

    void aboutShowsTheLoginWindowsVersion()
    {
        Setup s;
        s.login();
        // About reads the version from the login window's KW_version when built; the build is the
        // same 2204 the load logs.
        s.ctx.login->KW_version->setText("9.8.7");
        pro_about about(s.ctx);
        QCOMPARE(about.pro_version->text(), QString("9.8.7"));
        QCOMPARE(about.pro_build->text(), QString("2204"));
        QCOMPARE(about.windowTitle(), QString("About..."));
    }

    void helpTree()
    {
        help_file help;
        // Four top-level items; only the first starts expanded.
        QCOMPARE(help.Tree->topLevelItemCount(), 4);
        QStringList top;
        for (int k = 0; k < 4; ++k)
            top << help.Tree->topLevelItem(k)->text(0);
        QCOMPARE(top, QStringList({"Welcome To Keyward", "Getting Started",
                                   "Managing User Accounts", "Software Settings"}));
        QVERIFY(help.Tree->topLevelItem(0)->isExpanded());
        QCOMPARE(help.Tree->topLevelItem(0)->childCount(), 3);
        for (int k = 1; k < 4; ++k)
            QVERIFY(!help.Tree->topLevelItem(k)->isExpanded());
        QTreeWidgetItem *connection = help.Tree->topLevelItem(3)->child(0);
        QCOMPARE(connection->text(0), QString("Connection Settings"));
        QCOMPARE(connection->childCount(), 2);
        QCOMPARE(connection->child(0)->text(0), QString("Modifying the IP Address"));
        QCOMPARE(connection->child(1)->text(0), QString("Modifying the Port Number"));
        // "Managing User Accounts" is both a top-level item and the second child of it.
        QCOMPARE(help.Tree->topLevelItem(2)->child(1)->text(0), QString("Managing User Accounts"));
    }
};

QTEST_MAIN(MainWindow)
#include "tst_main_window.moc"
