#pragma once
// What every writer of Save As does first.

#include <QString>

// Clears error; false, with error saying that a standard must be measured
// first, when the document has no standard.
bool ReadyToExport(bool hasStandard, QString* error);
