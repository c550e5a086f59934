// The panel link against the fake panel: connect, send, receive, close, and the fake panel's
// own frame checks and fault switches that other tests rely on.
#include "keyward/panel/panel_connection.h"
#include "keyward/protocol/tavlin_checksum.h"
#include "tests/support/fake_panel.h"

#include <QSignalSpy>
#include <QtTest>

// Each slot makes its own FakePanel and PanelConnection, so no socket or panel state passes from
// one test to the next.
class MainPanelLink : public QObject
{
    Q_OBJECT
private slots:
    void frameCheck_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("right");
        // The first two characters give, in hex, the count of characters after them: "ld00100D6"
        // has 9, so "09" passes and "0A" fails; the checksum must be upper-case.
        QTest::newRow("event request") << "09ld00100D6" << true;
        QTest::newRow("built") << AddLengthAndChecksum("cu001000000000000") << true;
        QTest::newRow("bad checksum") << "09ld00100D7" << false;
        QTest::newRow("lower-case checksum") << "09ld00100d6" << false;
        QTest::newRow("length too long") << "0Ald00100D6" << false;
        QTest::newRow("too short") << "09" << false;
    }
    void frameCheck()
    {
        QFETCH(QString, line);
        QFETCH(bool, right);
        // checkFrame gives nothing back for a good frame, so isEmpty must match the row's right
        // flag.
        QCOMPARE(FakePanel::checkFrame(line).isEmpty(), right);
    }

    void connectSendAndAnswer()
    {
        FakePanel panel;
        // The fake panel answers each "ld" command with this canned reply.
        panel.addAnswer("ld", "LD0001001100000101000026\r\n");
        PanelConnection link;
        QSignalSpy connected(&link, &PanelConnection::connected);
        QSignalSpy arrived(&link, &PanelConnection::dataArrival);
        QVERIFY(!link.isConnected());
        link.connectTo("127.0.0.1", panel.portText());
        QVERIFY(connected.wait(5000));
        QVERIFY(link.isConnected());

        // The length, checksum and CR LF are added here, and the panel records only the command
        // part, "ld00100".
        link.send(AddLengthAndChecksum("ld00100") + "\r\n");
        QVERIFY(panel.waitForLines(1));
        QCOMPARE(panel.messages(), QStringList{"ld00100"});
        QVERIFY(panel.violations().isEmpty());
        QTRY_VERIFY(arrived.size() >= 1);
        QCOMPARE(link.readAll(), QString("LD0001001100000101000026\r\n"));

        // A frame without CR LF and one with a wrong checksum are both recorded as faults.
        link.send("09ld00100D7\r\n09ld00100D6\n");
        // Three lines in all: the earlier one plus the two sent here.
        QVERIFY(panel.waitForLines(3));
        QCOMPARE(panel.violations().size(), 2);
    }

    void splitAndJoinedReplies()
    {
        FakePanel panel;
        PanelConnection link;
        QSignalSpy connected(&link, &PanelConnection::connected);
        // As the main window does: each data event takes what has arrived.
        QStringList events;
        connect(&link, &PanelConnection::dataArrival, this, [&] { events << link.readAll(); });
        link.connectTo("127.0.0.1", panel.portText());
        QVERIFY(connected.wait(5000));
        QVERIFY(panel.waitForClient());

        // The reply comes in two writes, so two data events arrive whose joined text is the whole
        // reply.
        panel.splitReplies = true;
        panel.send("08CU00203\r\n");
        QTRY_COMPARE(events.join(QString()), QString("08CU00203\r\n"));
        QCOMPARE(events.size(), 2);

        events.clear();
        panel.splitReplies = false;
        // The panel holds a reply until the next one and then sends both together; the 100 ms wait
        // shows nothing came in between.
        panel.joinReplies = true;
        panel.send("08RP0000\r\n");
        QTest::qWait(100);
        QVERIFY(events.isEmpty());
        panel.send("08RP0100\r\n");
        QTRY_COMPARE(events, QStringList{"08RP0000\r\n08RP0100\r\n"});
    }

    void closedByThePanelButNotByUs()
    {
        FakePanel panel;
        PanelConnection link;
        QSignalSpy connected(&link, &PanelConnection::connected);
        QSignalSpy closed(&link, &PanelConnection::closed);
        link.connectTo("127.0.0.1", panel.portText());
        QVERIFY(connected.wait(5000));
        // A close made on our side must not raise closed; only the panel's close does, as the
        // second half shows.
        link.close();
        QVERIFY(!link.isConnected());
        QVERIFY(panel.waitForDisconnect());
        QTest::qWait(50);
        QCOMPARE(closed.size(), 0);

        link.connectTo("127.0.0.1", panel.portText());
        QVERIFY(connected.wait(5000));
        panel.closeAfterCommand = true;
        link.send(AddLengthAndChecksum("ld00100") + "\r\n");
        QVERIFY(closed.wait(5000));
        QVERIFY(!link.isConnected());
        // One connection for each connectTo.
        QCOMPARE(panel.connectionCount(), 2);
    }

    void secondClientRefused()
    {
        FakePanel panel;
        panel.refuseSecondClient = true;
        PanelConnection first, second;
        QSignalSpy firstUp(&first, &PanelConnection::connected);
        first.connectTo("127.0.0.1", panel.portText());
        QVERIFY(firstUp.wait(5000));
        QVERIFY(panel.waitForClient());
        QSignalSpy secondClosed(&second, &PanelConnection::closed);
        second.connectTo("127.0.0.1", panel.portText());
        // The refused second client sees closed while the first stays connected.
        QVERIFY(secondClosed.wait(5000));
        QCOMPARE(panel.refusedCount(), 1);
        QVERIFY(first.isConnected());
    }

    void noAttemptForABadPort()
    {
        PanelConnection link;
        QSignalSpy connected(&link, &PanelConnection::connected);
        // Neither a non-number nor a port above 65535 leads to an attempt, and send on the
        // unconnected link brings no connection.
        link.connectTo("127.0.0.1", "port");
        link.connectTo("127.0.0.1", "70000");
        link.send("dropped\r\n");
        QVERIFY(!connected.wait(100));
        QVERIFY(!link.isConnected());
    }
};

QTEST_MAIN(MainPanelLink)
#include "tst_main_panel_link.moc"
