#pragma once
// ucProgressBar: the program's own progress bar, ten drawing styles into an off-screen buffer.
// XP_ProgressBar is the updater's variant of the same control (fewer properties and keys).
#include "keyward/controls/colour.h"
#include "keyward/controls/property_store.h"

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>

class QPainter;

// Rounds to the nearest integer, halves to the even one.
int roundHalfEven(double v);

// Colour arithmetic of the drawing styles.
OleColor LightenColor(OleColor c, int a);
OleColor BlendColor(OleColor c1, OleColor c2, int a);

// The percentage arithmetic: P from a value, and the value read back from P.
// percentFromValue fails (nullopt) when v x 100 leaves 32 bits or Max is 0.
std::optional<int> percentFromValue(int v, int max, int min);
int valueFromPercent(int p, int max, int min);

// The body both variants share.
class ProgressBarCore : public QWidget
{
    Q_OBJECT
public:
    // GDI-like rectangle: right and bottom lie outside.
    struct Rect
    {
        int left = 0, top = 0, right = 0, bottom = 0;
    };

    void setBrushStyle(int v);
    OleColor Color() const { return m_color; }
    void setColor(OleColor v);
    QFont Font() const { return m_font; }
    void setFont(const QFont &v);
    QPixmap Image() const { return m_image; }
    void setImage(const QPixmap &v);
    int Min() const { return m_min; }
    void setMin(int v);
    int Max() const { return m_max; }
    void setMax(int v);
    int Orientation() const { return m_orientation; }
    void setOrientation(int v);
    int Scrolling() const { return m_scrolling; }
    void setScrolling(int v);
    bool ShowText() const { return m_showText; }
    void setShowText(bool v);
    int Value() const;
    // False, with the stored percentage unchanged, when the value cannot be scaled.
    bool setValue(int v);
    // The internal percentage of Value.
    int percent() const { return m_p; }

    void DrawProgressBar();
    void DrawLine(int X, int Y, int Width, int Height, QImage &cHdc, OleColor Color);
    void DrawGradient(OleColor &lEndColor, OleColor &lStartcolor, int X, int Y, int X2, int Y2,
                      QImage &hDC, bool bH = false);
    void pDraw(QPainter &hDC, int xSrc = 0, int ySrc = 0, int WidthSrc = 0, int HeightSrc = 0,
               int xDst = 0, int yDst = 0);

    void ReadProperties(const PropertyStore &bag);
    void WriteProperties(PropertyStore &bag) const;

    // The whole bar as drawn now, at the control's size.
    QImage renderImage();

signals:
    void PropertyChanged(const QString &name);

protected:
    ProgressBarCore(bool updater, QWidget *parent);
    ~ProgressBarCore() override;

    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

    void setDrawingDC();
    QImage *EnsureBuffer(int width, int height);
    void CreateBuffer(int width, int height);
    void ReleaseBuffer();
    QImage *drawingDC() const { return m_dc; }

    const bool m_updater;
    // Guarded: a window set here and destroyed later reads as none.
    QPointer<QWidget> m_hWnd;
    OleColor m_color2 = 0;
    int m_p2 = 0;
    bool m_doubleValOnMetal = false;

private:
    // Everything the picture depends on; the buffer is drawn again only when it changes.
    struct PictureKey
    {
        int p, p2, scrolling, orientation, brushStyle, width, height;
        quint64 buffer, image;
        OleColor color, color2, edges[4];
        bool showText, doubleVal;
        QFont font;
        bool operator==(const PictureKey &) const = default;
    };
    PictureKey pictureKey() const;
    // Brings the buffer up to date; true when it was drawn anew.
    bool drawBuffer();
    void render(QImage &dc);
    void fillRectSolid(QImage &dc, Rect r, OleColor c);
    void frameRect(QImage &dc, Rect r, OleColor c);
    void setPixel(QImage &dc, int x, int y, OleColor c);
    void drawEdge(QImage &dc, Rect r, bool raisedOuter, bool sunkenOuter, bool raisedInner,
                  bool sunkenInner);
    void CalcBarRect();
    void DrawFill(QImage &dc);
    void DrawBlockGaps(QImage &dc);
    void DrawFrame(QImage &dc);
    void DrawFlat(QImage &dc);
    void DrawEtched(QImage &dc);
    void DrawShaded(QImage &dc);
    void DrawDark(QImage &dc);
    void DrawHatched(QImage &dc);
    void DrawPattern(QImage &dc);
    void DrawMetal(QImage &dc);
    void DrawCaption(QImage &dc);
    void drawText(QImage &dc, const QString &text, OleColor colour);

    int m_brushStyle = 0;
    OleColor m_color = 0;
    QFont m_font;
    QPixmap m_image;
    int m_min = 0;
    int m_max = 100;
    int m_orientation = 0;
    int m_scrolling = 0;
    bool m_showText = false;
    int m_p = 0;

    Rect ClientRect, BarRect, GapRect, TextRect;
    int BlockWidth = 0;
    int BlockGap = 2;
    double m_f = 0;
    int W = 0, H = 0;

    QImage m_buffer; // the off-screen buffer; null when none exists
    quint64 m_bufferGeneration = 0;
    std::optional<PictureKey> m_drawn; // what the buffer holds
    bool BufferMade = false;
    QImage *m_dc = nullptr; // the drawing DC: the buffer, or null for the control's own
};

class ucProgressBar : public ProgressBarCore
{
    Q_OBJECT
public:
    explicit ucProgressBar(QWidget *parent = nullptr);

    bool DoubleValOnMetal() const { return m_doubleValOnMetal; }
    void setDoubleValOnMetal(bool v);
    OleColor Color2() const { return m_color2; }
    void setColor2(OleColor v);
    int Value2() const;
    bool setValue2(int v);
    QWidget *hWnd() const { return m_hWnd; }
    void setHWnd(QWidget *v) { m_hWnd = v; }
    QImage *hDC() const { return drawingDC(); }
    void setHDC(QImage *) { setDrawingDC(); }
};

class XP_ProgressBar : public ProgressBarCore
{
    Q_OBJECT
public:
    explicit XP_ProgressBar(QWidget *parent = nullptr);

    QWidget *hwnd() const { return m_hWnd; }
    void setHwnd(QWidget *v) { m_hWnd = v; }
    QImage *hdc() const { return drawingDC(); }
    void setHdc(QImage *) { setDrawingDC(); }
};
