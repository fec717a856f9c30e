#pragma once
// The fixed-point value texts of the result texts, lists, reports and files.
// No text here follows the user's locale.

#include <QString>

// "%.2f" of the value: 12.345 gives "12.35", -0.5 gives "-0.50". A value
// without a finite number gives "-".
QString FormatTwoDecimals(float fValue);

// "%.<decimals>f" of a double, always with "." and never in exponent form,
// rounded as printf rounds (to nearest, ties to even, on the exact binary
// value). Non-finite values give "-".
QString FormatFixed(double value, int decimals);
