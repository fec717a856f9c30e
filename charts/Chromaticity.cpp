/*
 * Supplies fixed display primary tables and converts between wavelength, CIE x,y, u,v and linear
 * display RGB. Each primary set is a function made by one macro that copies a static eight-value
 * table into its eight reference outputs; only GetDisplayPrimaries feeds a conversion here. The
 * u,v routines start from the spectral locus, and UvToXy inverts their formulas for kinds 2 and 3.
 */
#include "Chromaticity.h"

#include "Cie1931Table.inc"

namespace {
void setPrimaries(float* out[8], const float v[8])
{
    for (int i = 0; i < 8; ++i)
        *out[i] = v[i];
}
} // namespace

// The values go in the order red, green, blue, then white, each as x then y, matching the order of
// out[].
#define PRIMARY_SET(name, ...)                                                                   \
    void name(float& xr, float& yr, float& xg, float& yg, float& xb, float& yb, float& xw,       \
              float& yw)                                                                         \
    {                                                                                            \
        static const float v[8] = {__VA_ARGS__};                                                 \
        float* out[8] = {&xr, &yr, &xg, &yg, &xb, &yb, &xw, &yw};                                \
        setPrimaries(out, v);                                                                    \
    }

PRIMARY_SET(GetDisplayPrimaries, 0.625f, 0.34f, 0.275f, 0.605f, 0.15f, 0.065f, 0.3127f, 0.3291f)
PRIMARY_SET(GetPrimariesSet1, 0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.329f)
PRIMARY_SET(GetPrimariesSet2, 0.62f, 0.33f, 0.21f, 0.685f, 0.15f, 0.063f, 0.3101f, 0.3162f)
PRIMARY_SET(GetPrimariesSet3, 0.67f, 0.33f, 0.21f, 0.71f, 0.14f, 0.08f, 0.31f, 0.316f)
PRIMARY_SET(GetPrimariesSet4, 0.64f, 0.33f, 0.29f, 0.60f, 0.15f, 0.06f, 0.313f, 0.329f)
PRIMARY_SET(GetPrimariesSet5, 0.63f, 0.34f, 0.31f, 0.595f, 0.155f, 0.07f, 0.3127f, 0.3291f)
PRIMARY_SET(GetPrimariesSet6, 0.61f, 0.35f, 0.29f, 0.59f, 0.15f, 0.063f, 0.3101f, 0.3162f)

#undef PRIMARY_SET

void SpectralLocusXy(int nm, float& x, float& y)
{
    if (nm < 360 || nm > 830)
        return;
    // Row 0 is 360 nm, so 555 nm reads row 195.
    const double* row = g_dCie1931Cmf[nm - 360];
    // x and y are X and Y each divided by X+Y+Z.
    const float s = float(row[0] + row[1] + row[2]);
    x = float(row[0]) / s;
    y = float(row[1]) / s;
}

void XyToRgb(float x, float y, float& r, float& g, float& b)
{
    float xr, yr, xg, yg, xb, yb, xw, yw;
    GetDisplayPrimaries(xr, yr, xg, yg, xb, yb, xw, yw);
    const float z = 1.0f - x - y;
    const float zr = 1.0f - xr - yr, zg = 1.0f - xg - yg, zb = 1.0f - xb - yb;
    // Columns: the primaries' (x, y, z); right side (x, y, z).
    const float det = xr * (yg * zb - yb * zg) - xg * (yr * zb - yb * zr) + xb * (yr * zg - yg * zr);
    // Cramer's rule: r, g, b solve r·(xr,yr,zr) + g·(xg,yg,zg) + b·(xb,yb,zb) = (x,y,z), each
    // numerator putting the right side in place of one primary's column.
    r = (x * (yg * zb - yb * zg) - xg * (y * zb - yb * z) + xb * (y * zg - yg * z)) / det;
    g = (xr * (y * zb - yb * z) - x * (yr * zb - yb * zr) + xb * (yr * z - y * zr)) / det;
    b = (xr * (yg * z - y * zg) - xg * (yr * z - y * zr) + x * (yr * zg - yg * zr)) / det;
}

void WavelengthToUv(int kind, int nm, float& u, float& v)
{
    float x = 0.0f, y = 0.0f;
    SpectralLocusXy(nm, x, y);
    // A wavelength outside 360..830 leaves x = y = 0, so d = 3 and both u and v come out 0.
    const float d = -2.0f * x + 12.0f * y + 3.0f;
    u = 4.0f * x / d;
    v = (kind == 3 ? 9.0f : 6.0f) * y / d;
}

void UvToXy(int kind, float u, float v, float& x, float& y)
{
    // Each branch inverts WavelengthToUv's formulas for the same kind, so a u,v pair from there
    // maps back to the locus x,y.
    if (kind == 2) {
        const float d = 2.0f * u - 8.0f * v + 4.0f;
        x = 3.0f * u / d;
        y = 2.0f * v / d;
    } else if (kind == 3) {
        const float d = 18.0f * u - 48.0f * v + 36.0f;
        x = 27.0f * u / d;
        y = 12.0f * v / d;
    }
}
