#pragma once
// Three specimens for the ISO haze test, as the simulator serves them: each
// its pass at the compensation port (the first spectrum counts), then its
// pass at the haze port (both steps). They let through more or less light at
// the compensation port, so that each record's values tell whose pass it was
// computed against.

#include "InstrumentSimulator.h"

#include <utility>
#include <vector>

namespace sim {

inline std::vector<std::pair<Spectrum, Spectrum>> IsoSpecimens()
{
    const Spectrum white = WhiteTile();
    return {
        {Scaled(white, 0.0f, 97.0f), {}},
        {Scaled(white, 0.30f, 0.0f), Scaled(white, 0.0f, 25.0f)},
        {Scaled(white, 0.0f, 99.5f), {}},
        {Scaled(white, 0.97f, 0.0f), Scaled(white, 0.0f, 1.2f)},
        {Scaled(white, 0.0f, 92.0f), {}},
        {Scaled(YellowSample(), 0.9f, 0.0f), Scaled(white, 0.0f, 6.5f)},
    };
}

} // namespace sim
