/*
 * A grid of line-edit cells under title buttons, with a vertical scroll bar, that shows a page of
 * m_lines visible lines over a per-column row store (m_cells). Layout is kept in twips in m_btnTw
 * and m_txtTw, parallel to BtnTitle and TxtList, and converted to pixels whenever a widget is
 * placed. Calls go in this order: Config resets the list, Title declares each column, Activate
 * builds the cells, then Add fills each cell of a row and BoxNew ends the row. Moving the scroll
 * bar redraws the page from the store. Cells report focus, clicks and keys back to BoxList, which
 * calls same-named methods on the host object when it has them.
 */
#include "keyward/controls/box_list.h"

#include "keyward/controls/twips.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPushButton>
#include <QScrollBar>

namespace {

// Uses 15 twips per pixel; for example, a 20 px font height gives 300 twips.
int twipsOfPixels(int px)
{
    return px * 15;
}

// Align 1 is right, 2 is centred, and any other value is left.
Qt::Alignment alignmentOf(int align)
{
    switch (align) {
    case 1:
        return Qt::AlignRight | Qt::AlignVCenter;
    case 2:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

// Cells are numbered column by column: column c, line l has index c * m_lines + l.
BoxListCell::BoxListCell(BoxList &owner, int index, QWidget *parent)
    : QLineEdit(parent)
    , m_owner(owner)
    , m_index(index)
{
    setObjectName(QStringLiteral("TxtList"));
    setProperty("Index", index);
    setFrame(false);
}

void BoxListCell::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    m_owner.cellFocused(m_index);
}

void BoxListCell::mouseReleaseEvent(QMouseEvent *e)
{
    QLineEdit::mouseReleaseEvent(e);
    // A click counts only when the left button is released inside the cell.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        m_owner.notify("Box_Click");
}

void BoxListCell::mouseDoubleClickEvent(QMouseEvent *e)
{
    QLineEdit::mouseDoubleClickEvent(e);
    m_owner.notify("Box_DblClick");
}

void BoxListCell::keyPressEvent(QKeyEvent *e)
{
    const qint16 key = m_owner.cellKeyDown(m_index, BoxList::keyCodeOf(e->key()),
                                           BoxList::shiftStateOf(e->modifiers()));
    // Zero means the list handled the key (navigation or delete) or the host's Box_KeyDown set it
    // to zero, so the line edit never sees it.
    if (key == 0) {
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void BoxListCell::keyReleaseEvent(QKeyEvent *e)
{
    QLineEdit::keyReleaseEvent(e);
    // The base class runs first, so the edit is done before the key-up handling that may reselect
    // a line.
    m_owner.cellKeyUp(m_index, BoxList::keyCodeOf(e->key()));
}

BoxList::BoxList(QWidget *parent)
    : QWidget(parent)
{
    // PicBox holds the title buttons and the cells; its size here is replaced in Activate.
    PicBox = new QWidget(this);
    PicBox->setObjectName(QStringLiteral("PicBox"));
    PicBox->setAutoFillBackground(true);
    PicBox->setGeometry(twipsRect(0, 0, 4095, 2415));

    auto *title0 = new QPushButton(PicBox);
    title0->setObjectName(QStringLiteral("BtnTitle"));
    title0->setProperty("Index", 0);
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPointSizeF(8.25);
    title0->setFont(titleFont);
    BtnTitle.append(title0);
    // Rects are kept in twips so later layout reads exact values instead of converting back from
    // pixels.
    m_btnTw.append(QRect());
    placeTw(title0, m_btnTw[0], QRect(0, 0, 975, 270));

    auto *box0 = new BoxListCell(*this, 0, PicBox);
    box0->setFont(QFont(QStringLiteral("Arial")));
    TxtList.append(box0);
    m_txtTw.append(QRect());
    placeTw(box0, m_txtTw[0], QRect(0, 270, 975, 375));

    Bar = new QScrollBar(Qt::Vertical, this);
    Bar->setObjectName(QStringLiteral("Bar"));
    Bar->setTracking(false); // a change, not every step of a drag, redraws the page
    Bar->setGeometry(twipsRect(4080, 0, 255, 2415));
    Bar->setRange(0, 0);
    connect(Bar, &QScrollBar::valueChanged, this, [this] { ListBoxStr(); });
}

BoxList::~BoxList()
{
    m_cells.clear();
}

// Records the twips rect in the caller's slot, then sets the widget's pixel geometry from it.
void BoxList::placeTw(QWidget *w, QRect &tw, QRect r)
{
    tw = r;
    w->setGeometry(twipsRect(r.x(), r.y(), r.width(), r.height()));
}

void BoxList::Config(QObject *Obj, const QString &FontName, qint16 FontSize, qint16 QLin,
                     OleColor BackColor, OleColor BoxColor, OleColor TextColor, OleColor BackSel,
                     OleColor ForeSel)
{
    for (int c = 0; c < 20; ++c) {
        m_titles[c].clear();
        m_widths[c] = 0;
    }
    m_columns = 0;
    m_totalWidth = 0;
    m_totalHeight = 0;
    // m_lines is how many visible lines each column shows.
    m_lines = QLin;
    m_rowCount = 0;
    m_nextColumn = 0;
    m_BackColor = BackColor;
    m_BoxColor = BoxColor;
    m_TextColor = TextColor;
    m_FontName = FontName;
    m_FontSize = FontSize;
    m_host = Obj;
    m_BackSel = BackSel;
    m_ForeSel = ForeSel;
}

// Must come between Config and Activate. The width is T * 120 twips; for example, T = 10 gives
// 1200.
bool BoxList::Title(const QString &S, qint16 T, qint16 Align)
{
    if (m_columns > 30)
        return false;
    m_titles[m_columns] = S;
    m_widths[m_columns] = T * 120;
    m_aligns[m_columns] = Align;
    ++m_columns;
    return true;
}

void BoxList::setBoxColours(QLineEdit *box, OleColor back, OleColor fore)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, toQColor(back));
    p.setColor(QPalette::Text, toQColor(fore));
    box->setPalette(p);
}

void BoxList::setBoxBack(QLineEdit *box, OleColor back)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, toQColor(back));
    box->setPalette(p);
}

