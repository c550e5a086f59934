/*
 * Builds a push or check button drawn from pictures made in code: four face images of one colour
 * per pixel row, four border strips shown around the hover and pressed faces, and an icon and a
 * caption on top. The mouse handlers move a state number (0 normal, 1 over, 2 down, 3 over-down, 4
 * disabled picture) and hand it to DrawButtonState. DrawButtonState picks the face, strips and
 * icon, and skips a state already drawn. The mouse capture is taken on the first move and let go
 * when the pointer leaves, the button hides or is disabled, or its window is blocked or hidden.
 * Properties load and save through PropertyStore, and every mouse signal reports positions as
 * pixels times 15.
 */
#include "keyward/controls/pelk_button.h"

#include "keyward/controls/program_fonts.h"
#include "keyward/controls/twips.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

namespace {

// Width in pixels of every face image and of the button when it is made. A wider button shows the
// grey fill to the right of the face.
constexpr int kFaceWidth = 150;

// Row colours of the four face pictures (normal, over, down, over-down).
constexpr QRgb kNormalRows[25] = {
    0xDDECFE, 0xDCEBFE, 0xDAEAFD, 0xD8E9FD, 0xD7E8FD, 0xD5E7FD, 0xD3E6FD, 0xD1E5FC, 0xD0E4FC,
    0xCEE3FC, 0xCCE2FC, 0xCBE1FC, 0xCAE1FC, 0xC4DBF9, 0xBDD6F7, 0xB6D1F5, 0xB0CCF2, 0xA9C7F0,
    0xA2C2EE, 0x9CBDEB, 0x95B8E9, 0x8EB3E7, 0x88AEE4, 0x81A9E2, 0x3B619C};
constexpr QRgb kOverRows[22] = {0xDDECFE, 0x000080, 0xFFF2C8, 0xFFEFC5, 0xFFEDC1, 0xFFEBBD,
                                0xFFE9BA, 0xFFE7B6, 0xFFE5B3, 0xFFE3AF, 0xFFE1AC, 0xFFE1AC,
                                0xFFE1AC, 0xFFDFA9, 0xFFDDA6, 0xFFDBA3, 0xFFD9A0, 0xFFD79D,
                                0xFFD69A, 0xFFD497, 0xFFD294, 0x000080};
constexpr QRgb kDownRows[22] = {0xDDECFE, 0x000080, 0xFE9552, 0xFE9855, 0xFE9C58, 0xFE9F5C,
                                0xFEA35F, 0xFEA662, 0xFEAA66, 0xFEAD69, 0xFFB16D, 0xFFB06D,
                                0xFFB06D, 0xFFB470, 0xFFB874, 0xFFBC78, 0xFFC07C, 0xFFC47F,
                                0xFFC783, 0xFFCB87, 0xFFCF8B, 0x000080};
constexpr QRgb kOverDownRows[22] = {0xFFFFFF, 0x00004D, 0xFF7700, 0xFF7D00, 0xFF8500, 0xFF8B05,
                                    0xFF930B, 0xFF9911, 0xFFA119, 0xFFA71F, 0xFFAF27, 0xFFAD27,
                                    0xFFAD27, 0xFFB52D, 0xFFBD35, 0xFFC53D, 0xFFCD45, 0xFFD54B,
                                    0xFFDB53, 0xFFE35B, 0xFFEB63, 0x00004D};

constexpr QRgb kNavy = 0x000080;

// Each row takes one colour across the whole width, and the top byte is set so every pixel is
// opaque. rows must hold at least count entries.
QImage rowsImage(const QRgb *rows, int count, int width = kFaceWidth)
{
    QImage img(width, count, QImage::Format_RGB32);
    for (int y = 0; y < count; ++y)
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y, 0xFF000000u | rows[y]);
    return img;
}

// The left strip: column 0 the normal face, column 1 the navy frame's left line.
QImage sideStrip(bool mirrored)
{
    // The frame column takes the normal face's first colour on row 0, navy on rows 1 to 21, and
    // the normal face's own colours on rows 22 to 24, where the 22-row faces end. mirrored puts
    // the frame in column 0 and the face colour in column 1.
    QImage img(2, 25, QImage::Format_RGB32);
    for (int y = 0; y < 25; ++y) {
        QRgb frame = y == 0 ? 0xDDECFE : y <= 21 ? kNavy : kNormalRows[y];
        img.setPixel(mirrored ? 1 : 0, y, 0xFF000000u | kNormalRows[y]);
        img.setPixel(mirrored ? 0 : 1, y, 0xFF000000u | frame);
    }
    return img;
}

