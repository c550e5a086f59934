// The scroll bar's rendered pixels: arrow glyphs for both orientations, pressed and not, edge
// styles, picture parts, background tiling and the minimum length.
#include "keyward/controls/colour.h"
#include "keyward/controls/ct_scrollbar.h"

#include <QCursor>
#include <QPainter>
#include <QtTest>

namespace {

// Fixture for every test: a 300 x 300 window holding one scroll bar at (20, 20). It shows the
// window and waits until it is exposed, so grabs return painted pixels. It then parks the cursor
// outside the bar and forces a first redraw, so each part starts in its normal state.
struct Shown
{
    QWidget window;
    // Child of window, which deletes it, so the fixture never deletes it itself.
    ctlScrollbar *sb;
    // The tests pass 0 for the vertical bar and 1 for the horizontal one, each with a size that
    // fits it.
    explicit Shown(int orientation, QSize size = QSize(17, 200))
    {
        // With the default geometry the bar covers x 20..36 and y 20..219, so the parking point
        // (250, 250) is inside the window but on no part.
        window.resize(300, 300);
        sb = new ctlScrollbar(&window);
        sb->setOrientation(orientation);
        sb->setGeometry(QRect(QPoint(20, 20), size));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("window not exposed");
        // Parking here matters because hover tracking follows the real cursor. The tests move it
        // back to this point to end a hover.
        QCursor::setPos(window.mapToGlobal(QPoint(250, 250)));
        // Redrawn after the cursor is parked, so no part is drawn as hovered by wherever the
        // cursor happened to be.
        sb->RedrawScrollbar();
    }
    // Parts are looked up by object name; in these tests Picture1 to Picture4 are the up or left
    // arrow, the thumb, the down or right arrow and the track. The name must exist, as callers use
    // the result without a null check.
    QWidget *part(const char *name) { return sb->findChild<QWidget *>(name); }
    // grab() renders the part into a pixmap, so colours come from what the part paints, not from
    // any stored state.
    QImage image(const char *name) { return part(name)->grab().toImage(); }
    void pressOn(const char *name)
    {
        QWidget *w = part(name);
        // The real cursor is moved as well as a press being sent, because the hover watcher reads
        // the cursor position and would otherwise see the part as left.
        QCursor::setPos(w->mapToGlobal(QPoint(8, 8)));
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(8, 8));
    }
};

QColor glyphColour(const ctlScrollbar &sb)
{
    // The arrow glyph is painted in the button-text system colour, resolved through the bar's own
    // palette.
    return toQColor(kSystemButtonText, sb.palette());
}

// Glyph pixels of each row (or column) of the arrow's inner area, keyed by coordinate; the
// outer two rings are the edge and left out.
QMap<int, QList<int>> glyph(const QImage &img, const QColor &c, bool byRow)
{
    // The scan starts at 2 and stops 2 short of each side to skip the two edge rings. Coordinates
    // stay in the whole image's frame, for example row 7 of a 17 x 17 arrow. With byRow false, the
    // keys are columns and the values are rows, which suits horizontal arrows.
    QMap<int, QList<int>> out;
    for (int y = 2; y < img.height() - 2; ++y)
        for (int x = 2; x < img.width() - 2; ++x)
            if (img.pixelColor(x, y) == c)
                out[byRow ? y : x] << (byRow ? x : y);
    return out;
}

QList<int> span(int from, int count)
{
    // Consecutive integers from `from`; for example span(5, 7) is {5, 6, 7, 8, 9, 10, 11}.
    QList<int> l;
    for (int i = 0; i < count; ++i)
        l << from + i;
    return l;
}

QPixmap solid(int w, int h, QColor c)
{
    // Single-colour pixmap whose every pixel can be told apart from the bar's own colours.
    QPixmap p(w, h);
    p.fill(c);
    return p;
}

} // namespace