void BoxList::Activate(bool OpcTitle)
{
    // Without titles, the first cell moves up to the top and the first title is hidden.
    if (!OpcTitle) {
        placeTw(TxtList[0], m_txtTw[0], QRect(0, 0, m_txtTw[0].width(), m_txtTw[0].height()));
        BtnTitle[0]->hide();
    }
    QPalette back = PicBox->palette();
    back.setColor(QPalette::Window, toQColor(m_BackColor));
    PicBox->setPalette(back);

    QFont font(m_FontName);
    font.setPointSize(m_FontSize > 0 ? m_FontSize : 10);
    BoxListCell *box0 = TxtList[0];
    setBoxColours(box0, m_BoxColor, m_TextColor);
    box0->setText(QString());
    box0->setAlignment(alignmentOf(m_aligns[0]));
    box0->setFont(font);
    PicBox->setFont(font);
    // The box height is the font's pixel height converted to twips.
    const int boxHeight = twipsOfPixels(QFontMetrics(font).height());
    placeTw(box0, m_txtTw[0], QRect(m_btnTw[0].x(), m_txtTw[0].y(), m_widths[0] - 30, boxHeight));

    int next = 1;
    for (int c = 0; c < m_columns; ++c) {
        BtnTitle[c]->setText(m_titles[c]);
        placeTw(BtnTitle[c], m_btnTw[c],
                QRect(m_btnTw[c].x(), m_btnTw[c].y(), m_widths[c], m_btnTw[c].height()));
        m_totalWidth += m_widths[c];
        // This is reset for each column, so it ends as one column's height: m_lines * (boxHeight +
        // 30).
        m_totalHeight = boxHeight + 30;
        for (int l = 1; l < m_lines; ++l, ++next) {
            auto *box = new BoxListCell(*this, next, PicBox);
            box->setFont(box0->font());
            box->setPalette(box0->palette());
            box->show();
            const QRect above = m_txtTw[next - 1]; // a copy: the list grows below
            m_txtTw.append(QRect());
            placeTw(box, m_txtTw[next],
                    QRect(m_btnTw[c].x(), above.y() + above.height() + 30, m_widths[c] - 30,
                          boxHeight));
            box->setText(QString());
            box->setAlignment(alignmentOf(m_aligns[c]));
            TxtList.append(box);
            m_totalHeight += boxHeight + 30;
        }
        // Each column except the last then builds the next column's title and its first cell,
        // placed to the right of this column's title.
        if (c + 1 < m_columns) {
            auto *title = new QPushButton(PicBox);
            title->setObjectName(QStringLiteral("BtnTitle"));
            title->setProperty("Index", c + 1);
            title->setFont(BtnTitle[0]->font());
            title->setVisible(OpcTitle);
            m_btnTw.append(QRect());
            placeTw(title, m_btnTw[c + 1],
                    QRect(m_btnTw[c].x() + m_btnTw[c].width(), m_btnTw[0].y(), 975,
                          m_btnTw[0].height()));
            BtnTitle.append(title);
            auto *box = new BoxListCell(*this, next, PicBox);
            box->setFont(box0->font());
            box->setPalette(box0->palette());
            box->show();
            m_txtTw.append(QRect());
            placeTw(box, m_txtTw[next],
                    QRect(m_btnTw[c + 1].x(), m_txtTw[0].y(), m_widths[c + 1] - 30, boxHeight));
            box->setText(QString());
            box->setAlignment(alignmentOf(m_aligns[c + 1]));
            TxtList.append(box);
            ++next;
        }
    }
    // The scroll range stays empty until rows are added; one page step is one page of lines.
    Bar->setRange(0, 0);
    Bar->setPageStep(m_lines);

    // 300 twips leave room for the title row; 30 is only a margin.
    const int height = m_totalHeight + (OpcTitle ? 300 : 30);
    resize(twips(m_totalWidth + 300), twips(height));
    PicBox->setGeometry(twipsRect(0, 0, m_totalWidth + 300, height));
    Bar->setGeometry(twipsRect(m_totalWidth + 30, 0, 255, height));
    Bar->raise();
    // The store starts with m_columns+1 columns of 2 rows; BoxNew grows the rows.
    m_cells = QVector<QVector<Cell>>(m_columns + 1, QVector<Cell>(2));
}

