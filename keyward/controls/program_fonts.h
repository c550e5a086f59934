#pragma once
// The windows are laid out for MS Sans Serif, Tahoma, Arial, Arial Black and Wingdings. Debian's
// metric-compatible copies come from fonts-wine (kept outside fontconfig's path, so they are
// added to the program here) and fonts-liberation (Arial, found through fontconfig).
#include <QFont>
#include <QString>

// Adds the fonts of `folder` to the program and makes MS Sans Serif 8.25 pt, the windows' own
// default, the program's font; installs the program's palette too. Call once, after the
// QApplication is made.
void installProgramFonts(const QString &folder = QStringLiteral("/usr/share/wine/fonts"));
// The system's colours for disabled text (RGB 109, 109, 109) and the face (240, 240, 240).
void installProgramPalette();

// A font as the window designs name it, as shownFont gives it.
QFont designFont(const QString &family, qreal points = 8.25, bool bold = false);

// The font that shows: MS Sans Serif keeps its bitmap face at the body size (8.25 pt) and
// normal weight; bold or at another size it becomes Liberation Sans, a scalable sans serif of
// like metrics. Every other family stays. After installProgramFonts, every widget's font is
// mapped so.
QFont shownFont(const QFont &asked);

class QLineEdit;

// Draws a box's text masked, a round Wingdings bullet ("l") for each character, or plain in
// `plainFamily`. Only the drawing changes, never the text.
void setMasked(QLineEdit &box, bool masked,
               const QString &plainFamily = QStringLiteral("MS Sans Serif"));
