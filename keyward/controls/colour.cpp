#include "keyward/controls/colour.h"

#include <QApplication>

namespace {

// The system colour table by index, mapped onto the widget palette.
QColor systemColour(int index, const QPalette &p)
{
    using R = QPalette::ColorRole;
    switch (index) {
    case 0: // scroll bar
        return p.color(R::Button);
    case 1:  // desktop
    case 12: // application workspace
        return p.color(R::Dark);
    case 2:  // active caption
    case 13: // highlight
    case 26: // hot light
    case 27: // gradient active caption
    case 29: // menu highlight
        return p.color(QPalette::Active, R::Highlight);
    case 3:  // inactive caption
    case 28: // gradient inactive caption
        return p.color(QPalette::Inactive, R::Highlight);
    case 4:  // menu
    case 10: // active border
    case 11: // inactive border
    case 15: // button face
    case 30: // menu bar
        return p.color(R::Button);
    case 5: // window
        return p.color(R::Base);
    case 6:  // window frame
    case 21: // 3-D dark shadow
        return p.color(R::Shadow);
    case 7: // menu text
    case 8: // window text
        return p.color(R::WindowText);
    case 9:  // caption text
    case 14: // highlight text
        return p.color(R::HighlightedText);
    case 16: // button shadow
        return p.color(R::Mid);
    case 17: // grey text
        return p.color(QPalette::Disabled, R::WindowText);
    case 18: // button text
        return p.color(R::ButtonText);
    case 19: // inactive caption text
        return p.color(QPalette::Inactive, R::HighlightedText);
    case 20: // 3-D highlight
        return p.color(R::Light);
    case 22: // 3-D light
        return p.color(R::Midlight);
    case 23: // tooltip text
        return p.color(R::ToolTipText);
    case 24: // tooltip back
        return p.color(R::ToolTipBase);
    default:
        return QColor(Qt::black);
    }
}

QPalette appPalette()
{
    return QApplication::palette();
}

} // namespace

OleColor fromQColor(const QColor &c)
{
    return rgbColour(c.red(), c.green(), c.blue());
}

OleColor TranslateColor(OleColor c, const QPalette &palette)
{
    if (!isSystemColour(c))
        return c;
    return fromQColor(systemColour(int(c & 0xFFFF), palette));
}

OleColor TranslateColor(OleColor c)
{
    // Only a system colour needs the palette; the controls translate every pixel they draw.
    return isSystemColour(c) ? TranslateColor(c, appPalette()) : c;
}

QColor toQColor(OleColor c, const QPalette &palette)
{
    const OleColor t = TranslateColor(c, palette);
    return QColor(redOf(t), greenOf(t), blueOf(t));
}

QColor toQColor(OleColor c)
{
    const OleColor t = TranslateColor(c);
    return QColor(redOf(t), greenOf(t), blueOf(t));
}
