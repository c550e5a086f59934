// The save and delete road where the panel or the site file misbehave: replies split or left
// without CR LF, a panel that answers both set frames, a saving window someone tries to close,
// a person moved to another number, a row removed by another program, codes the panel cannot be
// sent, and a flood of replies.
#include "tst_people_fixture.h"

#include "keyward/base/app_messenger.h"
#include "keyward/controls/uc_progress_bar.h"
#include "keyward/main_window/user_numbers.h"
#include "keyward/panel/user_code_windows.h"
#include "keyward/protocol/user_code_commands.h"

#include <sys/stat.h>

using namespace people_fixture;

namespace {
// Notes, at the moment the message window shows, what it shows over and whether that is on
// the screen yet.
class MessageShowWatch : public QObject
{
public:
    explicit MessageShowWatch(const std::unique_ptr<Main> &main)
        : m_main(main)
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("message")) {
            over = qobject_cast<Main *>(qobject_cast<QWidget *>(watched)->parentWidget());
            mainShown = m_main && m_main->isVisible();
        }
        return false;
    }
    Main *over = nullptr;
    bool mainShown = false;

private:
    const std::unique_ptr<Main> &m_main;
};

int linesEndingWith(const QStringList &lines, const QString &text)
{
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const QString &l) { return l.endsWith(text); }));
}
} // namespace

class PeoplePanelFaults : public QObject
{
    Q_OBJECT
private slots:
    void replySplitAtEveryPositionIsOneReply()
    {
        Road road;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        road.panel.splitReplies = true;
        const QByteArray refusal = "07CU000C5\r\n";
        for (int at = 1; at < refusal.size(); ++at) {
            road.panel.splitAt = at;
            m.pending_user_number = "012";
            road.panel.send(refusal);
            QTRY_COMPARE(hand.shown.size(), at);
            QCOMPARE(hand.shown.last().title, QStringLiteral("Invalid Authorization code..."));
            QVERIFY(hand.shown.last().text.startsWith("User Number '012' was not changed"));
            QCOMPARE(m.status_line->text(), QString());
        }
    }

    void replyWithoutCrLfIsTakenAsItStands()
    {
        Road road;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        road.panel.unendedReplies = true;
        road.panel.send(reply("CU012"));
        QTRY_COMPARE(m.status_line->text(), QStringLiteral("User '012' was changed."));

        // Split as well: the two parts wait together and make one reply.
        road.panel.splitReplies = true;
        m.pending_user_number = "013";
        road.panel.send("07CU255C0");
        QTRY_COMPARE(hand.titles(), QStringList{"User Code Denied..."});
        QVERIFY(hand.shown[0].text.startsWith("User Number '013' was Not changed"));
        QCOMPARE(m.status_line->text(), QStringLiteral("User '012' was changed."));
    }

    void refusalNamesTheSaveWhenBothFramesAreAnswered()
    {
        Road road;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        int frames = 0;
        road.panel.codeSlots = false;
        road.panel.answer = [&](const QString &) {
            return ++frames == 1 ? reply("CU012") : reply("CU255");
        };
        emit m.add_button->Click();
        road.fill("Ivy", "North", "012", "123456", {1});
        road.save();
        QTRY_COMPARE(hand.titles(), QStringList{"User Code Denied..."});
        QVERIFY(hand.shown[0].text.startsWith(
            QStringLiteral("User Number '012' was Not changed due to code already in use.\r\n\r\n"
                           "Please select another code.\r\n\r\n")));
        QVERIFY(users(road.site).isEmpty());
        QVERIFY(m.adding && m.cmdsave->isEnabled());
    }

    void savingWindowCannotBeDismissed()
    {
        Road road;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        emit m.add_button->Click();
        road.fill("Jan", "Oak", "014", "246802", {2});
        // Escape and the close box between the two frames, as a person might try.
        QTimer hand3;
        bool tried = false;
        connect(&hand3, &QTimer::timeout, [&] {
            auto *form = m.findChild<Form3 *>("Form3");
            if (tried || !form || !form->isVisible() || form->Bar->Value() < 91)
                return;
            tried = true;
            QTest::keyClick(form, Qt::Key_Escape);
            form->close();
        });
        hand3.start(1);
        road.save();
        QVERIFY(tried);
        QVERIFY(road.panel.waitForLines(2));
        QCOMPARE(road.panel.messages(),
                 (QStringList{cu::setMessage("014", "123456", cu::ClearedCodeField, "02"),
                              cu::setMessage("014", "123456", "020406080002", "02")}));
        QCOMPARE(users(road.site).size(), 1);
        QVERIFY(hand.shown.isEmpty());
    }

