#pragma once
// Placing a window's named controls: each gets the name the window design gives it as its
// objectName, so code and tests find it by that name.
#include "keyward/controls/pelk_button.h"
#include "keyward/controls/theme_icon.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QWidget>

template<class W> W *place(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(geometry);
    return w;
}

inline QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *l = place<QLabel>(parent, name, geometry);
    // Names, codes and file texts are shown as they are, never read as markup.
    l->setTextFormat(Qt::PlainText);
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

// A picture button with its caption and the theme's 16 x 16 icon of that name.
inline Pelk_Button *pictureButton(QWidget *parent, const char *name, const QString &caption,
                                  const char *icon, const QRect &geometry)
{
    auto *b = place<Pelk_Button>(parent, name, geometry);
    b->setCaption(caption);
    b->setPicture(themeIcon(QString::fromLatin1(icon)));
    return b;
}

// Centres a window on the screen its owner stands on (the primary screen without an owner).
// Moving it before it is first shown keeps a dialog from centring itself on its owner.
inline void centreOnScreen(QWidget &w)
{
    QScreen *screen = w.parentWidget() ? w.parentWidget()->screen() : w.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect r = w.frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    w.move(r.topLeft());
}