class TestScrollbarDrawing : public QObject
{
    Q_OBJECT
private slots:
    void verticalGlyphs()
    {
        Shown s(0);
        const QColor c = glyphColour(*s.sb);
        // Up: centre (9, 9); rows 7..10 with 1, 3, 5, 7 pixels around column 8.
        QMap<int, QList<int>> up = glyph(s.image("Picture1"), c, true);
        QCOMPARE(up.keys(), (QList<int>{7, 8, 9, 10}));
        QCOMPARE(up[7], span(8, 1));
        QCOMPARE(up[8], span(7, 3));
        QCOMPARE(up[9], span(6, 5));
        QCOMPARE(up[10], span(5, 7));
        // Down: rows 6..9 with 7, 5, 3, 1 pixels.
        QMap<int, QList<int>> down = glyph(s.image("Picture3"), c, true);
        QCOMPARE(down.keys(), (QList<int>{6, 7, 8, 9}));
        QCOMPARE(down[6], span(5, 7));
        QCOMPARE(down[9], span(8, 1));

        // Pressed, the glyph moves one pixel right and one down. The rows become 8..11, the tip
        // lands at column 9, and the 7-pixel base starts at column 6.
        s.pressOn("Picture1");
        up = glyph(s.image("Picture1"), c, true);
        QCOMPARE(up.keys(), (QList<int>{8, 9, 10, 11}));
        QCOMPARE(up[8], span(9, 1));
        QCOMPARE(up[11], span(6, 7));
        // Released before the next press, so only one part is held down at a time.
        QTest::mouseRelease(s.part("Picture1"), Qt::LeftButton, {}, QPoint(8, 8));

        s.pressOn("Picture3");
        down = glyph(s.image("Picture3"), c, true);
        QCOMPARE(down.keys(), (QList<int>{7, 8, 9, 10}));
        QCOMPARE(down[7], span(6, 7));
        QCOMPARE(down[10], span(9, 1));
        QTest::mouseRelease(s.part("Picture3"), Qt::LeftButton, {}, QPoint(8, 8));
    }

    void horizontalGlyphs()
    {
        Shown s(1, QSize(200, 17));
        const QColor c = glyphColour(*s.sb);
        // Left: columns 7..10 with 1, 3, 5, 7 pixels around row 8 (cy = 9).
        QMap<int, QList<int>> left = glyph(s.image("Picture1"), c, false);
        QCOMPARE(left.keys(), (QList<int>{7, 8, 9, 10}));
        QCOMPARE(left[7], span(8, 1));
        QCOMPARE(left[10], span(5, 7));
        // Right: columns 6..9 with 7, 5, 3, 1 pixels.
        QMap<int, QList<int>> right = glyph(s.image("Picture3"), c, false);
        QCOMPARE(right.keys(), (QList<int>{6, 7, 8, 9}));
        QCOMPARE(right[6], span(5, 7));
        QCOMPARE(right[9], span(8, 1));

        // The pressed left arrow moves the same way: columns 8..11, with the tip at row 9.
        s.pressOn("Picture1");
        left = glyph(s.image("Picture1"), c, false);
        QCOMPARE(left.keys(), (QList<int>{8, 9, 10, 11}));
        QCOMPARE(left[8], span(9, 1));
        QTest::mouseRelease(s.part("Picture1"), Qt::LeftButton, {}, QPoint(8, 8));
        s.pressOn("Picture3");
        right = glyph(s.image("Picture3"), c, false);
        QCOMPARE(right.keys(), (QList<int>{7, 8, 9, 10}));
        QCOMPARE(right[10], span(9, 1));
        QTest::mouseRelease(s.part("Picture3"), Qt::LeftButton, {}, QPoint(8, 8));
    }

    void glyphCentreFollowsTheWidth()
    {
        Shown s(0, QSize(30, 200)); // cx = 15
        QMap<int, QList<int>> up = glyph(s.image("Picture1"), glyphColour(*s.sb), true);
        // For a width of 30 the tip is at column 14, one left of cx, just as it is at column 8 for
        // cx 9 in a 17-wide bar.
        QCOMPARE(up[7], span(14, 1));
        // The arrow takes the bar's full width, while its length along the axis stays 17.
        QCOMPARE(s.part("Picture1")->size(), QSize(30, 17));
    }

