#include "keyward/controls/pelk_button.h"
#include "keyward/main_window/account_rules.h"
#include "keyward/main_window/main_window.h"
#include "keyward/startup/change_password_window.h"
#include "keyward/startup/login_window.h"
#include "keyward/startup/logins_window.h"
#include "keyward/startup/program_context.h"
#include "keyward/startup/settings_window.h"
#include "tests/keyward/startup/tst_logins_support.h"
#include "tests/support/fake_panel.h"
#include "tests/support/main_road.h"
#include "tests/support/program_folder.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>

#include <cstdio>

// Another program's own connection to the site file, straight through SQLCipher.
struct OtherConnection
{
    explicit OtherConnection(const QString &path)
    {
        opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                                 nullptr);
        const QByteArray key = testsite::Password.toUtf8();
        sqlite3_key(db, key.constData(), int(key.size()));
    }
    ~OtherConnection() { sqlite3_close(db); }
    OtherConnection(const OtherConnection &) = delete;
    OtherConnection &operator=(const OtherConnection &) = delete;
    int exec(const QString &sql)
    {
        return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    }
    sqlite3 *db = nullptr;
    int opened = SQLITE_ERROR;
};

using Rights = std::tuple<bool, bool, bool>;
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(Rights)
Q_DECLARE_METATYPE(ShowCodeWatch::Notices)

class AccountRules : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainRoad> m_road;
    Form2 *m_login = nullptr;

    void addLogin(const QString &user, const QString &password, const QString &type)
    {
        testsite::open(m_road->site)
            .Execute("INSERT INTO KW_logins (username, password, type) VALUES (?, ?, ?)",
                     {user, dao::hashPassword(password), type});
    }
    void setShowCode(const QVariant &value)
    {
        testsite::open(m_road->site).Execute("UPDATE KW_master_codes SET show_code1 = ?", {value});
    }
    // Logs in through the login window; returns the login error shown, if any.
    QString login(const QString &user, const QString &password)
    {
        m_login->database->setCurrentText("Default.mdb");
        m_login->txtuser->setText(user);
        m_login->txtpass->setText(password);
        auto seen = expectMessage(m_road->ctx);
        m_login->login->click();
        return seen->title();
    }
    Main &main() { return *m_road->ctx.main; }
    bool masked() { return main().user_code->echoMode() == QLineEdit::Password; }

