#pragma once
// The 16 x 16 icons of the picture buttons come from the Tango icon theme (tango-icon-theme).
#include <QPixmap>
#include <QString>

// The theme's 16 x 16 picture of that name, or no picture when the theme lacks it.
QPixmap themeIcon(const QString &name);
