#include "keyward/controls/colour.h"
#include "keyward/controls/uc_progress_bar.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QtTest>

// The demo window, run as its own program under the offscreen platform; its screenshot is kept.
// The demo says where each section and control stands; each control must stand in its own
// section, in the sections' order, and show the rule of its look on the picture.
class TestControlsDemo : public QObject
{
    Q_OBJECT

    QImage shot;
    QMap<QString, QRect> places;   // control or "section_..." name -> rectangle on the picture
    QMap<QString, QString> owners; // control name -> its section's name

    QRgb at(const QString &name, int x, int y) const
    {
        const QRect r = places.value(name);
        if (r.isEmpty())
            qFatal("no control %s", qPrintable(name));
        return shot.pixel(r.x() + (x < 0 ? r.width() + x : x),
                          r.y() + (y < 0 ? r.height() + y : y)) &
               0xFFFFFF;
    }

private slots:
    void initTestCase()
    {
        const QString out = QDir(KW_ARTEFACT_DIR).filePath("controls_demo.png");
        QFile::remove(out);
        QFile::remove(out + ".places");
        QProcess demo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        demo.setProcessEnvironment(env);
        demo.start(QDir(KW_TESTBIN_DIR).filePath("controls_demo"), {"--screenshot", out});
        QVERIFY2(demo.waitForFinished(60000), "the demo did not end");
        QCOMPARE(demo.exitCode(), 0);
        shot = QImage(out);
        QVERIFY(!shot.isNull());
        QFile list(out + ".places");
        QVERIFY(list.open(QIODevice::ReadOnly | QIODevice::Text));
        while (!list.atEnd()) {
            const QStringList f = QString::fromUtf8(list.readLine()).simplified().split(' ');
            QCOMPARE(f.size(), 6);
            places[f[1]] = QRect(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt());
            if (!f[1].startsWith("section_"))
                owners[f[1]] = f[0];
        }
    }

