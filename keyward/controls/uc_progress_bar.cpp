/*
 * Draws a progress bar into an off-screen RGB32 image and copies it onto the widget in paint; the
 * look is chosen by the Scrolling value. Each setter stores its value, and most then call
 * DrawProgressBar. DrawProgressBar renders into the buffer only when the picture key (everything
 * the picture depends on) differs from the key last drawn. render rebuilds ClientRect from the
 * widget's size on each call; the block looks rely on CalcBarRect moving ClientRect.left in by 3
 * and on DrawFrame moving it back. The value is held as a percentage, converted through Min and
 * Max on the way in and out.
 */
#include "keyward/controls/uc_progress_bar.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include <cfenv>
#include <cmath>
#include <limits>

// Rounds to the nearest int, with halves going to the even neighbour under the default rounding
// mode: 2.5 gives 2 and 3.5 gives 4. NaN and infinities give 0, and results beyond int are clamped
// to its bounds instead of overflowing the cast.
int roundHalfEven(double v)
{
    if (!std::isfinite(v))
        return 0;
    const double r = std::nearbyint(v); // the default rounding mode: nearest, halves to even
    if (r > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (r < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(r);
}

namespace {

int clampChannel(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Resolves a system colour code, such as those in kEdgeColours, to its current RGB through
// TranslateColor before the channels are split.
QRgb qrgbOf(OleColor c)
{
    const OleColor t = TranslateColor(c);
    return qRgb(redOf(t), greenOf(t), blueOf(t));
}

constexpr OleColor kBlack = 0;
constexpr OleColor kWhite = 0xFFFFFF;

// The system colours of the 3-D edges: light, dark shadow, shadow, highlight.
constexpr OleColor kEdgeColours[4] = {0x80000016u, 0x80000015u, 0x80000010u, 0x80000014u};

// Writes `c` into pixels [x0, x1) of row y, clipped to the image (RGB32, as every drawing
// surface of the bar is).
void span(QImage &dc, int y, int x0, int x1, QRgb c)
{
    if (y < 0 || y >= dc.height())
        return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, dc.width());
    if (x0 >= x1)
        return;
    QRgb *row = reinterpret_cast<QRgb *>(dc.scanLine(y));
    std::fill(row + x0, row + x1, c);
}

} // namespace

// Raises each channel toward 255 with a as its floor, computing a + (255 - a) * x / 255 in integer
// arithmetic. With a = 150, a channel of 0 becomes 150, 100 becomes 191 and 255 stays 255.
OleColor LightenColor(OleColor c, int a)
{
    const OleColor t = TranslateColor(c);
    auto ch = [a](int x) { return std::min(255, a + ((255 - a) * x) / 255); };
    return rgbColour(ch(redOf(t)), ch(greenOf(t)), ch(blueOf(t)));
}

// Weights c1 by a / 255 and c2 by the rest, rounding each channel half to even. With a = 200 and
// c2 black, a red of 255 becomes 200; with a = 255, c1's channels come back unchanged.
OleColor BlendColor(OleColor c1, OleColor c2, int a)
{
    const OleColor t1 = TranslateColor(c1), t2 = TranslateColor(c2);
    auto ch = [a](int x1, int x2) {
        return clampChannel(roundHalfEven((255 - a) * x2 / 255.0 + a * x1 / 255.0));
    };
    return rgbColour(ch(redOf(t1), redOf(t2)), ch(greenOf(t1), greenOf(t2)),
                     ch(blueOf(t1), blueOf(t2)));
}

// Turns a value into the stored percentage as v * 100 / max + min, rounded. The product is taken
// in 64 bits, so a v beyond about 21 million is refused instead of wrapping. A max of zero and a
// result outside int are refused too. With v = 50, max = 200 and min = 0, the result is 25.
std::optional<int> percentFromValue(int v, int max, int min)
{
    const long long scaled = static_cast<long long>(v) * 100;
    if (scaled > std::numeric_limits<int>::max() || scaled < std::numeric_limits<int>::min())
        return std::nullopt;
    if (max == 0)
        return std::nullopt;
    const double p = double(scaled) / max + min;
    if (p > std::numeric_limits<int>::max() || p < std::numeric_limits<int>::min())
        return std::nullopt;
    return roundHalfEven(p);
}

// Reverses percentFromValue as p / 100 * max, divided by min when min is positive and by 1
// otherwise. With p = 25, max = 200 and min = 0, this gives 50.
int valueFromPercent(int p, int max, int min)
{
    const double divisor = min <= 0 ? 1.0 : double(min);
    return roundHalfEven((p / 100.0 * max) / divisor);
}

ProgressBarCore::ProgressBarCore(bool updater, QWidget *parent)
    : QWidget(parent)
    , m_updater(updater)
    , m_hWnd(this)
{
    // The white window colour and opaque painting go together, because paint covers every pixel
    // itself. The buffer is made for whatever size the widget has at this point.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setDrawingDC();
    m_color = TranslateColor(kSystemHighlight);
}

ProgressBarCore::~ProgressBarCore()
{
    ReleaseBuffer();
}

// ---- properties ----

void ProgressBarCore::setBrushStyle(int v)
{
    // No redraw here; the brush style is part of the picture key, so the next DrawProgressBar or
    // paint picks it up.
    m_brushStyle = v;
    emit PropertyChanged("BrushStyle");
}

void ProgressBarCore::setColor(OleColor v)
{
    // Stored already translated, so the picture key and every drawing step see plain RGB.
    m_color = TranslateColor(v);
    DrawProgressBar();
}

void ProgressBarCore::setFont(const QFont &v)
{
    // Neither signal nor redraw; the font is in the picture key, so the next paint renders the
    // caption with it.
    m_font = v;
}

void ProgressBarCore::setImage(const QPixmap &v)
{
    m_image = v;
    emit PropertyChanged("Image");
    DrawProgressBar();
}

void ProgressBarCore::setMin(int v)
{
    // Min and Max neither change the stored percentage nor redraw; they only change how later
    // values are converted in and out.
    m_min = v;
    emit PropertyChanged("Min");
}

void ProgressBarCore::setMax(int v)
{
    m_max = v;
    emit PropertyChanged("Max");
}

void ProgressBarCore::setOrientation(int v)
{
    m_orientation = v;
    emit PropertyChanged("Orientation");
    DrawProgressBar();
}

void ProgressBarCore::setScrolling(int v)
{
    m_scrolling = v;
    emit PropertyChanged("Scrolling");
    DrawProgressBar();
}

void ProgressBarCore::setShowText(bool v)
{
    m_showText = v;
    emit PropertyChanged("ShowText");
    DrawProgressBar();
}

int ProgressBarCore::Value() const
{
    // Converts the stored percentage back through the current Max and Min, so changing either of
    // them changes what this returns.
    return valueFromPercent(m_p, m_max, m_min);
}

bool ProgressBarCore::setValue(int v)
{
    // A value that cannot be converted leaves the percentage and the picture untouched and returns
    // false.
    const auto p = percentFromValue(v, m_max, m_min);
    if (!p)
        return false;
    m_p = *p;
    DrawProgressBar();
    return true;
}

// ---- saving and loading ----

void ProgressBarCore::WriteProperties(PropertyStore &bag) const
{
    // Each key given to write is dropped from the bag when it equals its default. A null image
    // removes any Image key written before.
    bag.writeAlways("Font", m_font);
    bag.write("BrushStyle", m_brushStyle, 4);
    bag.write("Color", m_color, kSystemHighlight);
    if (m_image.isNull())
        bag.remove("Image");
    else
        bag.writeAlways("Image", m_image);
    bag.write("Max", m_max, 100);
    bag.write("Min", m_min, 0);
    bag.write("Orientation", m_orientation, 0);
    bag.write("Scrolling", m_scrolling, 0);
    bag.write("ShowText", m_showText, false);
    bag.write("Value", m_p, 0);
    // The updater variant has no second value, second colour or double-value option, so it stops
    // here.
    if (m_updater)
        return;
    bag.write("Value2", m_p2, 0);
    bag.write("Color2", m_color2, kSystemHighlight);
    bag.write("DoubleValOnMetal", m_doubleValOnMetal, false);
}

void ProgressBarCore::ReadProperties(const PropertyStore &bag)
{
    m_font = bag.read("Font", QFont()).value<QFont>();
    m_brushStyle = bag.read("BrushStyle", 4).toInt();
    setColor(bag.read("Color", kSystemHighlight).toUInt());
    if (!m_updater)
        static_cast<ucProgressBar *>(this)->setColor2(
            bag.read("Color2", kSystemHighlight).toUInt());
    m_image = bag.read("Image", QPixmap()).value<QPixmap>();
    // Max and Min are set before Value because setValue converts through them; a Value read
    // earlier would be scaled by the previous range.
    setMax(bag.read("Max", 100).toInt());
    setMin(bag.read("Min", 0).toInt());
    setOrientation(bag.read("Orientation", 0).toInt());
    setScrolling(bag.read("Scrolling", 0).toInt());
    setShowText(bag.read("ShowText", false).toBool());
    setValue(bag.read("Value", 0).toInt());
    if (m_updater)
        return;
    static_cast<ucProgressBar *>(this)->setValue2(bag.read("Value2", 0).toInt());
    m_doubleValOnMetal = bag.read("DoubleValOnMetal", false).toBool();
}

// ---- the off-screen buffer ----

QImage *ProgressBarCore::EnsureBuffer(int width, int height)
{
    // An existing buffer only grows: it is remade when either side exceeds it and kept when the
    // widget shrinks, so a buffer larger than the widget is normal. With no buffer yet, the
    // updater variant needs both sides positive, while the other variant needs only a positive
    // sum.
    if (!m_buffer.isNull()) {
        if (width > m_buffer.width() || height > m_buffer.height())
            CreateBuffer(width, height);
    } else if (m_updater ? (width > 0 && height > 0) : (width + height > 0)) {
        CreateBuffer(width, height);
    }
    return m_buffer.isNull() ? nullptr : &m_buffer;
}

void ProgressBarCore::CreateBuffer(int width, int height)
{
    // The generation count is part of the picture key, so a new buffer, which starts black, gets
    // rendered by the next drawBuffer before being shown.
    ReleaseBuffer();
    ++m_bufferGeneration;
    // A bitmap of no width or height is still a bitmap; give it one pixel.
    QImage img(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    // A failed allocation leaves no buffer, which EnsureBuffer reports as null.
    if (img.isNull())
        return;
    img.fill(Qt::black);
    m_buffer = img;
}

void ProgressBarCore::ReleaseBuffer()
{
    m_buffer = QImage();
}

void ProgressBarCore::setDrawingDC()
{
    // With no buffer, m_dc is null and paint falls back to rendering into a fresh image each time.
    // BufferMade stays true once any buffer has been made.
    if (QImage *dc = EnsureBuffer(width(), height())) {
        m_dc = dc;
        BufferMade = true;
    } else {
        m_dc = nullptr;
    }
}

void ProgressBarCore::resizeEvent(QResizeEvent *)
{
    // A resize may grow the buffer, and the new size also changes the picture key, so the next
    // paint renders again.
    setDrawingDC();
}

// ---- drawing ----

ProgressBarCore::PictureKey ProgressBarCore::pictureKey() const
{
    // Collects everything render reads. The percentage is capped at 100, as render caps it; the
    // image is identified by its cache key; and the four edge colours are resolved now, so a
    // change in the system colours also makes the key differ.
    const QRect cr = m_hWnd ? m_hWnd->rect() : rect();
    PictureKey k{std::min(m_p, 100),
                 m_p2,
                 m_scrolling,
                 m_orientation,
                 m_brushStyle,
                 cr.width(),
                 cr.height(),
                 m_bufferGeneration,
                 quint64(m_image.cacheKey()),
                 m_color,
                 m_color2,
                 {},
                 m_showText,
                 m_doubleValOnMetal,
                 m_font};
    for (int i = 0; i < 4; ++i)
        k.edges[i] = TranslateColor(kEdgeColours[i]);
    return k;
}

bool ProgressBarCore::drawBuffer()
{
    // Renders into the buffer only when the key differs from the last one drawn, and reports
    // whether it did. With no buffer, nothing is drawn and the result is false.
    if (!m_dc)
        return false;
    PictureKey key = pictureKey();
    if (m_drawn == key)
        return false;
    render(*m_dc);
    m_drawn = std::move(key);
    return true;
}

void ProgressBarCore::DrawProgressBar()
{
    // Capping m_p here keeps the caption and the saved percentage at 100 at most.
    if (m_p > 100)
        m_p = 100;
    // A value that leaves the picture as it is (the percentage moves about a hundred times in a
    // download of 512 entries) costs no drawing and no paint.
    if (!m_dc || drawBuffer())
        update(); // the copy onto the control's own surface happens in its paint
}

QImage ProgressBarCore::renderImage()
{
    // Returns the bar's picture as a separate image on white, at the widget's size and at least 1
    // by 1. With a buffer, the buffer is brought up to date and copied; without one, the picture
    // is rendered straight into the result.
    QImage out(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    if (m_dc) {
        drawBuffer();
        pDraw(p, 0, 0, width(), height(), 0, 0);
    } else {
        render(out);
    }
    return out;
}

void ProgressBarCore::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_dc) {
        // The buffer holds the picture; it is drawn here only when something it shows changed
        // without a redraw (the caption's font, the size, the system colours).
        drawBuffer();
        pDraw(p, 0, 0, width(), height(), 0, 0);
    } else {
        // Without a buffer, the picture is rendered into a throwaway image on every paint.
        QImage own(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
        render(own);
        p.drawImage(0, 0, own);
    }
}

void ProgressBarCore::pDraw(QPainter &hDC, int xSrc, int ySrc, int WidthSrc, int HeightSrc,
                            int xDst, int yDst)
{
    if (m_buffer.isNull())
        return;
    // A width or height of zero or less copies the whole buffer along that side.
    const int w = WidthSrc <= 0 ? m_buffer.width() : WidthSrc;
    const int h = HeightSrc <= 0 ? m_buffer.height() : HeightSrc;
    hDC.drawImage(QPoint(xDst, yDst), m_buffer, QRect(xSrc, ySrc, w, h));
}

void ProgressBarCore::render(QImage &dc)
{
    if (m_p > 100)
        m_p = 100;
    // The constructor sets m_hWnd to this widget; the widget's own rect is the fallback when
    // m_hWnd is null.
    const QRect cr = m_hWnd ? m_hWnd->rect() : rect();
    W = cr.width();
    H = cr.height();
    // ClientRect is rebuilt on every render because CalcBarRect and DrawMetal shift its left edge
    // and DrawFrame shifts it back.
    ClientRect = {0, 0, W, H};
    // Style 6 starts from black; every other style starts from white.
    fillRectSolid(dc, ClientRect, m_scrolling == 6 ? kBlack : kWhite);
    // Values 0, 1, 2 and any unlisted value share the block-bar path. Only 0 adds the white gaps
    // between blocks, and 2 draws three shifting strips in DrawFill.
    switch (m_scrolling) {
    case 3:
        DrawFlat(dc);
        break;
    case 4:
        DrawEtched(dc);
        break;
    case 5:
        DrawShaded(dc);
        break;
    case 6:
        DrawDark(dc);
        break;
    case 7:
        DrawHatched(dc);
        break;
    case 8:
        DrawPattern(dc);
        break;
    case 9:
        DrawMetal(dc);
        break;
    case 0:
        CalcBarRect();
        DrawFill(dc);
        DrawBlockGaps(dc);
        DrawFrame(dc);
        break;
    default: // 1, 2 and every other value
        CalcBarRect();
        DrawFill(dc);
        DrawFrame(dc);
        break;
    }
    // The caption is drawn last so it sits over the fill; DrawCaption returns early when ShowText
    // is off.
    DrawCaption(dc);
}

void ProgressBarCore::setPixel(QImage &dc, int x, int y, OleColor c)
{
    if (x >= 0 && y >= 0 && x < dc.width() && y < dc.height())
        reinterpret_cast<QRgb *>(dc.scanLine(y))[x] = qrgbOf(c);
}

void ProgressBarCore::fillRectSolid(QImage &dc, Rect r, OleColor c)
{
    const QRgb v = qrgbOf(c);
    // Rect edges are exclusive on the right and bottom; rows are clipped here and columns in span.
    const int t = std::max(r.top, 0), b = std::min(r.bottom, dc.height());
    for (int y = t; y < b; ++y)
        span(dc, y, r.left, r.right, v);
}

void ProgressBarCore::frameRect(QImage &dc, Rect r, OleColor c)
{
    // Draws a one-pixel border just inside r as four one-pixel strips; an empty rectangle draws
    // nothing.
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    fillRectSolid(dc, {r.left, r.top, r.right, r.top + 1}, c);
    fillRectSolid(dc, {r.left, r.bottom - 1, r.right, r.bottom}, c);
    fillRectSolid(dc, {r.left, r.top, r.left + 1, r.bottom}, c);
    fillRectSolid(dc, {r.right - 1, r.top, r.right, r.bottom}, c);
}

void ProgressBarCore::DrawLine(int X, int Y, int Width, int Height, QImage &cHdc, OleColor Color)
{
    // A one-pixel line whose end point is not drawn. The bar's lines are nearly all level or
    // upright (every gradient is one per row or column): those are written as runs.
    const QRgb v = qrgbOf(Color);
    // For a level line, a line running right covers X to Width - 1 and one running left covers
    // Width + 1 to X, so the start is drawn and the end is not. A line whose two ends meet draws
    // nothing.
    if (Y == Height) {
        if (X < Width)
            span(cHdc, Y, X, Width, v);
        else if (X > Width)
            span(cHdc, Y, Width + 1, X + 1, v);
        return;
    }
    // An upright line follows the same rule on rows: the start row is drawn and the end row is
    // not.
    if (X == Width) {
        if (X < 0 || X >= cHdc.width())
            return;
        const int from = Y < Height ? Y : Height + 1, to = Y < Height ? Height : Y + 1;
        for (int y = std::max(from, 0); y < std::min(to, cHdc.height()); ++y)
            reinterpret_cast<QRgb *>(cHdc.scanLine(y))[X] = v;
        return;
    }
    // Any other slope steps with Bresenham's integer error term until it reaches the end point,
    // which is left undrawn. Pixels outside the image are skipped but still stepped through.
    int x = X, y = Y;
    const int dx = std::abs(Width - X), dy = -std::abs(Height - Y);
    const int sx = X < Width ? 1 : -1, sy = Y < Height ? 1 : -1;
    int err = dx + dy;
    while (!(x == Width && y == Height)) {
        if (x >= 0 && y >= 0 && x < cHdc.width() && y < cHdc.height())
            reinterpret_cast<QRgb *>(cHdc.scanLine(y))[x] = v;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// The corner arguments are read differently by direction. With bH set, X2 is the number of columns
// past X and Y2 is the end row, so X2 + 1 upright lines run from X. With bH clear, Y2 is the
// number of rows past Y and X2 is the end column. Line i gets the end colour moved i steps toward
// the start colour, rounded and clamped per channel. A negative count draws nothing. Both colours
// are translated in place.
void ProgressBarCore::DrawGradient(OleColor &lEndColor, OleColor &lStartcolor, int X, int Y, int X2,
                                   int Y2, QImage &hDC, bool bH)
{
    lEndColor = TranslateColor(lEndColor);
    lStartcolor = TranslateColor(lStartcolor);
    const int n = bH ? X2 : Y2;
    // A step over no lines fails and is skipped: the one line keeps the first colour.
    float sr = 0, sg = 0, sb = 0;
    if (n != 0) {
        sr = float(redOf(lStartcolor) - redOf(lEndColor)) / float(n);
        sg = float(greenOf(lStartcolor) - greenOf(lEndColor)) / float(n);
        sb = float(blueOf(lStartcolor) - blueOf(lEndColor)) / float(n);
    }
    for (int i = 0; i <= n; ++i) {
        const OleColor c =
            rgbColour(clampChannel(roundHalfEven(redOf(lEndColor) + double(sr) * i)),
                      clampChannel(roundHalfEven(greenOf(lEndColor) + double(sg) * i)),
                      clampChannel(roundHalfEven(blueOf(lEndColor) + double(sb) * i)));
        if (bH)
            DrawLine(X + i, Y, X + i, Y2, hDC, c);
        else
            DrawLine(X, Y + i, X2, Y + i, hDC, c);
    }
}

static void gradient(ProgressBarCore &bar, OleColor a, OleColor b, int x, int y, int x2, int y2,
                     QImage &dc, bool bH)
{
    // The colours are copies, so DrawGradient translating them in place leaves the caller's values
    // as they were.
    bar.DrawGradient(a, b, x, y, x2, y2, dc, bH);
}

// The platform's 3-D edges, outer border on the rectangle, inner one pixel inside it.
void ProgressBarCore::drawEdge(QImage &dc, Rect r, bool raisedOuter, bool sunkenOuter,
                               bool raisedInner, bool sunkenInner)
{
    const OleColor light = TranslateColor(kEdgeColours[0]), dark = TranslateColor(kEdgeColours[1]);
    const OleColor shadow = TranslateColor(kEdgeColours[2]);
    const OleColor hilight = TranslateColor(kEdgeColours[3]);
    // Left and top take the first colour, bottom and right the second. Because DrawLine leaves
    // each end point undrawn, the left line covers rows top + 1 to bottom - 1, the top and bottom
    // lines cover columns left to right - 2, and the right line covers rows top to bottom - 1.
    auto border = [&](Rect q, OleColor lt, OleColor rb) {
        DrawLine(q.left, q.bottom - 1, q.left, q.top, dc, lt);
        DrawLine(q.left, q.top, q.right - 1, q.top, dc, lt);
        DrawLine(q.left, q.bottom - 1, q.right - 1, q.bottom - 1, dc, rb);
        DrawLine(q.right - 1, q.bottom - 1, q.right - 1, q.top - 1, dc, rb);
    };
    if (raisedOuter)
        border(r, light, dark);
    if (sunkenOuter)
        border(r, shadow, hilight);
    const Rect in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    if (raisedInner)
        border(in, hilight, shadow);
    if (sunkenInner)
        border(in, dark, light);
}

void ProgressBarCore::CalcBarRect()
{
    // Block style 0 steps in 8 pixels (a 6-pixel block plus a 2-pixel gap); every other style
    // steps in 2. The fraction is m_p / 98, so the bar reaches the right side a little before 100.
    BlockWidth = m_scrolling == 0 ? 6 : 0;
    BlockGap = 2;
    const int s = BlockWidth + BlockGap;
    ClientRect.left += 3;
    BarRect = ClientRect;
    m_f = m_p / 98.0;
    if (m_f < 0)
        m_f = 0;
    if (m_orientation == 0) {
        // In a horizontal bar, the end is snapped down to a whole number of steps from the left
        // edge. With W = 100 and m_p = 49, x = round(97 * 0.5 + 3) = 52, and then 52 - (49 % 8) =
        // 51.
        int x = roundHalfEven((W - ClientRect.left) * m_f + ClientRect.left);
        x = x - ((x - BarRect.left) % s);
        BarRect.right = std::max(x, ClientRect.left);
    } else {
        m_f = 1 - m_f;
        // In a vertical bar, the fraction is flipped so the top rises as the value grows, and it
        // is then snapped to steps counted from the bottom. C++ keeps the remainder's sign, so
        // with H = 100 and s = 8, a y of 51 becomes 51 - (-49 % 8) = 52, moving toward the bottom.
        int y = roundHalfEven((H - ClientRect.top) * m_f + ClientRect.top);
        y = y - ((y - BarRect.bottom) % s);
        BarRect.top = std::min(y, H);
    }
}

void ProgressBarCore::DrawFill(QImage &dc)
{
    const OleColor e = LightenColor(m_color, 150);
    if (m_orientation == 0) {
        // A bar that would end before x = 15 is set to end at 12, so even a small value shows a
        // stub. An end within 4 pixels of the right side is pulled back by 4.
        if (BarRect.right < 15)
            BarRect.right = 12;
        const int r = BarRect.right + 4 > W ? BarRect.right - 4 : BarRect.right;
        if (m_scrolling != 2) {
            // Three bands: 7 rows fading from the lightened colour at row 3 to the bar colour, a
            // solid middle from row 8 to H - 8, and 7 rows from row H - 10 fading from the bar
            // colour back to the light tint.
            gradient(*this, e, m_color, 4, 3, r, 6, dc, false);
            fillRectSolid(dc, {4, 8, r, H - 8}, m_color);
            gradient(*this, m_color, e, 4, H - 10, r, 6, dc, false);
        } else {
            // Style 2 draws three 10-column strips 12 pixels apart, each lighter than the one
            // after it, all shifted left by up to 45 pixels as the percentage falls.
            for (int k = 0; k < 3; ++k) {
                const int x0 =
                    roundHalfEven(BarRect.right + (BlockGap + 10) * k - (100 - m_p) / 100.0 * 45);
                gradient(*this, LightenColor(m_color, 220 - 40 * k),
                         LightenColor(m_color, 200 - 40 * k), x0, 3, 9, H - 2, dc, true);
            }
        }
    } else {
        if (m_scrolling != 2) {
            // In a vertical bar, 5-column fades run down the left and right sides from
            // BarRect.top, with the solid colour between x = 9 and W - 8.
            gradient(*this, e, m_color, 4, BarRect.top, 4, H, dc, true);
            fillRectSolid(dc, {9, BarRect.top, W - 8, H}, m_color);
            gradient(*this, m_color, e, W - 8, BarRect.top, 4, H, dc, true);
        } else {
            for (int k = 0; k < 3; ++k) {
                // Style 2 in a vertical bar draws three 10-row bands 12 pixels apart from
                // BarRect.top, each spanning x = 3 to W - 2.
                const int y0 = BarRect.top + (BlockGap + 10) * k;
                gradient(*this, LightenColor(m_color, 220 - 40 * k),
                         LightenColor(m_color, 200 - 40 * k), W - 2, y0, 2, 9, dc, false);
            }
        }
    }
}

void ProgressBarCore::DrawBlockGaps(QImage &dc)
{
    const int s = BlockWidth + BlockGap;
    GapRect = ClientRect;
    if (m_orientation == 0) {
        // Paints the 2-pixel white gap (b + 1 and b + 2) after each 6-pixel block up to the bar's
        // end. In a vertical bar, the gaps run upward from the bottom at d - 2 and d - 1.
        for (int b = BarRect.left + BlockWidth; b <= BarRect.right; b += s) {
            GapRect.left = b + 1;
            GapRect.right = b + 1 + BlockGap;
            fillRectSolid(dc, GapRect, kWhite);
        }
    } else {
        for (int d = BarRect.bottom; d >= BarRect.top + BlockWidth; d -= s) {
            GapRect.top = d - 2;
            GapRect.bottom = d - 2 + BlockGap;
            fillRectSolid(dc, GapRect, kWhite);
        }
    }
}

void ProgressBarCore::DrawFrame(QImage &dc)
{
    // Undoes CalcBarRect's shift of ClientRect.left; DrawMetal adds the same shift before calling
    // here, so the frame sits on the full rectangle either way.
    ClientRect.left -= 3;
    const OleColor c190 = rgbColour(190, 190, 190), c239 = rgbColour(239, 239, 239);
    const OleColor c104 = rgbColour(104, 104, 104), c119 = rgbColour(119, 119, 119);
    const OleColor c127 = rgbColour(127, 126, 125), c166 = rgbColour(172, 171, 166);
    const OleColor c167 = rgbColour(172, 171, 167);
    // Draws two lighter inner rings, then the dark outer border, then single pixels that round off
    // the four corners, with each outermost corner pixel left white.
    DrawLine(2, 1, W - 2, 1, dc, c190);
    DrawLine(2, H - 2, W - 2, H - 2, dc, c239);
    DrawLine(1, 2, 1, H - 2, dc, c190);
    DrawLine(2, 2, 2, H - 2, dc, c239);
    DrawLine(2, 2, W - 2, 2, dc, c239);
    DrawLine(W - 2, 2, W - 2, H - 2, dc, c239);
    frameRect(dc, ClientRect, c104);
    const struct
    {
        int x, y;
        OleColor c;
    } pixels[] = {
        {0, 0, kWhite},       {0, 1, c166},         {0, 2, c127},           {1, 0, c167},
        {1, 1, c119},         {2, 0, c127},         {2, 2, c190},           {0, H - 1, kWhite},
        {1, H - 1, c166},     {2, H - 1, c127},     {0, H - 3, c127},       {0, H - 2, c167},
        {1, H - 2, c119},     {W - 1, 0, kWhite},   {W - 1, 1, c190},       {W - 1, 2, c127},
        {W - 2, 2, c190},     {W - 2, 1, c104},     {W - 1, H - 1, kWhite}, {W - 1, H - 2, c190},
        {W - 1, H - 3, c127}, {W - 2, H - 2, c119}, {W - 2, H - 1, c190},   {W - 3, H - 1, c127}};
    for (const auto &p : pixels)
        setPixel(dc, p.x, p.y, p.c);
}

void ProgressBarCore::DrawFlat(QImage &dc)
{
    // The bar fills from x = 1 to m_p percent of the width, in a tint lightened by 180, inside a
    // border lightened by 100.
    frameRect(dc, ClientRect, LightenColor(m_color, 100));
    const int x = roundHalfEven(m_p / 100.0 * (W - ClientRect.left) + ClientRect.left);
    BarRect = {1, 1, x, H - 1};
    fillRectSolid(dc, BarRect, LightenColor(m_color, 180));
}

void ProgressBarCore::DrawEtched(QImage &dc)
{
    drawEdge(dc, ClientRect, false, true, true, false);
    // The end is scaled over W - 4. With bH set, x is the column count from x = 2, so a full bar
    // reaches column W - 2, inside the sunken edge.
    const int x = roundHalfEven(m_p / 100.0 * (W - ClientRect.left - 4) + ClientRect.left);
    gradient(*this, LightenColor(m_color, 140), LightenColor(m_color, 200), 2, 2, x, H - 3, dc,
             true);
}

void ProgressBarCore::DrawShaded(QImage &dc)
{
    frameRect(dc, ClientRect, LightenColor(m_color, 10));
    // A top-to-bottom fade fills the whole inside as a backdrop. Then the bar's own fade runs up
    // to BarRect.right, and a darker line marks its end. Dividing m_p by 101 keeps a full bar
    // short of the right side.
    BarRect.right = roundHalfEven(m_p / 101.0 * (W - ClientRect.left) + ClientRect.left);
    gradient(*this, m_color, LightenColor(m_color, 100), 2, 2, W - 2, H - 5, dc, false);
    gradient(*this, LightenColor(m_color, 250), m_color, 3, 3, BarRect.right, H - 6, dc, false);
    DrawLine(BarRect.right, 2, BarRect.right, H - 2, dc, LightenColor(m_color, 25));
}

void ProgressBarCore::DrawDark(QImage &dc)
{
    frameRect(dc, ClientRect, BlendColor(m_color, kBlack, 200));
    const OleColor c = LightenColor(BlendColor(m_color, kBlack, 100), 10);
    // The bar fades left to right from black to a darkened bar colour, scaled over W - 5 so it
    // ends inside the border.
    const int x = roundHalfEven(m_p / 100.0 * (W - ClientRect.left - 5) + ClientRect.left);
    gradient(*this, kBlack, c, 2, 2, x, H - 2, dc, true);
}

void ProgressBarCore::DrawHatched(QImage &dc)
{
    drawEdge(dc, ClientRect, true, false, false, true);
    const int x = roundHalfEven(m_p / 101.0 * (W - ClientRect.left) + ClientRect.left);
    BarRect = {2, 2, x, H - 2};
    // A hatch style outside the 16-bit range draws no hatch rather than failing the paint.
    if (m_brushStyle < -32768 || m_brushStyle > 32767)
        return;
    const QRgb fg = qrgbOf(m_color), bg = qrgbOf(LightenColor(m_color, 140));
    // Hatches lie on an 8-pixel grid: 0 gives horizontal lines, 1 upright lines, 2 and 3 the two
    // diagonals, 4 a square cross and 5 both diagonals. The double modulo keeps coordinates in 0
    // to 7 even when they are negative.
    auto onLine = [this](int px, int py) {
        const int x8 = ((px % 8) + 8) % 8, y8 = ((py % 8) + 8) % 8;
        switch (m_brushStyle) {
        case 0:
            return y8 == 7;
        case 1:
            return x8 == 7;
        case 2:
            return x8 == y8;
        case 3:
            return x8 + y8 == 7;
        case 4:
            return x8 == 7 || y8 == 7;
        case 5:
            return x8 == y8 || x8 + y8 == 7;
        default:
            return false; // no hatch of that number: the background alone
        }
    };
    // The bar rectangle is clipped to the image before its rows are written directly.
    const int l = std::max(BarRect.left, 0), t = std::max(BarRect.top, 0);
    const int r = std::min(BarRect.right, dc.width()), b = std::min(BarRect.bottom, dc.height());
    for (int py = t; py < b; ++py) {
        QRgb *row = reinterpret_cast<QRgb *>(dc.scanLine(py));
        for (int px = l; px < r; ++px)
            row[px] = onLine(px, py) ? fg : bg;
    }
}

void ProgressBarCore::DrawPattern(QImage &dc)
{
    drawEdge(dc, ClientRect, false, true, false, false);
    // Without an image, only the sunken edge is drawn.
    if (m_image.isNull())
        return;
    BarRect.right = roundHalfEven(m_p / 101.0 * (W - ClientRect.left) + ClientRect.left);
    const QImage tile = m_image.toImage().convertToFormat(QImage::Format_RGB32);
    // The picture is tiled from the image's origin rather than from the bar's start, so the tiles
    // stay in place as the bar grows. The tiles cover rows 2 to H - 3 and columns 2 to
    // BarRect.right + 1.
    const int r = std::min(2 + BarRect.right, dc.width()), b = std::min(2 + H - 4, dc.height());
    for (int py = 2; py < b; ++py) {
        QRgb *row = reinterpret_cast<QRgb *>(dc.scanLine(py));
        const auto *from = reinterpret_cast<const QRgb *>(tile.constScanLine(py % tile.height()));
        for (int px = 2; px < r; ++px)
            row[px] = from[px % tile.width()];
    }
}

void ProgressBarCore::DrawMetal(QImage &dc)
{
    const OleColor silver = rgbColour(192, 192, 192);
    // h is half the inner height, rounded half to even. The backdrop fades from white to silver
    // over the top half; blending silver with black at 255 gives silver again, so the lower half
    // is flat.
    const int h = roundHalfEven((H - 3) / 2.0);
    BarRect.right = roundHalfEven(m_p / 100.0 * (W - ClientRect.left - 4) + ClientRect.left);
    gradient(*this, kWhite, silver, 2, 2, W - 3, h, dc, false);
    gradient(*this, BlendColor(silver, kBlack, 255), silver, 2, h, W - 3, h, dc, false);
    // When the full variant has DoubleValOnMetal set, the second value's bar fills the lower half
    // in Color2 and the first value's bar fills the upper half. Otherwise, one bar of two fades
    // spans both halves.
    if (!m_updater && m_doubleValOnMetal) {
        BarRect.right = roundHalfEven(m_p2 / 100.0 * (W - ClientRect.left - 4) + ClientRect.left);
        const int h2 = roundHalfEven((H - 3) / 2.0 + 2);
        gradient(*this, LightenColor(m_color2, 170), m_color2, 2, h2, BarRect.right, h2, dc, false);
        BarRect.right = roundHalfEven(m_p / 100.0 * (W - ClientRect.left - 4) + ClientRect.left);
        gradient(*this, LightenColor(m_color, 150), BlendColor(m_color, kBlack, 200), 2, 2,
                 BarRect.right, roundHalfEven((H - 3) / 2.0 - 1), dc, false);
    } else {
        gradient(*this, LightenColor(m_color, 150), BlendColor(m_color, kBlack, 180), 2, 2,
                 BarRect.right, h, dc, false);
        gradient(*this, BlendColor(m_color, kBlack, 190), m_color, 2, h, BarRect.right, h, dc,
                 false);
    }
    // This shift is made so that DrawFrame's move back by 3 leaves ClientRect at its full size.
    ClientRect.left += 3;
    DrawFrame(dc);
}

void ProgressBarCore::drawText(QImage &dc, const QString &text, OleColor colour)
{
    // The caption is clipped to TextRect, so narrowing TextRect.right limits the pass to the
    // filled part.
    QPainter p(&dc);
    p.setFont(m_font);
    p.setPen(QColor(qrgbOf(colour)));
    const QRect r(TextRect.left, TextRect.top, TextRect.right - TextRect.left,
                  TextRect.bottom - TextRect.top);
    p.setClipRect(r);
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

void ProgressBarCore::DrawCaption(QImage &dc)
{
    const QString text = m_scrolling == 2 ? QStringLiteral("Searching..")
                                          : QString::number(m_p) + QStringLiteral(" %");
    if (!m_showText)
        return;
    // Styles 6 and 9 draw the caption in two colours: a base colour where the bar has not reached,
    // then a contrasting colour clipped to the filled width. With W = 100, m_p = 50 and a 40-pixel
    // caption at 30 to 70, both passes run and the second covers 30 to 50.
    const bool dark = m_scrolling == 6 || m_scrolling == 9;
    const QFontMetrics fm(m_font);
    const int w = fm.horizontalAdvance(text), h = fm.height();
    // The caption is centred on the widget, rounding half to even.
    const int L = roundHalfEven(W / 2.0 - w / 2.0), T = roundHalfEven(H / 2.0 - h / 2.0);
    TextRect = {L, T, L + w, T + h};
    const double fill = m_p / 100.0 * W;
    // The base pass is skipped only when the fill goes past the caption's right end.
    if (!(dark && fill > TextRect.right))
        drawText(dc, text, m_scrolling == 6 ? rgbColour(192, 192, 192) : kBlack);
    if (dark && fill >= TextRect.left) {
        TextRect.right = roundHalfEven(fill);
        drawText(dc, text, m_scrolling == 6 ? LightenColor(m_color, 80) : kWhite);
    }
}

// ---- the two variants ----

ucProgressBar::ucProgressBar(QWidget *parent)
    : ProgressBarCore(false, parent)
{}

void ucProgressBar::setDoubleValOnMetal(bool v)
{
    m_doubleValOnMetal = v;
    DrawProgressBar();
}

void ucProgressBar::setColor2(OleColor v)
{
    m_color2 = TranslateColor(v);
    DrawProgressBar();
}

int ucProgressBar::Value2() const
{
    // Converts through the same Max and Min as the first value.
    return valueFromPercent(m_p2, Max(), Min());
}

bool ucProgressBar::setValue2(int v)
{
    // As with setValue, a value that cannot be converted leaves the second percentage and the
    // picture as they are.
    const auto p = percentFromValue(v, Max(), Min());
    if (!p)
        return false;
    m_p2 = *p;
    DrawProgressBar();
    return true;
}

// The updater variant has no second value, and it makes a buffer only when both sides are
// positive.
XP_ProgressBar::XP_ProgressBar(QWidget *parent)
    : ProgressBarCore(true, parent)
{}
