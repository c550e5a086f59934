#pragma once
// BoxList: a multi-column list built from a grid of text boxes under a row of title buttons,
// with a scroll bar for the first visible row. It keeps its rows cell by cell and tells a host
// object about clicks and keys by calling the host's members by name.
#include "keyward/controls/colour.h"

#include <QLineEdit>
#include <QPointer>
#include <QVector>
#include <QWidget>

class QPushButton;
class QScrollBar;
class BoxList;

// One cell box of the grid; hands its focus, clicks and keys to the list.
class BoxListCell : public QLineEdit
{
    Q_OBJECT
public:
    BoxListCell(BoxList &owner, int index, QWidget *parent);
    int index() const { return m_index; }

protected:
    void focusInEvent(QFocusEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;

private:
    BoxList &m_owner;
    int m_index;
};

class BoxList : public QWidget
{
    Q_OBJECT
public:
    explicit BoxList(QWidget *parent = nullptr);
    ~BoxList() override;

    void Config(QObject *Obj, const QString &FontName = QStringLiteral("Arial"),
                qint16 FontSize = 10, qint16 QLin = 10, OleColor BackColor = 0x4000,
                OleColor BoxColor = 0x400000, OleColor TextColor = 0xFFFFFF,
                OleColor BackSel = 0x800000, OleColor ForeSel = 0xFFFFFF);
    // Appends a column, T in units of 120 twips; false for a 32nd column.
    bool Title(const QString &S, qint16 T, qint16 Align = 0);
    void Activate(bool OpcTitle);
    void Celula(qint16 Col, qint16 Lin, const QString &S, OleColor Back, OleColor Fore,
                const QString &FontName, qint16 FontSize, bool Negrito);
    void SelBox(qint16 Lin);
    // Back and Fore -1 take the list's box and text colours.
    void Add(const QString &S, qint64 Back = -1, qint64 Fore = -1,
             const QString &FontName = QString(), qint16 FontSize = 0, bool Negrito = false);
    void BoxNew();
    void ListBoxStr();
    void Clear();
    void Selected(qint16 X);
    // The selected row's text in a column; an index outside 0 to 30 is an error (ok false).
    QString Arg(qint16 Indice, bool *ok = nullptr) const;
    qint16 ListCount() const { return m_rowCount; }
    qint16 ListIndex() const { return m_selectedRow; }

    QWidget *PicBox;
    QVector<QPushButton *> BtnTitle;
    QVector<BoxListCell *> TxtList;
    QScrollBar *Bar;

    // Key codes as the grid's host expects them for a Qt key (Delete 46, Down 40, ...), and the
    // shift state as a bit mask.
    static qint16 keyCodeOf(int qtKey);
    static qint16 shiftStateOf(Qt::KeyboardModifiers m);

private:
    friend class BoxListCell;
    struct Cell
    {
        QString text;
        OleColor back = 0;
        OleColor fore = 0;
        QString fontName;
        qint16 fontSize = 0;
        bool bold = false;
    };
    void cellFocused(int index);
    void notify(const char *name);
    // Returns the key code the control is to handle after the host has seen it.
    qint16 cellKeyDown(int index, qint16 key, qint16 shift);
    void cellKeyUp(int index, qint16 key);
    void drawRow(int line);
    bool validBox(int index) const { return index >= 0 && index < TxtList.size(); }
    void setBoxColours(QLineEdit *box, OleColor back, OleColor fore);
    void setBoxBack(QLineEdit *box, OleColor back);
    void placeTw(QWidget *w, QRect &tw, QRect r);
    void resizeRows(int rows);
    void selectLine(int line);

    QPointer<QObject> m_host;
    QString m_titles[31];
    int m_widths[31] = {};
    int m_aligns[31] = {};
    int m_columns = 0;
    int m_totalWidth = 0;
    int m_totalHeight = 0;
    int m_lines = 0;
    OleColor m_BackColor = 0, m_BoxColor = 0, m_TextColor = 0, m_BackSel = 0, m_ForeSel = 0;
    QString m_FontName;
    int m_FontSize = 0;
    QVector<QVector<Cell>> m_cells; // [column][row]
    qint16 m_rowCount = 0;
    int m_nextColumn = 0;
    int m_focusedLine = 0;
    int m_selectedLine = 0;
    QString m_selectedTexts[31];
    qint16 m_selectedRow = 0;
    // Positions in twips, as the design keeps them.
    QVector<QRect> m_txtTw;
    QVector<QRect> m_btnTw;
};
