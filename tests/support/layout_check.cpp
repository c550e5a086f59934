/*
 * Checks a widget window as a person sees it. faults() polishes every child, then measures the
 * text each shown label, button, group box caption, report-style tree view and header must show
 * against the room it has. It keeps each placed label text's rectangle in window coordinates and
 * finally compares those rectangles with each other and with the opaque controls. lowContrast()
 * grabs the window as an image and, in each shown disabled text control, takes the most common
 * pixel colour as the background and the colour contrasting most with it as the ink. Both return
 * one readable line per fault.
 */
#include "tests/support/layout_check.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>
#include <QTreeView>

#include <cmath>

namespace layout {

namespace {

// Gives the object name, or the class name when there is none. A child of a Pelk_Button gets the
// button's name in front, for example "btnSave.Label1".
QString nameOf(const QWidget *w)
{
    QString name = w->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(w->metaObject()->className());
    // Pelk_Button's caption is its own Label1: name the button.
    if (const QWidget *p = w->parentWidget(); p && p->inherits("Pelk_Button"))
        name = p->objectName() + QLatin1Char('.') + name;
    return name;
}

// Removes mnemonic ampersands and keeps "&&" as one literal "&". The doubled ones are parked as
// \x01 while single ones are removed, so "Save && E&xit" becomes "Save & Exit".
QString plain(QString text)
{
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// Measures unwrapped text: the widest of its '\n'-separated lines.
int widestLine(const QFontMetrics &fm, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, fm.horizontalAdvance(line));
    return widest;
}

// What a text wrapped at `width` needs where a word wider than the line breaks inside: the widest
// line and the lines' height.
QSize brokenInsideWords(const QFont &font, int width, QString text)
{
    // QTextLayout breaks lines at QChar::LineSeparator, not at '\n', so newlines are turned into
    // separators to keep the label's line breaks.
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal widest = 0, height = 0;
    layout.beginLayout();
    // Lines are created until the text runs out, each one set to the label's width. A word wider
    // than that breaks inside, and the widest natural width and the summed heights are collected.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        widest = qMax(widest, line.naturalTextWidth());
        height += line.height();
    }
    layout.endLayout();
    // Rounds up, so a fraction of a pixel counts as a whole one.
    return QSize(int(std::ceil(widest)), int(std::ceil(height)));
}

// A control that paints its whole rectangle: text beneath it is hidden.
bool isOpaqueControl(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QAbstractScrollArea *>(w) || w->inherits("Pelk_Button");
}

// True for the same widget or an ancestor or descendant of it, so a label never counts as
// overlapping its own container or children.
bool related(const QWidget *a, const QWidget *b)
{
    return a == b || a->isAncestorOf(b) || b->isAncestorOf(a);
}

// Where a shown widget lies in the window, or an empty rectangle when the window does not show
// it (hidden, or placed beyond the visible client area).
QRect shownRect(QWidget *window, QWidget *w)
{
    // A widget hidden relative to the window yields an empty rectangle, and callers skip it.
    if (!w->isVisibleTo(window))
        return {};
    QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    // Intersects with every ancestor's rectangle up to and including the window itself, so a child
    // pushed out of its container shrinks or vanishes.
    for (QWidget *p = w->parentWidget(); p && p != window->parentWidget(); p = p->parentWidget())
        r &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return r;
}

// A label text as placed, kept for the overlap checks at the end.
struct Text
{
    QWidget *owner;
    QString text;
    QRect rect; // in window coordinates
};

} // namespace

