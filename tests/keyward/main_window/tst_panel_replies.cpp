// Replies as a slow link delivers them, and floods of log lines from a panel or another program:
// a reply cut by a pause longer than the wait for its CR LF says nothing, and no kind of line can
// fill log.txt.
#include "tst_people_fixture.h"

#include "keyward/base/prox_plugin.h"

using namespace people_fixture;

namespace {
int linesWith(const QStringList &lines, const QString &text)
{
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const QString &l) { return l.contains(text); }));
}
} // namespace

class PanelReplies : public QObject
{
    Q_OBJECT
private slots:
    // A serial-to-network bridge that pauses 700 ms after six bytes: the first part is taken as
    // it stands after the wait for its CR LF, and what it holds is no result.
    void replyCutByAPauseIsNeitherOutcome_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("logged");
        QTest::newRow("refusal") << QByteArray("07CU000C5\r\n") << "07CU00";
        QTest::newRow("in use") << QByteArray("07CU255C0\r\n") << "07CU25";
        QTest::newRow("changed") << QByteArray("07CU012AA\r\n") << "07CU01";
    }
    void replyCutByAPauseIsNeitherOutcome()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, logged);
        Road road;
        QVERIFY(road.load());
        MessageHand hand(road.ctx);
        Main &m = *road.main;
        m.pending_user_number = "012";
        road.panel.splitReplies = true;
        road.panel.splitAt = 6;
        road.panel.splitPauseMs = 700;
        road.panel.send(reply);
        QTRY_COMPARE(linesWith(logLines(road), "]  Unreadable panel reply: " + logged), 1);
        QTest::qWait(900); // the rest has come, and matches nothing
        QCOMPARE(hand.shown.size(), 0);
        QCOMPARE(m.status_line->text(), QString());
        QCOMPARE(linesWith(logLines(road), "Unreadable panel reply"), 1);

        // The same reply with a short pause is one whole reply and is shown.
        road.panel.splitPauseMs = 50;
        road.panel.send("07CU013AA\r\n");
        QTRY_COMPARE(m.status_line->text(), QStringLiteral("User '013' was changed."));
        QCOMPARE(hand.shown.size(), 0);
    }

    // A panel toggling programming mode, another program posting answers of the wrong shape
    // under the plug-in's key, a link garbling its replies: a few lines of each a minute.
    void floodsWriteAFewLinesOfEachKind()
    {
        Road road;
        QVERIFY(road.load());
        Main &m = *road.main;
        for (int k = 0; k < 40; ++k)
            road.panel.send(k % 2 ? "08RP0000\r\n" : "08RP0100\r\n");
        for (int k = 0; k < 30; ++k)
            road.panel.send("07CU9x\r\n");
        for (int k = 0; k < 30; ++k)
            m.objApp_NewMessage(prox::Key, QStringLiteral("not an answer %1").arg(k));
        QTRY_VERIFY(linesWith(logLines(road), "Programming Mode") >= 5 &&
                    linesWith(logLines(road), "Unreadable panel reply") >= 5);
        QTest::qWait(300);                                // the rest of the burst has been handled
        QVERIFY(!m.programming_mode_banner->isVisible()); // the last toggle left it

        const QStringList lines = logLines(road);
        QCOMPARE(linesWith(lines, "Programming Mode"), 5);
        QCOMPARE(linesWith(lines, "]  Tavlin Entered Programming Mode"), 3);
        QCOMPARE(linesWith(lines, "]  Tavlin Exit from Programming Mode"), 2);
        QCOMPARE(linesWith(lines, "Unreadable panel reply"), 5);
        QCOMPARE(linesWith(lines, "]  Prox-card plug-in answer ignored"), 5);
        QCOMPARE(linesWith(lines, "not an answer"), 0); // an answer's text is never logged
        QVERIFY(lines.size() < 25);
    }
};

QTEST_MAIN(PanelReplies)
#include "tst_panel_replies.moc"
