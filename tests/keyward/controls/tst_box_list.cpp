// The list grid: layout from the titles, the row store and its page, selection, the host's
// notifications, the keyboard table and "Invalid index!".
#include "keyward/controls/box_list.h"
#include "keyward/controls/colour.h"
#include "keyward/controls/twips.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

// Host object handed to Config. Each method that the list calls counts or records the call so the
// tests can read it back. The methods are Q_INVOKABLE, which lets the meta-object system call them
// by name.
class Host : public QObject
{
    Q_OBJECT
public:
    int clicks = 0, doubles = 0;
    // Each Box_KeyDown call appends two entries, KeyCode then Shift. Shift+A therefore yields 16,
    // 1, 65, 1: the Shift key's own press comes first.
    QList<int> keys;
    bool swallowNextKey = false;
    Q_INVOKABLE void Box_Click() { ++clicks; }
    Q_INVOKABLE void Box_DblClick() { ++doubles; }
    // Both arguments are references, so the host can change them. Setting KeyCode to 0 keeps the
    // list from acting on the key, as the Delete case in focusClicksAndTheHost shows.
    Q_INVOKABLE void Box_KeyDown(short &KeyCode, short &Shift)
    {
        keys << KeyCode << Shift;
        // The flag clears itself, so only the one key that follows is swallowed.
        if (swallowNextKey) {
            KeyCode = 0;
            swallowNextKey = false;
        }
    }
};

namespace {

// kBox is the background of empty lines and of cells added with Back -1, kText is the text colour
// for Fore -1, and kSel is the highlight of the selected row.
constexpr OleColor kBox = 0x400000, kText = 0xFFFFFF, kSel = 0x800000;

// A QLineEdit paints its background with the Base role, so this reads the box's fill colour.
QColor back(QLineEdit *e)
{
    return e->palette().color(QPalette::Base);
}

// Two columns, three lines, `rows` rows of "r<i>c<j>".
struct Grid
{
    QWidget window;
    Host host;
    BoxList *list;
    // Builds a list with three visible lines and two columns, widths 10 and 5. Each row is two Add
    // calls, one per column, committed by BoxNew. The window must be exposed before any case sends
    // focus or mouse events.
    explicit Grid(int rows, bool titles = true)
    {
        list = new BoxList(&window);
        // The last argument is the number of visible lines. It is why TxtList holds 2 × 3 = 6
        // boxes and why the scroll bar's pageStep is 3.
        list->Config(&host, "Arial", 10, 3);
        list->Title("Name", 10);
        // The third argument right-aligns the column, as layoutFollowsTitlesAndLines checks.
        list->Title("Number", 5, 1);
        list->Activate(titles);
        for (int r = 0; r < rows; ++r) {
            list->Add(QStringLiteral("r%1c0").arg(r));
            list->Add(QStringLiteral("r%1c1").arg(r));
            list->BoxNew();
        }
        window.resize(600, 400);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("not exposed");
    }
    // TxtList is ordered column by column. box(1, 2) is TxtList[1 * 3 + 2] = TxtList[5].
    QLineEdit *box(int col, int line) { return list->TxtList[col * 3 + line]; }
    // setFocus takes effect only once the window is active, so QTRY_VERIFY polls until it does.
    void focus(int col, int line)
    {
        box(col, line)->setFocus();
        QTRY_VERIFY(box(col, line)->hasFocus());
    }
};

} // namespace

