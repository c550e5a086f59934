#pragma once
// The program's pictures come from the Tango icon theme (tango-icon-theme): the 16 x 16 icons of
// the picture buttons, the windows' icon and the about and help windows' pictures.
#include <QIcon>
#include <QPixmap>
#include <QString>

// The theme's picture of that name at size x size pixels (16, 22, 24 or 32), or no picture
// when the theme lacks it.
QPixmap themeIcon(const QString &name, int size = 16);
// The windows' icon: the theme's padlock at each of its sizes.
QIcon programIcon();
