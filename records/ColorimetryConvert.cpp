/*
 * Converts tristimulus values to and from CIELAB, Hunter Lab, CIE L*u*v* and 8-bit sRGB. Each
 * public function takes the reference white as arguments and shares no state, so it can run with
 * any white. The file-local helpers hold the cube-root rule with its linear branch near black.
 */
#include "ColorimetryConvert.h"

#include <algorithm>
#include <cmath>

namespace {

double labF(double t)
{
    // The exponent 0.3333333 is slightly below 1/3, so this cube root differs from the one in
    // lightness() in the last digits.
    return t > 0.008856 ? std::pow(t, 0.3333333) : 7.787 * t + 0.138;
}

double lightness(double yr)
{
    // Called only by UvWhite, which takes L* from this rather than from labF.
    return yr > 0.008856 ? 116.0 * std::pow(yr, 1.0 / 3.0) - 16.0 : 903.3 * yr;
}

// Inverse of the cube-root rule with the linear branch below 6/29.
double labFInverse(double f)
{
    constexpr double e = 6.0 / 29.0;
    // The 6/29 threshold is in the f domain; f = 4/29 maps to 0.
    return f > e ? f * f * f : 3.0 * e * e * (f - 4.0 / 29.0);
}

} // namespace

float HueAngle(float fA, float fB)
{
    // The axis cases come before atan, so fB / fA is never evaluated with fA zero; a* = b* = 0
    // returns 0 through the third test.
    if (fA == 0.0f && fB > 0.0f)
        return 90.0f;
    if (fA == 0.0f && fB < 0.0f)
        return 270.0f;
    if (fA >= 0.0f && fB == 0.0f)
        return 0.0f;
    if (fA < 0.0f && fB == 0.0f)
        return 180.0f;
    // 57.3 is used as degrees per radian. atan gives -90..90, which is shifted into 0..360: a* =
    // -1, b* = 1 gives -45 + 180 = 135.
    double h = std::atan(double(fB) / double(fA)) * 57.3;
    if (fA < 0.0f)
        h += 180.0;
    else if (fB < 0.0f)
        h += 360.0;
    return float(h);
}

void XyzToLabWhite(float fX, float fY, float fZ, float fXn, float fYn, float fZn,
                   float& fL, float& fA, float& fB, float& fC, float& fH)
{
    const float tx = fX / fXn, ty = fY / fYn, tz = fZ / fZn;
    const double fx = labF(tx), fy = labF(ty), fz = labF(tz);
    double L = double(ty) > 0.008856 ? 116.0 * fy - 16.0 : 903.3 * double(ty);
    // A negative Y would give L* below zero through the linear branch; L* is clamped to 0.
    if (L < 0.0)
        L = 0.0;
    fL = float(L);
    fA = float(500.0 * (fx - fy));
    fB = float(200.0 * (fy - fz));
    fC = float(std::sqrt(double(fA) * fA + double(fB) * fB));
    fH = HueAngle(fA, fB);
}

void LabToXyzWhite(float fL, float fA, float fB, float fXn, float fYn, float fZn,
                   float& fX, float& fY, float& fZ)
{
    const double fy = (double(fL) + 16.0) / 116.0;
    const double fx = double(fA) / 500.0 + fy;
    const double fz = fy - double(fB) / 200.0;
    fX = float(fXn * labFInverse(fx));
    fY = float(fYn * labFInverse(fy));
    fZ = float(fZn * labFInverse(fz));
}

void HunterLabWhite(float fX, float fY, float fZ, float fXn, float fYn, float fZn, float out[3])
{
    const double yr = double(fY) / fYn;
    out[0] = float(100.0 * std::sqrt(std::max(yr, 0.0)));
    // With Y zero or negative, L is 0 and a, b are set to 0, which keeps the division by yr from
    // running.
    if (yr <= 0.0) {
        out[1] = out[2] = 0.0f;
        return;
    }
    out[1] = float(175.0 * std::sqrt(0.0102 * fXn / yr) * (double(fX) / fXn - yr));
    out[2] = float(70.0 * std::sqrt(0.00847 * fZn / yr) * (yr - double(fZ) / fZn));
}

void UvWhite(float fX, float fY, float fZ, float fXn, float fYn, float fZn, float out[3])
{
    const double L = lightness(double(fY) / fYn);
    out[0] = float(L);
    const double d = double(fX) + 15.0 * fY + 3.0 * fZ;
    const double dn = double(fXn) + 15.0 * fYn + 3.0 * fZn;
    // X + 15Y + 3Z is zero for black; u*, v* are then 0 while L* is still written.
    if (d == 0.0 || dn == 0.0) {
        out[1] = out[2] = 0.0f;
        return;
    }
    const double up = 4.0 * fX / d, vp = 9.0 * fY / d;
    const double upn = 4.0 * fXn / dn, vpn = 9.0 * fYn / dn;
    out[1] = float(13.0 * L * (up - upn));
    out[2] = float(13.0 * L * (vp - vpn));
}

void LabToSrgb(float fL, float fA, float fB, uint8_t& r, uint8_t& g, uint8_t& b)
{
    auto inv = [](double f) {
        return f > 6.0 / 29.0 ? f * f * f : (f - 0.13793103) / 7.787;
    };
    const double fy = (double(fL) + 16.0) / 116.0;
    const double fx = double(fA) / 500.0 + fy;
    const double fz = fy - double(fB) / 200.0;
    // The white here is fixed at D65 (2°), whatever observer and illuminant the caller used.
    const double X = 0.95047 * inv(fx), Y = 1.0 * inv(fy), Z = 1.08883 * inv(fz);
    const double lin[3] = {
        3.2406 * X - 1.5372 * Y - 0.4986 * Z,
        -0.9689 * X + 1.8758 * Y + 0.0415 * Z,
        0.0557 * X - 0.2040 * Y + 1.0570 * Z,
    };
    uint8_t* outs[3] = {&r, &g, &b};
    for (int i = 0; i < 3; ++i) {
        const double v = lin[i];
        // 0.41666666 is the 1/2.4 exponent of the sRGB curve.
        double c = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 0.41666666) - 0.055;
        c *= 255.0;
        // Clamped to 0..255 (a value that is not a number gives 0).
        c = c > 0.0 ? std::min(c, 255.0) : 0.0;
        *outs[i] = uint8_t(c);
    }
}
