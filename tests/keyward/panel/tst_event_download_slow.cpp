// The download's watchdog at its real 3-second interval.
#include "tst_event_main.h"

#include <QFile>
#include <QMenu>
#include <QtTest>

class EventDownloadWatchdog : public QObject
{
    Q_OBJECT
private slots:
    void silentPanelGetsTheSameRequestEvery3s()
    {
        EventRoad road;
        QVERIFY(road.start("DD/MM/YY", {}, {}));
        road.panel.silent = true;
        QElapsedTimer clock;
        QList<qint64> at;
        QObject::connect(&road.panel, &FakePanel::lineReceived, &road.panel,
                         [&](const QString &) { at << clock.elapsed(); });
        road.whileModal(
            [&] {
                if (road.panel.lines().size() < 3 || !road.download())
                    return false;
                road.download()->zbButtons_H1->click();
                return true;
            },
            30000);
        clock.start();
        road.main->eventItems[0]->trigger();

        QCOMPARE(road.panel.lines(), QStringList({"09ld00100D6", "09ld00100D6", "09ld00100D6"}));
        // The re-sends come from the watchdog, not sooner than its 3 s ticks.
        QVERIFY2(
            at.size() == 3 && at[1] - at[0] >= 2800 && at[2] - at[1] >= 2800,
            qPrintable(QString("%1 %2 %3").arg(at.value(0)).arg(at.value(1)).arg(at.value(2))));
        QFile log(road.ctx.path("log.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QCOMPARE(text.count("]  Event List Stopped - 0\r\n"), 2);
        QCOMPARE(road.main->event_download_state, QStringLiteral("no data"));

        // Cancelled: no further request follows.
        QVERIFY(!road.panel.waitForLines(4, 3500));
    }

    void progressBetweenTicksSendsNothing()
    {
        EventRoad road;
        QVERIFY(road.start("DD/MM/YY", {}, {}));
        // Entry 1 is answered, entry 2 only after a watchdog re-send.
        int asked2 = 0;
        road.panel.answer = [&](const QString &message) -> QByteArray {
            const int k = requestedEntry(message);
            if (k == 2 && ++asked2 == 1)
                return {};
            return k >= 1 && k <= 10 ? ldReply("1500", "001", "1", "12", "00", "01", "01", "14")
                                     : QByteArray();
        };
        road.closeLogWhenShown({});
        road.main->eventItems[0]->trigger();
        QCOMPARE(asked2, 2);
        QStringList expected = {"ld00100", "ld00200", "ld00200"};
        for (int k = 3; k <= 10; ++k)
            expected << QStringLiteral("ld%1").arg(k, 3, 10, QLatin1Char('0')) + "00";
        QCOMPARE(road.panel.messages(), expected);
        QFile log(road.ctx.path("log.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(log.readAll()).count("]  Event List Stopped - 1\r\n"), 1);
    }

    // "All Events" with the answer to entry 301 lost: the bar shows 300 of 512 only as a
    // rounded percentage, yet the watchdog knows no entry came and asks for 301 again, once.
    void answerLostLateInAllEventsIsAskedAgain()
    {
        EventRoad road;
        QVERIFY(road.start("DD/MM/YY", {}, {{"1146", "Zone Tamper"}}));
        int asked301 = 0;
        road.panel.answer = [&](const QString &message) -> QByteArray {
            const int k = requestedEntry(message);
            if (k < 1 || k > 512 || (k == 301 && ++asked301 == 1))
                return {};
            return ldReply("1146", QString::number(k).rightJustified(3, u'0'), "1", "12", "00",
                           "01", "01", "14");
        };
        int rowsShown = -1;
        QElapsedTimer clock;
        clock.start();
        road.whileModal(
            [&] {
                show_log *w = road.log();
                if (w && w->isVisible()) {
                    rowsShown = w->ListView1->topLevelItemCount();
                    emit w->Pelk_Button2->Click();
                    return true;
                }
                // A download that waits for ever is ended, so the test can tell it.
                if (clock.elapsed() > 60000 && road.download()) {
                    road.download()->zbButtons_H1->click();
                    return true;
                }
                return false;
            },
            90000);
        road.main->eventItems[7]->trigger();

        QCOMPARE(asked301, 2);
        QCOMPARE(rowsShown, 512);
        QStringList requested;
        for (int k = 1; k <= 512; ++k) {
            requested << QStringLiteral("ld%1").arg(k, 3, 10, QLatin1Char('0')) + "00";
            if (k == 301)
                requested << requested.last();
        }
        QCOMPARE(road.panel.messages(), requested);
        QFile log(road.ctx.path("log.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QCOMPARE(text.count("Event List Stopped"), 1);
        QCOMPARE(text.count("]  Event List Stopped - 300\r\n"), 1);
    }

    // "All Events" from a panel that answers at once, then for a stretch only every 2 s (fewer
    // entries between two watchdog ticks than one step of the bar's percentage): the watchdog
    // sees each entry, so no request is sent twice and every entry is one row, in order, in the
    // event-log window.
    void allEventsThroughASlowStretch()
    {
        EventRoad road;
        QVERIFY(road.start("DD/MM/YY", {}, {{"1146", "Zone Tamper"}}));
        const auto slow = [](int k) { return k >= 300 && k < 308; };
        road.panel.answer = [&](const QString &message) -> QByteArray {
            const int k = requestedEntry(message);
            if (k < 1 || k > 512)
                return {};
            const QByteArray reply = ldReply("1146", QString::number(k).rightJustified(3, u'0'),
                                             "1", "12", "00", "01", "01", "14");
            if (!slow(k))
                return reply;
            QTimer::singleShot(2000, &road.panel, [&road, reply] { road.panel.send(reply); });
            return {};
        };
        QStringList extended;
        road.whileModal(
            [&] {
                show_log *w = road.log();
                if (!w || !w->isVisible())
                    return false;
                for (int r = 0; r < w->ListView1->topLevelItemCount(); ++r)
                    extended << w->ListView1->topLevelItem(r)->text(3);
                emit w->Pelk_Button2->Click();
                return true;
            },
            90000);
        road.main->eventItems[7]->trigger();

        QStringList expected, requested;
        for (int k = 1; k <= 512; ++k) {
            expected << QStringLiteral("Zone %1").arg(k);
            requested << QStringLiteral("ld%1").arg(k, 3, 10, QLatin1Char('0')) + "00";
        }
        QCOMPARE(road.panel.messages(), requested);
        QCOMPARE(extended, expected);
        QFile log(road.ctx.path("log.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(!QString::fromUtf8(log.readAll()).contains("Event List Stopped"));
    }

    // The popup opened online, the link lost, "Events 1 - 10" chosen, the link back after the
    // reconnect countdown: the watchdog's request is answered, and its answers are taken, also
    // after an earlier download has ended.
    void downloadStartedOfflineRecovers()
    {
        EventRoad road;
        QVERIFY(road.start("DD/MM/YY", {}, {}));
        road.panel.answer = [](const QString &message) -> QByteArray {
            const int k = requestedEntry(message);
            return k >= 1 && k <= 10 ? ldReply("1500", "001", "1", "12", "00", "01", "01", "14")
                                     : QByteArray();
        };
        road.closeLogWhenShown({});
        road.main->eventItems[0]->trigger();
        QCOMPARE(road.main->event_download_state, QStringLiteral("no data"));

        emit road.eventLogButton()->Click();
        QTRY_VERIFY(road.main->menu_event_log->isVisible());
        road.main->menu_event_log->close();
        road.panel.clearRecords();
        road.panel.closeClient();
        QTRY_VERIFY(!road.main->Winsock1->isConnected());

        int rowsShown = -1;
        road.closeLogWhenShown(
            [&](show_log &log) { rowsShown = log.ListView1->topLevelItemCount(); });
        // Should the answers be dropped, the download is cancelled in the end.
        QElapsedTimer clock;
        clock.start();
        bool watched = false;
        road.whileModal(
            [&] {
                if (clock.elapsed() < 30000 && (road.download() || rowsShown < 0))
                    return false;
                if (road.download())
                    road.download()->zbButtons_H1->click();
                return watched = true;
            },
            40000);
        road.main->eventItems[0]->trigger();
        QTRY_VERIFY(watched);

        QCOMPARE(rowsShown, 10);
        QStringList expected;
        for (int k = 1; k <= 10; ++k)
            expected << QStringLiteral("ld%1").arg(k, 3, 10, QLatin1Char('0')) + "00";
        QCOMPARE(road.panel.messages(), expected);
        QCOMPARE(road.main->event_download_state, QStringLiteral("no data"));
    }
};

QTEST_MAIN(EventDownloadWatchdog)
#include "tst_event_download_slow.moc"
