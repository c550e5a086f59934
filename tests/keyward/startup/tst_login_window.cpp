// The login window over real site files: the list, the login against KW_logins, its errors.
#include "keyward/main_window/main_window.h"
#include "keyward/startup/login_window.h"
#include "keyward/startup/new_database.h"
#include "tests/keyward/main_window/tst_main_fixture.h"
#include "tests/support/fake_panel.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace fixture;

// Each slot builds its own Setup, so every test gets a fresh folder, fake panel and context, and
// nothing is shared between slots.
class LoginWindow : public QObject
{
    Q_OBJECT

    struct Setup
    {
        TestProgramFolder folder;
        // Fake panel that the site's connection points at; defaultLoginOpensTheMainWindow waits
        // for the main window to connect to it.
        FakePanel panel;
        // Path of Default.mdb. It stays empty when Setup is built without a site.
        QString site;
        // Created only by open(), so the window is built after the test has placed its files.
        std::unique_ptr<ProgramContext> ctx;
        // Counts calls to the window's endProgram, which open() replaces with this counter.
        int ended = 0;

        // A Default.mdb whose panel is the fake one, and the login window over the folder.
        explicit Setup(bool withSite = true)
        {
            // Without a site there is no Default.mdb; tests then add their own files or none at
            // all.
            if (withSite) {
                site = addSite(folder);
                // Points the site's connection at the fake panel on the local host, using the
                // panel's port.
                setConnection(site, QStringLiteral("127.0.0.1"), panel.portText());
            }
        }
        Form2 &open()
        {
            // A new context for each open(), over the folder. The list is already filled when
            // open() returns, so files must be added before this call.
            ctx = std::make_unique<ProgramContext>(folder.path());
            ctx->login = new Form2(*ctx);
            // The lambda captures this, so Setup must outlive the window; the destructor deletes
            // the window first.
            ctx->login->endProgram = [this] { ++ended; };
            return *ctx->login;
        }
        ~Setup()
        {
            // The window is held through ctx->login and deleted here by hand.
            if (ctx)
                delete ctx->login;
            // The destructor body runs before the members are destroyed, so every database is
            // closed before the folder goes.
            dao::Workspace::first().closeAll();
        }
    };

