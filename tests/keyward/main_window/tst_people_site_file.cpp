// Two site files, each with its own panel, and a Logout between them: the main window works on
// the file it logged into and on that file's panel wholly, and a selection acts only on the row
// it read, in the file it read it from. Also: the list shown again after a panel's answer is the
// listing, and the names in the delete questions are text.
#include "keyward/controls/pelk_button.h"
#include "keyward/main_window/main_window.h"
#include "keyward/main_window/user_numbers.h"
#include "keyward/main_window/user_records_rules.h"
#include "keyward/panel/panel_connection.h"
#include "keyward/panel/random_code_windows.h"
#include "keyward/panel/user_code_windows.h"
#include "keyward/protocol/user_code_commands.h"
#include "keyward/startup/login_window.h"
#include "keyward/startup/logins_window.h"
#include "tests/keyward/main_window/tst_main_fixture.h"
#include "tests/support/fake_panel.h"

#include <cstdio>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QtTest>

using namespace fixture;

namespace {

QByteArray frameReply(const QString &text)
{
    return (FakePanel::frame(text) + QStringLiteral("\r\n")).toLatin1();
}

// A panel that accepts every code command, as a prompt panel does.
void acceptEverything(FakePanel &panel)
{
    panel.answer = [](const QString &message) -> QByteArray {
        if (message.startsWith(QLatin1String("cu")))
            return frameReply(QStringLiteral("CU") + message.mid(2, 3));
        return {};
    };
}

void addPerson(const QString &site, const QString &first, const QString &last,
               const QString &number, const QString &code)
{
    dao::Recordset rs = open(site).OpenRecordset(QStringLiteral("KW_users"));
    rs.AddNew();
    rs.SetField(QStringLiteral("first_name"), first);
    rs.SetField(QStringLiteral("last_name"), last);
    rs.SetField(QStringLiteral("user_number"), number);
    rs.SetField(QStringLiteral("user_code"), code);
    rs.SetField(QStringLiteral("area_access"), QStringLiteral("10000000"));
    rs.Update();
}

// "first last number code" of every row, in ID order.
QStringList peopleOf(const QString &site)
{
    QStringList out;
    dao::Recordset rs = open(site).OpenRecordset(QStringLiteral("KW_users"));
    while (!rs.EOF_()) {
        QStringList row;
        for (const char *c :
             {"first_name", "last_name", "user_number", "user_code", "Phone_number"})
            row << rs.Text(QString::fromLatin1(c));
        out << row.join(QLatin1Char(' ')).trimmed();
        rs.MoveNext();
    }
    return out;
}

QStringList codeMessages(const FakePanel &panel)
{
    return panel.messages().filter(QRegularExpression(QStringLiteral("^cu")));
}

} // namespace

class PeopleSiteFile : public QObject
{
    Q_OBJECT

    // Default.mdb on panel A and Second.mdb on panel B; each file holds two people, so the row
    // IDs 1 and 2 stand in both files for different people.
    struct Sites
    {
        TestProgramFolder folder;
        FakePanel panelA, panelB;
        QString siteA, siteB;
        std::unique_ptr<ProgramContext> ctx;
        Form2 *login = nullptr;

