#pragma once
// show_log: the rows of one event-log download, shown after its last entry.
#include <QDialog>

class QComboBox;
class Pelk_Button;
class QTreeWidget;

class show_log : public QDialog
{
    Q_OBJECT
public:
    explicit show_log(QWidget *parent = nullptr);

    // One row: "Time/Date" (main text), "Area", "Event", "Extended Data"; rows keep their order.
    void addRow(const QString &mainText, int imageIndex, const QString &area, const QString &event,
                const QString &extendedData);

    QTreeWidget *ListView1 = nullptr;
    Pelk_Button *Pelk_Button2 = nullptr; // "Close"
    QComboBox *Combo1 = nullptr;         // hidden image selector; its text holds no number

    void Pelk_Button2_Click();
};