class TestBoxList : public QObject
{
    Q_OBJECT
private slots:
    // A title's width counts in units of 120 twips: width 10 gives 1200 and width 5 gives 600. The
    // second column starts at 1200. Each box is 30 twips narrower than its column. The titles take
    // 270 twips above the first line.
    void layoutFollowsTitlesAndLines()
    {
        for (bool titles : {true, false}) {
            Grid g(0, titles);
            BoxList *l = g.list;
            QCOMPARE(l->TxtList.size(), 6);
            QCOMPARE(l->BtnTitle.size(), 2);
            QCOMPARE(l->BtnTitle[1]->text(), QString("Number"));
            QCOMPARE(l->BtnTitle[1]->x(), twips(1200));
            QCOMPARE(l->BtnTitle[1]->width(), twips(600));
            QCOMPARE(g.box(0, 0)->width(), twips(1200 - 30));
            QCOMPARE(g.box(1, 2)->x(), twips(1200));
            QCOMPARE(g.box(1, 0)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
            QCOMPARE(l->BtnTitle[0]->isVisibleTo(l), titles);
            QCOMPARE(g.box(0, 0)->y(), titles ? twips(270) : 0);
            // One line's box height in twips: the font's pixel height times 15 twips per pixel.
            const int boxTw = QFontMetrics(g.box(0, 0)->font()).height() * 15;
            // Each line adds 30 twips of spacing to its box. With titles, 300 twips are added;
            // without them, 30.
            QCOMPARE(l->height(), twips(3 * (boxTw + 30) + (titles ? 300 : 30)));
            QCOMPARE(l->width(), twips(1800 + 300));
            QCOMPARE(l->Bar->x(), twips(1800 + 30));
            QCOMPARE(l->Bar->pageStep(), 3);
            QCOMPARE(back(g.box(1, 1)), toQColor(kBox));
        }
    }

    // Add's optional arguments, in order, are Back, Fore, font name, point size and bold. A value
    // of -1 falls back to the list's own colours. The scroll bar's maximum follows the row count.
    void rowsAndThePage()
    {
        Grid g(0);
        BoxList *l = g.list;
        l->Add("a");
        l->Add("b", 0, 255, "Courier", 12, true);
        // A third Add on a two-column row is accepted but lands in no box.
        l->Add("c"); // beyond the columns: nothing checks, nothing is shown
        l->BoxNew();
        QCOMPARE(l->ListCount(), qint16(1));
        QCOMPARE(l->Bar->maximum(), 1);
        QCOMPARE(g.box(0, 0)->text(), QString("a"));
        QCOMPARE(back(g.box(0, 0)), toQColor(kBox)); // Back -1: the box colour
        // Fore -1: the text colour, which shows on the box colour.
        QCOMPARE(g.box(0, 0)->palette().color(QPalette::Text), toQColor(kText));
        QCOMPARE(g.box(1, 0)->text(), QString("b"));
        QCOMPARE(back(g.box(1, 0)), QColor(Qt::black)); // Back 0: black
        QCOMPARE(g.box(1, 0)->palette().color(QPalette::Text), QColor(255, 0, 0));
        QVERIFY(g.box(1, 0)->font().bold());
        QCOMPARE(g.box(1, 0)->font().pointSize(), 12);
        // Empty rows below show in the box colour.
        QCOMPARE(g.box(0, 1)->text(), QString());
        QCOMPARE(back(g.box(0, 1)), toQColor(kBox));
    }

    // The bar's value is the first row on the page. Value 2 shows rows 2 to 4. Value 4 shows row 4
    // only, and the lines below it are empty.
    void scrollingRedrawsThePage()
    {
        Grid g(5);
        g.list->Bar->setValue(2);
        QCOMPARE(g.box(0, 0)->text(), QString("r2c0"));
        QCOMPARE(g.box(1, 2)->text(), QString("r4c1"));
        g.list->Bar->setValue(4);
        QCOMPARE(g.box(0, 1)->text(), QString());
    }

    // Arg(col) reads a cell of the selected row. Column 2 is past the two columns and gives an
    // empty string. Column 31 also reports failure through ok.
    void selectionAndArg()
    {
        Grid g(5);
        g.list->Selected(1);
        QCOMPARE(g.list->ListIndex(), qint16(1));
        QCOMPARE(back(g.box(0, 1)), toQColor(kSel));
        QCOMPARE(g.list->Arg(1), QString("r1c1"));
        QCOMPARE(g.list->Arg(2), QString());
        // A row beyond the page scrolls it to the last line.
        g.list->Selected(4);
        // Row 4 is placed on the last of three lines, so the first row shown is 4 - 3 + 1 = 2.
        QCOMPARE(g.list->Bar->value(), 2);
        QCOMPARE(g.list->ListIndex(), qint16(4));
        QCOMPARE(g.list->Arg(0), QString("r4c0"));
        QCOMPARE(back(g.box(0, 2)), toQColor(kSel));
        QCOMPARE(back(g.box(0, 1)), toQColor(kBox)); // the old highlight is gone
        bool ok = true;
        g.list->Arg(31, &ok);
        QVERIFY(!ok);
    }

    // With 2 rows and 3 lines, the highest index accepted is 2 + 3 - 1 = 4, so 5 is refused. The
    // message box is modal and blocks Selected. The zero-time timer runs inside its event loop,
    // records its text and icon, and closes it.
    void invalidIndex()
    {
        Grid g(2);
        QString shown;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box) {
                shown = box->text() + "|" + QString::number(int(box->icon()));
                box->accept();
            }
        });
        g.list->Selected(2 + 3); // beyond row count + lines - 1
        QCOMPARE(shown, QString("Invalid index!|%1").arg(int(QMessageBox::Critical)));
        // A refused index leaves the page where it was.
        QCOMPARE(g.list->Bar->value(), 0);
    }

    void focusClicksAndTheHost()
    {
        Grid g(4);
        QTest::mouseClick(g.box(1, 2), Qt::LeftButton);
        QCOMPARE(g.host.clicks, 1);
        QCOMPARE(g.list->ListIndex(), qint16(2));
        QCOMPARE(g.list->Arg(0), QString("r2c0"));
        QTest::mouseDClick(g.box(1, 2), Qt::LeftButton);
        QCOMPARE(g.host.doubles, 1);
        QTest::keyClick(g.box(1, 2), Qt::Key_A, Qt::ShiftModifier);
        QCOMPARE(g.host.keys, (QList<int>{16, 1, 65, 1})); // the Shift key itself, then A
        // A key the host sets to 0 is not handled.
        g.host.swallowNextKey = true;
        QTest::keyClick(g.box(1, 2), Qt::Key_Delete);
        QCOMPARE(g.list->ListCount(), qint16(4));
    }

    // Eight rows, three lines. PageDown moves the page by 3 only while value + 3 is below the row
    // count: 1 → 4 → 7, then 7 stays. PageUp moves it back by 3.
    void keyboardTable()
    {
        Grid g(8);
        g.focus(0, 0);
        QTest::keyClick(g.box(0, 0), Qt::Key_Down);
        QVERIFY(g.box(0, 1)->hasFocus());
        QCOMPARE(g.list->ListIndex(), qint16(1));
        g.focus(0, 2);
        QTest::keyClick(g.box(0, 2), Qt::Key_Down); // last line: scrolls by one
        QCOMPARE(g.list->Bar->value(), 1);
        QCOMPARE(g.box(0, 2)->text(), QString("r3c0"));
        QCOMPARE(g.list->ListIndex(), qint16(3)); // reselected at the key up
        QTest::keyClick(g.box(0, 2), Qt::Key_PageDown);
        QCOMPARE(g.list->Bar->value(), 4);
        QTest::keyClick(g.box(0, 2), Qt::Key_PageDown); // 4 + 3 < 8
        QCOMPARE(g.list->Bar->value(), 7);
        QTest::keyClick(g.box(0, 2), Qt::Key_PageDown); // 7 + 3 is not below 8
        QCOMPARE(g.list->Bar->value(), 7);
        QTest::keyClick(g.box(0, 2), Qt::Key_PageUp);
        QCOMPARE(g.list->Bar->value(), 4);
        g.focus(0, 0);
        QTest::keyClick(g.box(0, 0), Qt::Key_Up); // first line: scrolls up
        QCOMPARE(g.list->Bar->value(), 3);
        QCOMPARE(g.list->ListIndex(), qint16(3));
        // Handled keys never reach the text box.
        QCOMPARE(g.box(0, 0)->text(), QString("r3c0"));
    }

    void deleteRemovesTheSelectedRow()
    {
        Grid g(3);
        g.focus(0, 1);
        QTest::keyClick(g.box(0, 1), Qt::Key_Delete);
        QCOMPARE(g.list->ListCount(), qint16(2));
        QCOMPARE(g.list->Bar->maximum(), 2);
        QCOMPARE(g.box(0, 0)->text(), QString("r0c0"));
        QCOMPARE(g.box(0, 1)->text(), QString("r2c0"));
        QCOMPARE(g.box(0, 2)->text(), QString());
        QCOMPARE(back(g.box(0, 2)), toQColor(kBox));
        QCOMPARE(g.list->Arg(0), QString("r2c0")); // the focused line is selected again
    }

    // Deleting the last row must leave every box empty and the bar at 0. A further Delete must do
    // nothing.
    void deletingTheOnlyRowLeavesAnEmptyList()
    {
        Grid g(1);
        g.focus(0, 0);
        QTest::keyClick(g.box(0, 0), Qt::Key_Delete);
        QCOMPARE(g.list->ListCount(), qint16(0));
        QCOMPARE(g.list->Bar->maximum(), 0);
        for (int c = 0; c < 2; ++c)
            for (int l = 0; l < 3; ++l)
                QCOMPARE(g.box(c, l)->text(), QString());
        QCOMPARE(back(g.box(0, 1)), toQColor(kBox));
        QCOMPARE(back(g.box(1, 2)), toQColor(kBox));
        // A Delete on the now empty list removes nothing more.
        QTest::keyClick(g.box(0, 0), Qt::Key_Delete);
        QCOMPARE(g.list->ListCount(), qint16(0));
        QCOMPARE(g.list->Bar->maximum(), 0);
    }

    void clearEmptiesTheList()
    {
        Grid g(5);
        g.list->Bar->setValue(2);
        g.list->Clear();
        QCOMPARE(g.list->ListCount(), qint16(0));
        QCOMPARE(g.list->Bar->maximum(), 0);
        QCOMPARE(g.list->Bar->value(), 0);
        QCOMPARE(g.box(0, 0)->text(), QString());
        g.list->Add("new");
        g.list->BoxNew();
        QCOMPARE(g.box(0, 0)->text(), QString("new"));
    }

    // Title accepts up to 31 columns and returns false for the 32nd. The list has no host and is
    // never shown.
    void thirtyOneColumnsAtMost()
    {
        BoxList l;
        l.Config(nullptr);
        for (int c = 0; c < 31; ++c)
            QVERIFY(l.Title("t", 1));
        QVERIFY(!l.Title("t", 1));
    }
};

QTEST_MAIN(TestBoxList)
#include "tst_box_list.moc"