        // `more`: further template site files, on panel B with its master code and no one in
        // them, that the login window lists too.
        explicit Sites(const QStringList &more = {})
        {
            siteA = addSite(folder);
            siteB = addSite(folder, QStringLiteral("Second.mdb"));
            for (const QString &name : more) {
                const QString site = addSite(folder, name);
                setConnection(site, QStringLiteral("127.0.0.1"), panelB.portText());
                setMasterCode(site, QStringLiteral("222222"));
            }
            setConnection(siteA, QStringLiteral("127.0.0.1"), panelA.portText());
            setConnection(siteB, QStringLiteral("127.0.0.1"), panelB.portText());
            setMasterCode(siteA, QStringLiteral("111111"));
            setMasterCode(siteB, QStringLiteral("222222"));
            addPerson(siteA, "Ann", "Ash", "002", "102030");
            addPerson(siteA, "Bob", "Birch", "003", "405060");
            addPerson(siteB, "Cy", "Cedar", "004", "700800");
            addPerson(siteB, "Dee", "Dogwood", "005", "900100");
            acceptEverything(panelA);
            acceptEverything(panelB);
            ctx = std::make_unique<ProgramContext>(folder.path());
            login = new Form2(*ctx);
            ctx->login = login;
            login->endProgram = [] {};
        }
        ~Sites()
        {
            delete login;
            dao::Workspace::first().closeAll();
        }
        Main *main() const { return ctx->main; }
        bool logIn(const QString &file)
        {
            if (!QTest::qWaitFor([&] { return login->database->currentIndex() >= 1; }))
                return false;
            login->database->setCurrentIndex(login->database->findText(file));
            login->txtuser->setText(QStringLiteral("quilt"));
            login->txtpass->setText(QStringLiteral("quilt"));
            login->login->click();
            if (main())
                main()->endProgram = [] {};
            return main() && main()->isVisible();
        }
        void logOut() { main()->logout->trigger(); }
        QStringList entries() const
        {
            QStringList e;
            for (int k = 0; k < main()->lstdata->count(); ++k)
                e << main()->lstdata->item(k)->text();
            return e;
        }
        bool pick(const QString &number)
        {
            for (int k = 0; k < main()->lstdata->count(); ++k)
                if (main()->lstdata->item(k)->text().endsWith(number + QLatin1Char(')'))) {
                    main()->lstdata->setCurrentRow(k);
                    return true;
                }
            return false;
        }
        // Another real site file moved over the first one while it is open, as a restore or a
        // sync tool does: on panel A with its master code, holding `people` ("first last number").
        bool replaceSiteA(const QStringList &people)
        {
            const QString copy = folder.file(QStringLiteral("restored.part"));
            QFile::remove(copy);
            if (!writeTemplateDatabase(copy))
                return false;
            setConnection(copy, QStringLiteral("127.0.0.1"), panelA.portText());
            setMasterCode(copy, QStringLiteral("111111"));
            for (const QString &person : people) {
                const QStringList f = person.split(QLatin1Char(' '));
                addPerson(copy, f[0], f[1], f[2], QStringLiteral("5") + f[2]);
            }
            return ::rename(QFile::encodeName(copy).constData(),
                            QFile::encodeName(siteA).constData()) == 0;
        }
        // Fills the record panel as New User does and clicks Save.
        void saveNew(const QString &first, const QString &last, const QString &number,
                     const QString &code)
        {
            Main &m = *main();
            emit m.add_button->Click();
            m.txtFirstName->setText(first);
            m.txtLastName->setText(last);
            m.user_numbers->setCurrentIndex(m.user_numbers->findText(number));
            m.user_code->setText(code);
            m.areaTicks[0]->setChecked(true);
            emit m.cmdsave->Click();
        }
        static bool connectedTo(Main &m, FakePanel &panel)
        {
            return panel.waitForClient() &&
                   QTest::qWaitFor([&] { return m.Winsock1->isConnected(); });
        }
    };

private slots:
    // After Logout, a login into another file: that file's list, numbers, panel and master code;
    // the record panel empty; a new person goes into that file and that panel only.
    void loginIntoAnotherFileMovesTheWindowThere()
    {
        Sites s;
        QVERIFY(s.logIn("Default.mdb"));
        Main &m = *s.main();
        QVERIFY(Sites::connectedTo(m, s.panelA));
        QCOMPARE(s.entries(), (QStringList{"Ann Ash (User 002)", "Bob Birch (User 003)"}));
        QVERIFY(s.pick("003"));
        QCOMPARE(m.txtLastName->text(), QStringLiteral("Birch"));

        s.logOut();
        QVERIFY(s.logIn("Second.mdb"));
        QCOMPARE(s.ctx->main, &m);
        QCOMPARE(m.database_path, s.siteB);
        QCOMPARE(s.entries(), (QStringList{"Cy Cedar (User 004)", "Dee Dogwood (User 005)"}));
        QVERIFY(m.Check1->isChecked());
        // Nothing of Bob stays, and nothing can act on him.
        for (QLineEdit *box : {m.txtFirstName, m.txtLastName, m.user_code})
            QCOMPARE(box->text(), QString());
        QCOMPARE(m.user_numbers->currentIndex(), -1);
        QVERIFY(!m.cmdEdit->isEnabled() && !m.delete_->isEnabled());
        QVERIFY(!m.selectionId().isValid());
        // The numbers greyed are the second file's.
        QVERIFY(isItemEnabled(*m.user_numbers, 2));
        QVERIFY(isItemEnabled(*m.user_numbers, 3));
        QVERIFY(!isItemEnabled(*m.user_numbers, 4));
        QVERIFY(!isItemEnabled(*m.user_numbers, 5));
        // So are the random-code window's marks.
        QCOMPARE(m.form4->get().Check1.value(3)->text(), QStringLiteral("User 3"));
        QCOMPARE(m.form4->get().Check1.value(4)->text(), QStringLiteral("User 004 (Cy Cedar)"));
        // The second file's panel and master code.
        QVERIFY(s.panelA.waitForDisconnect());
        QVERIFY(Sites::connectedTo(m, s.panelB));
        QCOMPARE(m.master_code, QStringLiteral("222222"));
        QCOMPARE(m.panel_port, s.panelB.portText());

        // The next person goes into the second file and its panel only.
        s.panelA.clearRecords();
        emit m.add_button->Click();
        m.txtFirstName->setText(QStringLiteral("Eve"));
        m.txtLastName->setText(QStringLiteral("Elm"));
        m.user_numbers->setCurrentIndex(m.user_numbers->findText(QStringLiteral("006")));
        m.user_code->setText(QStringLiteral("246800"));
        m.areaTicks[0]->setChecked(true);
        MessageHand hand(*s.ctx);
        emit m.cmdsave->Click();
        QTRY_COMPARE(
            peopleOf(s.siteB),
            (QStringList{"Cy Cedar 004 700800", "Dee Dogwood 005 900100", "Eve Elm 006 246800"}));
        QCOMPARE(peopleOf(s.siteA), (QStringList{"Ann Ash 002 102030", "Bob Birch 003 405060"}));
        QVERIFY(hand.shown.isEmpty());
        const QStringList sent = codeMessages(s.panelB);
        QVERIFY(!sent.isEmpty());
        // The master code field is the second file's (as cu::setMessage encodes it).
        const QString masterField =
            cu::setMessage("006", "222222", "000000000000", "01").mid(5, 12);
        for (const QString &message : sent) {
            QCOMPARE(message.mid(2, 3), QStringLiteral("006"));
            QCOMPARE(message.mid(5, 12), masterField);
        }
        QCOMPARE(s.panelA.lines(), QStringList());
        QTRY_COMPARE(s.entries(), (QStringList{"Cy Cedar (User 004)", "Dee Dogwood (User 005)",
                                               "Eve Elm (User 006)"}));
    }

