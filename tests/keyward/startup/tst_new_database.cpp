// The new-database window, opened from the login window: refused names, the template written
// byte for byte, the announcement, and the list filled again.
#include "keyward/main_window/main_window.h"
#include "keyward/startup/login_window.h"
#include "keyward/startup/new_database.h"
#include "tests/keyward/main_window/tst_main_fixture.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <sys/stat.h>

using namespace fixture;

class NewDatabase : public QObject
{
    Q_OBJECT

    struct Setup
    {
        // Members are built in declaration order, so setPassword writes keyward.ini before ctx is
        // built on the folder's path; with ctx declared above passwordSet, the context would be
        // built before the password is in the file.
        TestProgramFolder folder;
        // The site's own database password in keyward.ini, when one is given.
        bool passwordSet = false;
        ProgramContext ctx{folder.path()};
        explicit Setup(const QString &password = {})
            : passwordSet(setPassword(folder, password))
        {
            addSite(folder);
            ctx.login = new Form2(ctx);
            ctx.login->show();
            // Waits until the login window's list has settled on index 1, "Default.mdb" after "New
            // Database..." in the list read back below; index 0 is then picked, which makes the
            // login button read "Create".
            QTRY_COMPARE(ctx.login->database->currentIndex(), 1);
            ctx.login->database->setCurrentIndex(0);
        }
        ~Setup()
        {
            // This body runs before ctx and folder are destroyed, so the login window goes and
            // every database held by the first workspace is closed while the folder still exists.
            delete ctx.login;
            dao::Workspace::first().closeAll();
        }
        // Presses "Create" on the login window; `act` runs on the shown new-database window.
        void create(const std::function<void(new_database &)> &act)
        {
            // The zero timer is armed before the click so that it fires from the event loop that
            // runs while the new-database window is up; armed after a click that blocks in a modal
            // loop, it would fire only once the window had gone.
            QTimer::singleShot(0, ctx.login, [this, act] {
                // The window is looked for as the active modal widget first, then among the
                // visible top-level windows.
                auto *w = qobject_cast<new_database *>(QApplication::activeModalWidget());
                if (!w) {
                    for (QWidget *top : QApplication::topLevelWidgets())
                        if (auto *d = qobject_cast<new_database *>(top); d && d->isVisible())
                            w = d;
                }
                // A failing QVERIFY or QCOMPARE here returns from this lambda, not from the test
                // function; the failure is still recorded against the running test.
                QVERIFY(w);
                QVERIFY(!ctx.login->isVisible());
                QCOMPARE(w->windowTitle(), QString("New Database..."));
                act(*w);
            });
            // With "New Database..." picked, this button reads "Create" and opens the new-database
            // window.
            ctx.login->login->click();
        }
    };

    // Returns false for an empty password without touching the ini; otherwise true only when the
    // write reached the file without error. Setup keeps the result in passwordSet.
    static bool setPassword(const TestProgramFolder &folder, const QString &password)
    {
        if (password.isEmpty())
            return false;
        QSettings ini(folder.file("keyward.ini"), QSettings::IniFormat);
        ini.setValue("database/password", password);
        ini.sync();
        return ini.status() == QSettings::NoError;
    }

    // Returns the permission bits of path, or -1 when stat fails; a regular file with st_mode
    // 0100600 gives 0600.
    static int modeOf(const QString &path)
    {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }

    // SHA-256 of the file's bytes, or an empty array when the file cannot be opened; that never
    // equals a 32-byte hash, so a missing file fails every comparison against one.
    static QByteArray digest(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

private slots:
    void createsAnExactCopyAndListsIt()
    {
        Setup s;
        MessageHand hand(s.ctx);
        s.create([](new_database &w) {
            w.nameBox->setText("Site Two");
            w.login->click();
        });
        // The typed name gets ".mdb" added and lands in the databases folder.
        const QString made = s.folder.file("databases/Site Two.mdb");
        QVERIFY(QFile::exists(made));
        QCOMPARE(modeOf(made), 0600); // its codes are its user's alone
        QCOMPARE(digest(made),
                 QCryptographicHash::hash(templateDatabase(), QCryptographicHash::Sha256));
        // Exactly one message is expected: the announcement with the default login and the tick
        // picture.
        QCOMPARE(hand.shown.size(), 1);
        QCOMPARE(hand.shown[0].title, QString("New Database..."));
        QCOMPARE(hand.shown[0].text,
                 QString("Your new database 'Site Two' was created successfully.\r\n\r\nLogon "
                         "Details:\r\n\r\nUsername: quilt\r\nPassword: quilt"));
        QCOMPARE(int(hand.shown[0].picture), int(MessagePicture::Tick));
        QVERIFY(s.ctx.login->isVisible());
        QStringList items;
        for (int k = 0; k < s.ctx.login->database->count(); ++k)
            items << s.ctx.login->database->itemText(k);
        // The list is filled again with the new file after the existing one.
        QCOMPARE(items, (QStringList{"New Database...", "Default.mdb", "Site Two.mdb"}));
        // The new file is picked and the window is ready to log into it.
        QCOMPARE(s.ctx.login->database->currentText(), QString("Site Two.mdb"));
        QCOMPARE(s.ctx.login->database->currentIndex(), 2);
        QCOMPARE(s.ctx.login->login->text(), QString("Login"));
        QVERIFY(s.ctx.login->txtuser->isEnabled() && s.ctx.login->txtpass->isEnabled());
        // The new file logs in with the default login.
        s.ctx.login->txtuser->setText("quilt");
        s.ctx.login->txtpass->setText("quilt");
        // login_Click is called directly rather than through the button; ctx.main is set only once
        // the login has gone through.
        s.ctx.login->login_Click();
        QVERIFY(s.ctx.main);
        QCOMPARE(s.ctx.main->login_type, QString("Administrator"));
    }

    // With the site's own database password set, the new file is keyed with it: it opens
    // with that password only, and the announced login works at once.
    void newFileTakesTheSitePassword()
    {
        Setup s(QStringLiteral("Our site 42"));
        QVERIFY(s.passwordSet);
        QCOMPARE(s.ctx.databasePassword(), QString("Our site 42"));
        MessageHand hand(s.ctx);
        s.create([](new_database &w) {
            w.nameBox->setText("Keyed");
            w.login->click();
        });
        const QString made = s.folder.file("databases/Keyed.mdb");
        QCOMPARE(hand.shown.size(), 1);
        QCOMPARE(hand.shown[0].title, QString("New Database..."));
        QVERIFY(hand.shown[0].text.endsWith("Username: quilt\r\nPassword: quilt"));
        QCOMPARE(QDir(s.folder.file("databases")).entryList(QDir::Files),
                 (QStringList{"Default.mdb", "Keyed.mdb"}));
        QCOMPARE(modeOf(made), 0600);
        auto &ws = dao::Workspace::first();
        // Closes whatever the program left open, so the file is opened here afresh with the
        // password given.
        ws.closeAll();
        // logins stays -1 if the open or the read throws, so a wrong key fails the comparison
        // below instead of escaping the test.
        int logins = -1;
        try {
            logins = ws.OpenDatabase(made, "Our site 42").OpenRecordset("KW_logins").RecordCount();
        } catch (const dao::Error &) {
        }
        QCOMPARE(logins, 1);
        try {
            // The template's own password must be refused with NotValidPassword; an open that
            // succeeds ends the test through QFAIL.
            ws.OpenDatabase(made, templateDatabasePassword());
            QFAIL("the new file opens with the template's password");
        } catch (const dao::Error &e) {
            QCOMPARE(e.number(), int(dao::NotValidPassword));
        }
        // Closed again so that the login below opens the file through the program itself.
        ws.closeAll();

        QCOMPARE(s.ctx.login->database->currentText(), QString("Keyed.mdb"));
        s.ctx.login->txtuser->setText("quilt");
        s.ctx.login->txtpass->setText("quilt");
        s.ctx.login->login_Click();
        QCOMPARE(hand.shown.size(), 1); // no "Invaild username or password."
        QVERIFY(s.ctx.main);
        QCOMPARE(s.ctx.main->database_path, made);
        QCOMPARE(s.ctx.main->login_type, QString("Administrator"));
    }

    void refusedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        const QString exists = "There is already a database with that name.\r\n\r\nPlease select "
                               "another database name.";
        // Rows with an empty text leave the message text unchecked; only the title and the Stop
        // picture are compared for them.
        QTest::newRow("empty") << ""
                               << "You must enter a name for your new database.";
        QTest::newRow("existing") << "Default" << exists;
        // Names that reach out of the databases folder or into a sub-folder are refused, whichever
        // separator they use.
        QTest::newRow("leaves the folder") << "../outside"
                                           << "";
        QTest::newRow("sub-folder") << "sub/site"
                                    << "";
        QTest::newRow("back-slash") << "..\\outside"
                                    << "";
        QTest::newRow("parent itself") << ".."
                                       << "";
    }
    void refusedNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        Setup s;
        const QByteArray before = digest(s.folder.file("databases/Default.mdb"));
        // The whole program folder is listed as well, so a file written beside the databases
        // folder, as "../outside" would give, shows up as a change.
        const QStringList filesBefore =
            QDir(s.folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        MessageHand hand(s.ctx);
        bool stayedOpen = false;
        s.create([&](new_database &w) {
            w.nameBox->setText(name);
            w.login->click();
            // Read right after the click and before Cancel: a refused name must leave the window
            // open with the name kept.
            stayedOpen = w.isVisible() && w.nameBox->text() == name;
            // zbButtons_H2 is the Cancel button, as endingReturnsToTheLoginWindow uses it.
            w.zbButtons_H2->click();
        });
        QVERIFY(stayedOpen);
        QCOMPARE(hand.shown.size(), 1);
        QCOMPARE(hand.shown[0].title, QString("Error..."));
        if (!text.isEmpty())
            QCOMPARE(hand.shown[0].text, text);
        QCOMPARE(int(hand.shown[0].picture), int(MessagePicture::Stop));
        QCOMPARE(digest(s.folder.file("databases/Default.mdb")), before);
        QCOMPARE(QDir(s.folder.file("databases")).entryList(QDir::Files),
                 QStringList{"Default.mdb"});
        QCOMPARE(QDir(s.folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 filesBefore);
        QVERIFY(s.ctx.login->isVisible());
    }

    // The name is used as typed: blanks before and after it stay part of the file's name, so a
    // name that differs from an existing one only by them is another name.
    void blanksStayPartOfTheName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("blanks around") << "  Site Two ";
        QTest::newRow("blank before an existing name") << " Default";
        QTest::newRow("blank after an existing name") << "Default ";
    }
    void blanksStayPartOfTheName()
    {
        QFETCH(QString, name);
        Setup s;
        MessageHand hand(s.ctx);
        s.create([&](new_database &w) {
            w.nameBox->setText(name);
            w.login->click();
            // Cancel is pressed only if the window is still up after a refusal, so it never stays
            // open and holds the click in create.
            if (w.isVisible())
                w.zbButtons_H2->click();
        });
        QCOMPARE(hand.titles(), QStringList{"New Database..."});
        QVERIFY2(hand.shown[0].text.startsWith("Your new database '" + name +
                                               "' was created successfully."),
                 qPrintable(hand.shown[0].text));
        // Sorted to match QDir::Name: a blank sorts before letters and before '.', so "
        // Default.mdb" comes before "Default.mdb", and so does "Default .mdb".
        QStringList files = {"Default.mdb", name + ".mdb"};
        files.sort();
        QCOMPARE(QDir(s.folder.file("databases")).entryList(QDir::Files, QDir::Name), files);
        QCOMPARE(digest(s.folder.file("databases/" + name + ".mdb")),
                 QCryptographicHash::hash(templateDatabase(), QCryptographicHash::Sha256));
        QCOMPARE(s.ctx.login->database->currentText(), name + ".mdb");
    }

