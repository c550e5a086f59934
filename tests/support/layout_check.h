#pragma once
// What a person sees of a window's texts: every label, button, box caption and list header of
// a shown window must show its whole text in its own font, inside the control and the
// containers around it, and not under another control.
#include <QColor>
#include <QStringList>

class QWidget;

namespace layout {

// One line per fault, naming the window, the control and the text; empty when all fit. A label
// whose font shows lighter than asked (bold showing regular) or more than 0.75 pt smaller is a
// fault too.
QStringList faults(QWidget *window);

// The contrast of two colours, as WCAG measures it (1 to 21).
double contrast(QRgb a, QRgb b);
// Every shown disabled text box, label, combo box and list whose text, as drawn, reads below
// `minimum`:1 against its background; one line per control.
QStringList lowContrast(QWidget *window, double minimum = 4.5);

} // namespace layout
