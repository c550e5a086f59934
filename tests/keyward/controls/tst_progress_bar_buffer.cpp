// The progress bar draws its picture into the buffer only when the picture changes, and paints
// from the buffer. These tests hold the pictures of every style to fixed checksums, so a faster
// drawing that changes a single pixel fails, and check that what is painted follows every change.
#include "keyward/controls/uc_progress_bar.h"

#include <QCryptographicHash>
#include <QtTest>

namespace {

// The picture as painted on the control, colours only.
QImage painted(ProgressBarCore &bar)
{
    return bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QByteArray checksum(const QImage &image)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const quint32 c = row[x] & 0xFFFFFF;
            hash.addData(QByteArrayView(reinterpret_cast<const char *>(&c), sizeof c));
        }
    }
    return hash.result().toHex().left(16);
}

struct Look
{
    const char *name;
    int width, height;
    int scrolling, orientation, brushStyle;
    bool doubleVal;
    int value, value2;
};

// Styles and values covering every drawing routine: both orientations of styles 0 to 2, every
// hatch, the picture pattern, the metal bar with one and two values, the ends of the range.
const Look kLooks[] = {
    {"blocks 0", 249, 17, 0, 0, 0, false, 0, 0},
    {"blocks 37", 249, 17, 0, 0, 0, false, 37, 0},
    {"blocks 100", 249, 17, 0, 0, 0, false, 100, 0},
    {"blocks vertical 60", 20, 120, 0, 1, 0, false, 60, 0},
    {"tube -5", 249, 17, 1, 0, 0, false, -5, 0},
    {"tube 1", 249, 17, 1, 0, 0, false, 1, 0},
    {"tube 50", 249, 17, 1, 0, 0, false, 50, 0},
    {"tube 100", 249, 17, 1, 0, 0, false, 100, 0},
    {"tube vertical 30", 24, 100, 1, 1, 0, false, 30, 0},
    {"tube unknown style 42", 120, 30, 42, 0, 0, false, 42, 0},
    {"searching 0", 249, 17, 2, 0, 0, false, 0, 0},
    {"searching 64", 249, 17, 2, 0, 0, false, 64, 0},
    {"searching vertical 64", 22, 90, 2, 1, 0, false, 64, 0},
    {"flat 0", 249, 17, 3, 0, 0, false, 0, 0},
    {"flat 73", 249, 17, 3, 0, 0, false, 73, 0},
    {"flat 100", 249, 17, 3, 0, 0, false, 100, 0},
    {"etched 55", 249, 17, 4, 0, 0, false, 55, 0},
    {"shaded 45", 249, 17, 5, 0, 0, false, 45, 0},
    {"shaded 100", 249, 17, 5, 0, 0, false, 100, 0},
    {"dark 66", 249, 17, 6, 0, 0, false, 66, 0},
    {"hatch 0", 160, 24, 7, 0, 0, false, 80, 0},
    {"hatch 1", 160, 24, 7, 0, 1, false, 80, 0},
    {"hatch 2", 160, 24, 7, 0, 2, false, 80, 0},
    {"hatch 3", 160, 24, 7, 0, 3, false, 80, 0},
    {"hatch 4", 160, 24, 7, 0, 4, false, 80, 0},
    {"hatch 5", 160, 24, 7, 0, 5, false, 80, 0},
    {"hatch 9", 160, 24, 7, 0, 9, false, 80, 0},
    {"pattern 70", 160, 24, 8, 0, 0, false, 70, 0},
    {"metal 0", 249, 17, 9, 0, 0, false, 0, 0},
    {"metal 12", 249, 17, 9, 0, 0, false, 12, 0},
    {"metal 100", 249, 17, 9, 0, 0, false, 100, 0},
    {"metal tall 40", 200, 40, 9, 0, 0, false, 40, 0},
    {"metal two values", 249, 17, 9, 0, 0, true, 40, 130},
    {"tiny tube", 5, 3, 1, 0, 0, false, 50, 0},
};

// The checksums of the pictures above.
const char *const kChecksums[] = {
    "39d3741d537aa3e1", "c82629e1210ac8aa", "0696d60ffc2d5c95", "ceb87aaccede499d",
    "228c3afaa8038d80", "228c3afaa8038d80", "88455de89b525391", "d4783c779e2ae1c8",
    "c54a0271d698a770", "e5dcf5632890517d", "2f890424eb76aeae", "afde8dd4ae7493d7",
    "5aef1440e05c79ee", "c360e119b97f41d2", "bf10b0c2a05bf3ed", "1701fc7ff793150d",
    "480987c9f346c2e1", "d44e5f960e65c049", "3f1741480c02e7c9", "073489f28bdcfbcd",
    "2657b7b7aeb47e64", "b8b56df74318383e", "5fb8af318caf66ec", "d63630c9b1434e1c",
    "fd51d92db8290108", "28ee6a14368dc676", "fe0d36cea7edaab7", "16d68f19ad6ffcc2",
    "086228f6f35238a6", "bfbcec65b6a97b93", "633302a89da871a2", "db815594bb393cf1",
    "53228454d92e9611", "9a51be5984f3bef4",
};
static_assert(std::size(kChecksums) == std::size(kLooks));

