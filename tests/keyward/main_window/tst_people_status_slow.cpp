// The status line around a save: the master-code warning, and the code reply's text that
// clears itself 9 seconds later.
#include "tst_people_fixture.h"

using namespace people_fixture;

class PeopleStatus : public QObject
{
    Q_OBJECT
private slots:
    void masterCodeWarningWhileAdding()
    {
        Road road(QStringLiteral("583914"));
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        emit m.add_button->Click();
        QTRY_COMPARE(m.status_line->text(),
                     QStringLiteral("Master code is invaild. Please change it before saving."));
        // Cancel stops the watch before it sees the disabled button: the warning stays.
        emit m.cancel->Click();
        QVERIFY(!m.check_master_code->isActive());
        QTest::qWait(300);
        QCOMPARE(m.status_line->text(),
                 QStringLiteral("Master code is invaild. Please change it before saving."));
        QVERIFY(!m.cancel->isEnabled());
    }

    void changedTextClearsNineSecondsLater()
    {
        Road road;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        emit m.add_button->Click();
        road.fill("Ida", "Lund", "060", "246810", {8});
        road.save();
        QVERIFY(road.panel.waitForLines(2));

        // The answer comes at once, before the master-code watch's last tick: that tick must
        // not wipe it.
        QElapsedTimer since;
        road.panel.send("00CU060\r\n");
        QTRY_COMPARE(m.status_line->text(), QStringLiteral("User '060' was changed."));
        since.start();
        // The watch's tick that finds Cancel disabled, whether it comes before or after the
        // answer, leaves the answer standing.
        m.check_master_code_Timer();
        QCOMPARE(m.status_line->text(), QStringLiteral("User '060' was changed."));
        QTRY_COMPARE_WITH_TIMEOUT(m.status_line->text(), QString(), 20000);
        QVERIFY(since.elapsed() >= 8000);
        QVERIFY(!m.footer_clear_timer->isActive());
        QVERIFY(!m.check_master_code->isActive());
    }
};

QTEST_MAIN(PeopleStatus)
#include "tst_people_status_slow.moc"