// A border strip: a borderless window showing a fixed picture. It takes the mouse input that
// reaches it and does nothing with it.
class BorderStrip : public QWidget
{
public:
    // Sized to its image and marked opaque, since paintEvent covers every pixel.
    BorderStrip(const QImage &image, QWidget *parent)
        : QWidget(parent)
        , m_image(image)
    {
        resize(image.size());
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(0, 0, m_image); }
    // Accepting keeps the event from passing on to the button, so the button's handlers see
    // nothing over a visible strip.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override { e->accept(); }

private:
    QImage m_image;
};

// Only these three buttons have codes; any other gives 0, which mousePressEvent turns away like
// any non-left press.
short buttonCode(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

// Held buttons are summed with the same codes: left and right down together give 3.
short buttonsCode(Qt::MouseButtons b)
{
    return short((b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) |
                 (b & Qt::MiddleButton ? 4 : 0));
}

// Shift 1, Ctrl 2 and Alt 4 are summed, so Ctrl with Alt gives 6.
short shiftCode(Qt::KeyboardModifiers m)
{
    return short((m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
                 (m & Qt::AltModifier ? 4 : 0));
}

// The icon: drawn as it is in every state. Only the caption shows that the button is disabled;
// a QLabel would grey its picture with it.
class IconLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    // Draws the pixmap at the label's origin at its own size, whether the label is enabled or not.
    void paintEvent(QPaintEvent *) override
    {
        const QPixmap icon = pixmap();
        if (!icon.isNull())
            QPainter(this).drawPixmap(0, 0, icon);
    }
};

} // namespace

// Any state other than 1 to 3, including 4, gets the 25-row normal face.
QImage Pelk_Button::facePicture(int state)
{
    switch (state) {
    case 1:
        return rowsImage(kOverRows, 22);
    case 2:
        return rowsImage(kDownRows, 22);
    case 3:
        return rowsImage(kOverDownRows, 22);
    default:
        return rowsImage(kNormalRows, 25);
    }
}

Pelk_Button::Pelk_Button(QWidget *parent)
    : QWidget(parent)
{
    // The faces are built once here; later state changes only copy one into m_face.
    PicNormal = facePicture(0);
    PicOver = facePicture(1);
    PicDown = facePicture(2);
    PicOverDown = facePicture(3);
    m_face = PicNormal;

    // The icon and the caption are drawn on the button itself: input over them is the button's.
    Image1 = new IconLabel(this);
    Image1->setObjectName("Image1");
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The icon starts at zero size and gets the picture's size from DrawButtonState.
    Image1->move(twips(50), twips(60));
    Image1->resize(0, 0);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Label1->setFont(designFont(QStringLiteral("Tahoma")));
    Label1->move(twips(360), twips(90));
    // The caption has no background of its own, so the face shows behind the text.
    Label1->setAutoFillBackground(false);
    Label1->setAttribute(Qt::WA_TranslucentBackground);

    // The top strip has two one-colour rows. The bottom strip has four, the last three matching
    // the normal face's bottom three colours.
    const QRgb up[2] = {0xDDECFE, kNavy};
    const QRgb bottom[4] = {kNavy, 0x88AEE4, 0x81A9E2, 0x3B619C};
    picUp = new BorderStrip(rowsImage(up, 2), this);
    picUp->setObjectName("picUp");
    picUp->move(0, 0);
    picBottom = new BorderStrip(rowsImage(bottom, 4), this);
    picBottom->setObjectName("picBottom");
    picBottom->move(0, twips(320));
    picLeft = new BorderStrip(sideStrip(false), this);
    picLeft->setObjectName("picLeft");
    picLeft->move(0, 0);
    // picRight is positioned in resizeEvent, from the button's width.
    picRight = new BorderStrip(sideStrip(true), this);
    picRight->setObjectName("picRight");
    // All strips start hidden, to match the normal face.
    showStrips(false);

    tmrToolTip = new QTimer(this);
    tmrToolTip->setObjectName("tmrToolTip");
    // Ticks once a second; each tick shows or hides the tooltip according to whether the capture
    // is still held.
    tmrToolTip->setInterval(1000);
    connect(tmrToolTip, &QTimer::timeout, this, &Pelk_Button::onToolTipTick);

    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
    setFocusPolicy(Qt::NoFocus);
    // Mouse tracking makes moves arrive without a button held, and the hover state depends on
    // them.
    setMouseTracking(true);
    // The height is fixed at 375 twips; the width stays free.
    setFixedHeight(twips(375));
    resize(kFaceWidth, twips(375));
}

