// Two site files, each with its own panel, and a Logout between them: the main window works on
// the file it logged into and on that file's panel wholly, and a selection acts only on the row
// it read, in the file it read it from. Also: the list shown again after a panel's answer is the
// listing, and the names in the delete questions are text.
#include "keyward/controls/pelk_button.h"
#include "keyward/main_window/main_window.h"
#include "keyward/main_window/user_numbers.h"
#include "keyward/panel/panel_connection.h"
#include "keyward/panel/random_code_windows.h"
#include "keyward/panel/user_code_windows.h"
#include "keyward/protocol/user_code_commands.h"
#include "keyward/startup/login_window.h"
#include "keyward/startup/logins_window.h"
#include "tests/keyward/main_window/tst_main_fixture.h"
#include "tests/support/fake_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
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

        Sites()
        {
            siteA = addSite(folder);
            siteB = addSite(folder, QStringLiteral("Second.mdb"));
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
            if (!QTest::qWaitFor([&] { return login->database->currentIndex() == 1; }))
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
