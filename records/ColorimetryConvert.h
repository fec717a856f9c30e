#pragma once
// Conversions between tristimulus values and colour coordinates, as pure
// functions of the values and an explicit reference white (Yn = 100).

#include <cstdint>

// Hue angle in degrees from a*, b*: 0 for a* >= 0 on the a* axis (also the
// origin), 180 on the negative a* axis, 90/270 on the b* axis; elsewhere
// atan(b*/a*) at 57.3 degrees per radian, brought into 0..360.
float HueAngle(float fA, float fB);

void XyzToLabWhite(float fX, float fY, float fZ, float fXn, float fYn, float fZn,
                   float& fL, float& fA, float& fB, float& fC, float& fH);
void LabToXyzWhite(float fL, float fA, float fB, float fXn, float fYn, float fZn,
                   float& fX, float& fY, float& fZ);
// Hunter L, a, b; a black record (Y <= 0) gives 0, 0, 0.
void HunterLabWhite(float fX, float fY, float fZ, float fXn, float fYn, float fZn, float out[3]);
// CIE 1976 L*, u*, v*; u* = v* = 0 where u', v' are undefined
// (X + 15Y + 3Z = 0, as for black).
void UvWhite(float fX, float fY, float fZ, float fXn, float fYn, float fZn, float out[3]);
// Display sRGB of L*a*b* relative to D65 (0.95047, 1, 1.08883).
void LabToSrgb(float fL, float fA, float fB, uint8_t& r, uint8_t& g, uint8_t& b);