    void edgeStyles_data()
    {
        // Each row gives an edge style number and the colours of the outer and inner rings. Styles
        // 6 and -1 draw no ring, only the face colour.
        QTest::addColumn<int>("style");
        QTest::addColumn<OleColor>("outerTopLeft");
        QTest::addColumn<OleColor>("outerBottomRight");
        QTest::addColumn<OleColor>("innerTopLeft");
        QTest::addColumn<OleColor>("innerBottomRight");
        // These names only label the raw values. The same face value is used unnamed in the tests
        // below.
        const OleColor face = 0x8000000F, light = 0x80000016, dark = 0x80000015,
                       shadow = 0x80000010, hi = 0x80000014;
        QTest::newRow("0 raised") << 0 << light << dark << hi << shadow;
        QTest::newRow("1 sunken") << 1 << shadow << hi << dark << light;
        QTest::newRow("2 bump") << 2 << light << dark << dark << light;
        QTest::newRow("3 etched") << 3 << shadow << hi << hi << shadow;
        QTest::newRow("4 raised outer") << 4 << light << dark << face << face;
        QTest::newRow("5 sunken outer") << 5 << shadow << hi << face << face;
        QTest::newRow("6 none") << 6 << face << face << face << face;
        QTest::newRow("-1 none") << -1 << face << face << face << face;
    }
    void edgeStyles()
    {
        QFETCH(int, style);
        QFETCH(OleColor, outerTopLeft);
        QFETCH(OleColor, outerBottomRight);
        QFETCH(OleColor, innerTopLeft);
        QFETCH(OleColor, innerBottomRight);
        Shown s(0);
        // The thumb is sampled because it has no glyph, so its centre (8, 8) shows only the face
        // colour.
        s.sb->setStateNormal(style);
        const QImage img = s.image("Picture2"); // the thumb: no glyph
        const QPalette &p = s.sb->palette();
        QCOMPARE(img.size(), QSize(17, 17));
        QCOMPARE(img.pixelColor(0, 0), toQColor(outerTopLeft, p));
        // (5, 0) checks that the top line runs along the edge, not just through the corner.
        QCOMPARE(img.pixelColor(5, 0), toQColor(outerTopLeft, p));
        QCOMPARE(img.pixelColor(16, 16), toQColor(outerBottomRight, p));
        // Both far corners take the bottom-right colour, so the bottom and right lines are the
        // ones painted at those corners.
        QCOMPARE(img.pixelColor(16, 0), toQColor(outerBottomRight, p)); // far corners
        QCOMPARE(img.pixelColor(0, 16), toQColor(outerBottomRight, p));
        // The inner ring lies one pixel in from the outer ring on each side.
        QCOMPARE(img.pixelColor(1, 1), toQColor(innerTopLeft, p));
        QCOMPARE(img.pixelColor(15, 15), toQColor(innerBottomRight, p));
        QCOMPARE(img.pixelColor(8, 8), toQColor(0x8000000F, p));
    }

    void hoverAndPressedStyles()
    {
        Shown s(0);
        // By the table above, these give a raised-outer edge on hover, no edge when normal and a
        // sunken-outer edge when pressed. So corner (0, 0) should show face, then light, then
        // shadow.
        s.sb->setStateOver(4);
        s.sb->setStateNormal(6);
        s.sb->setStateDown(5);
        const QPalette &p = s.sb->palette();
        QWidget *up = s.part("Picture1");
        QCOMPARE(s.image("Picture1").pixelColor(0, 0), toQColor(0x8000000F, p));
        QCursor::setPos(up->mapToGlobal(QPoint(8, 8)));
        // Hovering starts the Tracking1 timer. Leaving is then noticed from the cursor position
        // alone, with no leave event sent.
        QTest::mouseMove(up, QPoint(8, 8));
        QCOMPARE(s.image("Picture1").pixelColor(0, 0), toQColor(0x80000016, p));
        QTimer *watcher = s.sb->findChild<QTimer *>("Tracking1");
        QVERIFY(watcher->isActive());
        // Leaving: the watcher redraws the arrow normal and stops.
        QCursor::setPos(s.window.mapToGlobal(QPoint(250, 250)));
        // QTRY waits for the watcher's own timer tick, which redraws the arrow and stops the
        // timer.
        QTRY_VERIFY(!watcher->isActive());
        QCOMPARE(s.image("Picture1").pixelColor(0, 0), toQColor(0x8000000F, p));

        s.pressOn("Picture1");
        QCOMPARE(s.image("Picture1").pixelColor(0, 0), toQColor(0x80000010, p));
        QTest::mouseRelease(up, Qt::LeftButton, {}, QPoint(8, 8));
    }

    void noHoverOnAnArrowWhileTheThumbIsDragged()
    {
        Shown s(0);
        // Only the hover style differs from the normal one here, so a hovered arrow would show
        // light at its corner instead of face.
        s.sb->setStateOver(4);
        s.sb->setStateNormal(6);
        QWidget *thumb = s.part("Picture2");
        QCursor::setPos(thumb->mapToGlobal(QPoint(8, 8)));
        QTest::mousePress(thumb, Qt::LeftButton, {}, QPoint(8, 8));
        QCursor::setPos(s.part("Picture1")->mapToGlobal(QPoint(8, 8)));
        // Moves go to the thumb, which holds the mouse while its button is down. The position is
        // mapped from the cursor, so it lies over the up arrow.
        QTest::mouseMove(thumb, thumb->mapFromGlobal(QCursor::pos()));
        QCOMPARE(s.image("Picture1").pixelColor(0, 0), toQColor(0x8000000F, s.sb->palette()));
        QTest::mouseRelease(thumb, Qt::LeftButton, {}, QPoint(8, 8));
    }

