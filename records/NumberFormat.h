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

// A number typed into an edit: the whole text, blanks around it aside, is an
// optional sign, digits with at most one "." and an optional exponent
// ("12.5", "-3", ".5", "5.", "1e3"), "." being the decimal point whatever the
// locale. False, with *value left alone, for anything else ("", "abc",
// "10,5", "12x", "0x10", "inf", "nan") and for a value beyond what a float
// holds ("1e99"): such a text is never taken as 0 or as infinity.
bool ParseTypedFloat(const QString& text, float* value);
// The same, telling a text that is no number from one beyond a float.
enum class TypedNumber { Ok, NotANumber, BeyondFloat };
TypedNumber ReadTypedFloat(const QString& text, float* value);
