/*
 * Colour-difference values and grey-scale grade codes, computed from the standard's and the
 * sample's CIELAB, chroma and hue values. DeltaE2000 starts from raw L*, a*, b* and derives its
 * own hues through hueDeg. DeltaE94 and DeltaECmc take differences the caller has already formed.
 * The grade functions map a difference onto codes through fixed limit tables, and ShadeStep
 * quantises one delta against a tolerance. No state is shared between calls.
 */
#include "ColorimetryDifference.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// Returns the hue in [0, 360). The origin gives 0, and negative atan2 results wrap, so (0, -1)
// gives -90, then 270.
double hueDeg(double a, double b)
{
    if (a == 0.0 && b == 0.0)
        return 0.0;
    double h = std::atan2(b, a) / kDeg;
    if (h < 0.0)
        h += 360.0;
    return h;
}

} // namespace

double HueDifference(double h, double hStd)
{
    double d = h - hStd;
    // Loops, so any span reduces: 725 gives 5. An exact 180 stays, and -180 becomes 180.
    while (d > 180.0)
        d -= 360.0;
    while (d <= -180.0)
        d += 360.0;
    return d;
}

double DeltaE2000(double lStd, double aStd, double bStd, double l, double a, double b)
{
    const double c1 = std::hypot(aStd, bStd);
    const double c2 = std::hypot(a, b);
    const double cMean = (c1 + c2) / 2.0;
    const double c7 = std::pow(cMean, 7.0);
    // g runs from 0.5 at zero mean chroma down towards 0 for large chroma, stretching a* most for
    // near-neutral pairs.
    const double g = 0.5 * (1.0 - std::sqrt(c7 / (c7 + 6103515625.0)));   // 25^7

    const double a1p = (1.0 + g) * aStd, a2p = (1.0 + g) * a;
    const double c1p = std::hypot(a1p, bStd), c2p = std::hypot(a2p, b);
    const double h1p = hueDeg(a1p, bStd), h2p = hueDeg(a2p, b);

    const double dLp = l - lStd;
    const double dCp = c2p - c1p;
    // A zero chroma comes only from a zero a' and b, whose hueDeg is 0. The hue difference is then
    // 0, and the hue sum below equals the other hue.
    const bool neutral = c1p * c2p == 0.0;
    // Hues exactly opposite (the boundary case of the published test data):
    // decided from the vectors, which is exact for mirrored pairs, instead of
    // from two separately rounded angles.
    const bool opposite = !neutral && a1p * b - a2p * bStd == 0.0 && a1p * a2p + bStd * b < 0.0;
    // The opposite case has a zero cross product and a negative dot product. Forcing ±180 keeps
    // dhp at ±180 and selects the plain mean below.
    double rawDiff = h2p - h1p;
    if (opposite)
        rawDiff = rawDiff >= 0.0 ? 180.0 : -180.0;

    double dhp = 0.0;
    if (!neutral) {
        dhp = rawDiff;
        if (dhp > 180.0)
            dhp -= 360.0;
        else if (dhp < -180.0)
            dhp += 360.0;
    }
    // At dhp = 180, sin(90°) = 1, so dHp = 2·sqrt(c1p·c2p).
    const double dHp = 2.0 * std::sqrt(c1p * c2p) * std::sin(dhp / 2.0 * kDeg);

    const double lMeanP = (lStd + l) / 2.0;
    const double cMeanP = (c1p + c2p) / 2.0;
    double hMeanP;
    // Example: h1p 350, h2p 10 give rawDiff -340. The sum 360 is not below 360, so the mean is
    // (360 - 360) / 2 = 0.
    if (neutral)
        hMeanP = h1p + h2p;
    else if (std::fabs(rawDiff) <= 180.0)
        hMeanP = (h1p + h2p) / 2.0;
    else if (h1p + h2p < 360.0)
        hMeanP = (h1p + h2p + 360.0) / 2.0;
    else
        hMeanP = (h1p + h2p - 360.0) / 2.0;

    const double t = 1.0 - 0.17 * std::cos((hMeanP - 30.0) * kDeg) + 0.24 * std::cos(2.0 * hMeanP * kDeg)
        + 0.32 * std::cos((3.0 * hMeanP + 6.0) * kDeg) - 0.20 * std::cos((4.0 * hMeanP - 63.0) * kDeg);
    const double dTheta = 30.0 * std::exp(-std::pow((hMeanP - 275.0) / 25.0, 2.0));
    const double cp7 = std::pow(cMeanP, 7.0);
    const double rc = 2.0 * std::sqrt(cp7 / (cp7 + 6103515625.0));
    const double l50 = (lMeanP - 50.0) * (lMeanP - 50.0);
    const double sl = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double sc = 1.0 + 0.045 * cMeanP;
    const double sh = 1.0 + 0.015 * cMeanP * t;
    // dTheta peaks at 30 where the mean hue is 275, so the rotation couples chroma and hue most
    // there.
    const double rt = -std::sin(2.0 * dTheta * kDeg) * rc;

    const double tl = dLp / sl, tc = dCp / sc, th = dHp / sh;
    return std::sqrt(tl * tl + tc * tc + th * th + rt * tc * th);
}