    // A login into the same file keeps everything: the list, the selection, the connection.
    void loginIntoTheSameFileKeepsEverything()
    {
        Sites s;
        QVERIFY(s.logIn("Default.mdb"));
        Main &m = *s.main();
        QVERIFY(Sites::connectedTo(m, s.panelA));
        QVERIFY(s.pick("003"));
        const int connections = s.panelA.connectionCount();
        s.logOut();
        QVERIFY(s.logIn("Default.mdb"));
        QCOMPARE(m.txtLastName->text(), QStringLiteral("Birch"));
        QVERIFY(m.cmdEdit->isEnabled() && m.delete_->isEnabled());
        QCOMPARE(m.lstdata->selectedItems().size(), 1);
        QCOMPARE(s.entries(), (QStringList{"Ann Ash (User 002)", "Bob Birch (User 003)"}));
        QTest::qWait(100);
        QCOMPARE(s.panelA.connectionCount(), connections);
        QVERIFY(m.Winsock1->isConnected());
        QCOMPARE(s.panelB.connectionCount(), 0);
    }

    // Another file moved over the open one: before a save or a delete sends anything, the file
    // at the path is opened and listed, and nothing goes into the file that went. A person being
    // added keeps what was typed; one read from the file that went must be picked again.
    void aFileMovedOverTheOpenOneIsOpenedAnew()
    {
        Sites s;
        QVERIFY(s.logIn("Default.mdb"));
        Main &m = *s.main();
        QVERIFY(Sites::connectedTo(m, s.panelA));
        QCOMPARE(s.entries(), (QStringList{"Ann Ash (User 002)", "Bob Birch (User 003)"}));

        QVERIFY(s.replaceSiteA({"Ann Ash 002", "Zed Zinc 007"}));
        MessageHand hand(*s.ctx);
        s.saveNew("Eve", "Elm", "006", "246800");
        QCOMPARE(hand.titles(), QStringList{"Database Error..."});
        QVERIFY2(hand.text().contains("was replaced by another program") &&
                     hand.text().contains("Nothing was sent to the Tavlin."),
                 qPrintable(hand.text()));
        QCOMPARE(s.entries(), (QStringList{"Ann Ash (User 002)", "Zed Zinc (User 007)"}));
        QVERIFY(!isItemEnabled(*m.user_numbers, 7));
        QVERIFY(isItemEnabled(*m.user_numbers, 3)); // Bob's number is free in this file
        QCOMPARE(m.txtLastName->text(), QStringLiteral("Elm"));
        QCOMPARE(m.user_numbers->currentText(), QStringLiteral("006"));
        QVERIFY(m.cmdsave->isEnabled());
        QTest::qWait(100);
        QCOMPARE(codeMessages(s.panelA), QStringList());

        // Save again: into the file as it is now.
        hand.shown.clear();
        emit m.cmdsave->Click();
        QTRY_COMPARE(peopleOf(s.siteA),
                     (QStringList{"Ann Ash 002 5002", "Zed Zinc 007 5007", "Eve Elm 006 246800"}));
        QVERIFY2(hand.shown.isEmpty(), qPrintable(hand.texts().join('\n')));
        QTRY_COMPARE(s.entries(), (QStringList{"Ann Ash (User 002)", "Zed Zinc (User 007)",
                                               "Eve Elm (User 006)"}));

        // An edit and a delete of a person read from a file that then went: nothing is sent,
        // nothing stored, and the person must be picked again.
        for (const bool deleting : {false, true}) {
            QVERIFY(s.pick("007"));
            if (!deleting) {
                emit m.cmdEdit->Click();
                m.txtPhone->setText(QStringLiteral("555"));
            }
            QVERIFY(s.replaceSiteA({"Zed Zinc 007", "Ann Ash 002"})); // other IDs
            s.panelA.clearRecords();
            hand.shown.clear();
            bool questionShown = false;
            QTimer::singleShot(0, [&] {
                if (auto *d = m.findChild<QDialog *>("delete_users"); d && d->isVisible()) {
                    questionShown = true;
                    d->findChild<QPushButton *>("yes")->click();
                }
            });
            emit(deleting ? m.delete_ : m.cmdsave)->Click();
            QVERIFY(!questionShown);
            QCOMPARE(hand.titles(), QStringList{"Database Error..."});
            QVERIFY(hand.text().contains("'Zed Zinc' (User 007) was read from the file that was "
                                         "replaced: select the person again."));
            QTest::qWait(100);
            QCOMPARE(codeMessages(s.panelA), QStringList());
            QCOMPARE(peopleOf(s.siteA), (QStringList{"Zed Zinc 007 5007", "Ann Ash 002 5002"}));
            QCOMPARE(s.entries(), (QStringList{"Zed Zinc (User 007)", "Ann Ash (User 002)"}));
            QVERIFY(!m.editing && !m.selectionId().isValid());
            QCOMPARE(m.txtLastName->text(), QString());
        }
    }

