/*
 * Builds the ctlScrollbar section. Seven vertical bars show edge styles 0 to 6, then one bar with
 * pictures, one with a tiled background and one with a track colour. Three horizontal bars in
 * styles 0 to 2 run below them.
 */
#include "demo_sections.h"

#include "keyward/controls/ct_scrollbar.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>

namespace {

// A solid w by h rectangle with a one-pixel white border.
QPixmap arrowPicture(QColor c, int w, int h)
{
    QPixmap pm(w, h);
    pm.fill(c);
    QPainter p(&pm);
    p.setPen(Qt::white);
    p.drawRect(0, 0, w - 1, h - 1);
    return pm;
}

// A 10x10 tile with one diagonal line, repeated as a bar's background.
QPixmap tile()
{
    QPixmap pm(10, 10);
    pm.fill(QColor(220, 235, 250));
    QPainter p(&pm);
    p.setPen(QColor(150, 180, 220));
    p.drawLine(0, 9, 9, 0);
    return pm;
}

} // namespace

QWidget *scrollBarSection()
{
    auto *box = new QWidget;
    auto *grid = new QGridLayout(box);
    grid->addWidget(new QLabel("ctlScrollbar: edge styles 0-5 and 6 (none), pictures, tiles"), 0, 0,
                    1, 12);
    // Styles 0 to 6 in columns 0 to 6, with value s * 15 so the thumbs step from 0 to 90.
    for (int s = 0; s <= 6; ++s) {
        auto *bar = new ctlScrollbar;
        bar->setFixedSize(17, 140);
        bar->setStateNormal(s);
        bar->setValue(s * 15);
        bar->setObjectName(QStringLiteral("edge%1").arg(s));
        grid->addWidget(bar, 1, s);
    }
    // The thumb picture is 30 pixels tall against 20 for the end buttons. Each picture has its use
    // turned on with its own flag.
    auto *pictured = new ctlScrollbar;
    pictured->setFixedSize(20, 140);
    pictured->setUpButtonNormal(arrowPicture(QColor(40, 90, 160), 20, 20));
    pictured->setDownButtonNormal(arrowPicture(QColor(40, 90, 160), 20, 20));
    pictured->setThumbButtonNormal(arrowPicture(QColor(90, 140, 210), 20, 30));
    pictured->setUsePictureUp(true);
    pictured->setUsePictureDown(true);
    pictured->setUsePictureThumb(true);
    pictured->setValue(40);
    pictured->setObjectName("pictured");
    grid->addWidget(pictured, 1, 7);
    auto *tiled = new ctlScrollbar;
    tiled->setFixedSize(17, 140);
    tiled->setBackgroundPicture(tile());
    tiled->setValue(70);
    tiled->setObjectName("tiled");
    grid->addWidget(tiled, 1, 8);
    auto *coloured = new ctlScrollbar;
    coloured->setFixedSize(17, 140);
    coloured->setTrackColor(rgbColour(64, 0, 0));
    // At value 100 this bar's thumb is placed at the value set highest in this section.
    coloured->setValue(100);
    coloured->setObjectName("coloured");
    grid->addWidget(coloured, 1, 9);
    // Orientation 1 turns the bar horizontal, 220 by 17. Values 0, 30 and 60 go into rows 2 to 4,
    // each spanning ten columns.
    for (int s = 0; s < 3; ++s) {
        auto *bar = new ctlScrollbar;
        bar->setOrientation(1);
        bar->setFixedSize(220, 17);
        bar->setStateNormal(s);
        bar->setValue(30 * s);
        bar->setObjectName(QStringLiteral("horizontal%1").arg(s));
        grid->addWidget(bar, 2 + s, 0, 1, 10);
    }
    return box;
}
