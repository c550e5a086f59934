/*
 * Builds the one shared message dialog: it draws its own background and picture set, lays out its
 * plain text with a wrap that can break inside an over-long word, and grows the window in height
 * until that text fits. showMessage takes the window from the context, sets caption and text,
 * copies a hidden holder's pixmap into Image1, sizes the window with fitText and then runs it
 * modally or shows it. fitText runs again on every show and on every layout request while the
 * window is visible, so a text changed while it is open resizes it. Both done and closeEvent mark
 * the window unloaded, and WA_DeleteOnClose destroys it when it closes.
 */
#include "keyward/startup/message_window.h"

#include "keyward/controls/twips.h"
#include "keyward/startup/program_context.h"

#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>

namespace {

// Each picture is drawn on a square canvas of this many pixels; the labels stretch it to their
// twip geometry because their contents are scaled.
constexpr int kPictureSize = 64;

// The design: the window, the text, "OK", and where the holders wait out of sight.
constexpr QSize DesignSize(421, 254);
constexpr QRect DesignText = twipsRect(1320, 960, 4575, 1695);
constexpr QRect DesignOk = twipsRect(4800, 2880, 1095, 375);
// The holders' design top; fitText adds the text's growth to it so they stay below the window's
// bottom edge.
constexpr int HolderTop = twips(4800);

QPixmap canvas()
{
    QPixmap pm(kPictureSize, kPictureSize);
    // Transparent fill so that everything outside the drawn shape shows the background behind the
    // label.
    pm.fill(Qt::transparent);
    return pm;
}

// Yellow triangle with an exclamation mark.
QPixmap warningPicture()
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(32, 4);
    triangle.lineTo(61, 58);
    triangle.lineTo(3, 58);
    triangle.closeSubpath();
    p.setPen(QPen(QColor(90, 70, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 206, 0));
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(28.5, 20, 7, 24), 3, 3);
    p.drawEllipse(QRectF(28.5, 47, 7, 7));
    return pm;
}

void redDisc(QPainter &p)
{
    // The gradient's centre (24,22) lies up and left of the disc's centre (32,32), with radius 40,
    // so the disc runs from the lighter red there to the darker red near the far rim.
    QRadialGradient g(24, 22, 40);
    g.setColorAt(0, QColor(240, 70, 60));
    g.setColorAt(1, QColor(170, 0, 0));
    p.setPen(QPen(QColor(110, 0, 0), 2));
    p.setBrush(g);
    p.drawEllipse(QRectF(3, 3, 58, 58));
}

// Red disc with a raised white hand.
QPixmap stopPicture()
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    redDisc(p);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(21, 29, 22, 20), 6, 6);    // palm
    p.drawRoundedRect(QRectF(21, 17, 5, 17), 2.5, 2.5); // fingers
    p.drawRoundedRect(QRectF(26.5, 13, 5, 20), 2.5, 2.5);
    p.drawRoundedRect(QRectF(32, 14, 5, 19), 2.5, 2.5);
    p.drawRoundedRect(QRectF(37.5, 18, 5, 16), 2.5, 2.5);
    // save/restore keeps the translate and rotate to the thumb alone; the painter is untransformed
    // again afterwards.
    p.save(); // thumb
    p.translate(43, 36);
    p.rotate(-35);
    p.drawRoundedRect(QRectF(-2, -12, 5, 14), 2.5, 2.5);
    p.restore();
    return pm;
}

// Red disc with a white cross.
QPixmap crossPicture()
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    redDisc(p);
    p.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(21, 21), QPointF(43, 43));
    p.drawLine(QPointF(43, 21), QPointF(21, 43));
    return pm;
}

// Green tick.
QPixmap tickPicture()
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tick;
    tick.moveTo(8, 34);
    tick.lineTo(25, 52);
    tick.lineTo(57, 12);
    p.setPen(QPen(QColor(0, 90, 0), 13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    // The tick is stroked twice, a 13-pixel dark pen under an 8-pixel green one, which leaves a
    // dark edge (13-8)/2 = 2.5 pixels wide on each side.
    p.setPen(QPen(QColor(40, 180, 40), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    return pm;
}

QLabel *picture(QWidget *parent, const char *name, const QPixmap &pm, const QRect &where)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setPixmap(pm);
    label->setScaledContents(true);
    label->setGeometry(where);
    return label;
}

// Lays `text` out in lines of `width` pixels as a painter's word wrap does, but a word wider
// than the line is broken where the line ends; the height all lines take.
int layOutText(QTextLayout &layout, const QString &text, const QFont &font, int width)
{
    // CR becomes a blank and LF becomes QChar::LineSeparator, which QTextLayout breaks at;
    // "a\r\nb" gives "a", a trailing blank, and "b" on the next line.
    QString shown = text;
    for (QChar &c : shown) {
        if (c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
        else if (c == QLatin1Char('\n'))
            c = QChar::LineSeparator;
    }
    layout.setText(shown);
    layout.setFont(font);
    QTextOption option(Qt::AlignLeft);
    // Breaks at word boundaries, and inside a word only when that word alone does not fit the
    // width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(font).leading();
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height = qCeil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return qCeil(height);
}

} // namespace

int MessageText::heightForWidth(int width) const
{
    QTextLayout layout;
    const QMargins m = contentsMargins();
    // Subtracts the same margins from the width that paintEvent takes off its area, so the
    // measured lines are the lines that are painted, and adds them back to the height.
    return layOutText(layout, text(), font(), width - m.left() - m.right() - 2 * margin()) +
           m.top() + m.bottom() + 2 * margin();
}

void MessageText::paintEvent(QPaintEvent *)
{
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QTextLayout layout;
    layOutText(layout, text(), font(), area.width());
    QPainter p(this);
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    // The clip keeps text outside the label's area from being painted until fitText has grown the
    // label.
    p.setClipRect(area);
    layout.draw(&p, area.topLeft());
}

// The background: a dark title band over a light panel.
class MessageBackground : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient body(0, 0, 0, height());
        body.setColorAt(0, QColor(236, 240, 246));
        body.setColorAt(1, QColor(200, 210, 224));
        p.fillRect(rect(), body);
        QLinearGradient band(0, 0, width(), 0);
        band.setColorAt(0, QColor(20, 40, 90));
        band.setColorAt(1, QColor(60, 100, 170));
        // The band is 36 pixels high, with a dividing line under it; Label1 sits inside it.
        p.fillRect(QRect(0, 0, width(), 36), band);
        p.setPen(QColor(140, 150, 170));
        p.drawLine(0, 36, width(), 36);
    }
};

