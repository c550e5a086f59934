#pragma once
// What a person sees of a window's texts: every label, button, box caption and list header of
// a shown window must show its whole text in its own font, inside the control and the
// containers around it, and not under another control.
#include <QStringList>

class QWidget;

namespace layout {

// One line per fault, naming the window, the control and the text; empty when all fit.
QStringList faults(QWidget *window);

} // namespace layout
