#pragma once
// Colours of the program's own controls: 32-bit values, red in the low byte, green, then blue.
// A value with the top bit set names a system colour by its index in the low bits.
#include <QColor>
#include <QPalette>
#include <cstdint>

using OleColor = std::uint32_t;

constexpr OleColor kSystemColourFlag = 0x80000000u;
constexpr OleColor kSystemHighlight = 0x8000000Du;    // index 13
constexpr OleColor kSystemButtonShadow = 0x80000010u; // index 16
constexpr OleColor kSystemButtonText = 0x80000012u;   // index 18
constexpr OleColor kSystem3DHighlight = 0x80000014u;  // index 20

constexpr OleColor rgbColour(int r, int g, int b)
{
    return OleColor(r & 0xFF) | (OleColor(g & 0xFF) << 8) | (OleColor(b & 0xFF) << 16);
}
constexpr int redOf(OleColor c)
{
    return int(c & 0xFF);
}
constexpr int greenOf(OleColor c)
{
    return int((c >> 8) & 0xFF);
}
constexpr int blueOf(OleColor c)
{
    return int((c >> 16) & 0xFF);
}
constexpr bool isSystemColour(OleColor c)
{
    return (c & kSystemColourFlag) != 0;
}

// Turns a system colour into the palette's current colour; other values stay as they are.
// The palette defaults to the application's.
OleColor TranslateColor(OleColor c);
OleColor TranslateColor(OleColor c, const QPalette &palette);

// The translated colour as a QColor (opaque).
QColor toQColor(OleColor c);
QColor toQColor(OleColor c, const QPalette &palette);
OleColor fromQColor(const QColor &c);
