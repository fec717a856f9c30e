#pragma once
// The one conversion from a computed coordinate to a device pixel.
//
// Drawing code truncates toward zero, as integer casts of the original
// pictures do. A value outside the range a picture can use (a huge
// difference, an infinity) is held at the edge of that range and NaN becomes
// 0, so no cast is ever undefined and a painter never sees coordinates it
// cannot clip.

#include <cmath>

// Far outside any screen or page, small enough for every painter.
inline constexpr int kPixelLimit = 1 << 24;

inline int PixelTrunc(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= double(kPixelLimit))
        return kPixelLimit;
    if (v <= -double(kPixelLimit))
        return -kPixelLimit;
    return static_cast<int>(v);   // truncation toward zero
}
