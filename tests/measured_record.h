#pragma once
// A record as a haze measurement makes it, for tests of what becomes of its
// haze values.

#include "SourceColor.h"

#include <QString>

#include <algorithm>
#include <iterator>

// Flat spectra (T1 100 %, T2 90 %, T3 1 %, T4 10 % at every wavelength)
// measured into a record named "M": its haze values are computed as it is
// made, under the records' context as it stands. It is made in place, not
// copied (a copy may compute them again).
inline CSourceColor FlatHazeMeasurement()
{
    float t1[43], t2[43], t3[43], t4[43];
    std::fill(std::begin(t1), std::end(t1), 100.0f);
    std::fill(std::begin(t2), std::end(t2), 90.0f);
    std::fill(std::begin(t3), std::end(t3), 1.0f);
    std::fill(std::begin(t4), std::end(t4), 10.0f);
    return CSourceColor(0, t2, t4, t1, t3, 0, QStringLiteral("M"));
}
