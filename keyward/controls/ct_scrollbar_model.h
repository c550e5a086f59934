#pragma once
// The scroll bar's position model. The thumb's pixel offset is the primary position; the value
// is derived from it by every refresh, so a value that is not Min plus a whole number reads back
// rounded once the control has been redrawn.
#include <cmath>

struct ScrollPositionModel
{
    double Value = 0;
    double Min = 0;
    double Max = 100;
    double ThumbPosition = 0;
    double PixelsPerUnit = 0;

    // The value update of the refresh, with `freeLength` the track's length minus the thumb's.
    // Each step that fails (division by zero, a result that is no number) is skipped, so with
    // Max equal to Min the factor stays 0 and the value keeps what it was.
    void updateValue(double freeLength)
    {
        PixelsPerUnit = Max - Min;
        if (PixelsPerUnit != 0) {
            const double f = freeLength / PixelsPerUnit;
            if (std::isfinite(f))
                PixelsPerUnit = f;
        }
        if (PixelsPerUnit != 0) {
            const double v = std::floor(ThumbPosition / PixelsPerUnit + 0.5) + Min;
            if (std::isfinite(v))
                Value = v;
        }
    }

    // Setting the value: clamped to Min, then to Max (so with Min > Max the Max wins), and the
    // thumb moved by the factor of the last refresh.
    void setValue(double v)
    {
        if (v < Min)
            v = Min;
        if (v > Max)
            v = Max;
        Value = v;
        ThumbPosition = PixelsPerUnit * (v - Min);
    }

    void stepBack(double units)
    {
        const double p = ThumbPosition - PixelsPerUnit * units;
        ThumbPosition = p > 0 ? p : 0;
    }

    void stepForward(double units, double freeLength)
    {
        const double p = ThumbPosition + PixelsPerUnit * units;
        ThumbPosition = p < freeLength ? p : freeLength;
    }

    // A drag by `d` pixels along the axis, kept between 0 and the free length.
    void drag(double d, double freeLength)
    {
        const double p = ThumbPosition + d;
        if (d < 0)
            ThumbPosition = p > 0 ? p : 0;
        else if (d > 0)
            ThumbPosition = p < freeLength ? p : freeLength;
    }
};