void BoxList::Celula(qint16 Col, qint16 Lin, const QString &S, OleColor Back, OleColor Fore,
                     const QString &FontName, qint16 FontSize, bool Negrito)
{
    // Column-major index, matching the numbering of cells in Activate.
    const int index = Col * m_lines + Lin;
    if (!validBox(index))
        return;
    BoxListCell *box = TxtList[index];
    box->setText(S);
    setBoxColours(box, Back, Fore);
    // An empty row has no font: the box then shows the list's box colour.
    if (FontName.isEmpty() || FontSize <= 0) {
        // Only the family is applied; the size and weight of the cell's current font are kept.
        if (!FontName.isEmpty()) {
            QFont f = box->font();
            f.setFamily(FontName);
            box->setFont(f);
        }
        setBoxBack(box, m_BoxColor);
        return;
    }
    QFont f(FontName);
    f.setPointSize(FontSize);
    f.setBold(Negrito);
    box->setFont(f);
}

void BoxList::drawRow(int line)
{
    const int row = Bar->value() + line;
    for (int c = 0; c < m_columns; ++c) {
        // Columns or rows outside the store are skipped, so a short store leaves those cells
        // blank.
        if (c >= m_cells.size() || row < 0 || row >= m_cells[c].size())
            continue;
        const Cell &cell = m_cells[c][row];
        Celula(c, line, cell.text, cell.back, cell.fore, cell.fontName, cell.fontSize, cell.bold);
    }
}

