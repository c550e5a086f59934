// The save and delete road where the panel or the site file misbehave: replies split or left
// without CR LF, a panel that answers both set frames, a saving window someone tries to close,
// a person moved to another number, a row removed by another program, codes the panel cannot be
// sent, and a flood of replies.
#include "tst_people_fixture.h"

#include "keyward/controls/uc_progress_bar.h"
#include "keyward/main_window/user_numbers.h"
#include "keyward/panel/user_code_windows.h"
#include "keyward/protocol/user_code_commands.h"

using namespace people_fixture;

namespace {
QByteArray reply(const QString &text)
{
    return ("00" + text + "\r\n").toLatin1();
}

QStringList logLines(const Road &road)
{
    QFile log(road.folder.file(QStringLiteral("log.txt")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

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
        road.panel.answer = [&](const QString &) {
            return ++frames == 1 ? reply("CU012") : reply("CU255");
        };
        emit m.add_button->Click();
        road.fill("Ivy", "North", "012", "123456", {1});
        road.save();
        QTRY_COMPARE(hand.titles(), QStringList{"User Code Denied..."});
        QCOMPARE(hand.shown[0].text, QStringLiteral("User Number '012' was Not changed due to code "
                                                    "already in use.\r\n\r\nPlease select another "
                                                    "code."));
        QCOMPARE(m.pending_user_number, QString());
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

    void movedPersonHasTheOldNumberCleared()
    {
        Road road;
        addUser(road.site, "Bob", "Jones", "020", "445566", "11000000");
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        QVERIFY(road.pick("020"));
        emit m.cmdEdit->Click();
        m.user_numbers->setCurrentIndex(m.user_numbers->findText("021"));
        QTRY_COMPARE(m.qd_command, QStringLiteral("03"));
        road.save();
        QVERIFY(road.panel.waitForLines(3));
        QCOMPARE(road.panel.violations(), QStringList());
        QCOMPARE(road.panel.messages(),
                 (QStringList{cu::setMessage("021", "123456", cu::ClearedCodeField, "03"),
                              cu::setMessage("021", "123456", "040405050606", "03"),
                              cu::deleteMessage("020", "123456")}));
        QCOMPARE(users(road.site).value(0)["user_number"].toString(), QStringLiteral("021"));
        QVERIFY(isItemEnabled(*m.user_numbers, 20));

        // The refusal of the clearing names the old number.
        road.panel.send(reply("CU021"));
        road.panel.send(reply("CU021"));
        road.panel.send(reply("CU000"));
        QTRY_COMPARE(hand.titles(), QStringList{"Invalid Authorization code..."});
        QVERIFY(hand.shown[0].text.startsWith("User Number '020' was not changed"));

        // The same number kept: two frames only.
        road.panel.clearRecords();
        QVERIFY(road.pick("021"));
        emit m.cmdEdit->Click();
        m.txtFirstName->setText("Robert");
        road.save();
        QVERIFY(road.panel.waitForLines(2));
        QTest::qWait(100);
        QCOMPARE(road.panel.messages().size(), 2);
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
        QCOMPARE(hand.titles(), (QStringList{"User Code Error...", "User Code Error..."}));
        QVERIFY(hand.shown[0].text.startsWith("The User code may only hold the digits 0 to 9."));
        QVERIFY(road.panel.lines().isEmpty());
        QVERIFY(users(road.site).isEmpty());
        QVERIFY(m.cmdsave->isEnabled());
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