    // A New User saved since the login leaves `adding` set; a person picked afterwards and the
    // site file then replaced, with or without a Logout between: Edit and Delete act on none of
    // the new file's rows, though one has the person's ID. The person must be picked again.
    void aSavedNewUserKeepsNoPersonOfAReplacedFile_data()
    {
        QTest::addColumn<bool>("logout");
        QTest::addColumn<bool>("deleting");
        QTest::newRow("delete") << false << true;
        QTest::newRow("edit") << false << false;
        QTest::newRow("logout, delete") << true << true;
        QTest::newRow("logout, edit") << true << false;
    }
    void aSavedNewUserKeepsNoPersonOfAReplacedFile()
    {
        QFETCH(bool, logout);
        QFETCH(bool, deleting);
        Sites s;
        QVERIFY(s.logIn("Default.mdb"));
        Main &m = *s.main();
        QVERIFY(Sites::connectedTo(m, s.panelA));
        MessageHand hand(*s.ctx);
        s.saveNew("Eve", "Elm", "006", "246800");
        QTRY_COMPARE(peopleOf(s.siteA).size(), 3);
        QTRY_VERIFY(m.lstdata->isEnabled());
        QVERIFY(m.adding);
        QVERIFY(hand.shown.isEmpty());
        QVERIFY(s.pick("003")); // Bob, ID 2; in the new file ID 2 is Jo
        QCOMPARE(m.txtLastName->text(), QStringLiteral("Birch"));

        const QStringList restored{"Gus Gray 008 5008", "Jo Jay 009 5009", "Kim Kelp 010 5010"};
        if (logout)
            s.logOut();
        QVERIFY(s.replaceSiteA({"Gus Gray 008", "Jo Jay 009", "Kim Kelp 010"}));
        if (logout) {
            QVERIFY(s.logIn("Default.mdb"));
            // Nothing of Bob stays to act on.
            QVERIFY(!m.selectionId().isValid());
            QCOMPARE(m.txtLastName->text(), QString());
            QVERIFY(!m.cmdEdit->isEnabled() && !m.delete_->isEnabled());
            QCOMPARE(s.entries(), (QStringList{"Gus Gray (User 008)", "Jo Jay (User 009)",
                                               "Kim Kelp (User 010)"}));
        }
        s.panelA.clearRecords();
        hand.shown.clear();
        m.status_line->setText(QString()); // the saved New User's word
        const auto answerYes = [&] {
            QTimer::singleShot(0, [&] {
                if (auto *d = m.findChild<QDialog *>("delete_users"); d && d->isVisible())
                    d->findChild<QPushButton *>("yes")->click();
            });
        };
        const auto act = [&] {
            if (deleting) {
                answerYes();
                emit m.delete_->Click();
            } else {
                emit m.cmdEdit->Click();
                m.txtPhone->setText(QStringLiteral("555"));
                emit m.cmdsave->Click();
            }
        };
        act();
        if (!logout) {
            QCOMPARE(hand.titles(), QStringList{"Database Error..."});
            QVERIFY2(hand.text().contains("'Bob Birch' (User 003) was read from the file that was "
                                          "replaced: select the person again."),
                     qPrintable(hand.text()));
            QVERIFY(!hand.text().contains("What you entered is kept"));
            QVERIFY(!m.selectionId().isValid());
            QVERIFY(!m.cmdEdit->isEnabled() && !m.delete_->isEnabled());
        }
        // Pressed once more (or, after the Logout, at all): still nobody.
        act();
        QTest::qWait(200);
        QCOMPARE(codeMessages(s.panelA), QStringList());
        QCOMPARE(peopleOf(s.siteA), restored);
        QVERIFY(!m.status_line->text().contains("was changed"));
        for (const auto &shown : hand.shown)
            QVERIFY2(!shown.text.contains("Gus") && !shown.text.contains("Jo Jay"),
                     qPrintable(shown.text));
    }

