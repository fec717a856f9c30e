#pragma once
// The result-parameter table: the 225 names under which every list, report
// and export shows a record's results, in their fixed order.

#include <QString>

constexpr int kResultParamCount = 225;

// The names, "L*" .. "Haze(780nm)". Index = position in the text arrays of
// the result formatting.
extern const QString g_strResultParamNames[kResultParamCount];

// Index of the name equal to caption (exact, case-sensitive), or -1.
int FindResultParam(const QString& caption);

// A caption that is no parameter name is a wavelength: its leading decimal
// digits give nm. Returns the spectrum slot (nm - 360) / 10 for 360..780 nm in
// steps of 10, or -1 for any other caption.
int WavelengthSlotFromCaption(const QString& caption);