    // A person moved to another number with the same code, on a panel that refuses a code
    // another number holds: the old number is cleared first, so the new one takes the code.
    void movedPersonHasTheOldNumberClearedFirst()
    {
        Road road;
        addUser(road.site, "Bob", "Jones", "099", "445566", "11000000");
        road.panel.heldCodes.insert("099", "040405050606");
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        QVERIFY(road.pick("099"));
        emit m.cmdEdit->Click();
        m.user_numbers->setCurrentIndex(m.user_numbers->findText("077"));
        QTRY_COMPARE(m.qd_command, QStringLiteral("03"));
        // A listing during the save marks 099 as taken again, as the file still says.
        const auto listing = connect(&road.panel, &FakePanel::lineReceived, &m, [&] {
            if (road.panel.lines().size() == 1)
                road.panel.send(reply("RP0000"));
        });
        road.save();
        disconnect(listing);
        QVERIFY(hand.shown.isEmpty());
        QCOMPARE(road.panel.violations(), QStringList());
        QCOMPARE(road.panel.messages(),
                 (QStringList{cu::deleteMessage("099", "123456"),
                              cu::setMessage("077", "123456", cu::ClearedCodeField, "03"),
                              cu::setMessage("077", "123456", "040405050606", "03")}));
        QCOMPARE(road.panel.heldCodes, (QHash<QString, QString>{{"077", "040405050606"}}));
        QCOMPARE(users(road.site).value(0)["user_number"].toString(), QStringLiteral("077"));
        QCOMPARE(m.status_line->text(), QStringLiteral("User '077' was changed."));
        // 099 is free again, also after the listings that follow.
        QVERIFY(isItemEnabled(*m.user_numbers, 99));
        QVERIFY(!isItemEnabled(*m.user_numbers, 77));
        road.panel.send(reply("RP0000"));
        QTest::qWait(100);
        QVERIFY(isItemEnabled(*m.user_numbers, 99));

        // The same number kept: two frames only.
        road.panel.clearRecords();
        QVERIFY(road.pick("077"));
        emit m.cmdEdit->Click();
        m.txtFirstName->setText("Robert");
        road.save();
        QCOMPARE(road.panel.messages().size(), 2);
        QCOMPARE(users(road.site).value(0)["first_name"].toString(), QStringLiteral("Robert"));
    }

    // The new number refused after the old one was cleared: the message says the person now
    // holds no code, and the file still says what it said.
    void movedPersonRefusedHoldsNoCode()
    {
        Road road;
        addUser(road.site, "Bob", "Jones", "099", "445566");
        addUser(road.site, "Cy", "Young", "030", "778899");
        road.panel.heldCodes.insert("099", "040405050606");
        road.panel.heldCodes.insert("030", "070708080909");
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        QVERIFY(road.pick("099"));
        emit m.cmdEdit->Click();
        m.user_numbers->setCurrentIndex(m.user_numbers->findText("077"));
        m.user_code->setText("778899");
        road.save();
        QTRY_COMPARE(hand.titles(), QStringList{"User Code Denied..."});
        const QString text = hand.shown[0].text;
        QVERIFY2(text.startsWith("User Number '077' was Not changed due to code already in use."),
                 qPrintable(text));
        QVERIFY2(text.contains("This person now holds no code in the Tavlin"), qPrintable(text));
        QCOMPARE(road.panel.heldCodes, (QHash<QString, QString>{{"030", "070708080909"}}));
        QCOMPARE(users(road.site).value(0)["user_number"].toString(), QStringLiteral("099"));
        QCOMPARE(users(road.site).value(0)["user_code"].toString(), QStringLiteral("445566"));
        QVERIFY(m.editing && m.cmdsave->isEnabled());
        QCOMPARE(m.user_code->text(), QStringLiteral("778899"));
        QVERIFY(!m.status_line->text().contains("was changed"));
    }