    // The file replaced while the delete question is open: it is checked at "Yes", and the
    // delete frame never goes.
    void aFileReplacedWhileTheDeleteQuestionIsOpenGetsNoFrame()
    {
        Sites s;
        QVERIFY(s.logIn("Default.mdb"));
        Main &m = *s.main();
        QVERIFY(Sites::connectedTo(m, s.panelA));
        QVERIFY(s.pick("003"));
        MessageHand hand(*s.ctx);
        bool replaced = false;
        QTimer::singleShot(0, [&] {
            auto *d = m.findChild<QDialog *>("delete_users");
            QVERIFY(d && d->isVisible());
            replaced = s.replaceSiteA({"Ann Ash 002", "Jo Jay 009"});
            d->findChild<QPushButton *>("yes")->click();
        });
        emit m.delete_->Click();
        QVERIFY(replaced);
        QCOMPARE(hand.titles(), QStringList{"Database Error..."});
        QVERIFY2(hand.text().contains("'Bob Birch' (User 003) was read from the file that was "
                                      "replaced: select the person again."),
                 qPrintable(hand.text()));
        QTest::qWait(200);
        QCOMPARE(codeMessages(s.panelA), QStringList());
        QCOMPARE(peopleOf(s.siteA), (QStringList{"Ann Ash 002 5002", "Jo Jay 009 5009"}));
        QVERIFY(!m.findChild<QDialog *>("delete_users"));
        QCOMPARE(s.entries(), (QStringList{"Ann Ash (User 002)", "Jo Jay (User 009)"}));
    }