    void pictureParts()
    {
        Shown s(0);
        s.sb->setUpButtonNormal(solid(32, 16, Qt::magenta));
        s.sb->setUsePictureUp(true);
        // The part takes the picture's size, and the track (Picture4) starts right below it at y
        // 16.
        QCOMPARE(s.part("Picture1")->size(), QSize(32, 16));
        QCOMPARE(s.part("Picture4")->y(), 16);
        // The picture covers the part up to its last pixel.
        QCOMPARE(s.image("Picture1").pixelColor(31, 15), QColor(Qt::magenta));
        // No hover picture: the part keeps its size and stays blank while hovered.
        QCursor::setPos(s.part("Picture1")->mapToGlobal(QPoint(3, 3)));
        QTest::mouseMove(s.part("Picture1"), QPoint(3, 3));
        QCOMPARE(s.part("Picture1")->size(), QSize(32, 16));
        // With no hover picture set, the hovered part shows the face colour, not the normal
        // picture.
        QCOMPARE(s.image("Picture1").pixelColor(3, 3), toQColor(0x8000000F, s.sb->palette()));
    }

    void thumbAndDownArrowFromPictures()
    {
        Shown s(0); // 17 x 200
        s.sb->setThumbButtonNormal(solid(17, 30, Qt::red));
        s.sb->setThumbButtonHover(solid(17, 30, Qt::green));
        s.sb->setThumbButtonDown(solid(17, 30, Qt::blue));
        s.sb->setDownButtonNormal(solid(17, 24, Qt::cyan));
        s.sb->setDownButtonHover(solid(17, 24, Qt::magenta));
        s.sb->setDownButtonDown(solid(17, 24, Qt::yellow));
        s.sb->setUsePictureThumb(true);
        s.sb->setUsePictureDown(true);
        QWidget *thumb = s.part("Picture2");
        QWidget *down = s.part("Picture3");
        QCOMPARE(thumb->size(), QSize(17, 30));
        // The down arrow is 24 high and ends at the bar's end: 200 - 24 = 176. The track fills y
        // 17..175, which is 176 - 17 = 159 high.
        QCOMPARE(down->geometry(), QRect(0, 176, 17, 24));
        QCOMPARE(s.part("Picture4")->geometry(), QRect(0, 17, 17, 159));
        // Pictures only: no glyph, no edge.
        QCOMPARE(s.image("Picture2").pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(s.image("Picture3").pixelColor(8, 8), QColor(Qt::cyan));
        QCOMPARE(s.image("Picture3").pixelColor(0, 23), QColor(Qt::cyan));

        // Each case pairs a part with its watcher timer's object name and its three picture
        // colours.
        struct Case
        {
            const char *part;
            const char *watcher;
            QColor hover, pressed, normal;
        };
        for (const Case &c : {Case{"Picture2", "Tracking2", Qt::green, Qt::blue, Qt::red},
                              Case{"Picture3", "Tracking3", Qt::magenta, Qt::yellow, Qt::cyan}}) {
            QWidget *w = s.part(c.part);
            QTimer *watcher = s.sb->findChild<QTimer *>(c.watcher);
            QVERIFY(!watcher->isActive());
            QCursor::setPos(w->mapToGlobal(QPoint(8, 8)));
            QTest::mouseMove(w, QPoint(8, 8));
            QCOMPARE(s.image(c.part).pixelColor(8, 8), c.hover);
            QVERIFY(watcher->isActive());
            // Still over it: the watcher keeps watching and redraws nothing.
            QTest::qWait(20);
            QVERIFY(watcher->isActive());
            QCOMPARE(s.image(c.part).pixelColor(8, 8), c.hover);
            // Leaving: one tick draws it normal, then the watcher stops.
            QCursor::setPos(s.window.mapToGlobal(QPoint(250, 250)));
            QTRY_VERIFY(!watcher->isActive());
            QCOMPARE(s.image(c.part).pixelColor(8, 8), c.normal);

            s.pressOn(c.part);
            QCOMPARE(s.image(c.part).pixelColor(8, 8), c.pressed);
            QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(8, 8));
            // The cursor is parked again and the test waits for the watcher to stop, so the next
            // case starts with both watchers idle.
            QCursor::setPos(s.window.mapToGlobal(QPoint(250, 250)));
            QTRY_VERIFY(!watcher->isActive());
        }
    }

