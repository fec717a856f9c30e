#pragma once
// Illuminant/observer labels and the two-decimal value text shared by the
// result texts, lists and reports. No text here follows the user's locale.

#include <QString>

// "D65/10°" (observer 0), "D65/2°" (observer 1); the bare name ("D65") for
// instrument type 1281 and the haze-only types. "" for any other observer or
// an illuminant outside 0..25.
QString GetLightSourceText(int nObserver, int nIlluminant, int nModelCode);
// The same for the instrument type of the record context.
QString GetLightSourceText(int nObserver, int nIlluminant);

// The observer of a label part: 0 for exactly "10°", 1 for any other text.
int ObserverFromText(const QString& text);
// The illuminant code of a name ("A" 0 ... "TL84" 23, "B" 25), compared
// exactly; -1 for a name outside the table.
int IlluminantFromText(const QString& text);

// "%.2f" of the value: 12.345 gives "12.35", -0.5 gives "-0.50". A value
// without a finite number gives "-".
QString FormatTwoDecimals(float fValue);

// "%.<decimals>f" of a double, always with "." and never in exponent form,
// rounded as printf rounds (to nearest, ties to even, on the exact binary
// value). Non-finite values give "-".
QString FormatFixed(double value, int decimals);