    // A New User form open, the file replaced, and Settings > OK, which opens the window's
    // database on the new file while the listed people are still the old file's: the save
    // still sees the replacement, and nothing goes into the file that went.
    void aReplacementIsSeenAfterSettingsReopenedTheDatabase()
    {
        Sites s;
        QVERIFY(s.logIn("Default.mdb"));
        Main &m = *s.main();
        QVERIFY(Sites::connectedTo(m, s.panelA));
        emit m.add_button->Click();
        m.txtFirstName->setText(QStringLiteral("Eve"));
        m.txtLastName->setText(QStringLiteral("Elm"));
        m.user_numbers->setCurrentIndex(m.user_numbers->findText(QStringLiteral("006")));
        m.user_code->setText(QStringLiteral("246800"));
        QVERIFY(s.replaceSiteA({"Jo Jay 009"}));
        QTimer::singleShot(0, [&] {
            auto *w = m.findChild<QDialog *>("settings");
            QVERIFY(w && w->isVisible());
            w->findChild<QPushButton *>("ok_button")->click();
        });
        m.settings1_Click();
        QVERIFY(Sites::connectedTo(m, s.panelA));
        s.panelA.clearRecords();
        MessageHand hand(*s.ctx);
        emit m.cmdsave->Click();
        QCOMPARE(hand.titles(), QStringList{"Database Error..."});
        QVERIFY(hand.text().contains("was replaced by another program"));
        QVERIFY(hand.text().contains("What you entered is kept"));
        QTest::qWait(200);
        QCOMPARE(codeMessages(s.panelA), QStringList());
        QCOMPARE(s.entries(), QStringList{"Jo Jay (User 009)"});
        QCOMPARE(m.txtLastName->text(), QStringLiteral("Elm"));
        hand.shown.clear();
        emit m.cmdsave->Click();
        QTRY_COMPARE(peopleOf(s.siteA), (QStringList{"Jo Jay 009 5009", "Eve Elm 006 246800"}));
        QVERIFY2(hand.shown.isEmpty(), qPrintable(hand.texts().join('\n')));
    }

    // A login into another file starts its list as the load does: the search prompt and "Show
    // All" ticked, whatever the first file's list was searched for.
    void aLoginIntoAnotherFileStartsItsListAfresh()
    {
        Sites s;
        QVERIFY(s.logIn("Default.mdb"));
        Main &m = *s.main();
        m.txtSearch->setText(QStringLiteral("Bir"));
        QVERIFY(!m.Check1->isChecked());
        QCOMPARE(s.entries(), QStringList{"Bob Birch (User 003)"});
        s.logOut();
        QVERIFY(s.logIn("Second.mdb"));
        QCOMPARE(m.txtSearch->text(), people::SearchPrompt);
        QVERIFY(m.Check1->isChecked());
        QCOMPARE(s.entries(), (QStringList{"Cy Cedar (User 004)", "Dee Dogwood (User 005)"}));
    }

    // A login into the same file after another was moved over it lists the file that is there.
    void aLoginAfterTheFileWasReplacedListsIt()
    {
        Sites s;
        QVERIFY(s.logIn("Default.mdb"));
        Main &m = *s.main();
        QVERIFY(s.pick("003"));
        s.logOut();
        QVERIFY(s.replaceSiteA({"Zed Zinc 007"}));
        MessageHand hand(*s.ctx);
        QVERIFY(s.logIn("Default.mdb"));
        QCOMPARE(s.entries(), QStringList{"Zed Zinc (User 007)"});
        QCOMPARE(m.Label31->text(), QStringLiteral("1"));
        QVERIFY(!m.selectionId().isValid());
        QCOMPARE(m.txtLastName->text(), QString());
        QVERIFY(hand.shown.isEmpty());
        // The next person goes into that file.
        QVERIFY(Sites::connectedTo(m, s.panelA));
        s.saveNew("Eve", "Elm", "006", "246800");
        QTRY_COMPARE(peopleOf(s.siteA), (QStringList{"Zed Zinc 007 5007", "Eve Elm 006 246800"}));
        QVERIFY2(hand.shown.isEmpty(), qPrintable(hand.texts().join('\n')));
    }

