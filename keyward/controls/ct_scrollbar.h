#pragma once
// ctlScrollbar: the program's own scroll bar, two arrows and a thumb on a coloured track, each
// drawn as a plain 3-D part or from pictures, with repeat timers while a part is held.
#include "keyward/controls/colour.h"
#include "keyward/controls/ct_scrollbar_model.h"

#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

class PropertyStore;
class ctlScrollbar;

// One picture region of the scroll bar: a surface the refresh draws on, and its own pointer
// events, which it hands to the control.
class ScrollbarPart : public QWidget
{
    Q_OBJECT
public:
    enum Role { UpArrow, Track, Thumb, DownArrow };
    ScrollbarPart(ctlScrollbar &owner, Role role, QWidget *parent);

    Role role() const { return m_role; }
    // Clears the surface to the region's background colour.
    void Cls();
    // Setting the background colour clears the surface to that colour.
    void setBackColor(const QColor &c);
    QImage &surface() { return m_surface; }
    const QImage &surface() const { return m_surface; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    ctlScrollbar &m_owner;
    Role m_role;
    QColor m_back;
    QImage m_surface;
};

class ctlScrollbar : public QWidget
{
    Q_OBJECT
public:
    explicit ctlScrollbar(QWidget *parent = nullptr);

    int Orientation() const { return m_Orientation; }
    void setOrientation(int v);
    const QPixmap &BackgroundPicture() const { return m_BackgroundPicture; }
    void setBackgroundPicture(const QPixmap &p);
    bool UsePictureUp() const { return m_UsePictureUp; }
    void setUsePictureUp(bool v);
    bool UsePictureDown() const { return m_UsePictureDown; }
    void setUsePictureDown(bool v);
    bool UsePictureThumb() const { return m_UsePictureThumb; }
    void setUsePictureThumb(bool v);
    const QPixmap &UpButtonNormal() const { return m_UpButtonNormal; }
    void setUpButtonNormal(const QPixmap &p);
    const QPixmap &UpButtonHover() const { return m_UpButtonHover; }
    void setUpButtonHover(const QPixmap &p);
    const QPixmap &UpButtonDown() const { return m_UpButtonDown; }
    void setUpButtonDown(const QPixmap &p);
    const QPixmap &DownButtonNormal() const { return m_DownButtonNormal; }
    void setDownButtonNormal(const QPixmap &p);
    const QPixmap &DownButtonHover() const { return m_DownButtonHover; }
    void setDownButtonHover(const QPixmap &p);
    const QPixmap &DownButtonDown() const { return m_DownButtonDown; }
    void setDownButtonDown(const QPixmap &p);
    const QPixmap &ThumbButtonNormal() const { return m_ThumbButtonNormal; }
    void setThumbButtonNormal(const QPixmap &p);
    const QPixmap &ThumbButtonHover() const { return m_ThumbButtonHover; }
    void setThumbButtonHover(const QPixmap &p);
    const QPixmap &ThumbButtonDown() const { return m_ThumbButtonDown; }
    void setThumbButtonDown(const QPixmap &p);
    int StateOver() const { return m_StateOver; }
    void setStateOver(int v);
    int StateNormal() const { return m_StateNormal; }
    void setStateNormal(int v);
    int StateDown() const { return m_StateDown; }
    void setStateDown(int v);
    double Value() const { return m_pos.Value; }
    void setValue(double v);
    double Min() const { return m_pos.Min; }
    void setMin(double v);
    double Max() const { return m_pos.Max; }
    void setMax(double v);
    qint16 SmallChange() const;
    void setSmallChange(qint16 v);
    qint16 LargeChange() const;
    void setLargeChange(qint16 v);
    OleColor TrackColor() const { return m_TrackColor; }
    void setTrackColor(OleColor v);

    // The design values through the host's property store: save leaves out defaults, load reads
    // every key with its default and starts the thumb at the track's start.
    void save(PropertyStore &store) const;
    void load(const PropertyStore &store);

    // The refresh: every part cleared, placed and drawn again, the thumb placed and the value
    // derived from its position.
    void RedrawScrollbar();

    // Read-only views for the host's tests and the demo.
    double thumbPosition() const { return m_pos.ThumbPosition; }
    double pixelsPerUnit() const { return m_pos.PixelsPerUnit; }

    static int HimetricToPixels(int h, bool *ok = nullptr);
    static int pixelsToHimetric(int px);

signals:
    void Scroll();
    void Change();
    // A design value changed (for the host's saving).
    void PropertyChanged(const QString &name);

protected:
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    void changeEvent(QEvent *) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    friend class ScrollbarPart;
    void partPressed(ScrollbarPart &part, Qt::MouseButton button, QPointF pos);
    void partMoved(ScrollbarPart &part, Qt::MouseButtons buttons, QPointF pos);
    void partReleased(ScrollbarPart &part, Qt::MouseButton button, QPointF pos);

    bool vertical() const { return m_Orientation == 0; }
    double along(QPointF p) const { return vertical() ? p.y() : p.x(); }
    double freeLength() const;
    int thumbStart() const;
    int thumbEnd() const;
    bool IsMouseOver(const QWidget *w) const;
    void repeatTick(QTimer &timer);
    void watcherTick(QTimer &timer, const QWidget *part);
    void keepMinimumLength();

    // drawing (ct_scrollbar_drawing.cpp)
    void ArrangeParts();
    void drawPart(ScrollbarPart &part);
    void DrawArrowGlyph(ScrollbarPart &part, bool pressed, bool upOrLeft);
    void drawEdge(ScrollbarPart &part, int style);
    static void SizePart(QWidget &part, int width, int height);
    static void MovePart(QWidget &part, int left, int top);
    void tileBackground();

    int m_Orientation = 0;
    QPixmap m_BackgroundPicture;
    bool m_UsePictureUp = false;
    bool m_UsePictureDown = false;
    bool m_UsePictureThumb = false;
    QPixmap m_UpButtonNormal, m_UpButtonHover, m_UpButtonDown;
    QPixmap m_DownButtonNormal, m_DownButtonHover, m_DownButtonDown;
    QPixmap m_ThumbButtonNormal, m_ThumbButtonHover, m_ThumbButtonDown;
    int m_StateOver = 0;
    int m_StateNormal = 0;
    int m_StateDown = 1;
    double m_SmallChange = 1;
    double m_LargeChange = 10;
    OleColor m_TrackColor = kSystem3DHighlight;

    ScrollPositionModel m_pos;
    float GrabOffset = 0;
    bool UpPressed = false;
    bool DownPressed = false;
    bool ThumbDragging = false;
    bool PageUpPressed = false;
    bool PageDownPressed = false;

    ScrollbarPart *Picture1;
    ScrollbarPart *Picture4;
    ScrollbarPart *Picture2;
    ScrollbarPart *Picture3;
    QTimer tmUp, tmDn, tmUp2, tmDn2;
    QTimer Tracking1, Tracking2, Tracking3;
};
