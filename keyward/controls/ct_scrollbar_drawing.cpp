// The scroll bar's drawing and layout: the refresh rebuilds every part from the properties and
// the pointer flags.
#include "keyward/controls/ct_scrollbar.h"

#include <QPainter>

#include <cmath>

namespace {

// Thickness in pixels of an arrow or thumb drawn without a picture. The glyph's fixed centre of 9
// along the axis is measured inside this length.
constexpr int kPartSize = 17;
constexpr OleColor kButtonFace = 0x8000000Fu;
constexpr OleColor k3DDarkShadow = 0x80000015u;
constexpr OleColor k3DLight = 0x80000016u;

// Edge style of a state property to the edge bits: 1 raised outer, 2 sunken outer, 4 raised
// inner, 8 sunken inner.
int edgeBits(int style)
{
    // Style 0 gives 5, raised outer and raised inner rings; 1 gives 10, both sunken; 2 and 3 mix
    // the two; 4 and 5 draw only the outer ring. Any other style gives 0 and draws no edge.
    switch (style) {
    case 0:
        return 5;
    case 1:
        return 10;
    case 2:
        return 9;
    case 3:
        return 6;
    case 4:
        return 1;
    case 5:
        return 2;
    default:
        return 0;
    }
}

// std::nearbyint follows the current rounding mode. Under the default mode halves go to the even
// neighbour, so 2.5 gives 2 and 3.5 gives 4, unlike the half-up rounding in DrawArrowGlyph.
int roundHalfEven(double v)
{
    return int(std::nearbyint(v));
}

// A line from (x0, y0) to (x1, y1), axis-parallel, leaving out the end point.
void line(QImage &img, int x0, int y0, int x1, int y1, const QColor &c)
{
    // In both directions the start point is drawn and the end point left out: from x0 5 to x1 2
    // the fill covers 3, 4 and 5. A single point or a slanted line draws nothing.
    QPainter p(&img);
    if (y0 == y1) {
        if (x1 > x0)
            p.fillRect(QRect(x0, y0, x1 - x0, 1), c);
        else if (x1 < x0)
            p.fillRect(QRect(x1 + 1, y0, x0 - x1, 1), c);
    } else if (x0 == x1) {
        if (y1 > y0)
            p.fillRect(QRect(x0, y0, 1, y1 - y0), c);
        else
            p.fillRect(QRect(x0, y1 + 1, 1, y0 - y1), c);
    }
}

// One ring of a 3-D edge: top and left in one colour, then bottom and right in the other, which
// take the two far corners.
void ring(QImage &img, QRect r, const QColor &topLeft, const QColor &bottomRight)
{
    // An empty rectangle draws nothing.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // rr and b are one past the right and bottom edges. Through line's end-point rule, for a 17 by
    // 17 rect the top row covers x 0 to 15 and the right column covers y 0 to 16, so the
    // bottom-right colour owns both far corners.
    const int l = r.left(), t = r.top(), rr = r.left() + r.width(), b = r.top() + r.height();
    line(img, l, t, rr - 1, t, topLeft);
    line(img, l, t, l, b - 1, topLeft);
    line(img, l, b - 1, rr, b - 1, bottomRight);
    line(img, rr - 1, t, rr - 1, b, bottomRight);
}

} // namespace

// Two resize calls, each keeping the other side at its current value; the end size is width by
// height.
void ctlScrollbar::SizePart(QWidget &part, int width, int height)
{
    part.resize(width, part.height());
    part.resize(part.width(), height);
}

// One axis at a time, like SizePart; the end position is (left, top).
void ctlScrollbar::MovePart(QWidget &part, int left, int top)
{
    part.move(left, part.y());
    part.move(part.x(), top);
}

// Picture1 goes at the start, Picture3 flush with the far end, and Picture4 fills the gap. With H
// 50 and 17-pixel ends, Picture3 goes to 33 and Picture4 to 17 with height 16. When the ends
// overlap the gap is negative and Picture4 keeps its old size. Picture2 is not placed here.
void ctlScrollbar::ArrangeParts()
{
    const int W = width();
    const int H = height();
    if (vertical()) {
        MovePart(*Picture1, 0, 0);
        MovePart(*Picture3, 0, H - Picture3->height());
        MovePart(*Picture4, 0, Picture1->height());
        const int h = Picture3->y() - Picture4->y();
        if (h >= 0)
            SizePart(*Picture4, W, h);
    } else {
        MovePart(*Picture1, 0, 0);
        MovePart(*Picture3, W - Picture3->width(), 0);
        MovePart(*Picture4, Picture1->width(), 0);
        const int w = Picture3->x() - Picture4->x();
        if (w >= 0)
            SizePart(*Picture4, w, H);
    }
}