    // A login into a file whose people cannot be read: nothing of the first file stays in the
    // list, it is said, and a Save sends nothing and stores nothing anywhere.
    void aFileWhosePeopleCannotBeReadIsSaidAndTakesNothing()
    {
        Sites s({"Broken.mdb"});
        const QString broken = s.folder.file("databases/Broken.mdb");
        open(broken).Execute(QStringLiteral("DROP TABLE KW_users"));
        QVERIFY(s.logIn("Default.mdb"));
        Main &m = *s.main();
        QVERIFY(s.pick("003"));
        s.logOut();

        MessageHand hand(*s.ctx);
        QVERIFY(s.logIn("Broken.mdb"));
        QCOMPARE(hand.titles(), QStringList{"Database Error..."});
        QVERIFY2(hand.text().startsWith("The people of the site file 'Broken.mdb' cannot be read."),
                 qPrintable(hand.text()));
        QCOMPARE(s.entries(), QStringList());
        QCOMPARE(m.Label31->text(), QString());
        QVERIFY(!m.selectionId().isValid());
        QVERIFY(Sites::connectedTo(m, s.panelB));

        hand.shown.clear();
        s.saveNew("Eve", "Elm", "006", "246800");
        QCOMPARE(hand.titles(), QStringList{"Database Error..."});
        QTest::qWait(300);
        QCOMPARE(codeMessages(s.panelB), QStringList());
        QCOMPARE(peopleOf(s.siteA), (QStringList{"Ann Ash 002 102030", "Bob Birch 003 405060"}));
        QVERIFY(!m.status_line->text().contains("was changed"));
        QCOMPARE(s.entries(), QStringList());

        // A readable file moved in its place: the next Save lists it and stores there, with
        // nothing to tell, as nothing was read from another file.
        const QString copy = s.folder.file(QStringLiteral("readable.part"));
        QVERIFY(writeTemplateDatabase(copy));
        setConnection(copy, QStringLiteral("127.0.0.1"), s.panelB.portText());
        setMasterCode(copy, QStringLiteral("222222"));
        QCOMPARE(
            ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(broken).constData()),
            0);
        hand.shown.clear();
        QVERIFY(m.cmdsave->isEnabled());
        emit m.cmdsave->Click();
        QTRY_COMPARE(peopleOf(broken), QStringList{"Eve Elm 006 246800"});
        QVERIFY2(hand.shown.isEmpty(), qPrintable(hand.texts().join('\n')));
        QVERIFY(!codeMessages(s.panelB).isEmpty());
    }

    // A login into another file ends what the first panel left: its programming-mode banner,
    // the number and the commands of a save it never answered, and its master code, which a
    // file without one must not inherit.
    void aLoginIntoAnotherFileKeepsNothingOfTheFirstPanel()
    {
        Sites s({"NoMaster.mdb"});
        const QString noMaster = s.folder.file("databases/NoMaster.mdb");
        open(noMaster).Execute(QStringLiteral("DELETE FROM KW_master_codes"));
        QVERIFY(s.logIn("Default.mdb"));
        Main &m = *s.main();
        QVERIFY(Sites::connectedTo(m, s.panelA));
        QCOMPARE(m.master_code, QStringLiteral("111111"));
        s.panelA.send(frameReply(QStringLiteral("RP0100")));
        QTRY_VERIFY(!m.programming_mode_banner->isHidden());
        // A save whose two frames stay unanswered until the link is lost: its number pending.
        s.panelA.silent = true;
        QObject::connect(&s.panelA, &FakePanel::lineReceived, &s.panelA, [&] {
            if (codeMessages(s.panelA).size() == 2)
                s.panelA.closeClient();
        });
        MessageHand hand(*s.ctx);
        s.saveNew("Eve", "Elm", "006", "246800");
        QTRY_COMPARE(hand.titles(), QStringList{"Save Error..."});
        QCOMPARE(codeMessages(s.panelA).size(), 2);
        QCOMPARE(m.pending_user_number, QStringLiteral("006"));
        s.logOut();

        hand.shown.clear();
        QVERIFY(s.logIn("NoMaster.mdb"));
        QVERIFY(Sites::connectedTo(m, s.panelB));
        QVERIFY(m.programming_mode_banner->isHidden());
        QVERIFY(!m.status_line->isHidden());
        QCOMPARE(m.pending_user_number, QString());
        QCOMPARE(m.master_code, QString());
        // The event log is offered: the banner of the first panel does not refuse it.
        emit m.findChild<Pelk_Button *>("event_log")->Click();
        QTRY_VERIFY(m.menu_event_log->isVisible());
        m.menu_event_log->close();
        // An answer of this panel is its own, not one to the first panel's save.
        s.panelB.send(frameReply(QStringLiteral("CU009")));
        QTRY_COMPARE(m.status_line->text(), QStringLiteral("User '009' was changed."));
        QCOMPARE(m.pending_user_number, QString());
        // No master code in this file: Save refuses, and nothing reaches this panel.
        s.saveNew("Fay", "Fir", "008", "135790");
        QCOMPARE(hand.titles(), QStringList{"Master Code Error..."});
        QTest::qWait(100);
        QCOMPARE(codeMessages(s.panelB), QStringList());
    }

    // A selection read in one file, and the window's database reopened on another (as the
    // settings window's OK does): Edit, Save and Delete touch no row of the other file, whose
    // IDs name other people.
    void aSelectionActsOnlyInItsOwnFile()
    {
        Sites s;
        QVERIFY(s.logIn("Default.mdb"));
        Main &m = *s.main();
        QVERIFY(Sites::connectedTo(m, s.panelA));
        QVERIFY(s.pick("003")); // Bob, ID 2 of the first file; ID 2 of the second is Dee
        m.database_path = s.siteB;
        m.Connect_to_tavlin();
        QVERIFY(Sites::connectedTo(m, s.panelB));
        MessageHand hand(*s.ctx);

        emit m.cmdEdit->Click();
        m.txtPhone->setText(QStringLiteral("555"));
        m.Label21_Click(); // the store step of a save
        QCOMPARE(peopleOf(s.siteB), (QStringList{"Cy Cedar 004 700800", "Dee Dogwood 005 900100"}));
        QCOMPARE(peopleOf(s.siteA), (QStringList{"Ann Ash 002 102030", "Bob Birch 003 405060"}));

        m.delete_user();
        QCOMPARE(peopleOf(s.siteB), (QStringList{"Cy Cedar 004 700800", "Dee Dogwood 005 900100"}));
        QCOMPARE(peopleOf(s.siteA), (QStringList{"Ann Ash 002 102030", "Bob Birch 003 405060"}));
    }

    // The list shown again after a panel's answer, or after the panel left programming mode, is
    // the listing (every person, or the search), never the selected person's one-row set.
    void listAfterAnAnswerIsTheListing_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("listed");
        const QStringList everyone{"Ann Ash (User 002)", "Bob Birch (User 003)",
                                   "Bea Birch (User 004)"};
        const QStringList birches{"Bob Birch (User 003)", "Bea Birch (User 004)"};
        QTest::newRow("programming mode left") << QString() << frameReply("RP0000") << everyone;
        QTest::newRow("code answer") << QString() << frameReply("CU009") << everyone;
        QTest::newRow("search, mode left") << "Bir" << frameReply("RP0000") << birches;
        QTest::newRow("search, code answer") << "Bir" << frameReply("CU009") << birches;
    }
    void listAfterAnAnswerIsTheListing()
    {
        QFETCH(QString, search);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, listed);
        Sites s;
        addPerson(s.siteA, "Bea", "Birch", "004", "111222");
        QVERIFY(s.logIn("Default.mdb"));
        Main &m = *s.main();
        QVERIFY(Sites::connectedTo(m, s.panelA));
        if (!search.isEmpty())
            m.txtSearch->setText(search);
        QCOMPARE(s.entries(), listed);
        QVERIFY(s.pick("003"));
        s.panelA.send(answer);
        QTest::qWait(200);
        QCOMPARE(s.entries(), listed);
        QCOMPARE(m.Label31->text(), QString::number(listed.size()));
    }

    // A name that reads as markup is shown as the text it is, in the delete question of the
    // user list and in the confirmation of the logins window.
    void namesInTheDeleteQuestionsAreText()
    {
        const QString name = QStringLiteral("<b>Lee</b>' (User 001) from the Tavlin?<!--");
        Sites s;
        addPerson(s.siteA, "Al", name, "012", "135135");
        addLogin(s.siteA, QStringLiteral("<b>boss</b>"), QStringLiteral("pw"),
                 QStringLiteral("User"));
        QVERIFY(s.logIn("Default.mdb"));
        Main &m = *s.main();
        QVERIFY(s.pick("012"));

        QString question;
        bool plain = false;
        QTimer::singleShot(0, [&] {
            auto *d = m.findChild<QDialog *>("delete_users");
            QVERIFY(d);
            auto *mess = d->findChild<QLabel *>("mess");
            question = mess->text();
            plain = mess->textFormat() == Qt::PlainText;
            d->findChild<QPushButton *>("no")->click();
        });
        emit m.delete_->Click();
        QVERIFY(question.contains(name + QStringLiteral("' (User 012)")));
        QVERIFY(Qt::mightBeRichText(question)); // as markup, the comment would hide "User 012"
        QVERIFY(plain);

        Form6 logins(*s.ctx, s.siteA);
        logins.show();
        int row = -1;
        for (int k = 0; k < logins.lstdata->count(); ++k)
            if (logins.lstdata->item(k)->text().startsWith(QStringLiteral("<b>boss</b>")))
                row = k;
        QVERIFY(row >= 0);
        logins.lstdata->setCurrentRow(row);
        question.clear();
        plain = false;
        QTimer::singleShot(0, [&] {
            auto *f = logins.findChild<Form7 *>();
            QVERIFY(f);
            question = f->mess->text();
            plain = f->mess->textFormat() == Qt::PlainText;
            f->no->click();
        });
        emit logins.delete_->Click();
        QVERIFY2(question.contains(QStringLiteral("<b>boss</b>")), qPrintable(question));
        QVERIFY(plain);
    }
};

QTEST_MAIN(PeopleSiteFile)
#include "tst_people_site_file.moc"