void BoxList::SelBox(qint16 Lin)
{
    // Redrawing the previously selected line from the store removes its selection colours first.
    drawRow(m_selectedLine);
    for (int c = 0; c < m_columns; ++c) {
        const int index = c * m_lines + Lin;
        if (!validBox(index))
            continue;
        setBoxColours(TxtList[index], m_BackSel, m_ForeSel);
        // The selected row's texts are copied here so Arg can return them later.
        m_selectedTexts[c] = TxtList[index]->text();
    }
    // Clearing the slot just past the last column makes Arg for that index return empty.
    if (m_columns <= 30)
        m_selectedTexts[m_columns].clear();
    m_selectedRow = qint16(Bar->value() + Lin);
}

void BoxList::selectLine(int line)
{
    SelBox(qint16(line));
    // Set after SelBox, so the next SelBox restores this line.
    m_selectedLine = line;
}

// Writes the next column of row m_rowCount. A Back or Fore of -1, an empty font name, or a
// FontSize of 0 takes the list's default.
void BoxList::Add(const QString &S, qint64 Back, qint64 Fore, const QString &FontName,
                  qint16 FontSize, bool Negrito)
{
    // Cells beyond the columns the data has room for are dropped.
    if (m_nextColumn < m_cells.size() && m_rowCount < m_cells[m_nextColumn].size()) {
        Cell &cell = m_cells[m_nextColumn][m_rowCount];
        cell.text = S;
        cell.back = Back == -1 ? m_BoxColor : OleColor(Back);
        cell.fore = Fore == -1 ? m_TextColor : OleColor(Fore);
        cell.fontName = FontName.isEmpty() ? m_FontName : FontName;
        cell.fontSize = FontSize == 0 ? qint16(m_FontSize) : FontSize;
        cell.bold = Negrito;
    }
    // Advances even when the cell was dropped, so the following Add goes to the next column.
    ++m_nextColumn;
}

void BoxList::resizeRows(int rows)
{
    for (auto &column : m_cells)
        column.resize(rows);
}

void BoxList::BoxNew()
{
    // The row written by Add becomes counted, and the next Add starts at column 0 of the following
    // row.
    ++m_rowCount;
    m_nextColumn = 0;
    // A page of empty rows always follows the data.
    resizeRows(m_rowCount + m_lines + 1);
    // Each row adds one scroll position, so the maximum follows the row count.
    Bar->setMaximum(Bar->maximum() + 1);
    ListBoxStr();
}

void BoxList::ListBoxStr()
{
    if (m_rowCount == 0)
        return;
    // Blanks every cell before redrawing each visible line from the store.
    for (BoxListCell *box : std::as_const(TxtList))
        box->setText(QString());
    for (int line = 0; line < m_lines; ++line)
        drawRow(line);
}

void BoxList::Clear()
{
    // Removes the selection colours before the texts are cleared.
    drawRow(m_selectedLine);
    for (BoxListCell *box : std::as_const(TxtList))
        box->setText(QString());
    m_cells = QVector<QVector<Cell>>(m_columns + 1, QVector<Cell>(2));
    m_rowCount = 0;
    m_nextColumn = 0;
    Bar->setRange(0, 0);
    Bar->setValue(0);
}

void BoxList::Selected(qint16 X)
{
    if (X < m_lines) {
        selectLine(X);
        return;
    }
    const int value = X - m_lines + 1;
    if (value < Bar->minimum() || value > Bar->maximum()) {
        QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
                        QStringLiteral("Invalid index!"), QMessageBox::Ok, this);
        box.exec();
        return;
    }
    Bar->setValue(value);
    selectLine(m_lines - 1);
}

QString BoxList::Arg(qint16 Indice, bool *ok) const
{
    // Accepts indices 0 to 30; any other index gives an empty text and sets *ok to false.
    const bool valid = Indice >= 0 && Indice <= 30;
    if (ok)
        *ok = valid;
    return valid ? m_selectedTexts[Indice] : QString();
}

void BoxList::cellFocused(int index)
{
    if (m_lines <= 0)
        return;
    m_focusedLine = index % m_lines;
    selectLine(m_focusedLine);
}