    static void typeLogin(Form2 &w, const QString &user, const QString &pass)
    {
        w.txtuser->setText(user);
        w.txtpass->setText(pass);
    }

private slots:
    void listShowsOnlySiteFiles()
    {
        Setup s;
        // Names that must not be listed: a longer extension, an extension with no name, and a
        // non-database file. Leaving out site.MDB shows that the extension match is
        // case-sensitive.
        for (const char *name : {"backup.mdbx", "site.MDB", ".mdb", "notes.txt"}) {
            QFile f(s.folder.file(QStringLiteral("databases/") + name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        addSite(s.folder, "Second.mdb");
        Form2 &w = s.open();
        QStringList items;
        for (int k = 0; k < w.database->count(); ++k)
            items << w.database->itemText(k);
        // Item 0 is the New Database... entry, listed ahead of the files.
        QCOMPARE(items.first(), QString("New Database..."));
        items.removeFirst();
        // Sorted here because this test checks which files are listed, not their order;
        // filesListInNameOrder checks the order.
        items.sort();
        QCOMPARE(items, QStringList({"Default.mdb", "Second.mdb"}));
        // The edit text reads Default.mdb at once, before the timer selects the item.
        QCOMPARE(w.database->currentText(), QString("Default.mdb"));
        // The one-shot timer selects the first file, 10 ms after the load.
        QTRY_COMPARE(w.database->currentIndex(), 1);
        QVERIFY(!w.Timer1->isActive());
        QCOMPARE(w.login->text(), QString("Login"));
    }

    // Files list in name order, letter case ignored, whatever order the folder gives; the
    // first of them is proposed.
    void filesListInNameOrder()
    {
        Setup s(false);
        for (const char *name : {"b.mdb", "Zed.mdb", "alpha.mdb", "c.mdb", "A.mdb", "Default.mdb"})
            QVERIFY(!addSite(s.folder, name).isEmpty());
        Form2 &w = s.open();
        QStringList items;
        for (int k = 0; k < w.database->count(); ++k)
            items << w.database->itemText(k);
        // With case folded, A.mdb sorts before alpha.mdb because '.' comes before 'l', and Zed.mdb
        // comes last despite its capital.
        QCOMPARE(items, (QStringList{"New Database...", "A.mdb", "alpha.mdb", "b.mdb", "c.mdb",
                                     "Default.mdb", "Zed.mdb"}));
        QTRY_COMPARE(w.database->currentText(), QString("A.mdb"));
    }

    void emptyFolderAndMissingFile()
    {
        Setup s(false);
        Form2 &w = s.open();
        // Only the New Database... item is listed.
        QCOMPARE(w.database->count(), 1);
        // Gives the 10 ms timer time to run. With no file there is nothing to select, and the edit
        // text stays Default.mdb.
        QTest::qWait(50);
        QCOMPARE(w.database->currentText(), QString("Default.mdb"));
        w.show();
        typeLogin(w, "quilt", "quilt");
        // Recording starts here, so an empty list proves that the click showed no message at all.
        MessageHand hand(*s.ctx);
        w.login->click();
        QTest::qWait(50);
        QVERIFY(hand.shown.isEmpty());
        QVERIFY(w.isVisible());
        // No main window is made: a login into the missing Default.mdb does nothing visible.
        QVERIFY(!s.ctx->main);
        QCOMPARE(w.txtuser->text(), QString("quilt"));
    }

    void newDatabaseItemSwitchesTheButton()
    {
        Setup s;
        Form2 &w = s.open();
        QTRY_COMPARE(w.database->currentIndex(), 1);
        // Item 0 switches the button to Create and disables both boxes; going back to a file
        // restores them.
        w.database->setCurrentIndex(0);
        QCOMPARE(w.login->text(), QString("Create"));
        QVERIFY(!w.txtuser->isEnabled());
        QVERIFY(!w.txtpass->isEnabled());
        w.database->setCurrentIndex(1);
        QCOMPARE(w.login->text(), QString("Login"));
        QVERIFY(w.txtuser->isEnabled() && w.txtpass->isEnabled());
    }

    // In an empty folder "New Database..." is the current item already; picking it from the
    // list, with the mouse or the keyboard, still switches the button and the boxes.
    void pickingTheCurrentNewDatabaseItem()
    {
        // Runs the whole scenario twice with a fresh Setup each time, once clicking the item and
        // once pressing Return.
        for (const bool byKeyboard : {false, true}) {
            Setup s(false);
            Form2 &w = s.open();
            w.show();
            // Waits until the window is on screen before the popup is opened and clicked.
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QTest::qWait(50);
            // Index 0 is current from the start, yet the button still says Login. Picking an item
            // that is already current changes no index, so the switch checked below must come from
            // the pick itself.
            QCOMPARE(w.database->currentIndex(), 0);
            QCOMPARE(w.login->text(), QString("Login"));
            w.database->showPopup();
            QAbstractItemView *view = w.database->view();
            QTRY_VERIFY(view->isVisible());
            if (byKeyboard) {
                QTest::keyClick(view, Qt::Key_Return);
            } else {
                // The item's rectangle in the popup is clicked at its centre on the viewport, the
                // widget that receives mouse events in an item view.
                const QRect item = view->visualRect(view->model()->index(0, 0));
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
            }
            // The popup closes once the item has been taken.
            QTRY_VERIFY(!view->isVisible());
            QCOMPARE(w.login->text(), QString("Create"));
            QVERIFY(!w.txtuser->isEnabled() && !w.txtpass->isEnabled());
            QCOMPARE(w.database->currentText(), QString("New Database..."));
        }
    }

    void defaultLoginOpensTheMainWindow()
    {
        Setup s;
        Form2 &w = s.open();
        QTRY_COMPARE(w.database->currentIndex(), 1);
        w.show();
        typeLogin(w, "quilt", "quilt");
        w.login->click();
        // The main window exists as soon as click() returns.
        QVERIFY(s.ctx->main);
        QVERIFY(s.ctx->main->isVisible());
        QVERIFY(!w.isVisible());
        QCOMPARE(s.ctx->main->login_type, QString("Administrator"));
        QCOMPARE(s.ctx->main->database_path, s.folder.file("databases/Default.mdb"));
        // The main window connects to the fake panel, which shows that the site's connection
        // settings were used.
        QVERIFY(s.panel.waitForClient());
    }

    void accountTypes_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("loginType");
        // Each row adds one login of that type. The type text becomes login_type unchanged, so a
        // lower-case administrator stays lower-case.
        QTest::newRow("user") << "clerk"
                              << "User"
                              << "User";
        QTest::newRow("supervisor") << "boss"
                                    << "Supervisor"
                                    << "Supervisor";
        QTest::newRow("other text unchanged") << "odd"
                                              << "administrator"
                                              << "administrator";
    }
    void accountTypes()
    {
        QFETCH(QString, user);
        QFETCH(QString, type);
        QFETCH(QString, loginType);
        Setup s;
        // Added after the default row, under its own name, so the default login cannot match.
        addLogin(s.site, user, "pw", type);
        Form2 &w = s.open();
        QTRY_COMPARE(w.database->currentIndex(), 1);
        typeLogin(w, user, "pw");
        w.login->click();
        QVERIFY(s.ctx->main);
        QCOMPARE(s.ctx->main->login_type, loginType);
    }

    void firstMatchingRowDecides()
    {
        Setup s;
        // Two rows share name and password; the first one added, of type User, decides the login.
        addLogin(s.site, "twin", "same", "User");
        addLogin(s.site, "twin", "same", "Supervisor");
        Form2 &w = s.open();
        QTRY_COMPARE(w.database->currentIndex(), 1);
        typeLogin(w, "twin", "same");
        w.login->click();
        QVERIFY(s.ctx->main);
        QCOMPARE(s.ctx->main->login_type, QString("User"));
    }

    void refusedLogins_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        // otherPassword changes the database password in keyward.ini so the file cannot be opened;
        // the login then fails with the same message as a wrong password.
        QTest::addColumn<bool>("otherPassword");
        QTest::newRow("wrong password") << "quilt"
                                        << "quilts" << false;
        // Name and password are matched exactly, so a case difference or a trailing blank is
        // refused.
        QTest::newRow("name in another case") << "Quilt"
                                              << "quilt" << false;
        QTest::newRow("password in another case") << "quilt"
                                                  << "QUILT" << false;
        QTest::newRow("trailing blank") << "quilt"
                                        << "quilt " << false;
        // An empty name and password match no login.
        QTest::newRow("empty") << ""
                               << "" << false;
        QTest::newRow("file of another database password") << "quilt"
                                                           << "quilt" << true;
    }
    void refusedLogins()
    {
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(bool, otherPassword);
        Setup s;
        if (otherPassword) {
            QSettings ini(s.folder.file("keyward.ini"), QSettings::IniFormat);
            // Written before open(), so the window reads the changed setting.
            ini.setValue("database/password", "1111111111111");
        }
        Form2 &w = s.open();
        QTRY_COMPARE(w.database->currentIndex(), 1);
        w.show();
        typeLogin(w, user, pass);
        MessageHand hand(*s.ctx);
        w.login->click();
        // Exactly one message, a warning, and neither box is cleared, so the user can try again.
        QCOMPARE(hand.shown.size(), 1);
        QCOMPARE(hand.shown[0].title, QString("Login Error..."));
        QCOMPARE(hand.shown[0].text, QString("Invaild username or password.\r\n\r\nPlease check "
                                             "your username and password and try again."));
        QCOMPARE(int(hand.shown[0].picture), int(MessagePicture::Warning));
        QVERIFY(!s.ctx->main);
        QVERIFY(w.isVisible());
        QCOMPARE(w.txtuser->text(), user);
        QCOMPARE(w.txtpass->text(), pass);
    }

    // Enter (either key) in either box is a click of "Login": it logs in, or refuses as the
    // button does.
    void enterInEitherBoxLogsIn_data()
    {
        QTest::addColumn<bool>("inUserBox");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("password");
        QTest::newRow("return in the user box") << true << int(Qt::Key_Return) << "quilt";
        QTest::newRow("enter in the user box") << true << int(Qt::Key_Enter) << "quilt";
        QTest::newRow("return in the password box") << false << int(Qt::Key_Return) << "quilt";
        QTest::newRow("enter in the password box") << false << int(Qt::Key_Enter) << "quilt";
        // The one failing row shows that Enter also takes the refusal path, keeping the name.
        QTest::newRow("refused from the user box") << true << int(Qt::Key_Return) << "wrong";
    }
    void enterInEitherBoxLogsIn()
    {
        QFETCH(bool, inUserBox);
        QFETCH(int, key);
        QFETCH(QString, password);
        Setup s;
        Form2 &w = s.open();
        QTRY_COMPARE(w.database->currentIndex(), 1);
        w.show();
        typeLogin(w, "quilt", password);
        MessageHand hand(*s.ctx);
        // Key_Return is the main keyboard key and Key_Enter the keypad one; both must act like the
        // button.
        QTest::keyClick(inUserBox ? w.txtuser : w.txtpass, Qt::Key(key));
        if (password == "quilt") {
            QVERIFY(s.ctx->main);
            QVERIFY(!w.isVisible());
            QVERIFY(hand.shown.isEmpty());
        } else {
            QVERIFY(!s.ctx->main);
            QCOMPARE(hand.titles(), QStringList{"Login Error..."});
            QCOMPARE(w.txtuser->text(), QStringLiteral("quilt"));
        }
    }

    void emptyListTextAsksForADatabase()
    {
        Setup s;
        Form2 &w = s.open();
        QTRY_COMPARE(w.database->currentIndex(), 1);
        // Clears the combo's edit text, so no database is named even though an item is current.
        w.database->setEditText(QString());
        MessageHand hand(*s.ctx);
        w.login->click();
        QCOMPARE(hand.shown.size(), 1);
        QCOMPARE(hand.shown[0].title, QString("Database Error..."));
        QCOMPARE(hand.shown[0].text, QString("No database was selected.\r\n\r\nYou must select a "
                                             "database before you can login."));
        // This error uses the Stop picture, while the login error uses Warning.
        QCOMPARE(int(hand.shown[0].picture), int(MessagePicture::Stop));
    }

    void fileWithoutLoginRowsGivesNothing()
    {
        Setup s;
        {
            // Deletes the only row, the default login. The block scope ends the recordset before
            // the window opens the file.
            dao::Recordset rs = open(s.site).OpenRecordset("KW_logins");
            rs.MoveFirst();
            rs.Delete();
        }
        Form2 &w = s.open();
        QTRY_COMPARE(w.database->currentIndex(), 1);
        typeLogin(w, "quilt", "quilt");
        MessageHand hand(*s.ctx);
        w.login->click();
        // Gives any late message time to appear. None does, and no main window opens.
        QTest::qWait(30);
        QVERIFY(hand.shown.isEmpty());
        QVERIFY(!s.ctx->main);
    }

    void cancelAndClosingEndTheProgram()
    {
        Setup s;
        Form2 &w = s.open();
        w.show();
        // Clicking zbButtons_H2 and closing the window each end the program once, as the ended
        // count shows.
        w.zbButtons_H2->click();
        QCOMPARE(s.ended, 1);
        w.close();
        QCOMPARE(s.ended, 2);
    }

    // After Logout, a login into another site file names that file and lists its people at once.
    void loginIntoAnotherSiteFile()
    {
        Setup s;
        // Adds one person to KW_users in the given site file; the recordset ends when the lambda
        // returns.
        const auto person = [](const QString &site, const QString &first, const QString &number) {
            dao::Recordset rs = open(site).OpenRecordset("KW_users");
            rs.AddNew();
            rs.SetField("first_name", first);
            rs.SetField("last_name", "Site");
            rs.SetField("user_number", number);
            rs.Update();
        };
        person(s.site, "Ann", "002");
        const QString second = addSite(s.folder, "Second.mdb");
        // The second site points at the same fake panel, so a login into it can connect too.
        setConnection(second, QStringLiteral("127.0.0.1"), s.panel.portText());
        person(second, "Bob", "003");
        person(second, "Cy", "004");
        Form2 &w = s.open();
        QTRY_COMPARE(w.database->currentIndex(), 1);
        // Chooses Default.mdb by name, not by whichever file the timer selected.
        w.database->setCurrentIndex(w.database->findText("Default.mdb"));
        typeLogin(w, "quilt", "quilt");
        w.login->click();
        Main *main = s.ctx->main;
        QVERIFY(main);
        // Reads lstdata again on every call, so it shows the list as it is after the second login.
        const auto entries = [main] {
            QStringList e;
            for (int k = 0; k < main->lstdata->count(); ++k)
                e << main->lstdata->item(k)->text();
            return e;
        };
        // Only Ann is in the default site, so hers is the only entry.
        QCOMPARE(entries(), QStringList{"Ann Site (User 002)"});

        // Logout shows the login window again and hides the main window, as
        // laterLoginOnlyShowsTheMainWindowAgain checks.
        main->logout->trigger();
        w.database->setCurrentIndex(w.database->findText("Second.mdb"));
        typeLogin(w, "quilt", "quilt");
        w.login->click();
        // The same main window is shown again, now naming the second file.
        QVERIFY(main->isVisible());
        QCOMPARE(main->database_path, s.folder.file("databases/Second.mdb"));
        // Bob and Cy only, with no Ann: the list was rebuilt from the second file with no further
        // step.
        QCOMPARE(entries(), (QStringList{"Bob Site (User 003)", "Cy Site (User 004)"}));
    }

    void laterLoginOnlyShowsTheMainWindowAgain()
    {
        Setup s;
        addLogin(s.site, "clerk", "pw", "User");
        Form2 &w = s.open();
        QTRY_COMPARE(w.database->currentIndex(), 1);
        typeLogin(w, "quilt", "quilt");
        w.login->click();
        Main *main = s.ctx->main;
        QVERIFY(main);
        main->logout->trigger();
        QVERIFY(w.isVisible());
        QVERIFY(!main->isVisible());
        // Logout empties both boxes.
        QCOMPARE(w.txtuser->text(), QString());
        QCOMPARE(w.txtpass->text(), QString());
        // Counts the Software Loaded lines before the second login. An equal count afterwards
        // shows that this login did not load the program again.
        const int loads = logTexts(s.folder).count("Software Loaded");
        typeLogin(w, "clerk", "pw");
        w.login->click();
        // The same Main object is reused, not replaced by a new one.
        QCOMPARE(s.ctx->main, main);
        QVERIFY(main->isVisible());
        QCOMPARE(main->login_type, QString("User"));
        QCOMPARE(logTexts(s.folder).count("Software Loaded"), loads);
    }
};

QTEST_MAIN(LoginWindow)
#include "tst_login_window.moc"