    void eachControlStandsInItsSection()
    {
        const QStringList order{"buttons", "progressBars", "scrollBars", "boxList"};
        int lastBottom = -1;
        for (const QString &s : order) {
            const QRect r = places.value("section_" + s);
            QVERIFY2(!r.isEmpty(), qPrintable(s));
            QVERIFY2(r.top() > lastBottom, qPrintable(s + " stands below the one before"));
            lastBottom = r.bottom();
        }
        QVERIFY(shot.rect().contains(places.value("section_boxList")));
        const QStringList expected{
            "state0",      "state1",      "state2",   "state3", "state4",    "check",
            "checkOn",     "disabled",    "wide",     "live",   "style0",    "style1",
            "style2",      "style3",      "style4",   "style5", "style6",    "style7",
            "style8",      "style9",      "metal2",   "xp",     "vertical0", "vertical1",
            "vertical2",   "edge0",       "edge1",    "edge2",  "edge3",     "edge4",
            "edge5",       "edge6",       "pictured", "tiled",  "coloured",  "horizontal0",
            "horizontal1", "horizontal2", "boxList"};
        QCOMPARE(QSet<QString>(owners.keyBegin(), owners.keyEnd()),
                 QSet<QString>(expected.begin(), expected.end()));
        for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
            const QRect r = places.value(it.key());
            QVERIFY2(!r.isEmpty(), qPrintable(it.key()));
            QVERIFY2(places.value("section_" + it.value()).contains(r), qPrintable(it.key()));
            for (auto other = std::next(it); other != owners.cend(); ++other)
                QVERIFY2(!r.intersects(places.value(other.key())),
                         qPrintable(it.key() + " overlaps " + other.key()));
        }
        // Buttons keep their height of 375 twips.
        for (const char *b : {"state0", "state4", "wide", "live"})
            QCOMPARE(places.value(b).height(), 25);
    }

    void buttonsShowTheirFaces()
    {
        // Row 10 of each state's face picture, and the navy frame of states 1 to 3.
        const QRgb row10[5] = {0xCCE2FC, 0xFFE1AC, 0xFFB16D, 0xFFAF27, 0xCCE2FC};
        for (int s = 0; s < 5; ++s) {
            const QString name = QString("state%1").arg(s);
            QCOMPARE(at(name, 140, 10), row10[s]);
            QCOMPARE(at(name, 1, 5), s >= 1 && s <= 3 ? QRgb(0x000080) : QRgb(0xD5E7FD));
        }
        QCOMPARE(at("checkOn", 140, 10), QRgb(0xFFB16D)); // a check button that is on
        QCOMPARE(at("check", 140, 10), QRgb(0xCCE2FC));
        // Wider than the face: the back colour right of it, the frame at the far edge.
        QCOMPARE(at("wide", 170, 10), QRgb(0xC0C0C0));
        QCOMPARE(at("wide", 198, 10), QRgb(0x000080));
    }

    void progressBarsDrawTheirStyles()
    {
        // The grey frame of the tube styles and metal, horizontal and vertical.
        for (const char *name : {"style0", "style1", "style2", "style9", "metal2", "xp",
                                 "vertical0", "vertical1", "vertical2"}) {
            QCOMPARE(at(name, 0, 0), QRgb(0xFFFFFF));
            QCOMPARE(at(name, 1, 1), QRgb(0x777777));
            QCOMPARE(at(name, -2, 1), QRgb(0x686868));
            QCOMPARE(at(name, 0, 10), QRgb(0x686868));
        }
        const OleColor green = rgbColour(0, 128, 0);
        const auto rgb = [](OleColor c) {
            return qRgb(redOf(c), greenOf(c), blueOf(c)) & 0xFFFFFF;
        };
        QCOMPARE(at("style3", 0, 10), rgb(LightenColor(green, 100))); // flat: light frame
        QCOMPARE(at("style5", 0, 10), rgb(LightenColor(green, 10)));  // shaded: its frame
        QCOMPARE(at("style6", -5, 10), QRgb(0x000000));               // dark: black ground
        QCOMPARE(at("style7", -5, 10), QRgb(0xFFFFFF));               // hatched ends early
        const QRgb hatch = at("style7", 20, 10);
        QVERIFY(hatch == rgb(green) || hatch == rgb(LightenColor(green, 140)));
        const QRgb pattern = at("style8", 12, 10);
        QVERIFY(pattern == 0xFFE696 || pattern == 0xC87800);
        // Vertical bars fill from the bottom.
        for (const char *name : {"vertical0", "vertical1"}) {
            QCOMPARE(at(name, 10, 20), QRgb(0xFFFFFF));
            QCOMPARE(at(name, 10, -12), rgb(rgbColour(0, 0, 160)));
        }
    }

    void scrollBarsDrawTheirParts()
    {
        const QPalette pal = QApplication::palette();
        const QColor glyph = toQColor(kSystemButtonText, pal);
        const QRgb shadow = toQColor(kSystemButtonShadow, pal).rgb() & 0xFFFFFF;
        for (int s = 0; s <= 6; ++s) {
            const QString name = QString("edge%1").arg(s);
            // Up glyph: its tip at (8, 7); the down glyph's widest row at 6 of the last 17.
            QCOMPARE(at(name, 8, 7), glyph.rgb() & 0xFFFFFF);
            QCOMPARE(at(name, 5, -17 + 6), glyph.rgb() & 0xFFFFFF);
            // The track's edge line in the last row above the down arrow.
            QCOMPARE(at(name, 0, -18), shadow);
        }
        for (int s = 0; s < 3; ++s) {
            const QString name = QString("horizontal%1").arg(s);
            QCOMPARE(at(name, 7, 8), glyph.rgb() & 0xFFFFFF); // left glyph's tip
            QCOMPARE(at(name, -18, 0), shadow);               // the track's top line
            QCOMPARE(at(name, -18, 16), shadow);              // and its bottom line
        }
        // Parts from pictures: 20 x 20 arrows with a white border.
        QCOMPARE(at("pictured", 0, 0), QRgb(0xFFFFFF));
        QCOMPARE(at("pictured", 5, 5), qRgb(40, 90, 160) & 0xFFFFFF);
        QCOMPARE(at("pictured", 5, -5), qRgb(40, 90, 160) & 0xFFFFFF);
        QCOMPARE(at("coloured", 8, 30), qRgb(64, 0, 0) & 0xFFFFFF); // the track colour
        QCOMPARE(at("tiled", 3, 20), qRgb(220, 235, 250) & 0xFFFFFF);
    }

    void theListGridIsDrawn()
    {
        const QRect r = places.value("boxList");
        QVERIFY(r.width() > 100 && r.height() > 60);
        QSet<QRgb> colours;
        for (int y = r.top(); y <= r.bottom(); y += 3)
            for (int x = r.left(); x <= r.right(); x += 3)
                colours << (shot.pixel(x, y) & 0xFFFFFF);
        QVERIFY(colours.size() > 4);
    }
};

QTEST_MAIN(TestControlsDemo)
#include "tst_controls_demo.moc"
