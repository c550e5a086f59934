/*
 * Builds the fixed-size event-log dialog: a four-column list, a Close button and a hidden combo
 * box, all placed in twips and converted by twips() and twipsRect(). addRow appends one row per
 * call in the order of the calls, and Close accepts the dialog.
 */
#include "keyward/panel/event_log_window.h"

#include "keyward/controls/pelk_button.h"
#include "keyward/controls/theme_icon.h"
#include "keyward/controls/twips.h"
#include "keyward/controls/window_parts.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTreeWidget>

show_log::show_log(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("show_log"));
    setWindowTitle(QStringLiteral("Keyward - Event Log"));
    setWindowIcon(programIcon());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(twips(11265), twips(8295));
    centreOnScreen(*this);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(twipsRect(120, 510, 11055, 7695));
    ListView1->setRootIsDecorated(false);
    ListView1->setSortingEnabled(false);
    ListView1->setColumnCount(4);
    ListView1->setHeaderLabels({QStringLiteral("Time/Date"), QStringLiteral("Area"),
                                QStringLiteral("Event"), QStringLiteral("Extended Data")});
    // Column widths in twips: 1900 + 750 + 5800 + 2540 = 10990, which leaves 65 of the list's
    // 11055 twips over.
    const int widths[] = {1900, 750, 5800, 2540};
    for (int c = 0; c < 4; ++c)
        ListView1->setColumnWidth(c, twips(widths[c]));

    Pelk_Button2 = new Pelk_Button(this);
    Pelk_Button2->setObjectName(QStringLiteral("Pelk_Button2"));
    Pelk_Button2->setCaption(QStringLiteral("Close"));
    Pelk_Button2->setGeometry(twipsRect(-240, 15, 855, 375));
    connect(Pelk_Button2, &Pelk_Button::Click, this, &show_log::Pelk_Button2_Click);

    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    for (int k = 1; k <= 8; ++k)
        Combo1->addItem(QString::number(k));
    // Items 1 to 8 stay in the list; index -1 only leaves none of them selected.
    Combo1->setCurrentIndex(-1);
    Combo1->hide();
}

void show_log::addRow(const QString &mainText, int imageIndex, const QString &area,
                      const QString &event, const QString &extendedData)
{
    // No row carries a picture: the image index is always 0.
    Q_UNUSED(imageIndex);
    // Giving the item the list as its parent appends it as a new top-level row, after every row
    // added before it.
    auto *row = new QTreeWidgetItem(ListView1);
    row->setText(0, mainText);
    row->setText(1, area);
    row->setText(2, event);
    row->setText(3, extendedData);
}

void show_log::Pelk_Button2_Click()
{
    // Closes the dialog with the Accepted result; the dialog itself is not deleted here.
    accept();
}
