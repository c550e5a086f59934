/*
 * Builds and drives the drop-down of user numbers. FillUserNumbers adds one item for each number
 * from 1 to 199, taking each item's text, icon, text colour, tag and enabled state from
 * userNumberItem, and then leaves nothing selected. Items are reached through the list's
 * QStandardItemModel, where number n is row n-1. itemOf returns null when the model is not a
 * QStandardItemModel or the number is outside 1..rowCount; in those cases ItemEnabled does nothing
 * and isItemEnabled answers false. A custom delegate paints disabled items in the application's
 * disabled text colour, because each item's own blue foreground would otherwise stay.
 */
#include "keyward/main_window/user_numbers.h"

#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QItemDelegate>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>

namespace {

// The person symbol of the items: head and shoulders.
QIcon personIcon(const QColor &colour)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour.darker(150));
    p.setBrush(colour);
    p.drawEllipse(QRectF(5, 1, 6, 6));
    p.drawRoundedRect(QRectF(2.5, 8, 11, 7), 3, 3);
    return QIcon(pm);
}

const QIcon &colouredPerson()
{
    // Function-local static: the icon is painted once, on the first call, and the same QIcon is
    // then shared by every item.
    static const QIcon icon = personIcon(QColor(49, 106, 197));
    return icon;
}

const QIcon &greyPerson()
{
    static const QIcon icon = personIcon(QColor(150, 150, 150));
    return icon;
}

// Items keep their blue text colour; a disabled one (a number in use) is drawn in the grey
// text colour all the same, as the list greys its picture.
class GreyWhenDisabled : public QItemDelegate
{
public:
    using QItemDelegate::QItemDelegate;

protected:
    void drawDisplay(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                     const QString &text) const override
    {
        if (option.state & QStyle::State_Enabled)
            return QItemDelegate::drawDisplay(painter, option, rect, text);
        QStyleOptionViewItem grey = option;
        grey.palette.setColor(QPalette::Disabled, QPalette::Text,
                              QApplication::palette().color(QPalette::Disabled, QPalette::Text));
        QItemDelegate::drawDisplay(painter, grey, rect, text);
    }
};

QStandardItem *itemOf(const QComboBox &list, int number)
{
    auto *model = qobject_cast<QStandardItemModel *>(list.model());
    if (!model || number < 1 || number > model->rowCount())
        return nullptr;
    return model->item(number - 1);
}

} // namespace

UserNumberItem userNumberItem(int number)
{
    // The field width of 3 with '0' as padding gives three digits: 7 becomes "007", 42 becomes
    // "042" and 199 stays "199".
    const QString text = QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
    // &HC56A31 in the design's blue-green-red order.
    return UserNumberItem{text, QColor(0x31, 0x6A, 0xC5), number == 1, number != 1, text};
}

void FillUserNumbers(QComboBox &user_numbers)
{
    user_numbers.setItemDelegate(new GreyWhenDisabled(&user_numbers));
    for (int n = 1; n <= 199; ++n) {
        const UserNumberItem d = userNumberItem(n);
        // The item must be added before itemOf can reach it, since row n-1 exists only after this
        // addItem.
        user_numbers.addItem(d.grey ? greyPerson() : colouredPerson(), d.text, d.tag);
        // With a model that is not a QStandardItemModel, the item keeps its text, icon and tag but
        // gets no colour, tooltip or enabled state.
        if (QStandardItem *item = itemOf(user_numbers, n)) {
            item->setForeground(d.colour);
            item->setToolTip(QString());
            item->setEnabled(d.enabled);
        }
    }
    user_numbers.setCurrentIndex(-1);
}

void ItemEnabled(QComboBox &user_numbers, int number, bool enabled)
{
    if (QStandardItem *item = itemOf(user_numbers, number))
        item->setEnabled(enabled);
}

bool isItemEnabled(const QComboBox &user_numbers, int number)
{
    const QStandardItem *item = itemOf(user_numbers, number);
    return item && item->isEnabled();
}

void setUserNumbersText(QComboBox &user_numbers, const QString &text)
{
    // findText answers -1 for a text that no item has, so an unknown text clears the selection
    // just as an empty one does.
    user_numbers.setCurrentIndex(text.isEmpty() ? -1 : user_numbers.findText(text));
}
