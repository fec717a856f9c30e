#pragma once
// Munsell notation from the luminance factor Y (percent) and the
// chromaticity x, y under illuminant C / 2°: the ASTM D1535 value function
// and the inverse of the Munsell renotation table's own interpolation
// (bilinear in hue and chroma within a value band, linear in value between
// bands).

#include <cstdint>

// One row of the renotation table.
struct MunsellRow
{
    float x, y;
    uint8_t chroma;    // even, 2..50
    uint8_t hueStep;   // 25, 50, 75, 100: hue 2.5, 5, 7.5, 10
    uint8_t family;    // 1 R, 2 YR, 3 Y, 4 GY, 5 G, 6 BG, 7 B, 8 PB, 9 P, 10 RP
};

// A value band of the table: its Munsell value and first and last row.
struct MunsellBand
{
    float value;
    int first, last;
};

constexpr int kMunsellRowCount = 4927;   // followed by one all-zero row
constexpr int kMunsellBandCount = 14;    // 0.2, 0.4, 0.6, 0.8, 1, 2 .. 10

const MunsellRow* MunsellTable();        // kMunsellRowCount + 1 rows
const MunsellBand* MunsellBands();       // kMunsellBandCount bands

// ASTM D1535 value of Y; the low-luminance form 0.87445 * Y^0.9967 up to
// Y = 0.9.
float MunsellValue(float Y);

struct MunsellNotation
{
    float value = 0;    // V
    float chroma = 0;
    float hue = 0;      // hue number in (0, 10]
    float family = 0;   // 1..10
};

// The notation of a colour: the inverse of the table's own interpolation.
// In each of the two value bands around V, the cell of four rows (two
// neighbouring hues by two neighbouring even chromas; below chroma 2 the
// cell reaches to the illuminant C white point as chroma 0) that encloses
// x, y gives hue and chroma through its bilinear map; between the bands the
// table is interpolated linearly in value with the weight
// (V - V_lower) / (V_upper - V_lower), on the hue circle, so the family is
// that of the interpolated hue. A point that no cell encloses (outside the
// table's gamut) extends the nearest cell. Always finite.
MunsellNotation MunsellFromYxy(float Y, float x, float y);

// Hue, chroma and family of x, y within one value band (value: the band's);
// a row of the band gives its own hue and chroma exactly.
MunsellNotation MunsellInBand(int band, float x, float y);

// Family letters of a family code 1..10 ("R" .. "RP"); "" otherwise.
const char* MunsellFamilyName(int family);
