// The download's watchdog at its real 3-second interval.
#include "tst_event_main.h"

#include <QFile>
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
        QFile log(road.ctx->path("log.txt"));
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
        QFile log(road.ctx->path("log.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(log.readAll()).count("]  Event List Stopped - 1\r\n"), 1);
    }
};

QTEST_MAIN(EventDownloadWatchdog)
#include "tst_event_download_slow.moc"