private slots:
    void init()
    {
        // Every reused connection is dropped first, so nothing of an earlier test's files is kept.
        dao::Workspace::first().closeAll();
        m_road = std::make_unique<MainRoad>();
        QVERIFY(m_road->templateSite());
        addLogin("uma", "uma pw", "User");
        addLogin("anna", "anna pw", "Supervisor");
        m_login = new Form2(m_road->ctx);
        m_login->endProgram = [] {};
        m_road->ctx.login = m_login;
        m_login->show();
    }
    void cleanup()
    {
        if (m_road->ctx.main)
            m_road->ctx.main->endProgram = [] {};
        delete m_login;
        m_road->ctx.login = nullptr;
        m_road->ctx.main = nullptr;
        m_road.reset();
    }

    void rightsByType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<std::optional<QString>>("show");
        QTest::addColumn<Rights>("rights");
        QTest::newRow("User sees no code")
            << "User" << std::optional<QString>("1") << Rights{false, false, true};
        QTest::newRow("Supervisor sees no code")
            << "Supervisor" << std::optional<QString>("1") << Rights{true, false, true};
        QTest::newRow("Administrator, 1")
            << "Administrator" << std::optional<QString>("1") << Rights{true, true, false};
        QTest::newRow("Administrator, 2")
            << "Administrator" << std::optional<QString>("2") << Rights{true, true, true};
        QTest::newRow("Administrator, empty")
            << "Administrator" << std::optional<QString>("") << Rights{true, true, true};
        QTest::newRow("Administrator, unread")
            << "Administrator" << std::optional<QString>() << Rights{true, true, true};
        // A type the program does not know has the least rights, never the most.
        const Rights least{false, false, true};
        for (const char *unknown : {"administrator", "ADMINISTRATOR", "supervisor", "user", "USER",
                                    "User ", " User", "Administrator ", "x", ""})
            QTest::addRow("unknown '%s'", unknown)
                << QString(unknown) << std::optional<QString>("1") << least;
    }
    void rightsByType()
    {
        QFETCH(QString, type);
        QFETCH(std::optional<QString>, show);
        QFETCH(Rights, rights);
        const AccountRights r = accountRights(type, show);
        QCOMPARE((Rights{r.settings, r.manageUsers, r.codesMasked}), rights);
    }

    void rulesFollowEachLogin()
    {
        QCOMPARE(login("uma", "uma pw"), QString());
        QVERIFY(m_road->panel.waitForClient());
        QTRY_VERIFY_WITH_TIMEOUT(!main().settings1->isEnabled(), 2000);
        QVERIFY(!main().user_logins->isEnabled());
        QVERIFY(masked());

        main().logout->trigger();
        QCOMPARE(login("quilt", "quilt"), QString());
        QTRY_VERIFY(main().settings1->isEnabled() && main().user_logins->isEnabled());
        QTRY_VERIFY(!masked());
        setShowCode("2");
        QTRY_VERIFY(masked());
        setShowCode(QVariant());
        QTest::qWait(300);
        QVERIFY(masked());
        setShowCode("1");
        QTRY_VERIFY(!masked());

        // A type that differs only in case is no type: a User's rights within the next tick.
        main().logout->trigger();
        QCOMPARE(login("anna", "anna pw"), QString());
        QTRY_VERIFY(masked() && !main().user_logins->isEnabled());
        QVERIFY(main().settings1->isEnabled());
        main().login_type = "supervisor";
        QTRY_VERIFY(!main().settings1->isEnabled());
        QVERIFY(masked() && !main().user_logins->isEnabled());

        // With the site file gone an Administrator's codes are masked.
        main().login_type = "Administrator";
        QTRY_VERIFY(!masked() && main().user_logins->isEnabled());
        QVERIFY(QFile::remove(m_road->site));
        QTRY_VERIFY(masked());
        QVERIFY(main().user_logins->isEnabled());
    }

    // A hand-edited type logs in with the least rights, whatever the file lets an Administrator
    // see; the default login, which has no type, keeps an Administrator's.
    void unknownTypesLogInWithTheLeastRights_data()
    {
        QTest::addColumn<QString>("type");
        for (const char *type : {"user", "USER", "User ", "x"})
            QTest::addRow("'%s'", type) << QString(type);
    }
    void unknownTypesLogInWithTheLeastRights()
    {
        QFETCH(QString, type);
        addLogin("hand", "hand pw", type);
        setShowCode("1");
        QCOMPARE(login("quilt", "quilt"), QString());
        QTRY_VERIFY(!masked());
        QVERIFY(main().settings1->isEnabled() && main().user_logins->isEnabled());

        main().logout->trigger();
        QCOMPARE(login("hand", "hand pw"), QString());
        QCOMPARE(main().login_type, type);
        QTRY_VERIFY(!main().settings1->isEnabled());
        QVERIFY(!main().user_logins->isEnabled());
        QVERIFY(masked());
        QTest::qWait(300);
        QVERIFY(!main().settings1->isEnabled() && !main().user_logins->isEnabled() && masked());
    }

    // The first login into a file made from the template, as its default login (no type), can
    // open both windows an Administrator may use.
    void firstLoginIntoANewSiteOpensSettingsAndManageUsers()
    {
        QCOMPARE(testsite::rows(m_road->site, "Select * from KW_logins where username = 'quilt'",
                                {"type"}),
                 QStringList{""});
        QCOMPARE(login("quilt", "quilt"), QString());
        QTest::qWait(300); // a few ticks of the rules
        bool settingsOpened = false, loginsOpened = false;
        auto settingsHand = whenModal<settings>([&](settings *w) {
            settingsOpened = true;
            w->reject();
        });
        main().settings1->trigger();
        QVERIFY(settingsOpened);
        auto loginsHand = whenModal<Form6>([&](Form6 *w) {
            loginsOpened = true;
            w->zbButtons_H2->click();
        });
        main().user_logins->trigger();
        QVERIFY(loginsOpened);
    }

    // Another program's connection changes show_code1: the next tick shows it, also once the
    // file has been still for longer than the tick's re-read time and its size stays the same.
    void showCodeOfAnotherProgramShowsAtTheNextTick()
    {
        QCOMPARE(login("quilt", "quilt"), QString());
        main().user_codes_Timer();
        QVERIFY(!masked());
        OtherConnection other(m_road->site);
        QCOMPARE(other.opened, SQLITE_OK);
        QTest::qWait(2300); // past the re-read time: a tick now looks only at the file's state
        QVERIFY(!masked());
        QCOMPARE(other.exec("UPDATE KW_master_codes SET show_code1 = '2'"), SQLITE_OK);
        QCoreApplication::processEvents(); // what the event loop delivers before the next tick
        main().user_codes_Timer();
        QVERIFY(masked());
        // A change straight after another one shows as well.
        QCOMPARE(other.exec("UPDATE KW_master_codes SET show_code1 = '1'"), SQLITE_OK);
        QCoreApplication::processEvents();
        main().user_codes_Timer();
        QVERIFY(!masked());
        QCOMPARE(other.exec("UPDATE KW_master_codes SET show_code1 = '2'"), SQLITE_OK);
        QTRY_VERIFY(masked()); // by the window's own tick
    }

    void everyChangeShowsAtTheNextTick_data()
    {
        QTest::addColumn<ShowCodeWatch::Notices>("notices");
        QTest::newRow("the kernel's notices") << ShowCodeWatch::Notices::Kernel;
        QTest::newRow("a stat per tick") << ShowCodeWatch::Notices::None;
    }
    // With the kernel's notices or without: a change after the file was still past the re-read
    // time, one of the same size straight after, a file renamed over the path and then changed,
    // and the file gone.
    void everyChangeShowsAtTheNextTick()
    {
        QFETCH(ShowCodeWatch::Notices, notices);
        setShowCode("1");
        ShowCodeWatch watch(notices);
        const auto tick = [&] {
            QCoreApplication::processEvents(); // what the event loop delivers between ticks
            return watch.current(m_road->site, testsite::Password);
        };
        QCOMPARE(tick(), std::optional<QString>("1"));
        {
            OtherConnection other(m_road->site);
            QCOMPARE(other.opened, SQLITE_OK);
            QTest::qWait(2300);
            QCOMPARE(tick(), std::optional<QString>("1"));
            QCOMPARE(other.exec("UPDATE KW_master_codes SET show_code1 = '2'"), SQLITE_OK);
            QCOMPARE(tick(), std::optional<QString>("2"));
            QCOMPARE(other.exec("UPDATE KW_master_codes SET show_code1 = '1'"), SQLITE_OK);
            QCOMPARE(tick(), std::optional<QString>("1"));
        }
        const QString replacement = QFileInfo(m_road->site).dir().filePath("Replacement.mdb");
        QVERIFY(QFile::copy(m_road->site, replacement));
        testsite::open(replacement).Execute("UPDATE KW_master_codes SET show_code1 = '3'");
        QTest::qWait(2100);
        QCOMPARE(tick(), std::optional<QString>("1"));
        QCOMPARE(::rename(QFile::encodeName(replacement).constData(),
                          QFile::encodeName(m_road->site).constData()),
                 0);
        QCOMPARE(tick(), std::optional<QString>("3"));
        {
            OtherConnection other(m_road->site);
            QCOMPARE(other.exec("UPDATE KW_master_codes SET show_code1 = '4'"), SQLITE_OK);
            QCOMPARE(tick(), std::optional<QString>("4"));
        }
        QVERIFY(QFile::remove(m_road->site));
        QCOMPARE(tick(), std::nullopt);
    }

    // One watch over two site files in turn reads each file's own value; a file gone reads as
    // none.
    void watchFollowsTheSiteFileNamed()
    {
        const QString other = QFileInfo(m_road->site).dir().filePath("Other.mdb");
        setShowCode("2");
        QVERIFY(QFile::copy(m_road->site, other));
        setShowCode("1");
        QTest::qWait(2100); // past the re-read time: then only each file's state counts
        ShowCodeWatch watch;
        for (int turn = 0; turn < 2; ++turn) {
            QCOMPARE(watch.current(m_road->site, testsite::Password), std::optional<QString>("1"));
            QCOMPARE(watch.current(other, testsite::Password), std::optional<QString>("2"));
        }
        QVERIFY(QFile::remove(other));
        QCoreApplication::processEvents(); // the notice of it, as the event loop delivers it
        QCOMPARE(watch.current(other, testsite::Password), std::nullopt);
        QCOMPARE(watch.current(m_road->site, testsite::Password), std::optional<QString>("1"));
    }

    // While another program holds the site file locked, a tick returns at once and keeps what
    // it read last; the change shows once the lock is gone.
    void anotherProgramsLockNeverHoldsTheTick()
    {
        QCOMPARE(login("quilt", "quilt"), QString());
        main().user_codes_Timer(); // a first read, before any lock
        QVERIFY(!masked());
        OtherConnection other(m_road->site);
        QCOMPARE(other.opened, SQLITE_OK);
        QCOMPARE(other.exec("UPDATE KW_master_codes SET show_code1 = '2'"), SQLITE_OK);
        QCOMPARE(other.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
        QElapsedTimer clock;
        clock.start();
        for (int tick = 0; tick < 3; ++tick)
            main().user_codes_Timer();
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!masked());
        QTest::qWait(300); // the window's own ticks run as well
        QVERIFY(!masked());
        QCOMPARE(other.exec("COMMIT"), SQLITE_OK);
        QTRY_VERIFY(masked());
    }

    void usersSubmenuFollowsTheButtons()
    {
        QCOMPARE(login("quilt", "quilt"), QString());
        Main &m = main();
        for (bool on : {false, true}) {
            m.add_button->setEnabled(on);
            m.cmdEdit->setEnabled(!on);
            m.delete_->setEnabled(on);
            QTRY_COMPARE(m.add_user->isEnabled(), on);
            QTRY_COMPARE(m.edit_user->isEnabled(), !on);
            QTRY_COMPARE(m.del_user->isEnabled(), on);
        }
    }

    void manageUsersOpensTheLoginsWindow()
    {
        QCOMPARE(login("quilt", "quilt"), QString());
        QStringList listed;
        auto hand = whenModal<Form6>([&](Form6 *w) {
            for (int k = 0; k < w->lstdata->count(); ++k)
                listed << w->lstdata->item(k)->text();
            w->zbButtons_H2->click();
        });
        main().user_logins->trigger();
        QCOMPARE(listed, (QStringList{"quilt (Administrator)", "uma (User)", "anna (Supervisor)"}));
    }

    void manageUsersOnAnOldFileSaysDatabaseVersion()
    {
        QCOMPARE(login("quilt", "quilt"), QString());
        const QString old = m_road->folder.file("databases/Old.mdb");
        QVERIFY(testsite::make(old, false));
        m_login->database->setCurrentText("Old.mdb");
        main().pending_user_number = "007";
        main().user_logins->trigger(); // returns without waiting
        message &m = m_road->ctx.messageWindow();
        QVERIFY(m.isVisible());
        QVERIFY(!m.isModal());
        QCOMPARE(m.windowTitle(), "Database version...");
        QCOMPARE(m.mess->text(), "Your database version does not support this feature.\r\n\r\n"
                                 "Please create a new database before logging in and it will "
                                 "support this feature.");
        QCOMPARE(main().pending_user_number, QString());
        m.ok->click();
    }

    void changedPasswordIsTheOneTheLoginTakes()
    {
        QCOMPARE(login("quilt", "quilt"), QString());
        auto hand = whenModal<change_pass>([](change_pass *w) {
            w->current_pass->setText("quilt");
            w->new_pass1->setText("Brand new 1");
            w->new_pass2->setText("Brand new 1");
            w->login->click();
        });
        auto seen = expectMessage(m_road->ctx);
        main().change_login->trigger();
        QTRY_COMPARE(seen->title(), "Successful...");

        main().logout->trigger();
        QCOMPARE(login("quilt", "quilt"), "Login Error...");
        QCOMPARE(login("quilt", "Brand new 1"), QString());
        // The file holds nothing of what was typed, and neither does the log.
        for (const QString &row : testsite::rows(m_road->site, "Select * from KW_logins",
                                                 {"username", "password", "type"}))
            QVERIFY(!row.contains("Brand") && !row.contains("new 1") && !row.contains("uma pw"));
        QFile log(m_road->folder.file("log.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY(!text.contains("Brand") && !text.contains("uma pw") && !text.contains("h1$"));
    }

    void settingsOkReconnectsToTheNewAddress()
    {
        QCOMPARE(login("quilt", "quilt"), QString());
        QVERIFY(m_road->panel.waitForClient());
        FakePanel second;
        auto hand = whenModal<settings>([&](settings *w) {
            QCOMPARE(w->port_number->text(), m_road->panel.portText());
            w->port_number->setText(second.portText());
            w->master_code->setText("4321");
            w->ok_button->click();
        });
        main().settings1->trigger();
        QVERIFY(second.waitForClient());
        QCOMPARE(main().panel_port, second.portText());
        QCOMPARE(main().master_code, "004321");
        QVERIFY(m_road->panel.waitForDisconnect());
    }
};

QTEST_MAIN(AccountRules)
#include "tst_account_rules.moc"