    // A save the panel does not take leaves the site file as it was, keeps what was typed for
    // another Save and says in one message what the panel now holds.
    void saveNotTakenStoresNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("says");
        QTest::newRow("code in use") << "in use"
                                     << "User Code Denied..."
                                     << "This person now holds no code in the Tavlin: User "
                                        "Number '020' was cleared.";
        QTest::newRow("wrong master code") << "master"
                                           << "Invalid Authorization code..."
                                           << "The Tavlin was not changed.";
        QTest::newRow("silent") << "silent"
                                << "Save Error..."
                                << "The Tavlin did not answer the code sent for 'Bob Jonas' "
                                   "(User 020).";
        QTest::newRow("closed awaiting the code's answer")
            << "close after code"
            << "Save Error..."
            << "The connection to the Tavlin was lost while 'Bob Jonas' (User 020) was being "
               "saved.\r\n\r\nThe Tavlin may hold the new code for User Number '020', or no "
               "code for this person.";
        QTest::newRow("closed between the frames")
            << "close"
            << "Save Error..."
            << "The connection to the Tavlin was lost while 'Bob Jonas' (User 020) was being "
               "saved.\r\n\r\nThis person now holds no code in the Tavlin: User Number '020' "
               "was cleared.";
    }
    void saveNotTakenStoresNothing()
    {
        QFETCH(QString, fault);
        QFETCH(QString, title);
        QFETCH(QString, says);
        Road road;
        addUser(road.site, "Bob", "Jones", "020", "445566");
        addUser(road.site, "Cy", "Young", "030", "112233");
        road.panel.heldCodes.insert("020", "040405050606");
        road.panel.heldCodes.insert("030", "010102020303");
        if (fault == "master")
            road.panel.masterCode = "999999";
        road.panel.silent = fault == "silent";
        road.panel.closeAfterAnswering = fault == "close" ? 1 : 0;
        if (fault == "close after code") {
            // The first frame answered, the link gone as the second arrives.
            road.panel.codeSlots = false;
            road.panel.answer = [&](const QString &message) {
                road.panel.closeAfterCommand = true;
                return road.panel.slotAnswer(message);
            };
        }
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        const QList<QVariantMap> before = users(road.site);
        QVERIFY(road.pick("020"));
        emit m.cmdEdit->Click();
        m.txtLastName->setText("Jonas");
        if (fault == "in use")
            m.user_code->setText("112233");
        road.save();
        QTRY_COMPARE(hand.shown.size(), 1);
        QTest::qWait(200);
        QCOMPARE(hand.titles(), QStringList{title});
        QVERIFY2(hand.shown[0].text.contains(says), qPrintable(hand.shown[0].text));
        QVERIFY(hand.shown[0].text.contains("The site file was not changed."));
        QCOMPARE(users(road.site), before);
        QVERIFY(!m.status_line->text().contains("was changed"));
        QVERIFY(m.editing && m.cmdsave->isEnabled());
        QCOMPARE(m.txtLastName->text(), QStringLiteral("Jonas"));
        QVERIFY(!QFile::exists(road.folder.file("save_in_progress.txt")));
    }

    // A row removed by another program after it was selected: Save and Delete send nothing,
    // say so, and leave the panel browsing.
    void rowRemovedAfterSelectionSendsNothing()
    {
        Road road;
        addUser(road.site, "Kim", "Ash", "007");
        addUser(road.site, "Max", "Cole", "009");
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        QVERIFY(road.pick("007"));
        emit m.cmdEdit->Click();
        m.txtFirstName->setText("Kit");
        open(road.site).Execute("DELETE FROM KW_users WHERE user_number = ?", {"007"});
        road.save();
        QCOMPARE(hand.titles(), QStringList{"Save Error..."});
        QVERIFY2(hand.shown[0].text.startsWith("'Kit Ash' (User 007) is no longer in the site "
                                               "file"),
                 qPrintable(hand.shown[0].text));
        QVERIFY(hand.shown[0].text.contains("Nothing was sent to the Tavlin."));
        QVERIFY(!m.editing || !m.cmdsave->isEnabled());
        QVERIFY(m.add_button->isEnabled());

        QVERIFY(road.pick("009"));
        open(road.site).Execute("DELETE FROM KW_users WHERE user_number = ?", {"009"});
        QTimer yes;
        connect(&yes, &QTimer::timeout, [&] {
            if (auto *q = m.findChild<QDialog *>("delete_users"); q && q->isVisible())
                q->findChild<QPushButton *>("yes")->click();
        });
        yes.start(5);
        emit m.delete_->Click();
        QTRY_COMPARE(hand.shown.size(), 2);
        QCOMPARE(hand.shown[1].title, QStringLiteral("Delete Error..."));
        QVERIFY(hand.shown[1].text.contains("is no longer in the site file"));
        QTest::qWait(100);
        QVERIFY(road.panel.lines().isEmpty());
        QVERIFY(m.add_button->isEnabled());
    }

    // A code of more than six digits goes as the plug-in's answer to exactly that code; an
    // answer that changes after the first frame changes nothing.
    void longCodeTakesTheAnswerToThatCode()
    {
        Road road;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        auto plugin = [&](const QString &answer) { emit m.objApp->NewMessage("ProxCode", answer); };
        emit m.add_button->Click();
        road.fill("Ola", "Berg", "060", "1234567", {1});
        plugin("111111111111");          // its answer to 1234567
        m.user_code->setText("7654321"); // not answered yet
        road.save();
        QCOMPARE(hand.titles(), QStringList{"User Code Error..."});
        QVERIFY(road.panel.lines().isEmpty());
        QVERIFY(users(road.site).isEmpty());

        plugin("222222222222"); // the answer to 7654321
        // A later answer (to no code of this save) arrives after the first frame went out.
        connect(&road.panel, &FakePanel::lineReceived, &m,
                [&] { plugin(QStringLiteral("Keypad Pin must be 5 Characters")); });
        road.save();
        QCOMPARE(hand.shown.size(), 1);
        QCOMPARE(road.panel.messages().value(1),
                 cu::setMessage("060", "123456", "222222222222", "01"));
        QCOMPARE(users(road.site).value(0)["user_code"].toString(), QStringLiteral("7654321"));
    }

    // Only a plain file at the mark's name is a mark: a pipe there holds up no start (reading
    // it would wait for a writer) and a folder gives no empty report; neither is touched. A save
    // or delete that cannot leave its mark says so in the log and goes on.
    void aMarkThatIsNoFileIsLeftAlone_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("pipe") << true;
        QTest::newRow("folder") << false;
    }
    void aMarkThatIsNoFileIsLeftAlone()
    {
        QFETCH(bool, pipe);
        Road road;
        addUser(road.site, "Bob", "Jones", "020", "445566");
        const QString mark = road.folder.file("save_in_progress.txt");
        const QByteArray native = QFile::encodeName(mark);
        if (pipe)
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        else
            QVERIFY(QDir().mkdir(mark));
        MessageHand hand(road.ctx);
        QVERIFY(road.load());
        Main &m = *road.main;
        emit m.add_button->Click();
        road.fill("Ada", "Marsh", "031", "246810", {1});
        road.save();
        QTRY_COMPARE(users(road.site).size(), 2);

        QTimer yes;
        connect(&yes, &QTimer::timeout, [&] {
            if (auto *q = m.findChild<QDialog *>("delete_users"); q && q->isVisible())
                q->findChild<QPushButton *>("yes")->click();
        });
        yes.start(5);
        QVERIFY(road.pick("020"));
        emit m.delete_->Click();
        QTRY_COMPARE(users(road.site).size(), 1);
        QTest::qWait(200);
        QCOMPARE(hand.titles(), QStringList());
        struct stat st;
        QCOMPARE(::lstat(native.constData(), &st), 0);
        QVERIFY(pipe ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
        const QString cannot = " could not be marked in " + mark + " (";
        int told = 0;
        for (const QString &line : logLines(road))
            if (line.contains(cannot))
                ++told;
        QCOMPARE(told, 2);
        QVERIFY(linesEndingWith(logLines(road), "the next start cannot tell of it"));
    }

    // A save is marked in the program folder before its first frame; a mark that a crash left
    // is reported at the next start, logged and removed.
    void interruptedSaveIsReportedAtTheNextStart()
    {
        Road road;
        addUser(road.site, "Bob", "Jones", "020", "445566");
        road.panel.silent = true;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        const QString mark = road.folder.file("save_in_progress.txt");
        QByteArray left;
        int mode = -1;
        connect(&road.panel, &FakePanel::lineReceived, &m, [&] {
            QFile f(mark);
            if (left.isEmpty() && f.open(QIODevice::ReadOnly)) {
                left = f.readAll();
                struct stat st;
                if (::stat(QFile::encodeName(mark).constData(), &st) == 0)
                    mode = int(st.st_mode & 07777);
            }
        });
        QVERIFY(road.pick("020"));
        emit m.cmdEdit->Click();
        road.save();
        QVERIFY(!left.isEmpty());
        QCOMPARE(mode, 0600);          // it names the person and the site: its user's alone
        QVERIFY(!QFile::exists(mark)); // the save ended, and said so
        QCOMPARE(hand.titles(), QStringList{"Save Error..."});

        // As a crash between the frames leaves it.
        QFile f(mark);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(left);
        f.close();
        road.main.reset();
        road.panel.silent = false;
        // Where the report shows: over the main window, once that is on the screen.
        MessageShowWatch watch(road.main);
        QVERIFY(road.load());
        QTRY_COMPARE(hand.shown.size(), 2);
        QCOMPARE(hand.shown[1].title, QStringLiteral("Interrupted Save..."));
        QVERIFY2(hand.shown[1].text.startsWith("The save of 'Bob Jones' (User 020) in the site "
                                               "file 'Default.mdb' was interrupted"),
                 qPrintable(hand.shown[1].text));
        QVERIFY(hand.shown[1].text.contains("may not hold what the site file shows"));
        QCOMPARE(watch.over, road.main.get());
        QVERIFY(watch.mainShown);
        QVERIFY(!QFile::exists(mark));
        QVERIFY(linesEndingWith(logLines(road), "The save of 'Bob Jones' (User 020) in "
                                                "Default.mdb was interrupted; the Tavlin may not "
                                                "hold what the site file shows") == 1);
    }

    // A delete the panel does not take leaves the person in the site file and says, in one
    // message, that the panel still holds the code; the list shows who is there now.
    void deleteNotTakenKeepsThePerson_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("says");
        QTest::addColumn<int>("picture");
        QTest::newRow("code in use")
            << "in use"
            << "The Tavlin refused to delete 'Kim Ash' (User 007)." << int(MessagePicture::Cross);
        QTest::newRow("wrong master code")
            << "master"
            << "The Tavlin refused to delete 'Kim Ash' (User 007): the master code was not "
               "accepted."
            << int(MessagePicture::Cross);
        QTest::newRow("silent") << "silent"
                                << "The Tavlin did not answer the delete sent for 'Kim Ash' "
                                   "(User 007)."
                                << int(MessagePicture::Stop);
        QTest::newRow("link lost") << "close"
                                   << "The connection to the Tavlin was lost while 'Kim Ash' "
                                      "(User 007) was being deleted."
                                   << int(MessagePicture::Stop);
    }
    void deleteNotTakenKeepsThePerson()
    {
        QFETCH(QString, fault);
        QFETCH(QString, says);
        QFETCH(int, picture);
        Road road;
        addUser(road.site, "Kim", "Ash", "007");
        addUser(road.site, "Max", "Cole", "009");
        road.panel.heldCodes.insert("007", "010203040506");
        if (fault == "in use") {
            road.panel.codeSlots = false;
            road.panel.answer = [](const QString &) { return reply("CU255"); };
        }
        if (fault == "master")
            road.panel.masterCode = "999999";
        road.panel.silent = fault == "silent";
        road.panel.closeAfterCommand = fault == "close";
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        QVERIFY(road.pick("007"));
        // Another program adds a person while the delete waits.
        connect(&road.panel, &FakePanel::lineReceived, &m,
                [&] { addUser(road.site, "Ned", "Ross", "011"); });
        QTimer::singleShot(0, [&] {
            m.findChild<QDialog *>("delete_users")->findChild<QPushButton *>("yes")->click();
        });
        emit m.delete_->Click();
        QTRY_COMPARE(hand.shown.size(), 1);
        QTest::qWait(200);
        QCOMPARE(hand.titles(), QStringList{"Delete Error..."});
        QCOMPARE(hand.pictures(), QList<MessagePicture>{MessagePicture(picture)});
        const QString text = hand.shown[0].text;
        QVERIFY2(text.startsWith(says), qPrintable(text));
        QVERIFY2(text.contains("The person is still in the site file, and the Tavlin still holds "
                               "the code of User Number '007'"),
                 qPrintable(text));
        QVERIFY(!text.contains("select another code"));
        // Unanswered, the panel may have taken the delete; a refusal is certain.
        QCOMPARE(text.contains("'007' unless it took the delete without answering."),
                 fault == "silent" || fault == "close");
        QCOMPARE(road.panel.messages(), QStringList{cu::deleteMessage("007", "123456")});
        if (fault != "in use")
            QCOMPARE(road.panel.heldCodes.value("007"), QStringLiteral("010203040506"));
        QCOMPARE(users(road.site).size(), 3);
        QCOMPARE(users(road.site).value(0)["user_number"].toString(), QStringLiteral("007"));
        QCOMPARE(road.entries(),
                 (QStringList{"Kim Ash (User 007)", "Max Cole (User 009)", "Ned Ross (User 011)"}));
        QVERIFY(!isItemEnabled(*m.user_numbers, 7));
        QVERIFY(!m.status_line->text().contains("was changed"));
        QVERIFY(!m.footer_clear_timer->isActive());
        QVERIFY(!QFile::exists(road.folder.file("save_in_progress.txt")));
        QVERIFY(m.findChildren<QDialog *>("delete_users").isEmpty());
    }

    // The mark of a delete under way; one that a crash left is reported at the next start, over
    // the main window once it shows.
    void deleteCutByACrashIsReportedAtTheNextStart()
    {
        Road road;
        addUser(road.site, "Kim", "Ash", "007");
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        const QString mark = road.folder.file("save_in_progress.txt");
        QByteArray left;
        connect(&road.panel, &FakePanel::lineReceived, &m, [&] {
            QFile f(mark);
            if (f.open(QIODevice::ReadOnly))
                left = f.readAll();
        });
        QVERIFY(road.pick("007"));
        QTimer::singleShot(0, [&] {
            m.findChild<QDialog *>("delete_users")->findChild<QPushButton *>("yes")->click();
        });
        emit m.delete_->Click();
        QVERIFY(!left.isEmpty());
        QVERIFY(!QFile::exists(mark));
        QVERIFY(users(road.site).isEmpty());
        QVERIFY(hand.shown.isEmpty());

        QFile f(mark);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(left);
        f.close();
        road.main.reset();
        MessageShowWatch watch(road.main);
        QVERIFY(road.load());
        QTRY_COMPARE(hand.shown.size(), 1);
        QCOMPARE(hand.shown[0].title, QStringLiteral("Interrupted Delete..."));
        QVERIFY2(hand.shown[0].text.startsWith("The delete of 'Kim Ash' (User 007) in the site "
                                               "file 'Default.mdb' was interrupted"),
                 qPrintable(hand.shown[0].text));
        QCOMPARE(watch.over, road.main.get());
        QVERIFY(watch.mainShown);
        QVERIFY(!QFile::exists(mark));
    }

    // An acceptance is taken only by a command of the number it names: a stray one before the
    // refusal of the code frame stores nothing and says no "changed".
    void strayAcceptanceIsNotTheAnswer()
    {
        Road road;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        int frames = 0;
        road.panel.codeSlots = false;
        road.panel.answer = [&](const QString &) {
            return ++frames == 1 ? reply("CU012") : reply("CU077") + reply("CU255");
        };
        emit m.add_button->Click();
        road.fill("Ivy", "North", "012", "123456", {1});
        road.save();
        QTRY_COMPARE(hand.titles(), QStringList{"User Code Denied..."});
        QVERIFY(hand.shown[0].text.contains("The site file was not changed."));
        QVERIFY(users(road.site).isEmpty());
        QVERIFY(!m.status_line->text().contains("was changed"));
        QVERIFY(!m.footer_clear_timer->isActive());
        QVERIFY(m.adding && m.cmdsave->isEnabled());
    }

    // A slow panel that has both frames before it answers the first, and refuses both: the
    // save's one message says what the file and the panel hold; the second refusal, which
    // answers a save already ended, replaces nothing.
    void secondRefusalOfAnEndedSaveReplacesNothing()
    {
        Road road;
        road.panel.masterCode = "999999";
        road.panel.answerDelayMs = 300;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        emit m.add_button->Click();
        road.fill("Ivy", "North", "012", "123456", {1});
        road.save();
        QVERIFY(road.panel.waitForLines(2));
        QTRY_COMPARE(hand.shown.size(), 1);
        QTest::qWait(600); // the second refusal has come and gone
        QCOMPARE(hand.titles(), QStringList{"Invalid Authorization code..."});
        QVERIFY(hand.shown[0].text.contains("The site file was not changed."));
        QVERIFY(users(road.site).isEmpty());
    }

    void rowGoneHasNoCommands()
    {
        Road road;
        addUser(road.site, "Kim", "Ash", "007");
        addUser(road.site, "Max", "Cole", "009");
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        QVERIFY(road.pick("007"));
        QVERIFY(m.cmdEdit->isEnabled() && m.delete_->isEnabled());
        open(road.site).Execute("DELETE FROM KW_users WHERE user_number = ?", {"009"});
        QVERIFY(road.pick("009"));
        QVERIFY(!m.cmdEdit->isEnabled());
        QVERIFY(!m.delete_->isEnabled());
        QTest::qWait(1100); // the menu items follow the buttons every second
        QVERIFY(!m.edit_user->isEnabled() && !m.del_user->isEnabled());
        QVERIFY(road.panel.lines().isEmpty());
    }

    void codesThePanelCannotBeSentAreRefused()
    {
        Road road;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        emit m.add_button->Click();
        road.fill("Lee", "Pine", "015", "12a456", {});
        road.save();
        m.user_code->setText(QStringLiteral("12\u20ac456"));
        road.save();
        // Only zeros travel as the cleared code: stored, the person would hold no code.
        m.user_code->setText(QStringLiteral("000000"));
        road.save();
        QCOMPARE(hand.titles(),
                 (QStringList{"User Code Error...", "User Code Error...", "User Code Error..."}));
        QVERIFY(hand.shown[0].text.startsWith("The User code may only hold the digits 0 to 9."));
        QVERIFY(hand.shown[2].text.startsWith("The User code would clear this user in the Tavlin"));
        QCOMPARE(hand.shown[2].picture, MessagePicture::Stop);
        QVERIFY(road.panel.lines().isEmpty());
        QVERIFY(users(road.site).isEmpty());
        QVERIFY(m.cmdsave->isEnabled());
        QCOMPARE(m.user_code->text(), QStringLiteral("000000"));
        QCOMPARE(m.txtLastName->text(), QStringLiteral("Pine"));
    }

    void replyFloodIsLoggedOncePerChangeAndTimersRun()
    {
        Road road;
        addUser(road.site, "Nia", "Quinn", "016");
        QVERIFY(road.load());
        Main &m = *road.main;
        int handled = 0; // each "RP0000" lists the users anew
        connect(m.lstdata->model(), &QAbstractItemModel::modelReset, [&] { ++handled; });
        const int before = logLines(road).size();

        // A burst far larger than one slice: between two ticks of a 1 ms timer only a few
        // slices of it are handled.
        const int burst = 20000;
        int ticks = 0, last = 0, mostPerTick = 0;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, [&] {
            ++ticks;
            mostPerTick = std::max(mostPerTick, handled - last);
            last = handled;
        });
        sampler.start(1);
        road.panel.send(reply("RP0100").repeated(burst));
        road.panel.send(reply("RP0000").repeated(burst));
        QTRY_COMPARE_WITH_TIMEOUT(handled, burst, 120000);
        QVERIFY2(mostPerTick <= 1000, qPrintable(QString::number(mostPerTick)));
        QVERIFY(ticks > 10);
        QVERIFY(!m.programming_mode_banner->isVisible());

        const QStringList lines = logLines(road).mid(before);
        QCOMPARE(linesEndingWith(lines, "Tavlin Entered Programming Mode"), 1);
        QCOMPARE(linesEndingWith(lines, "Tavlin Exit from Programming Mode"), 1);
        // Each change is logged again.
        road.panel.send(reply("RP0100"));
        QTRY_VERIFY(m.programming_mode_banner->isVisible());
        QCOMPARE(linesEndingWith(logLines(road).mid(before), "Tavlin Entered Programming Mode"), 2);
    }
};

QTEST_MAIN(PeoplePanelFaults)
#include "tst_people_panel_faults.moc"
