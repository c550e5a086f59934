#pragma once
// Whether a widget shows to the user: visible, and some part of it inside each of its parents
// up to its window. Tests judge focus and positions by it on their own, apart from the program.
#include <QRect>
#include <QWidget>

inline bool widgetSeen(const QWidget *w)
{
    if (!w->isVisible())
        return false;
    QRect r = w->rect();
    for (const QWidget *c = w; !c->isWindow(); c = c->parentWidget()) {
        r.translate(c->pos());
        r &= c->parentWidget()->rect();
    }
    return !r.isEmpty();
}