// The outer ring covers the full part and the inner ring sits one pixel in. Raised rings are lit
// at top and left, sunken rings the other way round. Where both bits of a ring are set, the lower
// bit wins.
void ctlScrollbar::drawEdge(ScrollbarPart &part, int style)
{
    const int bits = edgeBits(style);
    const QPalette &pal = palette();
    const QColor light = toQColor(k3DLight, pal);
    const QColor dark = toQColor(k3DDarkShadow, pal);
    const QColor shadow = toQColor(kSystemButtonShadow, pal);
    const QColor highlight = toQColor(kSystem3DHighlight, pal);
    QRect r(0, 0, part.width(), part.height());
    if (bits & 1)
        ring(part.surface(), r, light, dark);
    else if (bits & 2)
        ring(part.surface(), r, shadow, highlight);
    r.adjust(1, 1, -1, -1);
    if (bits & 4)
        ring(part.surface(), r, highlight, shadow);
    else if (bits & 8)
        ring(part.surface(), r, dark, light);
}

// Across the axis the centre is half the control's thickness, rounded half up (17 gives 9). Along
// the axis it is a fixed 9 from the part's start. A pressed glyph shifts one pixel right and down.
void ctlScrollbar::DrawArrowGlyph(ScrollbarPart &part, bool pressed, bool upOrLeft)
{
    const QColor c = toQColor(kSystemButtonText, palette());
    int cx, cy;
    if (vertical()) {
        cx = int(std::floor(width() / 2.0 + 0.5));
        cy = 9;
    } else {
        cx = 9;
        cy = int(std::floor(height() / 2.0 + 0.5));
    }
    if (pressed) {
        ++cx;
        ++cy;
    }
    QImage &img = part.surface();
    // An up or left glyph gets four rows of 1, 3, 5 and 7 pixels, starting at the tip. A down or
    // right glyph gets 7, 5, 3 and 1, so its tip ends the glyph on the far side.
    for (int k = 0; k < 4; ++k) {
        if (vertical() && upOrLeft)
            line(img, cx - 1 - k, cy - 2 + k, cx + k, cy - 2 + k, c);
        else if (vertical())
            line(img, cx - 4 + k, cy - 3 + k, cx + 3 - k, cy - 3 + k, c);
        else if (upOrLeft)
            line(img, cx - 2 + k, cy - 1 - k, cx - 2 + k, cy + k, c);
        else
            line(img, cx - 3 + k, cy - 4 + k, cx - 3 + k, cy + 3 - k, c);
    }
}

// Draws an arrow or the thumb for the current pointer state; the track returns at once. A part
// shows pressed only while the pointer is over it and its own flag is set. It shows hover only
// while no other part is pressed or dragged, so a drag passing over an arrow leaves that arrow
// plain.
void ctlScrollbar::drawPart(ScrollbarPart &part)
{
    bool usePictures = false;
    const QPixmap *normal = nullptr, *hoverPic = nullptr, *downPic = nullptr;
    bool flag = false;
    bool blocked = false;
    QTimer *watcher = nullptr;
    switch (part.role()) {
    case ScrollbarPart::UpArrow:
        usePictures = m_UsePictureUp;
        normal = &m_UpButtonNormal, hoverPic = &m_UpButtonHover, downPic = &m_UpButtonDown;
        flag = UpPressed;
        blocked = PageDownPressed || PageUpPressed || ThumbDragging || DownPressed;
        watcher = &Tracking1;
        break;
    case ScrollbarPart::Thumb:
        usePictures = m_UsePictureThumb;
        normal = &m_ThumbButtonNormal, hoverPic = &m_ThumbButtonHover, downPic = &m_ThumbButtonDown;
        flag = ThumbDragging;
        blocked = PageDownPressed || PageUpPressed || UpPressed || DownPressed;
        watcher = &Tracking2;
        break;
    case ScrollbarPart::DownArrow:
        usePictures = m_UsePictureDown;
        normal = &m_DownButtonNormal, hoverPic = &m_DownButtonHover, downPic = &m_DownButtonDown;
        flag = DownPressed;
        blocked = PageDownPressed || PageUpPressed || ThumbDragging || UpPressed;
        watcher = &Tracking3;
        break;
    case ScrollbarPart::Track:
        return;
    }
    const bool over = IsMouseOver(&part);
    const bool pressed = over && flag;
    const bool hover = over && !pressed && !blocked;
    const bool isArrow = part.role() != ScrollbarPart::Thumb;
    const bool upOrLeft = part.role() == ScrollbarPart::UpArrow;

    // Without pictures the part is cut to kPartSize along the axis and to the control's full
    // thickness across it. The layout is then redone, because the track spans the gap between the
    // ends.
    if (!usePictures) {
        if (vertical())
            SizePart(part, width(), kPartSize);
        else
            SizePart(part, kPartSize, height());
        part.Cls(); // the surface follows the new size
        ArrangeParts();
        if (pressed) {
            if (isArrow)
                DrawArrowGlyph(part, true, upOrLeft);
            drawEdge(part, m_StateDown);
        } else {
            if (isArrow)
                DrawArrowGlyph(part, false, upOrLeft);
            // The watcher is started only when idle, so repeated hover draws do not restart its
            // interval.
            if (hover) {
                drawEdge(part, m_StateOver);
                if (!watcher->isActive())
                    watcher->start();
            } else {
                drawEdge(part, m_StateNormal);
            }
        }
        return;
    }

    // Pressed wins over hover, and hover over normal. Each side goes through himetric and back,
    // and is applied only if its conversion reports success. A null picture leaves the part's size
    // and surface as they were.
    const QPixmap &pic = pressed ? *downPic : hover ? *hoverPic : *normal;
    if (!pic.isNull()) {
        bool okH = false, okW = false;
        const int h = HimetricToPixels(pixelsToHimetric(pic.height()), &okH);
        const int w = HimetricToPixels(pixelsToHimetric(pic.width()), &okW);
        if (okH)
            part.resize(part.width(), h);
        if (okW)
            part.resize(w, part.height());
        part.Cls();
        QPainter p(&part.surface());
        p.drawPixmap(0, 0, pic);
    }
    ArrangeParts();
    if (hover && !watcher->isActive())
        watcher->start();
}

