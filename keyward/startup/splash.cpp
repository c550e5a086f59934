/*
 * The splash window builds the login window hidden to copy its version and build captions, then
 * starts an 80 ms timer. Each tick raises a hidden counter label and sets the status text for that
 * count. At count 3 the plug-in is started, and at count 6 the program checks for the event-text
 * file. At count 11 the timer stops, the login window is shown and the splash closes, which
 * deletes it.
 */
#include "keyward/startup/splash.h"
#include "keyward/controls/program_fonts.h"

#include "keyward/base/prox_plugin.h"
#include "keyward/controls/window_parts.h"
#include "keyward/startup/login_window.h"
#include "keyward/startup/program_context.h"

#include <QFileInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

Form1::Form1(ProgramContext &context)
    : QWidget(nullptr, Qt::FramelessWindowHint)
    , ctx(context)
{
    setObjectName(QStringLiteral("Form1"));
    // With delete on close, the close at the last tick also frees the window and its timer.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(550, 300);

    // The counter starts at "1", so the first tick makes it 2. It sits below the 300-pixel-high
    // window and is hidden as well.
    Label2 = label(this, "Label2", QStringLiteral("1"), QRect(20, 330, 40, 16));
    Label2->hide();
    Label1 = label(this, "Label1", QStringLiteral("Loading... Checking Username & Password"),
                   QRect(24, 262, 360, 18));
    Label1->setStyleSheet(QStringLiteral("color: #808080;"));
    Label3 = label(this, "Label3", QStringLiteral("Version:"), QRect(400, 244, 60, 16));
    Label4 = label(this, "Label4", QStringLiteral("Build:"), QRect(400, 262, 60, 16));
    Label5 = label(this, "Label5", QStringLiteral("0.0.0"), QRect(462, 244, 80, 16));
    Label6 = label(this, "Label6", QStringLiteral("0000"), QRect(462, 262, 80, 16));
    for (QLabel *l : {Label3, Label4, Label5, Label6})
        l->setStyleSheet(QStringLiteral("color: white;"));

    // Reading the login window's captions loads it, hidden.
    if (!ctx.login)
        ctx.login = new Form2(ctx);
    Label5->setText(ctx.login->KW_version->text());
    Label6->setText(ctx.login->KW_Build->text());
    FileRes1();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    Timer1->start(80);
}

void Form1::Timer1_Timer()
{
    // Ten ticks of 80 ms take the count from 2 to 11, so the hand-over comes about 800 ms after
    // start.
    const int value = Label2->text().toInt() + 1;
    Label2->setText(QString::number(value));
    switch (value) {
    case 2:
        Label1->setText(QStringLiteral("Loading..."));
        break;
    case 3:
        Label1->setText(QStringLiteral("Finding Plug-ins"));
        // The plug-in starts on the third tick, about 160 ms in, after the window has had ticks to
        // paint.
        prox::start(ctx.programFolder());
        break;
    case 4:
        Label1->setText(QStringLiteral("Finding XML Files"));
        break;
    case 6:
        // Only the file's presence under databases in the program folder is tested; the splash
        // carries on either way.
        Label1->setText(QFileInfo(ctx.path(QStringLiteral("databases/Events.xml"))).isFile()
                            ? QStringLiteral("Finding XML Files.. Found!")
                            : QStringLiteral("Finding XML Files.. Failed!"));
        break;
    case 9:
        Label1->setText(QStringLiteral("Loading... Checking Username & Password"));
        break;
    case 10:
        Label1->setText(QStringLiteral("Loading... Done!"));
        break;
    case 11:
        // The timer is stopped before close, so no later tick can show the login window a second
        // time.
        Timer1->stop();
        // A login window that has already gone is skipped, and the splash still closes.
        if (ctx.login)
            ctx.login->show();
        close();
        break;
    default:
        break;
    }
}

void Form1::paintEvent(QPaintEvent *)
{
    // The splash face: a dark blue field with the product name.
    QPainter p(this);
    QLinearGradient face(0, 0, 0, height());
    face.setColorAt(0, QColor(0x2b, 0x4f, 0x7e));
    face.setColorAt(1, QColor(0x12, 0x24, 0x3d));
    p.fillRect(rect(), face);
    p.setPen(Qt::white);
    QFont title = designFont(QStringLiteral("Arial Black"));
    title.setPixelSize(44);
    p.setFont(title);
    p.drawText(QRect(24, 80, 500, 70), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Keyward"));
    QFont sub(QStringLiteral("Arial"));
    sub.setPixelSize(14);
    p.setFont(sub);
    p.drawText(QRect(28, 150, 500, 24), Qt::AlignLeft, QStringLiteral("Tavlin site manager"));
    p.fillRect(QRect(24, 236, 502, 1), QColor(255, 255, 255, 90));
}
