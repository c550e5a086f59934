#include "keyward/controls/uc_progress_bar.h"

#include <QPainter>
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

// A bar of the given size, colour, style and value, as drawn.
QImage drawnBar(int width, OleColor colour, int style, int value)
{
    ucProgressBar bar;
    bar.resize(width, 20);
    bar.setColor(colour);
    bar.setScrolling(style);
    bar.setValue(value);
    return drawn(bar);
}

constexpr QRgb kWhite = 0xFFFFFF;
constexpr QRgb kGreen = 0x00C000; // RGB(0, 192, 0)

QRgb rgbOf(OleColor c)
{
    return qRgb(redOf(c), greenOf(c), blueOf(c)) & 0xFFFFFF;
}

// Line i of a gradient of n + 1 lines from `first` to `last`: each channel steps by
// (last - first) / n in single precision and is rounded half to even.
QRgb gradientLine(OleColor first, OleColor last, int n, int i)
{
    const auto channel = [&](int a, int b) {
        const float step = float(b - a) / float(n);
        return roundHalfEven(a + step * i);
    };
    return qRgb(channel(redOf(first), redOf(last)), channel(greenOf(first), greenOf(last)),
                channel(blueOf(first), blueOf(last))) &
           0xFFFFFF;
}

// One expected pixel of a drawing style.
struct Px
{
    int x, y;
    QRgb rgb;
};

// The set-up of one bar; colours are the bar's Color and Color2.
struct BarSetup
{
    QSize size{200, 20};
    int style = 1;
    int orientation = 0;
    int value = 50;
    OleColor colour = rgbColour(0, 0, 192);
    int brushStyle = 0;
    bool picture = false; // a solid red picture for the pattern style
    bool doubleVal = false;
    int value2 = 0;
    OleColor colour2 = rgbColour(0, 0, 255);
};

} // namespace

