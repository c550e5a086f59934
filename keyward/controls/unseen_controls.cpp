#include "keyward/controls/unseen_controls.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

// Whether any part of `w` shows inside each of its parents up to its window.
bool seen(const QWidget *w)
{
    QRect r = w->rect();
    for (const QWidget *c = w; !c->isWindow(); c = c->parentWidget()) {
        r.translate(c->pos());
        r &= c->parentWidget()->rect();
        if (r.isEmpty())
            return false;
    }
    return true;
}

class UnseenGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow())
                keepUnseenControlsFromFocus(w);
        }
        return false;
    }
};

} // namespace

void keepUnseenControlsFromFocus(QWidget *window)
{
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // A control not yet given a size has no place to judge by.
        if (w->isWindow() || w->focusPolicy() == Qt::NoFocus || w->size().isEmpty())
            continue;
        if (!seen(w)) {
            w->setFocusPolicy(Qt::NoFocus);
            if (w->hasFocus())
                w->clearFocus();
        }
    }
}

void guardUnseenControls()
{
    // One guard per application object (tests make several contexts in one run).
    static QPointer<QObject> installed;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || installed)
        return;
    installed = new UnseenGuard(app);
    app->installEventFilter(installed);
}
