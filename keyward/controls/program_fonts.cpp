#include "keyward/controls/program_fonts.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace {

const QString BitmapFace = QStringLiteral("MS Sans Serif");
const QString ScalableFace = QStringLiteral("Liberation Sans");

// Every font a widget takes passes here, however it was built (a copy of a label's font made
// bold and larger, a style sheet): a heading in MS Sans Serif shows bold and at its size.
class FontMapper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::FontChange && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            const QFont shown = shownFont(w->font());
            if (shown.family() != w->font().family())
                w->setFont(shown); // the new font passes here once more and stays
        }
        return QObject::eventFilter(watched, e);
    }
};

} // namespace

void installProgramFonts(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(dir.filePath(name));
    QApplication::setFont(designFont(QStringLiteral("MS Sans Serif")));
    qApp->installEventFilter(new FontMapper(qApp));
    installProgramPalette();
}

QFont shownFont(const QFont &asked)
{
    // The bitmap face holds one weight and the body size; like the system's font mapper, take
    // the scalable sans serif of like metrics for any other size or weight.
    if (asked.family() != BitmapFace)
        return asked;
    const bool bodySize = asked.pointSizeF() < 0 || qAbs(asked.pointSizeF() - 8.25) < 0.5;
    if (bodySize && asked.weight() <= QFont::Medium)
        return asked;
    QFont f = asked;
    f.setFamily(ScalableFace);
    return f;
}

void installProgramPalette()
{
    QPalette pal = QApplication::palette();
    // The system's grey text and face colours: disabled text reads at 4.5:1 on the face, as a
    // disabled box or label must stay readable (a viewed record is shown in disabled boxes).
    const QColor greyText(109, 109, 109);
    const QColor face(240, 240, 240);
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, greyText);
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button})
        pal.setColor(role, face);
    pal.setColor(QPalette::Disabled, QPalette::Base, face);
    // A disabled box shows no selection: the text a person selected before stays grey on the
    // face like the rest.
    pal.setColor(QPalette::Disabled, QPalette::Highlight, face);
    pal.setColor(QPalette::Disabled, QPalette::HighlightedText, greyText);
    QApplication::setPalette(pal);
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
    return shownFont(f);
}

void setMasked(QLineEdit &box, bool masked, const QString &plainFamily)
{
    if (box.styleSheet().isEmpty())
        box.setStyleSheet(QStringLiteral("lineedit-password-character: 108;"));
    box.setFont(designFont(masked ? QStringLiteral("Wingdings") : plainFamily));
    box.setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}
