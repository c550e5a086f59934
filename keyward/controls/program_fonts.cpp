#include "keyward/controls/program_fonts.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLineEdit>

void installProgramFonts(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(dir.filePath(name));
    QApplication::setFont(designFont(QStringLiteral("MS Sans Serif")));
}

QFont designFont(const QString &family, qreal points, bool bold)
{
    QFont f(family);
    f.setPointSizeF(points);
    // Arial Black has no metric-compatible copy here; the heaviest face of the fallback keeps
    // its look.
    if (family == QLatin1String("Arial Black"))
        f.setWeight(QFont::Black);
    else if (bold)
        f.setBold(true);
    return f;
}

void setMasked(QLineEdit &box, bool masked, const QString &plainFamily)
{
    if (box.styleSheet().isEmpty())
        box.setStyleSheet(QStringLiteral("lineedit-password-character: 108;"));
    box.setFont(designFont(masked ? QStringLiteral("Wingdings") : plainFamily));
    box.setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}
