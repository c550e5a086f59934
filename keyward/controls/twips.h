#pragma once
// Window designs are in twips; 15 twips make one pixel.
#include <QRect>

constexpr int twips(int t)
{
    return (t + (t >= 0 ? 7 : -7)) / 15;
}

constexpr QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}