Q_DECLARE_METATYPE(BarSetup)
Q_DECLARE_METATYPE(QList<Px>)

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
        const QImage img = drawnBar(100, rgbColour(0, 192, 0), style, 50);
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
        const QImage img = drawnBar(200, rgbColour(0, 192, 0), 0, value);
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
        const QImage img = drawnBar(200, rgbColour(0, 192, 0), 9, value);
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
        const QImage img = drawnBar(202, rgbColour(0, 0, 192), 5, 100);
        // The end line sits at 100 / 101 x 202 = 200.
        const OleColor line = LightenColor(rgbColour(0, 0, 192), 25);
        QCOMPARE(px(img, 200, 10), qRgb(redOf(line), greenOf(line), blueOf(line)) & 0xFFFFFF);
    }

    void flatStyleReachesTheRightEdge()
    {
        const QImage img = drawnBar(100, rgbColour(0, 0, 192), 3, 100);
        const OleColor fill = LightenColor(rgbColour(0, 0, 192), 180);
        QCOMPARE(px(img, 98, 10), qRgb(redOf(fill), greenOf(fill), blueOf(fill)) & 0xFFFFFF);
    }

    // Styles, orientations and the second value, each by pixels that its drawing rule fixes.
    void stylePixels_data()
    {
        QTest::addColumn<BarSetup>("setup");
        QTest::addColumn<QList<Px>>("pixels");
        const OleColor blue = rgbColour(0, 0, 192);
        const auto L = [](OleColor c, int a) { return rgbOf(LightenColor(c, a)); };

        {
            // Searching..: P 50 on 200 x 20 ends the bar at 103; blocks k = 0, 1, 2 start at
            // 103 + 12 k - 22.5, rounded half to even: 80, 92, 104, ten columns each, the first
            // lightest, rows 3 to 17.
            BarSetup b;
            b.style = 2;
            QList<Px> px;
            const int starts[] = {80, 92, 104};
            for (int k = 0; k < 3; ++k) {
                px << Px{starts[k], 10, L(blue, 220 - 40 * k)}
                   << Px{starts[k] + 9, 10, L(blue, 200 - 40 * k)}
                   << Px{starts[k], 3, L(blue, 220 - 40 * k)}
                   << Px{starts[k], 17, L(blue, 220 - 40 * k)} << Px{starts[k] + 10, 10, kWhite};
            }
            px << Px{79, 10, kWhite} << Px{114, 10, kWhite} << Px{90, 18, 0xEFEFEF};
            QTest::newRow("2 searching, P 50") << b << px;
        }
        {
            // At P 0 all three blocks lie left of the track.
            BarSetup b;
            b.style = 2;
            b.value = 0;
            QList<Px> px;
            for (int x = 3; x < 197; x += 7)
                px << Px{x, 10, kWhite};
            QTest::newRow("2 searching, P 0") << b << px;
        }
        {
            // Etched edge; gradient from column 2 to 98 + 2, rows 2 to 16, lightest at its end.
            BarSetup b;
            b.style = 4;
            QTest::newRow("4 etched")
                << b
                << QList<Px>{
                       {2, 10, L(blue, 140)},
                       {2, 2, L(blue, 140)},
                       {2, 16, L(blue, 140)},
                       {100, 10, L(blue, 200)},
                       {51, 10,
                        gradientLine(LightenColor(blue, 140), LightenColor(blue, 200), 98, 49)},
                       {101, 10, kWhite},
                       {50, 17, kWhite},
                       {150, 10, kWhite}};
        }
        {
            // Bump edge; hatched fill (2, 2) to (99, 18): horizontal lines in Color on the
            // lightened ground; 50 / 101 x 200 = 99.
            BarSetup b;
            b.style = 7;
            QList<Px> px{{99, 10, kWhite}, {150, 10, kWhite}};
            QTest::newRow("7 hatched") << b << px;
        }
        {
            // Sunken outer edge only; the picture fills (2, 2), 99 wide and 16 high.
            BarSetup b;
            b.style = 8;
            b.picture = true;
            QTest::newRow("8 pattern")
                << b << QList<Px>{{2, 2, 0xFF0000},  {100, 10, 0xFF0000}, {2, 17, 0xFF0000},
                                  {101, 10, kWhite}, {50, 18, kWhite},    {50, 1, kWhite},
                                  {1, 10, kWhite}};
        }
        {
            BarSetup b;
            b.style = 8;
            QTest::newRow("8 pattern without a picture")
                << b << QList<Px>{{2, 2, kWhite}, {50, 10, kWhite}, {100, 10, kWhite}};
        }
        {
            // Vertical tube on 20 x 200 at P 50: the bar's top at 98; a gradient over
            // columns 4 to 8, solid from 9, a mirrored gradient over columns 12 to 16.
            BarSetup b;
            b.size = QSize(20, 200);
            b.orientation = 1;
            QTest::newRow("1 vertical")
                << b << QList<Px>{{4, 150, L(blue, 150)},  {8, 150, rgbOf(blue)},
                                  {10, 150, rgbOf(blue)},  {12, 150, rgbOf(blue)},
                                  {16, 150, L(blue, 150)}, {10, 98, rgbOf(blue)},
                                  {10, 97, kWhite},        {10, 50, kWhite}};
        }
        {
            // Metal with two values: Value2 150 is not capped and runs to the right edge in the
            // lower part (rows 10 on); Value 50 fills the upper part, rows 2 to 10, to 98.
            BarSetup b;
            b.style = 9;
            b.colour = rgbColour(0, 192, 0);
            b.doubleVal = true;
            b.value2 = 150;
            const OleColor c = b.colour, c2 = b.colour2;
            const OleColor upperFirst = LightenColor(c, 150), upperLast = BlendColor(c, 0, 200);
            const QRgb second = gradientLine(LightenColor(c2, 170), c2, 10, 2); // row 12
            QTest::newRow("9 metal, two values")
                << b
                << QList<Px>{{50, 12, second},
                             {150, 12, second},
                             {197, 12, second},
                             {50, 5, gradientLine(upperFirst, upperLast, 8, 3)},
                             {97, 10, gradientLine(upperFirst, upperLast, 8, 8)},
                             {150, 5, gradientLine(0xFFFFFF, rgbColour(192, 192, 192), 8, 3)}};
        }
        {
            // Without DoubleValOnMetal the second value draws nothing.
            BarSetup b;
            b.style = 9;
            b.colour = rgbColour(0, 192, 0);
            b.value2 = 150;
            QTest::newRow("9 metal, Value2 ignored")
                << b << QList<Px>{{150, 12, 0xC0C0C0}, {197, 12, kWhite}};
        }
    }
    void stylePixels()
    {
        QFETCH(BarSetup, setup);
        QFETCH(QList<Px>, pixels);
        ucProgressBar bar;
        bar.resize(setup.size);
        bar.setColor(setup.colour);
        bar.setColor2(setup.colour2);
        bar.setBrushStyle(setup.brushStyle);
        if (setup.picture) {
            QPixmap red(8, 8);
            red.fill(Qt::red);
            bar.setImage(red);
        }
        bar.setOrientation(setup.orientation);
        bar.setScrolling(setup.style);
        bar.setDoubleValOnMetal(setup.doubleVal);
        QVERIFY(bar.setValue2(setup.value2));
        QVERIFY(bar.setValue(setup.value));
        const QImage img = drawn(bar);
        for (const Px &p : pixels) {
            if (px(img, p.x, p.y) != p.rgb)
                QFAIL(qPrintable(QString("pixel (%1, %2) is %3, expected %4")
                                     .arg(p.x)
                                     .arg(p.y)
                                     .arg(px(img, p.x, p.y), 6, 16, QChar('0'))
                                     .arg(p.rgb, 6, 16, QChar('0'))));
        }
    }

    // The hatch: only Color and its lightened ground inside the bar, lines along the hatch's
    // direction.
    void hatchedFill()
    {
        for (int brush : {0, 1}) {
            ucProgressBar bar;
            bar.resize(200, 20);
            const OleColor c = rgbColour(0, 0, 192);
            bar.setColor(c);
            bar.setBrushStyle(brush);
            bar.setScrolling(7);
            bar.setValue(50);
            const QImage img = drawn(bar);
            const QRgb line = rgbOf(c), ground = rgbOf(LightenColor(c, 140));
            QSet<QRgb> seen;
            for (int y = 2; y < 18; ++y)
                for (int x = 2; x < 99; ++x)
                    seen << px(img, x, y);
            QCOMPARE(seen, (QSet<QRgb>{line, ground}));
            // Horizontal hatch: a row is all one colour; vertical: a column is.
            for (int k = 3; k < 17; ++k) {
                const QRgb first = brush == 0 ? px(img, 2, k) : px(img, k * 5, 2);
                for (int j = 2; j < (brush == 0 ? 99 : 18); ++j)
                    QCOMPARE(brush == 0 ? px(img, j, k) : px(img, k * 5, j), first);
            }
        }
    }

    // Orientation changes only styles 0 to 2.
    void orientationLeavesOtherStyles()
    {
        for (int style : {3, 4, 5, 6, 7, 9}) {
            QImage images[2];
            for (int o : {0, 1}) {
                ucProgressBar bar;
                bar.resize(100, 20);
                bar.setColor(rgbColour(0, 128, 0));
                bar.setScrolling(style);
                bar.setOrientation(o);
                bar.setValue(60);
                images[o] = drawn(bar);
            }
            QCOMPARE(images[1], images[0]);
        }
    }

    // The caption is the percentage, a blank and "%" ("Searching.." in style 2), in black and
    // centred: the bar drawn with it is the bar drawn without it plus that text at the centre.
    void captionText_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("45") << 1 << 100 << 45 << "45 %";
        QTest::newRow("50 of 200") << 3 << 200 << 50 << "25 %";
        QTest::newRow("capped") << 0 << 100 << 150 << "100 %";
        QTest::newRow("negative") << 5 << 100 << -5 << "-5 %";
        QTest::newRow("searching") << 2 << 100 << 45 << "Searching..";
    }
    void captionText()
    {
        QFETCH(int, style);
        QFETCH(int, max);
        QFETCH(int, value);
        QFETCH(QString, text);
        ucProgressBar bar;
        bar.resize(200, 24);
        bar.setScrolling(style);
        QFont font = bar.Font();
        font.setPixelSize(14);
        font.setStyleStrategy(QFont::NoAntialias);
        bar.setFont(font);
        bar.setMax(max);
        QVERIFY(bar.setValue(value));
        const QImage plain = drawn(bar).convertToFormat(QImage::Format_RGB32);
        bar.setShowText(true);
        const QImage shown = drawn(bar).convertToFormat(QImage::Format_RGB32);

        const QFontMetrics fm(font);
        const int w = fm.horizontalAdvance(text), h = fm.height();
        const QRect box(roundHalfEven(100 - w / 2.0), roundHalfEven(12 - h / 2.0), w, h);
        QImage expected = plain;
        QPainter p(&expected);
        p.setFont(font);
        p.setPen(Qt::black);
        p.setClipRect(box);
        p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        p.end();
        QVERIFY(expected != plain);
        QCOMPARE(shown, expected);
    }

    // The dark styles' caption: over the empty track silver (6) or black (9), over the filled
    // bar light (6) or white (9); part over each at P 50, split where the fill ends.
    void darkCaptionColours_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("value");
        QTest::addColumn<QRgb>("onTrack");
        QTest::addColumn<QRgb>("onBar");
        const QRgb light = rgbOf(LightenColor(rgbColour(0, 0, 255), 80));
        QTest::newRow("6 empty") << 6 << 0 << QRgb(0xC0C0C0) << light;
        QTest::newRow("6 full") << 6 << 100 << QRgb(0xC0C0C0) << light;
        QTest::newRow("9 empty") << 9 << 0 << QRgb(0x000000) << kWhite;
        QTest::newRow("9 half") << 9 << 50 << QRgb(0x000000) << kWhite;
        QTest::newRow("9 full") << 9 << 100 << QRgb(0x000000) << kWhite;
    }
    void darkCaptionColours()
    {
        QFETCH(int, style);
        QFETCH(int, value);
        QFETCH(QRgb, onTrack);
        QFETCH(QRgb, onBar);
        ucProgressBar bar;
        bar.resize(200, 24);
        bar.setColor(rgbColour(0, 0, 255));
        bar.setScrolling(style);
        bar.setShowText(true);
        QFont big = bar.Font();
        big.setPixelSize(16);
        big.setBold(true);
        big.setStyleStrategy(QFont::NoAntialias);
        bar.setFont(big);
        bar.setValue(value);
        const QImage img = drawn(bar);
        const int fill = 2 * value; // P / 100 x W
        int trackHits = 0, barHits = 0;
        // Rows 3 on: the metal track's top row is white itself.
        for (int y = 3; y < 21; ++y)
            for (int x = 60; x < 140; ++x) {
                const QRgb c = px(img, x, y);
                if (c == onTrack) {
                    ++trackHits;
                    if (x < fill)
                        QFAIL(qPrintable(QString("track colour over the bar at %1").arg(x)));
                }
                if (c == onBar) {
                    ++barHits;
                    if (x >= fill)
                        QFAIL(qPrintable(QString("bar colour over the track at %1").arg(x)));
                }
            }
        QCOMPARE(trackHits > 5, value < 100);
        QCOMPARE(barHits > 5, value > 0);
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

    // A window set as the drawing window and destroyed later reads as none; drawing then takes
    // the bar's own size.
    void destroyedWindowReadsAsNone()
    {
        ucProgressBar bar;
        bar.resize(100, 20);
        bar.setValue(50);
        XP_ProgressBar xp;
        xp.resize(100, 20);
        auto *window = new QWidget;
        window->resize(40, 10);
        bar.setHWnd(window);
        xp.setHwnd(window);
        QCOMPARE(bar.hWnd(), window);
        delete window;
        QCOMPARE(bar.hWnd(), nullptr);
        QCOMPARE(xp.hwnd(), nullptr);
        const QImage after = drawn(bar);
        QCOMPARE(after.size(), QSize(100, 20));
        QCOMPARE(after, drawnBar(100, bar.Color(), bar.Scrolling(), 50));
        QVERIFY(!drawn(xp).isNull());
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
