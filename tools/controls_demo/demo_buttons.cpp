/*
 * Builds the Pelk_Button section in a grid. Column 0 shows one button for each state 0 to 4 set
 * through setState. Column 1 shows a check button off and on, a disabled button, a wider one and a
 * live one whose Click signal counts into a label. Every button gets an object name so the
 * screenshot's places file can list it.
 */
#include "demo_sections.h"

#include "keyward/controls/pelk_button.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>

namespace {

// A 16x16 transparent picture with an antialiased 13-pixel circle in the colour, outlined in a
// darker shade.
QPixmap demoIcon(QColor colour)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(colour.darker());
    p.drawEllipse(1, 1, 13, 13);
    return pm;
}

} // namespace

QWidget *buttonSection()
{
    auto *box = new QWidget;
    auto *grid = new QGridLayout(box);
    grid->addWidget(new QLabel("Pelk_Button"), 0, 0, 1, 3);
    const char *names[5] = {"State 0 normal", "State 1 over", "State 2 down", "State 3 over on",
                            "State 4 disabled look"};
    // Each button is named state0 to state4 after the state it is forced into, and placed in rows
    // 1 to 5.
    for (int s = 0; s < 5; ++s) {
        auto *b = new Pelk_Button;
        b->setPicture(demoIcon(Qt::darkGreen));
        b->setPictureDisabled(demoIcon(Qt::gray));
        b->setCaption(names[s]);
        b->setState(short(s));
        b->setObjectName(QStringLiteral("state%1").arg(s));
        b->setFixedWidth(150);
        grid->addWidget(b, 1 + s, 0);
    }
    auto *check = new Pelk_Button;
    check->setObjectName("check");
    check->setIsCheckButton(true);
    check->setCaption("Check button");
    check->setPicture(demoIcon(Qt::blue));
    check->setFixedWidth(150);
    grid->addWidget(check, 1, 1);
    auto *on = new Pelk_Button;
    // The caption first: a button showing a pressed face redraws only when its state changes.
    on->setCaption("Check button, on");
    on->setObjectName("checkOn");
    on->setIsCheckButton(true);
    // A check button given value 1 starts in its pressed face.
    on->setValue(1);
    on->setFixedWidth(150);
    grid->addWidget(on, 2, 1);
    auto *disabled = new Pelk_Button;
    disabled->setCaption("Enabled False");
    disabled->setPicture(demoIcon(Qt::red));
    disabled->setEnabled(false);
    disabled->setObjectName("disabled");
    disabled->setFixedWidth(150);
    grid->addWidget(disabled, 3, 1);
    // State 1 on a 200-pixel button, against 150 for the others.
    auto *wide = new Pelk_Button;
    wide->setCaption("Wider than its face");
    wide->setState(1);
    wide->setObjectName("wide");
    wide->setFixedWidth(200);
    grid->addWidget(wide, 4, 1);
    auto *live = new Pelk_Button;
    live->setCaption("Try me");
    live->setPicture(demoIcon(Qt::darkYellow));
    live->setToolTip("A push button");
    live->setObjectName("live");
    live->setFixedWidth(150);
    grid->addWidget(live, 5, 1);
    auto *clicks = new QLabel("0 clicks");
    grid->addWidget(clicks, 5, 2);
    // n is static, so it lives for the whole process and would be shared by every button this
    // function ever makes.
    QObject::connect(live, &Pelk_Button::Click, clicks, [clicks] {
        static int n = 0;
        clicks->setText(QString("%1 clicks").arg(++n));
    });
    // Stretching the empty column 3 keeps the used columns packed to the left.
    grid->setColumnStretch(3, 1);
    return box;
}