// Each fault reads "window/control \"text\": what".
QStringList faults(QWidget *window)
{
    QStringList found;
    const QString windowName = window->objectName();
    auto fault = [&](QWidget *w, const QString &text, const QString &what) {
        found << QStringLiteral("%1/%2 \"%3\": %4").arg(windowName, nameOf(w), text, what);
    };
    QList<Text> texts;
    QList<QWidget *> controls;

    window->ensurePolished();
    // Every widget is polished before any is measured, so fonts coming from style sheets are in
    // place for all of them.
    const QList<QWidget *> all = window->findChildren<QWidget *>();
    for (QWidget *w : all)
        w->ensurePolished(); // style sheets set their fonts here
    for (QWidget *w : all) {
        // Widgets the window does not show are skipped entirely, also as controls that could cover
        // text.
        const QRect shown = shownRect(window, w);
        if (shown.isEmpty())
            continue;
        if (isOpaqueControl(w))
            controls << w;
        const QFontMetrics fm(w->font());

        if (auto *l = qobject_cast<QLabel *>(w)) {
            const QString text = l->text();
            // Rich text is skipped because its markup would be measured as characters.
            if (text.isEmpty() || l->textFormat() == Qt::RichText || Qt::mightBeRichText(text))
                continue;
            const QFont asked = l->font();
            const QFontInfo shows(asked);
            // QFontInfo reports the font really matched. Losing bold, or showing more than 0.75 pt
            // less, is a fault: asked 9 pt and shown 8 pt gives one.
            if ((asked.bold() && !shows.bold()) ||
                (asked.pointSizeF() > 0 && shows.pointSizeF() < asked.pointSizeF() - 0.75))
                fault(l, text,
                      QStringLiteral("asks %1 %2 pt, shows %3 %4 pt in %5")
                          .arg(asked.bold() ? "bold" : "regular")
                          .arg(asked.pointSizeF())
                          .arg(shows.bold() ? "bold" : "regular")
                          .arg(shows.pointSizeF())
                          .arg(shows.family()));
            // The label's own margin is taken off every side of the contents rectangle as well.
            const QRect contents =
                l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
            QSize need;
            // A label can opt in with the breaksInsideWords property, and is then measured with
            // QTextLayout wrapping anywhere.
            if (l->property("breaksInsideWords").toBool()) {
                need = brokenInsideWords(l->font(), contents.width(), text);
            } else if (l->wordWrap()) {
                // Word wrap cannot break a word, so each whitespace-separated word wider than the
                // contents is reported on its own, besides the bounding size.
                need =
                    fm.boundingRect(contents, Qt::TextWordWrap | int(l->alignment()), text).size();
                for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+"))))
                    if (fm.horizontalAdvance(word) > contents.width())
                        fault(l, text,
                              QStringLiteral("the word \"%1\" is wider than %2 px")
                                  .arg(word)
                                  .arg(contents.width()));
            } else {
                // Unwrapped text needs one font height per line: "a\nb" needs 2 × fm.height().
                need = QSize(widestLine(fm, text), fm.height() * int(text.count('\n') + 1));
            }
            // A label that is too small is reported once, and the placement and overlap checks are
            // skipped for it.
            if (need.width() > contents.width() || need.height() > contents.height()) {
                fault(l, text,
                      QStringLiteral("needs %1 x %2 px, has %3 x %4")
                          .arg(need.width())
                          .arg(need.height())
                          .arg(contents.width())
                          .arg(contents.height()));
                continue;
            }
            // Places the needed size inside the contents by the label's alignment and maps it to
            // the window. Every part of it must lie inside what the window shows of the label.
            const QRect inLabel =
                QStyle::alignedRect(l->layoutDirection(), l->alignment(), need, contents);
            const QRect inWindow(l->mapTo(window, inLabel.topLeft()), inLabel.size());
            if (!shown.contains(inWindow))
                fault(l, text, QStringLiteral("is cut off by the control or a container"));
            texts << Text{l, text, inWindow};
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            const QString text = plain(b->text());
            if (text.isEmpty())
                continue;
            int need = fm.horizontalAdvance(text);
            // Check boxes and radio buttons add the indicator width and its spacing. Other buttons
            // add 6 px.
            if (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b))
                need += b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) +
                        b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
            else
                need += 6; // the frame and a little air on either side
            // A button must fit in both width and height. When it fits but its shown size differs
            // from its size, a container clips it.
            if (need > b->width() || fm.height() > b->height())
                fault(b, text, QStringLiteral("needs %1 px, has %2").arg(need).arg(b->width()));
            else if (shown.size() != b->size())
                fault(b, text, QStringLiteral("is cut off by a container"));
        } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
            // The 12 px allows for the box frame around the caption.
            if (!g->title().isEmpty() && fm.horizontalAdvance(plain(g->title())) + 12 > g->width())
                fault(g, g->title(), QStringLiteral("caption wider than the box"));
        } else if (auto *v = qobject_cast<QTreeView *>(w); v && !v->rootIsDecorated()) {
            // A report-style list: every cell of its rows shows its whole text.
            const int margin =
                2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1);
            const QAbstractItemModel *m = v->model();
            // Only the first 64 rows are checked, and every column of them. Hidden columns are
            // skipped, and the margin is the focus frame margin plus one on each side.
            for (int row = 0; row < qMin(m->rowCount(), 64); ++row)
                for (int col = 0; col < m->columnCount(); ++col) {
                    const QString text = m->index(row, col).data().toString();
                    const int need = fm.horizontalAdvance(text) + margin;
                    if (!v->isColumnHidden(col) && need > v->columnWidth(col))
                        fault(v, text,
                              QStringLiteral("cell needs %1 px, column has %2")
                                  .arg(need)
                                  .arg(v->columnWidth(col)));
                }
        } else if (auto *h = qobject_cast<QHeaderView *>(w)) {
            // Each visible section needs its header text in the header's own font plus the header
            // margin on both sides.
            const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            const QFontMetrics hfm(h->font());
            for (int i = 0; i < h->count(); ++i) {
                if (h->isSectionHidden(i))
                    continue;
                const QString text =
                    h->model()->headerData(i, h->orientation(), Qt::DisplayRole).toString();
                const int need = hfm.horizontalAdvance(text) + 2 * margin;
                if (need > h->sectionSize(i))
                    fault(h, text,
                          QStringLiteral("header needs %1 px, has %2")
                              .arg(need)
                              .arg(h->sectionSize(i)));
            }
        }
    }

    // No text runs into another, and none lies under a control.
    for (int i = 0; i < texts.size(); ++i) {
        // Each pair of texts is compared once (j > i). Pairs whose owners are related are left
        // out.
        for (int j = i + 1; j < texts.size(); ++j)
            if (!related(texts[i].owner, texts[j].owner) && texts[i].rect.intersects(texts[j].rect))
                fault(texts[i].owner, texts[i].text,
                      QStringLiteral("runs into \"%1\"").arg(texts[j].text));
        // The control's shown rectangle is taken again for each text, so a partly hidden control
        // covers only what is shown of it.
        for (QWidget *c : controls)
            if (!related(texts[i].owner, c) && texts[i].rect.intersects(shownRect(window, c)))
                fault(texts[i].owner, texts[i].text,
                      QStringLiteral("lies under %1").arg(nameOf(c)));
    }
    return found;
}