double DeltaE94(double dL, double dC, double dH, double cStd)
{
    const double tc = dC / (1.0 + 0.045 * cStd);
    const double th = dH / (1.0 + 0.015 * cStd);
    return std::sqrt(dL * dL + tc * tc + th * th);
}

double DeltaECmc(double lStd, double cStd, double hStd, double dL, double dC, double dH,
                 double l, double c)
{
    constexpr double rad = 3.14 / 180.0;
    // Below L* 16 the lightness weight is a fixed 0.511.
    const double sl = lStd < 16.0 ? 0.511 : 0.040975 * lStd / (1.0 + 0.01765 * lStd);
    const double sc = 0.0638 * cStd / (1.0 + 0.0131 * cStd) + 0.638;
    const double c4 = cStd * cStd * cStd * cStd;
    const double f = std::sqrt(c4 / (c4 + 1900.0));
    const double t = (hStd < 164.0 || hStd >= 345.0)
        ? 0.36 + std::fabs(0.4 * std::cos((hStd + 35.0) * rad))
        : 0.56 + std::fabs(0.2 * std::cos((hStd + 168.0) * rad));
    const double sh = sc * (f * t + 1.0 - f);
    // The lightness and chroma terms are divided by the l and c factors as well as their weights.
    const double tl = dL / (l * sl), tc = dC / (c * sc), th = dH / sh;
    return std::sqrt(tl * tl + tc * tc + th * th);
}

int StainingGradeCode(double dEab, double dL)
{
    // When rounding makes dL exceed dEab, fmax keeps the root at 0. A dEgs of 0 makes log give
    // -inf and gs +inf, so the linear branch gives 5 and code 0.
    const double dEgs = dEab - 0.4 * std::sqrt(std::fmax(dEab * dEab - dL * dL, 0.0));
    double gs = 6.1 - 1.45 * std::log(dEgs);
    if (gs > 4.0)
        gs = 5.0 - 0.23 * dEgs;
    // Half-grade steps: gs of 4.75 or more gives code 0, and below 1.25 gives code 8.
    static const double limits[8] = {4.75, 4.25, 3.75, 3.25, 2.75, 2.25, 1.75, 1.25};
    for (int i = 0; i < 8; ++i)
        if (gs >= limits[i])
            return i;
    return 8;
}

int ColorChangeGradeCode(double h, double hStd, double c, double cStd,
                         double dL, double dC, double dH)
{
    double hMean;
    // Hues either side of 0/360 are averaged across the wrap, not through 180.
    if (std::fabs(h - hStd) <= 180.0)
        hMean = (h + hStd) / 2.0;
    else if (std::fabs(h + hStd) < 360.0)
        hMean = (h + hStd) / 2.0 + 180.0;
    else
        hMean = (h + hStd) / 2.0 - 180.0;
    const double off = std::fabs(hMean - 280.0);
    // d is the squared distance from 280 in units of 30 degrees: a mean of 250 gives d = 1.
    const double d = off <= 180.0 ? std::pow((hMean - 280.0) / 30.0, 2.0)
                                  : std::pow((360.0 - off) / 30.0, 2.0);
    const double cMean = (c + cStd) / 2.0;
    const double t = dC * cMean * std::exp(-d) / 100.0;
    const double dCf = (dC - t) / (1.0 + std::pow(20.0 * cMean / 1000.0, 2.0));
    const double dHf = (dH - t) / (1.0 + std::pow(10.0 * cMean / 1000.0, 2.0));
    const double dEf = std::sqrt(dL * dL + dCf * dCf + dHf * dHf);
    // Limits are strict: dEf 0.4 gives code 1.
    static const double limits[8] = {0.4, 1.25, 2.1, 2.95, 4.1, 5.8, 8.2, 11.6};
    for (int i = 0; i < 8; ++i)
        if (dEf < limits[i])
            return i;
    return 8;
}

int ShadeStep(double delta, double tol)
{
    // A zero delta returns before dividing, even when tol is 0.
    if (delta == 0.0)
        return 0;
    const double r = std::fabs(delta / tol);
    int step;
    // A ratio on a boundary takes the lower step. Example: delta -2.5 with tol 1 gives r 2.5, step
    // 2, and the result -2.
    if (r <= 1.0)
        step = 0;
    else if (r <= 2.0)
        step = 1;
    else if (r <= 3.0)
        step = 2;
    else if (r <= 4.0)
        step = 3;
    else
        step = 4;
    return delta < 0.0 ? -step : step;
}