    void unwritableFileIsReported()
    {
        // A databases folder that is gone cannot take the file (root included).
        Setup s;
        QVERIFY(QDir(s.folder.file("databases")).removeRecursively());
        MessageHand hand(s.ctx);
        bool stayedOpen = false;
        s.create([&](new_database &w) {
            w.nameBox->setText("locked");
            w.login->click();
            // Read before Cancel: the window must stay open after the failed write.
            stayedOpen = w.isVisible();
            w.zbButtons_H2->click();
        });
        QVERIFY(stayedOpen);
        QCOMPARE(hand.shown.size(), 1);
        QCOMPARE(hand.shown[0].title, QString("Error..."));
        QVERIFY(!QFile::exists(s.folder.file("databases/locked.mdb")));
    }

    // Cancel, Escape and the close box all end the window with the login window shown again.
    void endingReturnsToTheLoginWindow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "Cancel";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("close box") << "close box";
    }
    void endingReturnsToTheLoginWindow()
    {
        QFETCH(QString, how);
        Setup s;
        bool ended = false;
        s.create([&](new_database &w) {
            w.nameBox->setText("never");
            if (how == "Cancel")
                w.zbButtons_H2->click();
            else if (how == "Escape")
                QTest::keyClick(w.nameBox, Qt::Key_Escape);
            else
                w.close();
            // Read before the fallback below, so only the tested way of ending counts.
            ended = !w.isVisible();
            // Ends the window if the tested way did not, so that the click in create returns and
            // the failure is reported.
            if (w.isVisible())
                w.done(QDialog::Rejected);
        });
        QVERIFY(ended);
        QVERIFY(s.ctx.login->isVisible());
        QVERIFY(!s.ctx.login->isMinimized());
        QCOMPARE(QDir(s.folder.file("databases")).entryList(QDir::Files),
                 QStringList{"Default.mdb"});
        // The list is as it was: "Create" still opens the window.
        QCOMPARE(s.ctx.login->login->text(), QString("Create"));
    }
};

// QTEST_MAIN builds the application object and runs each private slot as a test, once per data row
// for those with a _data function.
QTEST_MAIN(NewDatabase)
#include "tst_new_database.moc"