void Pelk_Button::showStrips(bool shown)
{
    for (QWidget *w : {picUp, picBottom, picLeft, picRight})
        w->setVisible(shown);
}

void Pelk_Button::setValue(short v)
{
    m_value = v;
    emit PropertyChanged("Value");
    DrawButtonState(false);
}

void Pelk_Button::setIsCheckButton(bool v)
{
    m_isCheckButton = v;
    emit PropertyChanged("IsCheckButton");
    DrawButtonState(false);
}

void Pelk_Button::setCaption(const QString &v)
{
    m_caption = v;
    emit PropertyChanged("Caption");
    DrawButtonState(false);
}

// For a check button, DrawButtonState recomputes any state but 4 from Value, so only 4 is kept
// there as set.
void Pelk_Button::setState(short v)
{
    m_state = v;
    emit PropertyChanged("State");
    DrawButtonState(false);
}

// Lets go of the grab and the window filter before the widget is gone.
Pelk_Button::~Pelk_Button()
{
    releaseCapture();
}

void Pelk_Button::colourCaption()
{
    QPalette pal = Label1->palette();
    // Black when enabled, grey when disabled; the icon is left unchanged.
    pal.setColor(QPalette::WindowText, isEnabled() ? QColor(0, 0, 0) : QColor(128, 128, 128));
    Label1->setPalette(pal);
}

void Pelk_Button::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::EnabledChange) {
        // A disabled button takes no input, so it must not hold the mouse either: every other
        // control would be cut off from it.
        if (!isEnabled())
            releaseCapture();
        emit PropertyChanged("Enabled");
        colourCaption();
    }
    QWidget::changeEvent(e);
}

// A hidden button cannot see the pointer leave, so the capture goes with it.
void Pelk_Button::hideEvent(QHideEvent *e)
{
    releaseCapture();
    QWidget::hideEvent(e);
}

bool Pelk_Button::eventFilter(QObject *watched, QEvent *e)
{
    // WindowBlocked arrives when a modal window opens over the button's window; either event frees
    // the capture.
    if (watched == m_watchedWindow &&
        (e->type() == QEvent::WindowBlocked || e->type() == QEvent::Hide))
        releaseCapture();
    return QWidget::eventFilter(watched, e);
}

void Pelk_Button::takeCapture()
{
    // The filter follows the window the button is in now. If that window changed, the old one
    // stops being watched. A button that is its own window watches nothing.
    grabMouse();
    QWidget *w = window();
    if (w != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = w;
        if (w != this)
            w->installEventFilter(this);
        else
            m_watchedWindow = nullptr;
    }
}

