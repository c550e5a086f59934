/*
 * Looks up Tango PNGs by name and pixel size in each context folder under that size's directory,
 * and gathers the padlock at four sizes into the windows' icon.
 */
#include "keyward/controls/theme_icon.h"

#include <QDir>
#include <QFileInfo>

QPixmap themeIcon(const QString &name, int size)
{
    const QDir sizes(QStringLiteral("/usr/share/icons/Tango/%1x%1").arg(size));
    // The first context folder holding the file wins, in the order QDir lists them.
    for (const QString &context : sizes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString file = sizes.filePath(context + QLatin1Char('/') + name + ".png");
        if (QFileInfo::exists(file))
            return QPixmap(file);
    }
    return {};
}

QIcon programIcon()
{
    QIcon icon;
    // Sizes the theme lacks are skipped, so the icon may hold fewer than four pixmaps.
    for (int size : {16, 22, 24, 32})
        if (const QPixmap pm = themeIcon(QStringLiteral("system-lock-screen"), size); !pm.isNull())
            icon.addPixmap(pm);
    return icon;
}
