/*
 * Runs the program's scroll bar: four part widgets pass their pointer events to the control, which
 * sets pressed flags, moves the position model m_pos, emits Scroll or Change, and then calls
 * RedrawScrollbar. A press on an arrow or on the track beside the thumb sets a flag and starts a
 * repeat timer. The release makes one more step, clears the flag and stops the timer. While the
 * flag holds, each timer tick steps again if the pointer is over that region. Property setters
 * store the value, emit PropertyChanged and refresh, and save and load go through PropertyStore
 * with defaults that match the member initialisers.
 */
#include "keyward/controls/ct_scrollbar.h"

#include "keyward/controls/property_store.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

// Enabling a timer that already runs leaves its phase alone: a repeated enable must not delay
// the next tick.
void enable(QTimer &t)
{
    if (!t.isActive())
        t.start();
}

QPointF zeroPoint()
{
    return QPointF(0, 0);
}

} // namespace

ScrollbarPart::ScrollbarPart(ctlScrollbar &owner, Role role, QWidget *parent)
    : QWidget(parent)
    , m_owner(owner)
    , m_role(role)
    , m_back(toQColor(0x8000000Fu))
{
    // Tracking makes move events arrive with no button held, which partMoved needs to clear an
    // arrow's pressed state.
    setMouseTracking(true);
    // paintEvent fills the whole rect itself, so Qt does not need to erase the part first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(17, 17);
}

void ScrollbarPart::Cls()
{
    // The surface is reallocated only when the size changes, and never smaller than 1 by 1, so a
    // part at zero size still has a non-null image; every call refills it with the background.
    if (m_surface.size() != size())
        m_surface = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    m_surface.fill(m_back);
    update();
}

void ScrollbarPart::setBackColor(const QColor &c)
{
    m_back = c;
    Cls();
}

void ScrollbarPart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_back);
    p.drawImage(0, 0, m_surface);
}

void ScrollbarPart::resizeEvent(QResizeEvent *)
{
    Cls();
}

void ScrollbarPart::mousePressEvent(QMouseEvent *e)
{
    // The position is in the part's own coordinates, so for the thumb it is the offset inside the
    // thumb.
    m_owner.partPressed(*this, e->button(), e->position());
}

void ScrollbarPart::mouseMoveEvent(QMouseEvent *e)
{
    m_owner.partMoved(*this, e->buttons(), e->position());
}

void ScrollbarPart::mouseReleaseEvent(QMouseEvent *e)
{
    m_owner.partReleased(*this, e->button(), e->position());
}

void ScrollbarPart::mouseDoubleClickEvent(QMouseEvent *)
{
    // The second press of a double click reaches only the arrows, as a left press at (0, 0).
    if (m_role == UpArrow || m_role == DownArrow)
        m_owner.partPressed(*this, Qt::LeftButton, zeroPoint());
}

void ScrollbarPart::wheelEvent(QWheelEvent *e)
{
    // Ignoring the wheel passes the event on to the parent widgets.
    e->ignore();
}

