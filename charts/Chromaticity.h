#pragma once
// Chromaticity helpers: the CIE 1931 spectral locus, display primaries and
// the conversions between x,y, u,v and display RGB. Shared by the
// chromaticity panel and the printed chromaticity chart.

// CIE 1931 2-degree colour-matching functions, row i = 360 + i nm (to 830).
extern const double g_dCie1931Cmf[471][3];

// Display primaries and white point (x, y of red, green, blue, white).
void GetDisplayPrimaries(float& xr, float& yr, float& xg, float& yg, float& xb, float& yb,
                         float& xw, float& yw);
// Further primary sets of the same shape; no picture uses them.
void GetPrimariesSet1(float& xr, float& yr, float& xg, float& yg, float& xb, float& yb, float& xw, float& yw);
void GetPrimariesSet2(float& xr, float& yr, float& xg, float& yg, float& xb, float& yb, float& xw, float& yw);
void GetPrimariesSet3(float& xr, float& yr, float& xg, float& yg, float& xb, float& yb, float& xw, float& yw);
void GetPrimariesSet4(float& xr, float& yr, float& xg, float& yg, float& xb, float& yb, float& xw, float& yw);
void GetPrimariesSet5(float& xr, float& yr, float& xg, float& yg, float& xb, float& yb, float& xw, float& yw);
void GetPrimariesSet6(float& xr, float& yr, float& xg, float& yg, float& xb, float& yb, float& xw, float& yw);

// x, y of the spectral locus at a whole wavelength of 360..830 nm (other
// wavelengths leave x and y unchanged).
void SpectralLocusXy(int nm, float& x, float& y);
// Linear display RGB of a chromaticity through the display primaries, with
// no white balance; values may lie outside 0..1.
void XyToRgb(float x, float y, float& r, float& g, float& b);
// Kind 2: CIE 1960 u, v; kind 3: CIE 1976 u', v'; other kinds as 2.
void WavelengthToUv(int kind, int nm, float& u, float& v);
// Kind 2 and 3 as above; other kinds write nothing.
void UvToXy(int kind, float u, float v, float& x, float& y);