    void horizontalTrackEdgeLines()
    {
        // Track length: 200 - 17 - 17 = 166.
        Shown s(1, QSize(200, 17)); // track 166 x 17, thumb at its left
        s.sb->setTrackColor(rgbColour(0, 0, 255));
        const QImage t = s.part("Picture4")->grab().toImage();
        QCOMPARE(t.size(), QSize(166, 17));
        const QColor shadow = toQColor(kSystemButtonShadow, s.sb->palette());
        // The sample columns reach the track's last column, 165. The shadow lines run along rows 0
        // and 16, and the track colour fills rows 1..15.
        for (int x : {17, 100, 165}) {
            QCOMPARE(t.pixelColor(x, 0), shadow);
            QCOMPARE(t.pixelColor(x, 16), shadow);
            QCOMPARE(t.pixelColor(x, 1), QColor(Qt::blue));
            QCOMPARE(t.pixelColor(x, 15), QColor(Qt::blue));
        }
        // No lines across the axis at the track's ends.
        QCOMPARE(t.pixelColor(165, 8), QColor(Qt::blue));
    }

    void trackColourEdgesAndTiles()
    {
        // Track length: 134 - 17 - 17 = 100.
        Shown s(0, QSize(17, 134)); // track 17 x 100
        s.sb->setTrackColor(rgbColour(0, 0, 255));
        QImage t = s.sb->findChild<QWidget *>("Picture4")->grab().toImage();
        QCOMPARE(t.size(), QSize(17, 100));
        const QColor shadow = toQColor(kSystemButtonShadow, s.sb->palette());
        // In the vertical bar the edge lines are columns 0 and 16 instead of rows.
        QCOMPARE(t.pixelColor(0, 50), shadow);
        QCOMPARE(t.pixelColor(16, 99), shadow);
        QCOMPARE(t.pixelColor(8, 50), QColor(Qt::blue));

        // A 10 x 10 tile with a marked corner lands at x 0, 10 and y 0, 10, ..., 100.
        QPixmap tile = solid(10, 10, Qt::green);
        {
            // The painter is scoped so it finishes with the tile before the tile is passed to the
            // bar.
            QPainter p(&tile);
            p.fillRect(0, 0, 1, 1, Qt::red);
        }
        s.sb->setBackgroundPicture(tile);
        s.sb->setValue(100); // move the thumb out of the way of the first rows
        t = s.sb->findChild<QWidget *>("Picture4")->grab().toImage();
        QList<QPoint> marks;
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x)
                if (t.pixelColor(x, y) == QColor(Qt::red))
                    marks << QPoint(x, y);
        // A 17-wide track holds tiles at x 0 and 10, the second one clipped to 7 columns. With 9
        // tile rows at y 0..80, that gives 18 marked corners.
        QCOMPARE(marks.size(), 2 * 9); // rows 0..80 lie above the thumb (at 83..99)
        QVERIFY(marks.contains(QPoint(10, 0)) && marks.contains(QPoint(0, 80)));
        // Without the tile, (0, 65) would be the left shadow line.
        QCOMPARE(t.pixelColor(0, 65), QColor(Qt::green)); // tiles cover the edge lines

        // Bigger than the track: once at (0, 0).
        s.sb->setBackgroundPicture(solid(20, 200, Qt::yellow));
        t = s.sb->findChild<QWidget *>("Picture4")->grab().toImage();
        // A picture larger than the track is drawn once from the origin and clipped, so (16, 10)
        // is yellow.
        QCOMPARE(t.pixelColor(16, 10), QColor(Qt::yellow));
    }

    void minimumLength()
    {
        Shown s(0, QSize(17, 40));
        // A requested length of 40 is raised to 61, and the same minimum holds across the other
        // axis for the horizontal bar.
        QCOMPARE(s.sb->height(), 61);
        Shown h(1, QSize(30, 17));
        QCOMPARE(h.sb->width(), 61);
    }

    void himetric()
    {
        QCOMPARE(ctlScrollbar::HimetricToPixels(847), 32);
        // Converting 16 pixels to himetric and back gives 16 again.
        QCOMPARE(ctlScrollbar::HimetricToPixels(ctlScrollbar::pixelsToHimetric(16)), 16);
        bool ok = true;
        // ok starts true, so only a write of false by the call can make the check pass. The
        // returned value is ignored.
        ctlScrollbar::HimetricToPixels(40000 * 27, &ok);
        QVERIFY(!ok);
    }
};

QTEST_MAIN(TestScrollbarDrawing)
#include "tst_scrollbar_drawing.moc"
