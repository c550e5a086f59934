/*
 * Builds the BoxList section: a caption above a holder widget with a list of three titled columns
 * and six rows. Each row is added cell by cell with Add, closed with BoxNew, and one row is
 * selected at the end.
 */
#include "demo_sections.h"

#include "keyward/controls/box_list.h"

#include <QLabel>
#include <QVBoxLayout>

QWidget *boxListSection()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(new QLabel("BoxList: titles, cell colours and fonts, a selected row"));
    auto *holder = new QWidget;
    auto *list = new BoxList(holder);
    list->Config(nullptr, "Arial", 10, 5);
    list->Title("Name", 12);
    list->Title("Number", 6, 1);
    list->Title("Area", 5, 2);
    list->Activate(true);
    const char *names[] = {"Ann Lee", "Bob Ray", "Cy Dunn", "Di Moss", "Ed Fox", "Flo Hart"};
    for (int r = 0; r < 6; ++r) {
        list->Add(names[r]);
        // Zero-padded to three digits: row 0 gives "002", row 5 gives "007". Only row 2 passes a
        // colour in this cell.
        list->Add(QStringLiteral("%1").arg(r + 2, 3, 10, QLatin1Char('0')), -1,
                  r == 2 ? qint64(rgbColour(255, 255, 0)) : -1);
        // r % 8 + 1 gives 1 to 6 for the six rows. Only row 4 passes a colour, and only row 1
        // passes true in the last argument.
        list->Add(QString::number(r % 8 + 1), r == 4 ? qint64(rgbColour(0, 96, 0)) : -1, -1,
                  "Courier", 10, r == 1);
        list->BoxNew();
    }
    list->Selected(1);
    list->setObjectName("boxList");
    // The list is a child of holder, not a layout item, so holder is fixed to the list's size to
    // give it room in the layout.
    holder->setFixedSize(list->size());
    layout->addWidget(holder);
    return box;
}
