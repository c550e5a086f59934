#include "keyward/controls/uc_progress_bar.h"

#include <QtTest>

namespace {

QRgb px(const QImage &img, int x, int y)
{
    return img.pixel(x, y) & 0xFFFFFF;
}

QImage drawn(ProgressBarCore &bar)
{
    return bar.grab().toImage();
}

constexpr QRgb kWhite = 0xFFFFFF;
constexpr QRgb kGreen = 0x00C000; // RGB(0, 192, 0)

} // namespace

class TestProgressBar : public QObject
{
    Q_OBJECT
private slots:
    void percentageArithmetic_data()
    {
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("readBack");
        QTest::newRow("45 of 100") << 100 << 0 << 45 << 45 << 45;
        QTest::newRow("50 of 200") << 200 << 0 << 50 << 25 << 50;
        QTest::newRow("12.5 rounds to 12") << 8 << 0 << 1 << 12 << 1;
        QTest::newRow("37.5 rounds to 38") << 8 << 0 << 3 << 38 << 3;
        QTest::newRow("0.5 rounds to 0") << 200 << 0 << 1 << 0 << 0;
        QTest::newRow("1.5 rounds to 2") << 200 << 0 << 3 << 2 << 4;
        QTest::newRow("above 100 is capped") << 100 << 0 << 150 << 100 << 100;
        QTest::newRow("negative stays") << 100 << 0 << -20 << -20 << -20;
        QTest::newRow("min adds, getter divides") << 100 << 10 << 30 << 40 << 4;
    }
    void percentageArithmetic()
    {
        QFETCH(int, max);
        QFETCH(int, min);
        QFETCH(int, value);
        QFETCH(int, percent);
        QFETCH(int, readBack);
        ucProgressBar bar;
        bar.resize(100, 20);
        bar.setMax(max);
        bar.setMin(min);
        QVERIFY(bar.setValue(value));
        QCOMPARE(bar.percent(), percent);
        QCOMPARE(bar.Value(), readBack);
    }

    void valuesThatCannotBeScaledLeaveThePercentage()
    {
        ucProgressBar bar;
        bar.resize(100, 20);
        QVERIFY(bar.setValue(30));
        QVERIFY(!bar.setValue(30000000)); // x 100 leaves 32 bits
        QCOMPARE(bar.percent(), 30);
        bar.setMax(0);
        QVERIFY(!bar.setValue(5));
        QCOMPARE(bar.percent(), 30);
    }

    void colourArithmetic()
    {
        QCOMPARE(LightenColor(rgbColour(0, 192, 0), 150), rgbColour(150, 229, 150));
        QCOMPARE(LightenColor(rgbColour(10, 20, 30), 0), rgbColour(10, 20, 30));
        QCOMPARE(LightenColor(rgbColour(10, 20, 30), 255), rgbColour(255, 255, 255));
        QCOMPARE(BlendColor(rgbColour(0, 192, 0), 0, 180), rgbColour(0, 136, 0));
        QCOMPARE(BlendColor(rgbColour(1, 2, 3), rgbColour(9, 9, 9), 255), rgbColour(1, 2, 3));
        QCOMPARE(roundHalfEven(2.5), 2);
        QCOMPARE(roundHalfEven(3.5), 4);
        QCOMPARE(roundHalfEven(-2.5), -2);
    }