QPixmap patternPicture()
{
    QImage tile(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            tile.setPixel(x, y, qRgb(40 * x, 80 * y, 200 - 30 * x));
    return QPixmap::fromImage(tile);
}

void setUp(ucProgressBar &bar, const Look &look)
{
    bar.resize(look.width, look.height);
    bar.setColor(look.scrolling == 6 ? rgbColour(0, 128, 255) : 0x0000C000u);
    bar.setColor2(rgbColour(200, 40, 0));
    bar.setScrolling(look.scrolling);
    bar.setOrientation(look.orientation);
    bar.setBrushStyle(look.brushStyle);
    if (look.scrolling == 8)
        bar.setImage(patternPicture());
    bar.setDoubleValOnMetal(look.doubleVal);
    bar.setValue(look.value);
    bar.setValue2(look.value2);
}

} // namespace

class TestProgressBarBuffer : public QObject
{
    Q_OBJECT
private slots:
    void picturesOfEveryStyle_data()
    {
        QTest::addColumn<int>("look");
        for (int k = 0; k < int(std::size(kLooks)); ++k)
            QTest::newRow(kLooks[k].name) << k;
    }
    void picturesOfEveryStyle()
    {
        QFETCH(int, look);
        ucProgressBar bar;
        setUp(bar, kLooks[look]);
        const QImage shown = painted(bar);
        if (qEnvironmentVariableIsSet("KW_PRINT_CHECKSUMS"))
            qInfo("\"%s\",", checksum(shown).constData());
        QCOMPARE(checksum(shown), QByteArray(kChecksums[look]));
        // Painting again, and asking for the picture, give the same picture.
        QCOMPARE(painted(bar), shown);
        QCOMPARE(bar.renderImage().convertToFormat(QImage::Format_RGB32), shown);
    }

    // Reaching a look through other values first gives the same picture as setting it at once.
    void theRoadToAPictureDoesNotShowInIt()
    {
        for (const Look &look : kLooks) {
            ucProgressBar direct;
            setUp(direct, look);
            ucProgressBar walked;
            setUp(walked, look);
            walked.resize(look.width + 7, look.height + 5); // a grown buffer
            painted(walked);
            walked.resize(look.width, look.height);
            for (int v : {100, 3, 57})
                walked.setValue(v);
            walked.setScrolling((look.scrolling + 1) % 10);
            painted(walked);
            walked.setScrolling(look.scrolling);
            walked.setValue(look.value);
            QVERIFY2(painted(walked) == painted(direct), look.name);
        }
    }

    // What is painted follows each change: the value, the colour, the caption, its font, the
    // size, and the palette's system colours.
    void thePaintedPictureFollowsEveryChange()
    {
        ucProgressBar bar;
        bar.resize(249, 17);
        bar.setScrolling(9);
        bar.setShowText(true);
        bar.setColor(0x0000C000u);
        bar.setMax(512);
        QImage before = painted(bar);
        const auto changes = [&](const char *what) {
            const QImage now = painted(bar);
            QVERIFY2(now != before, what);
            QCOMPARE(bar.renderImage().convertToFormat(QImage::Format_RGB32), now);
            before = now;
        };
        bar.setValue(300);
        changes("value");
        bar.setValue(301); // the same percentage: the same picture
        QCOMPARE(painted(bar), before);
        bar.setColor(rgbColour(64, 0, 0));
        changes("colour");
        QFont big = bar.Font();
        big.setPixelSize(15);
        bar.setFont(big);
        changes("font");
        bar.setShowText(false);
        changes("caption off");
        bar.resize(180, 17);
        QCOMPARE(painted(bar).width(), 180);
        before = painted(bar);

        bar.setScrolling(4); // an etched edge in the system's colours
        before = painted(bar);
        const QPalette saved = QApplication::palette();
        QPalette other = saved;
        other.setColor(QPalette::Mid, QColor(255, 0, 255));
        other.setColor(QPalette::Light, QColor(0, 255, 255));
        QApplication::setPalette(other);
        const QImage recoloured = painted(bar);
        QApplication::setPalette(saved);
        QVERIFY(recoloured != before);
        QCOMPARE(painted(bar), before);
    }
};

QTEST_MAIN(TestProgressBarBuffer)
#include "tst_progress_bar_buffer.moc"