// Tiles the background picture over the track from its top-left corner. A zero tile side would
// keep the loops from advancing, hence the early return.
void ctlScrollbar::tileBackground()
{
    const QPixmap &pic = m_BackgroundPicture;
    if (pic.isNull())
        return;
    bool okH = false, okW = false;
    const int h = HimetricToPixels(pixelsToHimetric(pic.height()), &okH);
    const int w = HimetricToPixels(pixelsToHimetric(pic.width()), &okW);
    if (!okH || !okW || h == 0 || w == 0)
        return;
    const int W = Picture4->width();
    const int H = Picture4->height();
    QPainter p(&Picture4->surface());
    // A row repeats while x is at most W. With W 50 and w 16, copies go at 0, 16, 32 and 48, the
    // last one clipped. A track no wider than one tile gets a single copy.
    auto rowAt = [&](int y) {
        if (W > w) {
            for (int x = 0; x <= W; x += w)
                p.drawPixmap(x, y, pic);
        } else {
            p.drawPixmap(0, y, pic);
        }
    };
    // Rows step by the tile height by the same rule as the columns.
    if (H > h) {
        for (int y = 0; y <= H; y += h)
            rowAt(y);
    } else {
        rowAt(0);
    }
}

// Full refresh: clear, lay out, draw each part, and place Picture2 from the model's thumb offset.
// Only then is the value derived, from the offset just applied.
void ctlScrollbar::RedrawScrollbar()
{
    const QColor face = toQColor(kButtonFace, palette());
    Picture1->setBackColor(face);
    Picture2->setBackColor(face);
    Picture3->setBackColor(face);
    Picture1->Cls();
    Picture2->Cls();
    Picture3->Cls();
    Picture4->Cls();
    ArrangeParts();
    drawPart(*Picture1);
    drawPart(*Picture2);
    drawPart(*Picture3);

    // Halves of the offset go to the even pixel, so 10.5 places Picture2 at 10.
    if (vertical())
        Picture2->move(0, roundHalfEven(m_pos.ThumbPosition));
    else
        Picture2->move(roundHalfEven(float(m_pos.ThumbPosition)), 0);

    m_pos.updateValue(freeLength());

    Picture4->setBackColor(toQColor(m_TrackColor, palette()));
    const QColor shadow = toQColor(kSystemButtonShadow, palette());
    const int W = Picture4->width();
    const int H = Picture4->height();
    // Shadow lines run along both long sides of the track. Because line leaves out its end point
    // and the end is one past the edge, each line covers the full length.
    if (vertical()) {
        line(Picture4->surface(), 0, 0, 0, H, shadow);
        line(Picture4->surface(), W - 1, 0, W - 1, H, shadow);
    } else {
        line(Picture4->surface(), 0, 0, W, 0, shadow);
        line(Picture4->surface(), 0, H - 1, W, H - 1, shadow);
    }
    // Tiles go on last, over the back colour and the shadow lines.
    tileBackground();
    Picture1->update();
    Picture2->update();
    Picture3->update();
    Picture4->update();
}