message::message()
{
    setObjectName(QStringLiteral("message"));
    setAttribute(Qt::WA_DeleteOnClose); // closing unloads; the next use loads it anew
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Keyward..."));
    setFixedSize(DesignSize);

    m_background = new MessageBackground(this);
    // Created first so every later child is stacked above it; fitText resizes it whenever the
    // window grows.
    m_background->setGeometry(rect());

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    QFont band(QStringLiteral("Verdana"));
    band.setPointSizeF(9.75);
    band.setBold(true);
    Label1->setFont(band);
    Label1->setStyleSheet(QStringLiteral("color: white;"));
    Label1->setGeometry(twipsRect(240, 150, 5895, 255));

    mess = new MessageText(QStringLiteral("message"), this);
    mess->setObjectName(QStringLiteral("mess"));
    QFont text(QStringLiteral("Arial"));
    text.setPointSizeF(8.25);
    text.setBold(true);
    mess->setFont(text);
    mess->setWordWrap(true);
    mess->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mess->setTextFormat(Qt::PlainText);
    mess->setGeometry(DesignText);

    // The warning pixmap is drawn once and shared by Image1 and the Image3 holder.
    const QPixmap warning = warningPicture();
    Image1 = picture(this, "Image1", warning, twipsRect(240, 840, 840, 840));
    // The holders sit below the visible part of the window.
    Image2 = picture(this, "Image2", stopPicture(), twipsRect(240, 4800, 840, 840));
    Image3 = picture(this, "Image3", warning, twipsRect(1200, 4800, 840, 840));
    Image4 = picture(this, "Image4", crossPicture(), twipsRect(2160, 4800, 840, 840));
    Image5 = picture(this, "Image5", tickPicture(), twipsRect(3120, 4800, 840, 840));

    ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setGeometry(DesignOk);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QWidget::close);

    // The title band takes the caption once per load, 300 ms after it.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(300);
    // Puts the caption in force at the first timeout into the band, so a title set by showMessage
    // right after construction still shows there; stopping the timer makes this happen once, and
    // later caption changes do not reach the band.
    connect(Timer1, &QTimer::timeout, this, [this] {
        Label1->setText(windowTitle());
        Timer1->stop();
    });
    Timer1->start();
}

void message::fitText()
{
    // Polishing first makes the measurement use the font and margins the label will actually have
    // when shown.
    mess->ensurePolished();
    // Growth is the needed height minus the design height, never below 0: a text needing 20 pixels
    // more than DesignText moves OK down 20 and makes the window 20 taller, while a short text
    // gives 0.
    const int grow = qMax(0, mess->heightForWidth(DesignText.width()) - DesignText.height());
    mess->setGeometry(DesignText.adjusted(0, 0, 0, grow));
    ok->setGeometry(DesignOk.translated(0, grow));
    setFixedSize(DesignSize.width(), DesignSize.height() + grow);
    m_background->setGeometry(rect());
    // The holders stay below whatever the window shows.
    for (QLabel *holder : {Image2, Image3, Image4, Image5})
        holder->move(holder->x(), HolderTop + grow);
}

bool message::event(QEvent *event)
{
    // A label whose text changes asks its parent to lay it out again.
    if (event->type() == QEvent::LayoutRequest && isVisible())
        fitText();
    return QDialog::event(event);
}

void message::showEvent(QShowEvent *event)
{
    fitText();
    QDialog::showEvent(event);
}

void message::done(int result)
{
    // Set here as well as in closeEvent, so the flag is raised whichever path ends the window.
    m_unloaded = true;
    QDialog::done(result);
}

void message::closeEvent(QCloseEvent *event)
{
    m_unloaded = true;
    QDialog::closeEvent(event);
}

void showMessage(ProgramContext &ctx, const QString &title, const QString &text,
                 MessagePicture picture, bool modal)
{
    message &m = ctx.messageWindow();
    m.setWindowTitle(title);
    m.mess->setText(text);
    switch (picture) {
    case MessagePicture::Warning:
        break; // the design picture, or whatever a caller before this one copied in
    case MessagePicture::Stop:
        m.Image1->setPixmap(m.Image2->pixmap());
        break;
    case MessagePicture::Cross:
        m.Image1->setPixmap(m.Image4->pixmap());
        break;
    case MessagePicture::Tick:
        m.Image1->setPixmap(m.Image5->pixmap());
        break;
    }
    // Sized before it is placed, so it opens centred whatever its height.
    m.fitText();
    if (modal) {
        // exec blocks until OK or a close; the other branch returns at once and raises the window
        // in front.
        m.exec();
    } else {
        m.show();
        m.raise();
    }
}
