#pragma once
// Module user_numbers: the record panel's list of user numbers "001" to "199". The item of
// number n is item n; numbers in use are greyed (not selectable), "001" never is.
#include <QColor>
#include <QString>

class QComboBox;

struct UserNumberItem
{
    QString text;  // three digits
    QColor colour; // text colour
    bool grey;     // the grey person picture instead of the coloured one
    bool enabled;
    QString tag;
};
UserNumberItem userNumberItem(int number);

// Adds the 199 items, "001" first.
void FillUserNumbers(QComboBox &user_numbers);
// The list's own item switch, by number.
void ItemEnabled(QComboBox &user_numbers, int number, bool enabled);
bool isItemEnabled(const QComboBox &user_numbers, int number);
// The list's text: the item of that text, or none for any other text.
void setUserNumbersText(QComboBox &user_numbers, const QString &text);