    // The grey frame of the tube and metal styles, pixel by pixel.
    void framePixels_data()
    {
        QTest::addColumn<int>("style");
        QTest::newRow("tube") << 1;
        QTest::newRow("blocks") << 0;
        QTest::newRow("metal") << 9;
    }
    void framePixels()
    {
        QFETCH(int, style);
        ucProgressBar bar;
        bar.resize(100, 20);
        bar.setColor(rgbColour(0, 192, 0));
        bar.setScrolling(style);
        bar.setValue(50);
        const QImage img = drawn(bar);
        const int W = 100, H = 20;
        const struct
        {
            int x, y;
            QRgb c;
        } table[] = {{0, 0, 0xFFFFFF},
                     {0, 1, 0xACABA6},
                     {0, 2, 0x7F7E7D},
                     {1, 0, 0xACABA7},
                     {1, 1, 0x777777},
                     {2, 0, 0x7F7E7D},
                     {2, 2, 0xBEBEBE},
                     {0, H - 1, 0xFFFFFF},
                     {1, H - 1, 0xACABA6},
                     {2, H - 1, 0x7F7E7D},
                     {0, H - 3, 0x7F7E7D},
                     {0, H - 2, 0xACABA7},
                     {1, H - 2, 0x777777},
                     {W - 1, 0, 0xFFFFFF},
                     {W - 1, 1, 0xBEBEBE},
                     {W - 1, 2, 0x7F7E7D},
                     {W - 2, 2, 0xBEBEBE},
                     {W - 2, 1, 0x686868},
                     {W - 1, H - 1, 0xFFFFFF},
                     {W - 1, H - 2, 0xBEBEBE},
                     {W - 1, H - 3, 0x7F7E7D},
                     {W - 2, H - 2, 0x777777},
                     {W - 2, H - 1, 0xBEBEBE},
                     {W - 3, H - 1, 0x7F7E7D},
                     // the one-pixel frame and the lines inside it
                     {50, 0, 0x686868},
                     {0, 10, 0x686868},
                     {W - 1, 10, 0x686868},
                     {50, H - 1, 0x686868},
                     {50, 1, 0xBEBEBE},
                     {1, 10, 0xBEBEBE},
                     {2, 10, 0xEFEFEF},
                     {50, 2, 0xEFEFEF},
                     {W - 2, 10, 0xEFEFEF},
                     {50, H - 2, 0xEFEFEF}};
        for (const auto &p : table) {
            if (px(img, p.x, p.y) != p.c)
                QFAIL(qPrintable(QString("pixel (%1, %2) is %3, expected %4")
                                     .arg(p.x)
                                     .arg(p.y)
                                     .arg(px(img, p.x, p.y), 6, 16, QChar('0'))
                                     .arg(p.c, 6, 16, QChar('0'))));
        }
    }