namespace {

// Relative luminance of an sRGB colour, from 0 for black to 1 for white. Each channel is
// linearised, a straight division below the small threshold and a power curve above, then weighted
// with green heaviest.
double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// True when the widget or any ancestor is a Pelk_Button. lowContrast() skips those.
bool insidePictureButton(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (p->inherits("Pelk_Button"))
            return true;
    return false;
}

} // namespace

// Lighter over darker, each plus 0.05, so the argument order does not matter. White on black gives
// 1.05 / 0.05 = 21, and equal colours give 1.
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QStringList lowContrast(QWidget *window, double minimum)
{
    QStringList found;
    // One grab serves every control. The device pixel ratio scales widget coordinates to image
    // pixels, so at ratio 2 a 10 × 10 area covers 20 × 20 pixels.
    const QImage img = window->grab().toImage();
    const qreal ratio = img.devicePixelRatio();
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Only disabled, shown widgets outside picture buttons are checked; enabled ones are
        // skipped.
        if (w->isEnabled() || !w->isVisibleTo(window) || insidePictureButton(w))
            continue;
        // The part of the control its text is drawn in: clear of frames and drop-down arrows.
        QString text;
        // By default the area is the widget inset by 3 px. Labels use their contents, combo boxes
        // also drop their right 22 px, and text edits and item views use their viewport inset by 1
        // px. An item view's text is its first cell.
        QRect area = w->rect().adjusted(3, 3, -3, -3);
        if (auto *l = qobject_cast<QLabel *>(w)) {
            text = l->text();
            area = l->contentsRect();
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            text = e->text();
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            text = c->currentText();
            area.setRight(w->width() - 22);
        } else if (auto *t = qobject_cast<QPlainTextEdit *>(w)) {
            text = t->toPlainText();
            area = t->viewport()->geometry().adjusted(1, 1, -1, -1);
        } else if (auto *v = qobject_cast<QAbstractItemView *>(w)) {
            if (v->model() && v->model()->rowCount() > 0)
                text = v->model()->index(0, 0).data().toString();
            area = v->viewport()->geometry().adjusted(1, 1, -1, -1);
        }
        if (text.trimmed().isEmpty())
            continue;
        // Clipped to the image, so pixel() never reads outside it.
        const QRect r =
            QRect(QPointF(w->mapTo(window, area.topLeft()) * ratio).toPoint(), area.size() * ratio)
                .intersected(img.rect());
        QHash<QRgb, int> counts;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                ++counts[img.pixel(x, y) & 0xFFFFFF];
        if (counts.isEmpty())
            continue;
        // The background is the most frequent colour. On a tie, whichever the hash visits first
        // wins.
        QRgb back = counts.constBegin().key();
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
            if (it.value() > counts.value(back))
                back = it.key();
        // Starting at 1 with the ink equal to the background, an area of one colour reports 1:1.
        double best = 1;
        QRgb ink = back;
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
            if (const double c = contrast(it.key(), back); c > best) {
                best = c;
                ink = it.key();
            }
        // Colours go out as six hex digits and the ratio with two decimals.
        if (best < minimum)
            found << QStringLiteral("%1/%2 \"%3\": disabled text #%4 on #%5 reads %6:1")
                         .arg(window->objectName(), nameOf(w), text)
                         .arg(ink, 6, 16, QLatin1Char('0'))
                         .arg(back, 6, 16, QLatin1Char('0'))
                         .arg(best, 0, 'f', 2);
    }
    return found;
}

} // namespace layout
