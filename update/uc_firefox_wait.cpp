/*
 * Draws a busy spinner from a 144 x 16 strip of nine 16 x 16 cells painted in code: cells 0 to 7
 * are animation frames and cell 8 the idle image. prepareFrames copies the strip into picSource
 * with its magenta background turned into the back colour; drawCell copies one cell into
 * picDestination, which paintEvent paints. The timer steps a counter through 0 to 7 while PlayWait
 * has switched it on and the speed is above 0, and StopWait goes back to the idle cell. Setters
 * emit PropertyChanged with the property's name.
 */
#include "update/uc_firefox_wait.h"

#include "keyward/controls/twips.h"

#include <QPainter>
#include <QtMath>

namespace {

// Marks background pixels; the alpha is opaque because pixel() on a Format_RGB32 image returns
// 0xFF alpha.
constexpr QRgb kMagenta = 0xFFFF00FF;

} // namespace

QImage ucFirefoxWait::originalStrip()
{
    // Eight dots on a circle; in frame k the dot k is darkest and the ones behind it fade.
    // The idle cell shows all dots in one light grey.
    QImage strip(144, 16, QImage::Format_RGB32);
    strip.fill(kMagenta);
    QPainter p(&strip);
    p.setPen(Qt::NoPen);
    for (int cell = 0; cell < 9; ++cell) {
        for (int dot = 0; dot < 8; ++dot) {
            // Dot 0 sits at the top (angle -π/2) and each next dot is 45° further, clockwise on
            // screen since y grows downward.
            const double a = dot * M_PI / 4 - M_PI / 2;
            // Centre (7, 7) in the cell, radius 5: dot 2 in cell 1 gives a = 0, cx = 16 + 7 + 5 =
            // 28, cy = 7.
            const int cx = cell * 16 + 7 + qRound(5 * std::cos(a));
            const int cy = 7 + qRound(5 * std::sin(a));
            int shade = 200;
            if (cell < 8) {
                // How many steps the dot trails the lead dot: in cell 2, dot 0 is 2 behind and
                // gets shade 140; 0 gives 60, 3 gives 180, 4 or more the idle 200.
                const int behind = (cell - dot + 8) % 8;
                shade = behind < 4 ? 60 + behind * 40 : 200;
            }
            p.setBrush(QColor(shade, shade, shade));
            p.drawRect(cx - 1, cy - 1, 3, 3);
        }
    }
    return strip;
}

ucFirefoxWait::ucFirefoxWait(QWidget *parent)
    : QWidget(parent)
{
    picOriginal = originalStrip();
    // The default back colour, sampled from a picture in the default colour.
    m_defaultColour = fromQColor(palette().color(QPalette::Window));
    m_backColor = m_defaultColour;
    tmrPlay = new QTimer(this);
    tmrPlay->setObjectName("tmrPlay");
    tmrPlay->setInterval(100);
    connect(tmrPlay, &QTimer::timeout, this, &ucFirefoxWait::tmrPlay_Timer);
    setFixedSize(twips(240), twips(240));
    prepareFrames();
    drawCell(8);
}

ucFirefoxWait::~ucFirefoxWait()
{
    tmrPlay->stop();
}

void ucFirefoxWait::PlayWait()
{
    if (m_playing)
        return;
    m_playing = true;
    m_timerEnabled = true;
    applyTimer();
}

void ucFirefoxWait::StopWait()
{
    if (!m_playing)
        return;
    m_playing = false;
    m_timerEnabled = false;
    applyTimer();
    // The timer advances before drawing, so the next PlayWait starts at frame 1.
    m_counter = 0;
    drawCell(8);
}

void ucFirefoxWait::setAnimationSpeed(int l_Milliseconds)
{
    // A speed of 0 or below stops the timer through applyTimer; a running spinner takes the new
    // interval at once.
    m_speed = l_Milliseconds;
    emit PropertyChanged("AnimationSpeed");
    applyTimer();
}

void ucFirefoxWait::applyTimer()
{
    // A timer of interval 0 never fires, so speed 0 holds the frame until a speed is set again.
    if (m_timerEnabled && m_speed > 0) {
        tmrPlay->setInterval(m_speed);
        if (!tmrPlay->isActive())
            tmrPlay->start();
    } else {
        tmrPlay->stop();
    }
}

void ucFirefoxWait::setBackColor(OleColor l_BackColor)
{
    // The frames are rebuilt and the idle cell shown even while playing; the next tick draws a
    // frame again.
    m_backColor = isSystemColour(l_BackColor) ? m_defaultColour : l_BackColor;
    emit PropertyChanged("BackColor");
    prepareFrames();
    drawCell(8);
}

void ucFirefoxWait::setIsPlaying(bool bPlaying)
{
    m_playing = bPlaying;
    emit PropertyChanged("IsPlaying");
}

void ucFirefoxWait::tmrPlay_Timer()
{
    // Wraps 7 to 0, so the timer only ever shows cells 0 to 7.
    m_counter = m_counter == 7 ? 0 : m_counter + 1;
    drawCell(m_counter);
}

void ucFirefoxWait::prepareFrames()
{
    // Starts again from the original strip because replaced magenta could not be found in an
    // earlier result.
    picSource = picOriginal.copy();
    // Keeps the back colour's RGB and forces full opacity.
    const QRgb back = 0xFF000000u | (toQColor(m_backColor).rgb() & 0xFFFFFF);
    for (int y = 0; y < picSource.height(); ++y)
        for (int x = 0; x < picSource.width(); ++x)
            if (picSource.pixel(x, y) == kMagenta)
                picSource.setPixel(x, y, back);
}

void ucFirefoxWait::drawCell(int cell)
{
    m_shownCell = cell;
    picDestination = picSource.copy(cell * 16, 0, width(), height());
    update();
}

void ucFirefoxWait::paintEvent(QPaintEvent *)
{
    QPainter(this).drawImage(0, 0, picDestination);
}

void ucFirefoxWait::showEvent(QShowEvent *)
{
    prepareFrames();
    drawCell(8);
}

void ucFirefoxWait::resizeEvent(QResizeEvent *)
{
    // Pins the size; resizing only when it differs keeps resize from calling itself again.
    if (size() != QSize(twips(240), twips(240)))
        resize(twips(240), twips(240));
}

void ucFirefoxWait::ReadProperties(const PropertyStore &bag)
{
    // Only fields are set here: the timer and frames change at the next setter, show or play. The
    // defaults match WriteProperties.
    m_speed = bag.read("AnimationSpeed", 100).toInt();
    m_backColor = bag.read("BackColor", m_defaultColour).toUInt();
    m_playing = bag.read("IsPlaying", false).toBool();
}

void ucFirefoxWait::WriteProperties(PropertyStore &bag) const
{
    bag.write("AnimationSpeed", m_speed, 100);
    bag.write("BackColor", m_backColor, m_defaultColour);
    bag.write("IsPlaying", m_playing, false);
}
