/*
 * Builds the progress bar section. Ten ucProgressBar rows show scrolling styles 0 to 9, followed
 * by a two-value metal bar and an XP_ProgressBar, with three vertical bars beside them. A timer
 * owned by the section then steps every bar kept in the moving list.
 */
#include "demo_sections.h"

#include "keyward/controls/uc_progress_bar.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace {

// An 8x8 tile with one diagonal line, used only by the style 8 bar.
QPixmap patternPicture()
{
    QPixmap pm(8, 8);
    pm.fill(QColor(255, 230, 150));
    QPainter p(&pm);
    p.setPen(QColor(200, 120, 0));
    p.drawLine(0, 7, 7, 0);
    return pm;
}

} // namespace

QWidget *progressBarSection()
{
    auto *box = new QWidget;
    auto *grid = new QGridLayout(box);
    grid->addWidget(new QLabel("ucProgressBar"), 0, 0, 1, 4);
    const char *styles[10] = {"0 blocks", "1 tube", "2 searching", "3 flat",    "4 etched",
                              "5 shaded", "6 dark", "7 hatched",   "8 pattern", "9 metal"};
    QList<ProgressBarCore *> moving;
    for (int s = 0; s < 10; ++s) {
        auto *bar = new ucProgressBar;
        bar->setFixedSize(220, 20);
        // Style 9 gets a brighter green than the rest. Only style 7 gets brush style 5, and only
        // style 8 gets the picture.
        bar->setColor(s == 9 ? rgbColour(0, 192, 0) : rgbColour(0, 128, 0));
        bar->setBrushStyle(s == 7 ? 5 : 0);
        if (s == 8)
            bar->setImage(patternPicture());
        bar->setScrolling(s);
        bar->setObjectName(QStringLiteral("style%1").arg(s));
        bar->setShowText(true);
        // Values spread the bars apart: style 0 starts at 15 and style 9 at 87.
        bar->setValue(15 + 8 * s);
        grid->addWidget(new QLabel(styles[s]), 1 + s, 0);
        grid->addWidget(bar, 1 + s, 1);
        moving.append(bar);
    }
    // metal2 is not added to moving, so its two values stay at 70 and 40.
    auto *metal2 = new ucProgressBar;
    metal2->setFixedSize(220, 20);
    metal2->setScrolling(9);
    metal2->setObjectName("metal2");
    metal2->setColor(rgbColour(64, 0, 0));
    metal2->setColor2(rgbColour(0, 0, 192));
    metal2->setDoubleValOnMetal(true);
    metal2->setValue(70);
    metal2->setValue2(40);
    grid->addWidget(new QLabel("9 metal, two values"), 11, 0);
    grid->addWidget(metal2, 11, 1);
    auto *xp = new XP_ProgressBar;
    xp->setFixedSize(220, 20);
    xp->setScrolling(9);
    xp->setObjectName("xp");
    xp->setShowText(true);
    xp->setValue(55);
    grid->addWidget(new QLabel("XP_ProgressBar, 9"), 12, 0);
    grid->addWidget(xp, 12, 1);
    moving.append(xp);

    // The vertical bars sit in column 2, spanning grid rows 1 to 8.
    auto *vertical = new QWidget;
    auto *row = new QHBoxLayout(vertical);
    for (int s = 0; s < 3; ++s) {
        auto *bar = new ucProgressBar;
        bar->setFixedSize(20, 150);
        bar->setOrientation(1);
        bar->setScrolling(s);
        bar->setObjectName(QStringLiteral("vertical%1").arg(s));
        bar->setColor(rgbColour(0, 0, 160));
        bar->setValue(60);
        row->addWidget(bar);
        moving.append(bar);
    }
    grid->addWidget(new QLabel("vertical 0, 1, 2"), 0, 2);
    grid->addWidget(vertical, 1, 2, 8, 1);

    // Moves the bars so a person sees them run; the screenshot is taken before the first tick.
    auto *timer = new QTimer(box);
    // The list of pointers is captured by value. The bars belong to box and so does the timer, so
    // the timer goes away with them. Each tick raises percent() by one and wraps to 0 once it
    // reaches 100; a bar at 87 wraps after 13 ticks, about 1.3 s.
    QObject::connect(timer, &QTimer::timeout, box, [moving] {
        for (ProgressBarCore *bar : moving)
            bar->setValue(bar->percent() >= 100 ? 0 : bar->percent() + 1);
    });
    timer->start(100);
    grid->setColumnStretch(3, 1);
    return box;
}
