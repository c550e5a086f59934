#pragma once
// Placing a window's named controls: each gets the name the window design gives it as its
// objectName, so code and tests find it by that name.
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>

template<class W>
W *place(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(geometry);
    return w;
}

inline QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *l = place<QLabel>(parent, name, geometry);
    l->setText(text);
    return l;
}

inline QPushButton *button(QWidget *parent, const char *name, const QString &text,
                           const QRect &geometry)
{
    auto *b = place<QPushButton>(parent, name, geometry);
    b->setText(text);
    return b;
}