void BoxList::notify(const char *name)
{
    if (!m_host)
        return;
    const QByteArray sig = QByteArray(name) + "()";
    // Calls only a no-argument host method of that name; if there is none, nothing happens.
    if (m_host->metaObject()->indexOfMethod(sig.constData()) >= 0)
        QMetaObject::invokeMethod(m_host, name, Qt::DirectConnection);
}

qint16 BoxList::cellKeyDown(int index, qint16 key, qint16 shift)
{
    // The host's Box_KeyDown gets the key and shift by reference and may change them before the
    // switch below reads the key.
    if (m_host &&
        m_host->metaObject()->indexOfMethod(
            QMetaObject::normalizedSignature("Box_KeyDown(short&,short&)").constData()) >= 0)
        QMetaObject::invokeMethod(m_host, "Box_KeyDown", Qt::DirectConnection, Q_ARG(short &, key),
                                  Q_ARG(short &, shift));
    if (m_lines <= 0)
        return key;
    const int line = index % m_lines;
    switch (key) {
    case 46: // Delete: only a row that exists is removed
        if (m_selectedRow >= 0 && m_selectedRow < m_rowCount) {
            // Moves each row after the selected one up by one, over the deleted row.
            for (int r = m_selectedRow; r < m_rowCount; ++r)
                for (auto &column : m_cells)
                    if (r + 1 < column.size())
                        column[r] = column[r + 1];
            // The old last row is emptied and reset to the list's colours.
            for (auto &column : m_cells) {
                if (m_rowCount - 1 < column.size()) {
                    Cell &last = column[m_rowCount - 1];
                    last.text.clear();
                    last.back = m_BoxColor;
                    last.fore = m_TextColor;
                }
            }
            --m_rowCount;
            Bar->setMaximum(Bar->maximum() - 1);
            ListBoxStr();
            selectLine(m_focusedLine);
        }
        return 0;
    case 40: // Down
        // Down on the last line scrolls one row instead of moving focus.
        if (line == m_lines - 1) {
            if (Bar->value() < m_rowCount)
                Bar->setValue(Bar->value() + 1);
        } else if (validBox(index + 1)) {
            TxtList[index + 1]->setFocus();
        }
        return 0;
    case 38: // Up
        // Up on the first line scrolls back one row, but never below 0.
        if (line == 0) {
            if (Bar->value() >= 1)
                Bar->setValue(Bar->value() - 1);
        } else if (validBox(index - 1)) {
            TxtList[index - 1]->setFocus();
        }
        return 0;
    case 34: // Page Down
        // Scrolls a full page only when a page further still starts within the rows.
        if (Bar->value() + m_lines < m_rowCount)
            Bar->setValue(Bar->value() + m_lines);
        return 0;
    case 33: // Page Up
        if (Bar->value() - m_lines >= 0)
            Bar->setValue(Bar->value() - m_lines);
        return 0;
    default:
        return key;
    }
}

void BoxList::cellKeyUp(int index, qint16 key)
{
    if (m_lines <= 0)
        return;
    const int line = index % m_lines;
    // Scrolling redrew the page and cleared the selection colours, so the matching line is
    // selected again on key release.
    if (key == 40 && line == m_lines - 1)
        selectLine(m_lines - 1);
    else if (key == 38 && line == 0)
        selectLine(0);
    else if (key == 33 || key == 34)
        selectLine(m_focusedLine);
}

qint16 BoxList::keyCodeOf(int k)
{
    // Qt's letter and digit key values are the upper-case ASCII and digit codes, so they pass
    // through unchanged.
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return qint16(k); // same codes, upper case
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return qint16(k);
    // F1 maps to 112, F2 to 113, and so on.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return qint16(112 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        // Other keys are masked to 15 bits so they fit in a qint16.
        return qint16(k & 0x7FFF);
    }
}

qint16 BoxList::shiftStateOf(Qt::KeyboardModifiers m)
{
    // Bits: 1 for Shift, 2 for Ctrl, 4 for Alt; for example, Ctrl+Shift gives 3.
    return qint16((m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
                  (m & Qt::AltModifier ? 4 : 0));
}

#include "moc_box_list.cpp"