    // Style 0: 6-pixel blocks with 2-pixel white gaps from x = 4, along row 10 of a 200 x 20 bar.
    void blockStyleAtAFewValues_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("tubeEnd"); // first column past the tube
        QTest::newRow("0: the short tube") << 0 << 12;
        QTest::newRow("-5: as 0") << -5 << 12;
        QTest::newRow("50") << 50 << 99;
        QTest::newRow("100: stops 4 before the end") << 100 << 199;
    }
    void blockStyleAtAFewValues()
    {
        QFETCH(int, value);
        QFETCH(int, tubeEnd);
        ucProgressBar bar;
        bar.resize(200, 20);
        bar.setColor(rgbColour(0, 192, 0));
        bar.setScrolling(0);
        bar.setValue(value);
        const QImage img = drawn(bar);
        for (int x = 3; x < 198; ++x) {
            const bool block = x >= 4 && x < tubeEnd && (x - 4) % 8 < 6;
            if (px(img, x, 10) != (block ? kGreen : kWhite))
                QFAIL(qPrintable(QString("column %1 is %2").arg(x).arg(px(img, x, 10), 6, 16)));
        }
        // The tube is light at its top edge.
        QCOMPARE(px(img, 5, 3), QRgb(0x96E596));
    }

    // Style 9: silver track and a two-tone bar, each half a gradient.
    void metalStyleAtAFewValues_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("barEnd");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("50") << 50 << 98;
        QTest::newRow("100") << 100 << 196;
    }
    void metalStyleAtAFewValues()
    {
        QFETCH(int, value);
        QFETCH(int, barEnd);
        ucProgressBar bar;
        bar.resize(200, 20);
        bar.setColor(rgbColour(0, 192, 0));
        bar.setScrolling(9);
        bar.setValue(value);
        const QImage img = drawn(bar);
        // h = (20 - 3) / 2 = 8.5 rounds to 8; row 12 is the lower gradient's fifth line:
        // 143 + 4 x 6.125 = 167.5, which rounds to 168. Row 5: (94, 194, 94).
        for (int x = 3; x < 197; ++x) {
            const bool inBar = x < barEnd;
            QCOMPARE(px(img, x, 12), inBar ? QRgb(0x00A800) : QRgb(0xC0C0C0));
            QCOMPARE(px(img, x, 5), inBar ? QRgb(0x5EC25E) : px(img, 198 - 2, 5));
        }
        QCOMPARE(px(img, 197, 12), kWhite);
        QCOMPARE(px(img, 198, 1), QRgb(0x686868));
        // The upper track runs from white to silver: row 2 is white, row 10 silver.
        if (barEnd < 100) {
            QCOMPARE(px(img, 150, 3), QRgb(0xF7F7F7)); // 255 - 63 / 8, rounded
            QCOMPARE(px(img, 150, 10), QRgb(0xC0C0C0));
        }
    }

    void dividesBy101InTheShadedStyle()
    {
        ucProgressBar bar;
        bar.resize(202, 20);
        bar.setColor(rgbColour(0, 0, 192));
        bar.setScrolling(5);
        bar.setValue(100);
        const QImage img = drawn(bar);
        // The end line sits at 100 / 101 x 202 = 200.
        const OleColor line = LightenColor(rgbColour(0, 0, 192), 25);
        QCOMPARE(px(img, 200, 10), qRgb(redOf(line), greenOf(line), blueOf(line)) & 0xFFFFFF);
    }

    void flatStyleReachesTheRightEdge()
    {
        ucProgressBar bar;
        bar.resize(100, 20);
        bar.setColor(rgbColour(0, 0, 192));
        bar.setScrolling(3);
        bar.setValue(100);
        const QImage img = drawn(bar);
        const OleColor fill = LightenColor(rgbColour(0, 0, 192), 180);
        QCOMPARE(px(img, 98, 10), qRgb(redOf(fill), greenOf(fill), blueOf(fill)) & 0xFFFFFF);
    }

    // The dark style's caption is silver over the empty track and light over the bar.
    void darkCaptionColours_data()
    {
        QTest::addColumn<int>("value");
        QTest::newRow("empty") << 0;
        QTest::newRow("full") << 100;
    }
    void darkCaptionColours()
    {
        QFETCH(int, value);
        ucProgressBar bar;
        bar.resize(200, 24);
        bar.setColor(rgbColour(0, 0, 255));
        bar.setScrolling(6);
        bar.setShowText(true);
        QFont big = bar.Font();
        big.setPixelSize(16);
        big.setBold(true);
        big.setStyleStrategy(QFont::NoAntialias);
        bar.setFont(big);
        bar.setValue(value);
        const QImage img = drawn(bar);
        const OleColor light = LightenColor(rgbColour(0, 0, 255), 80);
        const QRgb want = value == 0
                              ? QRgb(0xC0C0C0)
                              : (qRgb(redOf(light), greenOf(light), blueOf(light)) & 0xFFFFFF);
        int hits = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 60; x < 140; ++x)
                hits += px(img, x, y) == want;
        QVERIFY(hits > 10);
    }

    void darkStyleDrawsOnBlack()
    {
        ucProgressBar bar;
        bar.resize(100, 20);
        bar.setScrolling(6);
        bar.setValue(0);
        const QImage img = drawn(bar);
        QCOMPARE(px(img, 50, 10), QRgb(0));
    }

    void savingAndLoading()
    {
        ucProgressBar bar;
        bar.resize(100, 20);
        PropertyStore bag;
        bar.WriteProperties(bag);
        // The font is always written, the colours are stored translated, and the hatch
        // style's default is not the value a new bar starts with.
        QCOMPARE(bag.keys(), (QStringList{"Font", "BrushStyle", "Color", "Color2"}));
        bar.setScrolling(9);
        bar.setShowText(true);
        bar.setColor(rgbColour(0, 192, 0));
        bar.setValue(45);
        bar.setColor2(rgbColour(1, 2, 3));
        bag.clear();
        bar.WriteProperties(bag);
        QCOMPARE(bag.read("Value").toInt(), 45);
        QVERIFY(bag.contains("Color2"));

        ucProgressBar loaded;
        loaded.ReadProperties(bag);
        QCOMPARE(loaded.Scrolling(), 9);
        QCOMPARE(loaded.ShowText(), true);
        QCOMPARE(loaded.Value(), 45);
        QCOMPARE(loaded.Color(), rgbColour(0, 192, 0));

        XP_ProgressBar xp;
        xp.resize(100, 20);
        xp.setValue(10);
        PropertyStore xbag;
        xp.WriteProperties(xbag);
        QCOMPARE(xbag.keys(), (QStringList{"Font", "BrushStyle", "Color", "Value"}));
        QVERIFY(xbag.read("BrushStyle", 4).toInt() == 0);
    }

    void bufferIsMadeOnceAndGrowsOnly()
    {
        ucProgressBar bar;
        bar.show(); // resize notifications reach shown controls
        const QSize first = bar.size();
        QImage *dc = bar.hDC();
        QVERIFY(dc);
        QCOMPARE(dc->size(), first);
        bar.resize(80, 10);
        QCOMPARE(bar.hDC()->size(), first);
        bar.resize(first.width() + 10, 10);
        QCOMPARE(bar.hDC()->size(), QSize(first.width() + 10, 10));
    }
};

QTEST_MAIN(TestProgressBar)
#include "tst_progress_bar.moc"
