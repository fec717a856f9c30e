#pragma once
// Illuminant/observer labels shared by the result texts, lists and reports.
// No text here follows the user's locale.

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