ctlScrollbar::ctlScrollbar(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    Picture1 = new ScrollbarPart(*this, ScrollbarPart::UpArrow, this);
    Picture4 = new ScrollbarPart(*this, ScrollbarPart::Track, this);
    // The thumb is a child of the track, so its x and y, and thumbStart and thumbEnd, are in track
    // coordinates, the same as a press on the track.
    Picture2 = new ScrollbarPart(*this, ScrollbarPart::Thumb, Picture4);
    Picture3 = new ScrollbarPart(*this, ScrollbarPart::DownArrow, this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture4->setObjectName(QStringLiteral("Picture4"));
    struct T
    {
        QTimer &t;
        const char *name;
        int ms;
    };
    // Repeat timers tick every 100 ms and the tracking timers every 1 ms; none starts here.
    for (const T &t : {T{tmUp, "tmUp", 100}, T{tmDn, "tmDn", 100}, T{tmUp2, "tmUp2", 100},
                       T{tmDn2, "tmDn2", 100}, T{Tracking1, "Tracking1", 1},
                       T{Tracking2, "Tracking2", 1}, T{Tracking3, "Tracking3", 1}}) {
        t.t.setObjectName(QString::fromLatin1(t.name));
        t.t.setInterval(t.ms);
        t.t.setParent(this);
    }
    // Each lambda passes its own timer, and repeatTick tells them apart by address.
    connect(&tmUp, &QTimer::timeout, this, [this] { repeatTick(tmUp); });
    connect(&tmDn, &QTimer::timeout, this, [this] { repeatTick(tmDn); });
    connect(&tmUp2, &QTimer::timeout, this, [this] { repeatTick(tmUp2); });
    connect(&tmDn2, &QTimer::timeout, this, [this] { repeatTick(tmDn2); });
    connect(&Tracking1, &QTimer::timeout, this, [this] { watcherTick(Tracking1, Picture1); });
    connect(&Tracking2, &QTimer::timeout, this, [this] { watcherTick(Tracking2, Picture2); });
    connect(&Tracking3, &QTimer::timeout, this, [this] { watcherTick(Tracking3, Picture3); });
    resize(17, 100);
    RedrawScrollbar();
}

// Properties: store, refresh.

#define KW_SCROLL_SETTER(Name, Type)                                                               \
    void ctlScrollbar::set##Name(Type v)                                                           \
    {                                                                                              \
        m_##Name = v;                                                                              \
        emit PropertyChanged(QStringLiteral(#Name));                                               \
        RedrawScrollbar();                                                                         \
    }

// Each generated setter stores, announces and redraws even when the new value equals the old one.
KW_SCROLL_SETTER(Orientation, int)
KW_SCROLL_SETTER(BackgroundPicture, const QPixmap &)
KW_SCROLL_SETTER(UsePictureUp, bool)
KW_SCROLL_SETTER(UsePictureDown, bool)
KW_SCROLL_SETTER(UsePictureThumb, bool)
KW_SCROLL_SETTER(UpButtonNormal, const QPixmap &)
KW_SCROLL_SETTER(UpButtonHover, const QPixmap &)
KW_SCROLL_SETTER(UpButtonDown, const QPixmap &)
KW_SCROLL_SETTER(DownButtonNormal, const QPixmap &)
KW_SCROLL_SETTER(DownButtonHover, const QPixmap &)
KW_SCROLL_SETTER(DownButtonDown, const QPixmap &)
KW_SCROLL_SETTER(ThumbButtonNormal, const QPixmap &)
KW_SCROLL_SETTER(ThumbButtonHover, const QPixmap &)
KW_SCROLL_SETTER(ThumbButtonDown, const QPixmap &)
KW_SCROLL_SETTER(StateOver, int)
KW_SCROLL_SETTER(StateNormal, int)
KW_SCROLL_SETTER(StateDown, int)
KW_SCROLL_SETTER(TrackColor, OleColor)
#undef KW_SCROLL_SETTER

void ctlScrollbar::setMin(double v)
{
    m_pos.Min = v;
    emit PropertyChanged(QStringLiteral("Min"));
    RedrawScrollbar();
}

void ctlScrollbar::setMax(double v)
{
    m_pos.Max = v;
    emit PropertyChanged(QStringLiteral("Max"));
    RedrawScrollbar();
}

void ctlScrollbar::setValue(double v)
{
    // Value goes through the model's setValue, while Min and Max are written straight into the
    // model's fields.
    m_pos.setValue(v);
    emit PropertyChanged(QStringLiteral("Value"));
    RedrawScrollbar();
}

qint16 ctlScrollbar::SmallChange() const
{
    // The change is kept as a double but read back rounded by nearbyint; under the default
    // rounding mode a loaded 2.5 reads as 2 and 3.5 as 4.
    return qint16(std::nearbyint(m_SmallChange));
}

void ctlScrollbar::setSmallChange(qint16 v)
{
    m_SmallChange = v;
    emit PropertyChanged(QStringLiteral("SmallChange"));
    RedrawScrollbar();
}

qint16 ctlScrollbar::LargeChange() const
{
    return qint16(std::nearbyint(m_LargeChange));
}

void ctlScrollbar::setLargeChange(qint16 v)
{
    m_LargeChange = v;
    emit PropertyChanged(QStringLiteral("LargeChange"));
    RedrawScrollbar();
}

// Stored design values.

namespace {

void writePicture(PropertyStore &store, const QString &key, const QPixmap &p)
{
    // A picture is written whenever it is non-null, with no default check; a null one removes its
    // key, so load falls back to an empty QPixmap.
    if (!p.isNull())
        store.writeAlways(key, p);
    else
        store.remove(key);
}

QPixmap readPicture(const PropertyStore &store, const QString &key)
{
    return store.read(key, QPixmap()).value<QPixmap>();
}

} // namespace

void ctlScrollbar::save(PropertyStore &store) const
{
    // Every default passed here equals the member's initial value, so a fresh control saves only
    // its pictures.
    store.write(QStringLiteral("StateOver"), m_StateOver, 0);
    store.write(QStringLiteral("StateNormal"), m_StateNormal, 0);
    store.write(QStringLiteral("StateDown"), m_StateDown, 1);
    store.write(QStringLiteral("Min"), m_pos.Min, 0.0);
    store.write(QStringLiteral("Max"), m_pos.Max, 100.0);
    store.write(QStringLiteral("Value"), m_pos.Value, 0.0);
    store.write(QStringLiteral("TrackColor"), quint32(m_TrackColor), quint32(kSystem3DHighlight));
    store.write(QStringLiteral("SmallChange"), m_SmallChange, 1.0);
    store.write(QStringLiteral("LargeChange"), m_LargeChange, 10.0);
    store.write(QStringLiteral("UsePictureUp"), m_UsePictureUp, false);
    store.write(QStringLiteral("UsePictureDown"), m_UsePictureDown, false);
    store.write(QStringLiteral("UsePictureThumb"), m_UsePictureThumb, false);
    writePicture(store, QStringLiteral("UpButtonNormal"), m_UpButtonNormal);
    writePicture(store, QStringLiteral("UpButtonHover"), m_UpButtonHover);
    writePicture(store, QStringLiteral("UpButtonDown"), m_UpButtonDown);
    writePicture(store, QStringLiteral("DownButtonNormal"), m_DownButtonNormal);
    writePicture(store, QStringLiteral("DownButtonHover"), m_DownButtonHover);
    writePicture(store, QStringLiteral("DownButtonDown"), m_DownButtonDown);
    writePicture(store, QStringLiteral("ThumbButtonNormal"), m_ThumbButtonNormal);
    writePicture(store, QStringLiteral("ThumbButtonHover"), m_ThumbButtonHover);
    writePicture(store, QStringLiteral("ThumbButtonDown"), m_ThumbButtonDown);
    writePicture(store, QStringLiteral("BackgroundPicture"), m_BackgroundPicture);
    store.write(QStringLiteral("Orientation"), m_Orientation, 0);
}

void ctlScrollbar::load(const PropertyStore &store)
{
    m_StateOver = store.read(QStringLiteral("StateOver"), 0).toInt();
    m_StateNormal = store.read(QStringLiteral("StateNormal"), 0).toInt();
    m_StateDown = store.read(QStringLiteral("StateDown"), 1).toInt();
    m_pos.Min = store.read(QStringLiteral("Min"), 0.0).toDouble();
    m_pos.Max = store.read(QStringLiteral("Max"), 100.0).toDouble();
    // Put in directly: the thumb does not move, so the first refresh brings the value to Min.
    m_pos.Value = store.read(QStringLiteral("Value"), 0.0).toDouble();
    // The colour is stored as an unsigned number, so a system colour keeps its top flag bit
    // through a save and load.
    m_TrackColor =
        OleColor(store.read(QStringLiteral("TrackColor"), quint32(kSystem3DHighlight)).toUInt());
    m_SmallChange = store.read(QStringLiteral("SmallChange"), 1.0).toDouble();
    m_LargeChange = store.read(QStringLiteral("LargeChange"), 10.0).toDouble();
    m_UsePictureUp = store.read(QStringLiteral("UsePictureUp"), false).toBool();
    m_UsePictureDown = store.read(QStringLiteral("UsePictureDown"), false).toBool();
    m_UsePictureThumb = store.read(QStringLiteral("UsePictureThumb"), false).toBool();
    m_UpButtonNormal = readPicture(store, QStringLiteral("UpButtonNormal"));
    m_UpButtonHover = readPicture(store, QStringLiteral("UpButtonHover"));
    m_UpButtonDown = readPicture(store, QStringLiteral("UpButtonDown"));
    m_DownButtonNormal = readPicture(store, QStringLiteral("DownButtonNormal"));
    m_DownButtonHover = readPicture(store, QStringLiteral("DownButtonHover"));
    m_DownButtonDown = readPicture(store, QStringLiteral("DownButtonDown"));
    m_ThumbButtonNormal = readPicture(store, QStringLiteral("ThumbButtonNormal"));
    m_ThumbButtonHover = readPicture(store, QStringLiteral("ThumbButtonHover"));
    m_ThumbButtonDown = readPicture(store, QStringLiteral("ThumbButtonDown"));
    m_BackgroundPicture = readPicture(store, QStringLiteral("BackgroundPicture"));
    m_Orientation = store.read(QStringLiteral("Orientation"), 0).toInt();
    m_pos.ThumbPosition = 0;
    RedrawScrollbar();
}

// Geometry along the axis.

double ctlScrollbar::freeLength() const
{
    // This is the distance the thumb can travel: a track 66 high with a thumb 17 high gives 49.
    return vertical() ? Picture4->height() - Picture2->height()
                      : Picture4->width() - Picture2->width();
}

int ctlScrollbar::thumbStart() const
{
    return vertical() ? Picture2->y() : Picture2->x();
}

int ctlScrollbar::thumbEnd() const
{
    return vertical() ? Picture2->y() + Picture2->height() : Picture2->x() + Picture2->width();
}

bool ctlScrollbar::IsMouseOver(const QWidget *w) const
{
    // widgetAt returns the topmost widget, so the pointer over the thumb does not count as over
    // the track.
    return QApplication::widgetAt(QCursor::pos()) == w;
}

// Pointer input of the parts.

void ctlScrollbar::partPressed(ScrollbarPart &part, Qt::MouseButton button, QPointF pos)
{
    // Arrows react to any button, but the thumb and the track react only to the left one.
    switch (part.role()) {
    case ScrollbarPart::UpArrow:
        UpPressed = true;
        enable(tmUp);
        break;
    case ScrollbarPart::DownArrow:
        DownPressed = true;
        enable(tmDn);
        break;
    case ScrollbarPart::Thumb:
        if (button == Qt::LeftButton) {
            // The grab offset is the press point inside the thumb, and later moves are measured
            // from it.
            GrabOffset = float(along(pos));
            ThumbDragging = true;
        }
        break;
    case ScrollbarPart::Track:
        // A press is only a page press when it falls on the track beside the thumb. With the thumb
        // at 20 to 37, a press at 10 pages up and one at 50 pages down.
        if (button == Qt::LeftButton && IsMouseOver(Picture4)) {
            const double at = along(pos);
            if (at < thumbStart()) {
                PageUpPressed = true;
                enable(tmUp2);
            } else if (at > thumbEnd()) {
                PageDownPressed = true;
                enable(tmDn2);
            }
        }
        break;
    }
    // Each pointer event ends in a refresh, which redraws the parts for the new flags.
    RedrawScrollbar();
}

void ctlScrollbar::partMoved(ScrollbarPart &part, Qt::MouseButtons buttons, QPointF pos)
{
    switch (part.role()) {
    case ScrollbarPart::UpArrow:
        // A move with no button held clears the arrow's pressed state and stops its repeat.
        if (buttons == Qt::NoButton) {
            UpPressed = false;
            tmUp.stop();
        }
        break;
    case ScrollbarPart::DownArrow:
        if (buttons == Qt::NoButton) {
            DownPressed = false;
            tmDn.stop();
        }
        break;
    case ScrollbarPart::Thumb:
        // The buttons must be exactly Left, so a drag pauses while another button is also held.
        if (buttons == Qt::LeftButton && ThumbDragging) {
            const double d = along(pos) - GrabOffset;
            if (d != 0) {
                // Since the thumb moves under the pointer, d is the displacement since the thumb
                // was last placed; a drag emits Scroll, never Change.
                m_pos.drag(d, freeLength());
                emit Scroll();
            }
        }
        break;
    case ScrollbarPart::Track:
        break;
    }
    RedrawScrollbar();
}

void ctlScrollbar::partReleased(ScrollbarPart &part, Qt::MouseButton button, QPointF pos)
{
    switch (part.role()) {
    case ScrollbarPart::UpArrow:
        // The click's step comes at release, so a click shorter than the 100 ms interval steps
        // exactly once.
        if (button == Qt::LeftButton) {
            m_pos.stepBack(m_SmallChange);
            emit Change();
        }
        UpPressed = false;
        tmUp.stop();
        break;
    case ScrollbarPart::DownArrow:
        if (button == Qt::LeftButton) {
            m_pos.stepForward(m_SmallChange, freeLength());
            emit Change();
        }
        DownPressed = false;
        tmDn.stop();
        break;
    case ScrollbarPart::Thumb:
        // Ending a drag emits nothing.
        ThumbDragging = false;
        break;
    case ScrollbarPart::Track:
        if (button == Qt::LeftButton && IsMouseOver(Picture4)) {
            const double at = along(pos);
            // A page step at release needs the press to have begun on the same side and the
            // pointer to be still on it.
            if (PageUpPressed && at < thumbStart()) {
                m_pos.stepBack(m_LargeChange);
                emit Change();
            } else if (PageDownPressed && at > thumbEnd()) {
                m_pos.stepForward(m_LargeChange, freeLength());
                emit Change();
            }
        }
        PageUpPressed = false;
        PageDownPressed = false;
        // Both page timers stop whichever one was running.
        tmDn2.stop();
        tmUp2.stop();
        break;
    }
    RedrawScrollbar();
}

// Timers.

void ctlScrollbar::repeatTick(QTimer &timer)
{
    // The timer's address picks its flag and region; any timer but the first three is treated as
    // tmDn2.
    bool flag = false;
    const QWidget *region = nullptr;
    if (&timer == &tmUp) {
        flag = UpPressed;
        region = Picture1;
    } else if (&timer == &tmDn) {
        flag = DownPressed;
        region = Picture3;
    } else if (&timer == &tmUp2) {
        flag = PageUpPressed;
        region = Picture4;
    } else {
        flag = PageDownPressed;
        region = Picture4;
    }
    // A cleared flag stops the timer from inside its own tick.
    if (!flag) {
        timer.stop();
        return;
    }
    // With the pointer off the region the tick does not step, but the timer keeps running until
    // the flag clears.
    if (IsMouseOver(region)) {
        if (&timer == &tmUp) {
            m_pos.stepBack(m_SmallChange);
            emit Change();
        } else if (&timer == &tmDn) {
            // A held down arrow steps without raising Change; Change comes at the release.
            m_pos.stepForward(m_SmallChange, freeLength());
        } else if (&timer == &tmUp2) {
            m_pos.stepBack(m_LargeChange);
            emit Change();
        } else {
            m_pos.stepForward(m_LargeChange, freeLength());
            emit Change();
        }
    }
    RedrawScrollbar();
}

void ctlScrollbar::watcherTick(QTimer &timer, const QWidget *part)
{
    // The watcher redraws once, when the pointer has left its part, then stops.
    if (!IsMouseOver(part)) {
        RedrawScrollbar();
        timer.stop();
    }
}

// Life of the control.

void ctlScrollbar::resizeEvent(QResizeEvent *)
{
    RedrawScrollbar();
    // This may resize the control, which comes back here once; the second pass finds the length
    // already enough.
    keepMinimumLength();
}

void ctlScrollbar::keepMinimumLength()
{
    if (vertical()) {
        // The minimum is both arrows plus the thumb plus 10, e.g. 17 + 17 + 17 + 10 = 61, so a
        // height of 50 grows to 61.
        const int need = Picture1->height() + Picture3->height() + Picture2->height() + 10;
        if (need > height()) {
            resize(width(), need);
            RedrawScrollbar();
        }
    } else {
        const int need = Picture1->width() + Picture3->width() + Picture2->width() + 10;
        if (need > width()) {
            resize(need, height());
            RedrawScrollbar();
        }
    }
}

void ctlScrollbar::showEvent(QShowEvent *)
{
    RedrawScrollbar();
}

void ctlScrollbar::changeEvent(QEvent *e)
{
    // System colours are read through the palette, so these changes need a fresh drawing.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::FontChange ||
        e->type() == QEvent::StyleChange)
        RedrawScrollbar();
    QWidget::changeEvent(e);
}

void ctlScrollbar::wheelEvent(QWheelEvent *e)
{
    e->ignore();
}

int ctlScrollbar::HimetricToPixels(int h, bool *ok)
{
    // Rounds half up: 2540 gives 2540 / 26.4545... = 96.01, so 96. A result outside 16-bit range
    // returns 0 with ok false.
    const double px = std::floor(h / (291.0 / 11.0) + 0.5);
    const bool fits = px >= -32768 && px <= 32767;
    if (ok)
        *ok = fits;
    return fits ? int(px) : 0;
}

int ctlScrollbar::pixelsToHimetric(int px)
{
    // 96 pixels gives 96 × 2540 / 96 = 2540, which HimetricToPixels turns back into 96.
    return int(std::lround(px * 2540.0 / 96.0));
}

#include "moc_ct_scrollbar.cpp"