void Pelk_Button::releaseCapture()
{
    // With no capture held this only clears the filter; the mouse is released only if this button
    // holds it.
    if (m_watchedWindow) {
        m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = nullptr;
    }
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

void Pelk_Button::setPicture(const QPixmap &v)
{
    m_picture = v;
    emit PropertyChanged("Picture");
    DrawButtonState(false);
}

void Pelk_Button::setPictureOver(const QPixmap &v)
{
    m_pictureOver = v;
    emit PropertyChanged("PictureOver");
}

void Pelk_Button::setPictureDown(const QPixmap &v)
{
    m_pictureDown = v;
    emit PropertyChanged("PictureDown");
}

void Pelk_Button::setPictureOverDown(const QPixmap &v)
{
    m_pictureOverDown = v;
    emit PropertyChanged("PictureOverDown");
}

void Pelk_Button::setPictureDisabled(const QPixmap &v)
{
    m_pictureDisabled = v;
    emit PropertyChanged("PictureDisabled");
}

void Pelk_Button::DrawButtonState(bool over)
{
    // For a check button, Value decides the state: 1 gives 3 when over and 2 otherwise, and any
    // other value gives 1 or 0. State 4 stays as set.
    if (m_state != 4 && m_isCheckButton) {
        if (over)
            m_state = m_value == 1 ? 3 : 1;
        else
            m_state = m_value == 1 ? 2 : 0;
    }
    // A state of 1 or more that was already drawn is not drawn again. State 0, and the first call
    // with LastState -1, always go through.
    if (LastState >= 1 && m_state == LastState)
        return;

    // State 4 keeps the normal face but uses the disabled picture and leaves the strips as they
    // were. Unknown states keep the face and the strips.
    const QPixmap *icon = &m_picture;
    switch (m_state) {
    case 0:
        m_face = PicNormal;
        showStrips(false);
        break;
    case 1:
        m_face = PicOver;
        showStrips(true);
        break;
    case 2:
        m_face = PicDown;
        showStrips(true);
        break;
    case 3:
        m_face = PicOverDown;
        showStrips(true);
        break;
    case 4:
        m_face = PicNormal;
        icon = &m_pictureDisabled;
        break;
    default:
        break;
    }
    Image1->setPixmap(*icon);
    // Sized in device-independent pixels, so a high-density pixmap takes its logical size; with no
    // picture the icon collapses.
    Image1->resize(icon->isNull() ? QSize(0, 0) : icon->deviceIndependentSize().toSize());
    Label1->setText(m_caption);
    Label1->adjustSize();
    update();

    colourCaption();
    // Recorded last, because the next call compares against it.
    LastState = m_state;
}

// Reads each property, using its default when the key is missing, and redraws once at the end.
// State is stored without the signal its setter would send.
void Pelk_Button::ReadProperties(const PropertyStore &bag)
{
    m_state = short(bag.read("State", 0).toInt());
    {
        // Loading is no design change.
        const QSignalBlocker quiet(this);
        // QSignalBlocker blocks only signals. changeEvent still runs, still frees the capture and
        // still recolours the caption, but its PropertyChanged is dropped.
        QWidget::setEnabled(bag.read("Enabled", true).toBool());
    }
    m_caption = bag.read("Caption", QString()).toString();
    m_isCheckButton = bag.read("IsCheckButton", false).toBool();
    m_picture = bag.read("Picture", QPixmap()).value<QPixmap>();
    m_pictureOver = bag.read("PictureOver", QPixmap()).value<QPixmap>();
    m_pictureDown = bag.read("PictureDown", QPixmap()).value<QPixmap>();
    m_pictureOverDown = bag.read("PictureOverDown", QPixmap()).value<QPixmap>();
    m_pictureDisabled = bag.read("PictureDisabled", QPixmap()).value<QPixmap>();
    DrawButtonState(false);
}

// A null picture removes the key instead of writing an empty one; any other picture goes through
// writeAlways.
static void writePicture(PropertyStore &bag, const QString &key, const QPixmap &p)
{
    if (p.isNull())
        bag.remove(key);
    else
        bag.writeAlways(key, p);
}

void Pelk_Button::WriteProperties(PropertyStore &bag) const
{
    bag.write("State", int(m_state), 0);
    bag.write("Enabled", isEnabled(), true);
    bag.write("Caption", m_caption, QString());
    bag.write("IsCheckButton", m_isCheckButton, false);
    writePicture(bag, "Picture", m_picture);
    writePicture(bag, "PictureOver", m_pictureOver);
    writePicture(bag, "PictureDown", m_pictureDown);
    writePicture(bag, "PictureOverDown", m_pictureOverDown);
    writePicture(bag, "PictureDisabled", m_pictureDisabled);
}

// Grey goes under everything, then the face at the origin. The strips and labels are child widgets
// and paint themselves.
void Pelk_Button::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(192, 192, 192));
    p.drawImage(0, 0, m_face);
}

void Pelk_Button::resizeEvent(QResizeEvent *)
{
    // Keeps the right strip 30 twips in from the right edge.
    picRight->move(width() - twips(30), 0);
}

