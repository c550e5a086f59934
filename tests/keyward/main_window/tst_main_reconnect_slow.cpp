// The reconnect countdown in real seconds: a close by the panel, the user's Disconnect, and a
// panel off for longer than one countdown.
#include "keyward/main_window/main_window.h"
#include "keyward/panel/panel_connection.h"
#include "keyward/startup/login_window.h"
#include "tests/keyward/main_window/tst_main_fixture.h"
#include "tests/support/fake_panel.h"
#include "tests/support/main_road.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

using namespace fixture;

class MainReconnect : public QObject
{
    Q_OBJECT

    MainRoad road;
    TestProgramFolder &folder = road.folder;
    FakePanel &panel = road.panel;
    Main *main = nullptr;

    // The countdown texts seen, each once, in order.
    QStringList watchCountdown(int ms)
    {
        QStringList seen;
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            const QString text = main->reconnect_countdown->isVisible()
                                     ? main->reconnect_countdown->text()
                                     : QStringLiteral("hidden");
            if (seen.isEmpty() || seen.last() != text)
                seen << text;
            if (panel.connectionCount() >= 2 && main->Winsock1->isConnected() &&
                main->reconnect_countdown->isHidden())
                break;
            QTest::qWait(5);
        }
        return seen;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(road.templateSite());
        main = road.logIn();
        QCOMPARE(road.ctx.login->database->currentIndex(), 1);
        QVERIFY(main);
        QVERIFY(main->isVisible());
    }
    void cleanupTestCase()
    {
        delete road.ctx.login;
        road.ctx.login = nullptr;
        dao::Workspace::first().closeAll();
    }

    void closedByThePanel()
    {
        QVERIFY(panel.waitForClient());
        QTRY_COMPARE(main->Label4->text(), QString("Online"));
        QTRY_VERIFY(main->reconnect_countdown->isHidden());
        QCOMPARE(main->reconnect_countdown->text(), QString("10"));

        panel.closeClient();
        QTRY_COMPARE(main->Label4->text(), QString("Offline"));
        QTRY_COMPARE(logTexts(folder).count("Tavlin Connection Closed"), 1);
        QVERIFY(main->connect_->isEnabled());
        QVERIFY(!main->disconnect_->isEnabled());

        const QStringList seen = watchCountdown(20000);
        // From the first tick that finds the link down: 9 ... 1, then the reconnect at 0,
        // which shows "10" until the next tick hides it.
        QStringList expected{"hidden"};
        for (int n = 9; n >= 1; --n)
            expected << QString::number(n);
        QVERIFY2(seen.mid(0, expected.size()) == expected, qPrintable(seen.join(' ')));
        QCOMPARE(panel.connectionCount(), 2);
        QVERIFY(main->Winsock1->isConnected());
        QTRY_COMPARE(logTexts(folder).count("Tavlin Connected"), 2);
        // The reconnect goes to the address last set, without reading the site file again.
        QCOMPARE(logTexts(folder).count("Tavlin IP Address: 127.0.0.1"), 1);
        QTRY_COMPARE(main->Label4->text(), QString("Online"));
    }

    void disconnectComesBackAfterTheCountdown()
    {
        QTRY_VERIFY(main->reconnect_countdown->isHidden());
        const int before = panel.connectionCount();
        main->disconnect_->trigger();
        QTRY_COMPARE(main->Label4->text(), QString("Offline"));
        QVERIFY(panel.waitForDisconnect());
        QTest::qWait(7000);
        QCOMPARE(panel.connectionCount(), before);
        QTRY_COMPARE_WITH_TIMEOUT(panel.connectionCount(), before + 1, 8000);
        QTRY_COMPARE(main->Label4->text(), QString("Online"));
        QCOMPARE(logTexts(folder).count("Tavlin Connection Closed"), 1);
    }

    // A panel off for longer than one countdown: the attempt at 0 is refused, the countdown
    // starts again from 10, and its next attempt finds the panel back on.
    void panelDownLongerThanACountdownIsTriedAgain()
    {
        QTRY_VERIFY(main->Winsock1->isConnected());
        QTRY_VERIFY(main->reconnect_countdown->isHidden());
        const int before = panel.connectionCount();
        QVERIFY(panel.goDown());
        QTRY_COMPARE(main->Label4->text(), QString("Offline"));
        QTRY_COMPARE_WITH_TIMEOUT(main->reconnect_countdown->text(), QString("1"), 15000);
        // The refused attempt: still offline, and counting down again.
        QTRY_COMPARE_WITH_TIMEOUT(main->reconnect_countdown->text(), QString("9"), 5000);
        QVERIFY(main->reconnect_countdown->isVisible());
        QCOMPARE(main->Label4->text(), QString("Offline"));
        QCOMPARE(panel.connectionCount(), before);

        QVERIFY(panel.comeUp());
        QTRY_COMPARE_WITH_TIMEOUT(panel.connectionCount(), before + 1, 12000);
        QTRY_COMPARE(main->Label4->text(), QString("Online"));
        QTRY_VERIFY(main->reconnect_countdown->isHidden());
    }
};

QTEST_MAIN(MainReconnect)
#include "tst_main_reconnect_slow.moc"
