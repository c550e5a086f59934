#include "keyward/controls/theme_icon.h"

#include <QDir>
#include <QFileInfo>

QPixmap themeIcon(const QString &name)
{
    const QDir sizes(QStringLiteral("/usr/share/icons/Tango/16x16"));
    for (const QString &context : sizes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString file = sizes.filePath(context + QLatin1Char('/') + name + ".png");
        if (QFileInfo::exists(file))
            return QPixmap(file);
    }
    return {};
}