// Whether the input would reach the button's window: it holds the capture, or the pointer is on
// it. Qt keeps delivering to the pressed widget after a drag-off; the button's capture is gone
// by then, so that input belongs elsewhere.
bool Pelk_Button::reachesControl(const QMouseEvent *e) const
{
    return QWidget::mouseGrabber() == this || rect().contains(e->position().toPoint());
}

// True only when the topmost widget under the point is the button itself, so it is false over a
// visible strip.
bool Pelk_Button::IsMouseOver(const QPoint &globalPos) const
{
    return QApplication::widgetAt(globalPos) == this;
}

void Pelk_Button::mousePressEvent(QMouseEvent *e)
{
    // Always accepted, so a press never travels to the parent widget, even when it is ignored
    // below.
    e->accept();
    if (!reachesControl(e))
        return;
    const short button = buttonCode(e->button());
    // Only the left button presses, and not while disabled or in state 4; MouseDown is sent only
    // for such a press.
    if (m_state == 4 || !isEnabled() || button != 1)
        return;
    m_state = 2;
    DrawButtonState(false);
    emit MouseDown(button, shiftCode(e->modifiers()), float(e->position().x() * 15),
                   float(e->position().y() * 15));
}

void Pelk_Button::mouseMoveEvent(QMouseEvent *e)
{
    e->accept();
    if (!reachesControl(e))
        return;
    if (m_state == 4 || !isEnabled())
        return;
    // The first move over an enabled button takes the capture. Moves then keep arriving after the
    // pointer leaves, so the leave can be seen.
    if (QWidget::mouseGrabber() != this)
        takeCapture();
    const float x = float(e->position().x() * 15);
    const float y = float(e->position().y() * 15);
    // The outside test is in twips, and the far edges count as inside: x equal to width times 15
    // keeps the capture.
    if (x < 0 || x > width() * 15 || y < 0 || y > height() * 15) {
        RemoveToolTip();
        releaseCapture();
    }
    if (!toolTip().isEmpty())
        ArmToolTip(toolTip());
    else
        HideToolTip();

    // Leaving turns over into normal and over-down into down; other states just redraw. Over a
    // check button the state comes from Value. Over a push button only normal turns to over, so a
    // button held down and dragged back stays down.
    const bool over = IsMouseOver(e->globalPosition().toPoint());
    if (!over) {
        if (m_state == 1)
            m_state = 0;
        else if (m_state == 3)
            m_state = 2;
        DrawButtonState(false);
    } else if (m_isCheckButton) {
        m_state = m_value == 0 ? 1 : 3;
        DrawButtonState(true);
    } else {
        if (m_state == 0)
            m_state = 1;
        DrawButtonState(true);
    }
    // Reports the buttons held at the time, not the one that changed.
    emit MouseMove(buttonsCode(e->buttons()), shiftCode(e->modifiers()), x, y);
}

void Pelk_Button::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
    if (!reachesControl(e))
        return;
    if (m_state == 4 || !isEnabled())
        return;
    // A check button flips Value between 0 and 1, and any other value stays. A push button goes
    // back to normal.
    if (m_isCheckButton) {
        if (m_value == 0)
            m_value = 1;
        else if (m_value == 1)
            m_value = 0;
    } else {
        m_state = 0;
    }
    DrawButtonState(false);
    emit MouseUp(buttonCode(e->button()), shiftCode(e->modifiers()), float(e->position().x() * 15),
                 float(e->position().y() * 15));
    // Click follows every release that gets this far, whichever button was let go.
    emit Click();
}

void Pelk_Button::ArmToolTip(const QString &text)
{
    // Only an idle timer is started, so the one-second count is not restarted on each move. The
    // text is kept for the tick to show.
    if (!text.isEmpty()) {
        if (!tmrToolTip->isActive())
            tmrToolTip->start();
        m_toolTipTag = text;
    } else {
        RemoveToolTip();
        tmrToolTip->stop();
    }
}

void Pelk_Button::HideToolTip()
{
    tmrToolTip->stop();
    RemoveToolTip();
}

void Pelk_Button::onToolTipTick()
{
    // The tooltip shows only while this button still holds the capture.
    if (QWidget::mouseGrabber() != this)
        HideToolTip();
    else
        ShowToolTip(m_toolTipTag);
}
