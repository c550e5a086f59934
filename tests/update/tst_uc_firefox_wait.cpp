/*
 * Tests ucFirefoxWait, a 16 by 16 widget whose frame cell moves on each firing of its tmrPlay
 * timer. Most tests call the timer's slot by name through tick(), so frames advance in a fixed
 * order with no waiting, and shownCell() reports the frame in view. Only
 * realTimerAdvancesTheFrames lets the timer run for real. Other tests check the speed as the
 * timer's interval, the back colour replacing magenta in the 144 by 16 strip, and the values
 * written to and read back from a PropertyStore.
 */
#include "update/uc_firefox_wait.h"

#include <QtTest>

namespace {

// Runs the slot whether or not the timer is active; QVERIFY fails the test if no slot of that name
// exists.
void tick(ucFirefoxWait &w)
{
    QVERIFY(QMetaObject::invokeMethod(&w, "tmrPlay_Timer"));
}

QTimer *playTimer(ucFirefoxWait &w)
{
    return w.findChild<QTimer *>("tmrPlay");
}

} // namespace

class TestFirefoxWait : public QObject
{
    Q_OBJECT
private slots:
    void playAndStop()
    {
        ucFirefoxWait w;
        // When idle the widget shows cell 8, outside the cells 0 to 7 that playing cycles through.
        QCOMPARE(w.shownCell(), 8);
        w.PlayWait();
        QVERIFY(playTimer(w)->isActive());
        // The default speed is 100, and the speed is the timer's interval in milliseconds, as the
        // later checks with 20 show.
        QCOMPARE(playTimer(w)->interval(), 100);
        w.PlayWait(); // a second call changes nothing
        QVERIFY(w.IsPlaying());
        QList<int> cells;
        for (int i = 0; i < 8; ++i) {
            tick(w);
            cells << w.shownCell();
        }
        // The first tick after PlayWait shows 1 and the eighth wraps round to 0: eight playing
        // cells.
        QCOMPARE(cells, (QList<int>{1, 2, 3, 4, 5, 6, 7, 0}));
        tick(w);
        w.StopWait();
        QVERIFY(!playTimer(w)->isActive());
        // Even after an extra tick, StopWait stops the timer and returns to the idle cell 8.
        QCOMPARE(w.shownCell(), 8);
        w.StopWait(); // idle: nothing
        QCOMPARE(w.shownCell(), 8);
        w.PlayWait();
        tick(w);
        // A restart plays from the beginning, so the first tick shows 1 again.
        QCOMPARE(w.shownCell(), 1);
    }

    void storedPlayingFlagBlocksPlayWait()
    {
        ucFirefoxWait w;
        // With the stored flag set, PlayWait takes the control as already playing and starts no
        // timer.
        w.setIsPlaying(true);
        w.PlayWait();
        QVERIFY(!playTimer(w)->isActive());
        w.setIsPlaying(false);
        w.PlayWait();
        QVERIFY(playTimer(w)->isActive());
    }

    void realTimerAdvancesTheFrames()
    {
        ucFirefoxWait w;
        w.setAnimationSpeed(20);
        w.PlayWait();
        // At 20 ms the real timer must pass cell 1 within QTRY's default timeout; the upper bound
        // 7 shuts out the idle cell 8.
        QTRY_VERIFY(w.shownCell() >= 2 && w.shownCell() <= 7);
    }

    // A timer of interval 0 does not fire: speed 0 holds the frame, with no timer running.
    void speedZeroHoldsTheFrame()
    {
        ucFirefoxWait w;
        w.setAnimationSpeed(0);
        w.PlayWait();
        QVERIFY(w.IsPlaying());
        QVERIFY(!playTimer(w)->isActive());
        w.setAnimationSpeed(20);
        QVERIFY(playTimer(w)->isActive());
        QCOMPARE(playTimer(w)->interval(), 20);
        w.setAnimationSpeed(0);
        QVERIFY(!playTimer(w)->isActive());
        QCOMPARE(w.AnimationSpeed(), 0);
        const int held = w.shownCell();
        QTest::qWait(100);
        QCOMPARE(w.shownCell(), held);
        // Stopped and idle, a new speed starts nothing.
        w.StopWait();
        w.setAnimationSpeed(20);
        QVERIFY(!playTimer(w)->isActive());
    }

    void backColourReplacesMagenta()
    {
        ucFirefoxWait w;
        w.setBackColor(rgbColour(255, 255, 255));
        QImage shot = w.grab().toImage();
        QCOMPARE(shot.size(), QSize(16, 16));
        // The idle frame's corner pixel comes out white, so the chosen colour is painted where
        // magenta stood.
        QCOMPARE(shot.pixel(0, 0) & 0xFFFFFF, QRgb(0xFFFFFF));
        // No magenta is left in the frames.
        const QImage strip = ucFirefoxWait::originalStrip();
        QCOMPARE(strip.size(), QSize(144, 16));
        // The original strip still holds magenta: the replacement is made on the frames drawn, not
        // on the strip.
        QCOMPARE(strip.pixel(0, 0) & 0xFFFFFF, QRgb(0xFF00FF));
        w.PlayWait();
        for (int i = 0; i < 8; ++i) {
            tick(w);
            shot = w.grab().toImage();
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    QVERIFY((shot.pixel(x, y) & 0xFFFFFF) != 0xFF00FF);
        }
        // A system colour stores the sampled default colour.
        const OleColor sampled = fromQColor(w.palette().color(QPalette::Window));
        // A system colour stores the palette's Window colour, sampled before the call, not a
        // system colour value.
        w.setBackColor(kSystemHighlight);
        QCOMPARE(w.BackColor(), sampled);
    }

    void sizeStaysFixed()
    {
        ucFirefoxWait w;
        w.resize(50, 30);
        // resize is ignored and the widget keeps its 16 by 16 size.
        QCOMPARE(w.size(), QSize(16, 16));
    }

    void storedValues()
    {
        ucFirefoxWait w;
        PropertyStore bag;
        w.WriteProperties(bag);
        // Default values write nothing, so an empty bag loads as the defaults.
        QVERIFY(bag.keys().isEmpty());
        w.setAnimationSpeed(50);
        w.setBackColor(rgbColour(255, 255, 255));
        w.WriteProperties(bag);
        ucFirefoxWait loaded;
        loaded.ReadProperties(bag);
        QCOMPARE(loaded.AnimationSpeed(), 50);
        QCOMPARE(loaded.BackColor(), rgbColour(255, 255, 255));
    }
};

QTEST_MAIN(TestFirefoxWait)
#include "tst_uc_firefox_wait.moc"
