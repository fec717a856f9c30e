/*
 * Sets error, when given, to empty or to the measure-standard-first message, and returns
 * hasStandard as it came.
 */
#include "ExportCommon.h"

#include "Language.h"
#include "StringTable.h"

bool ReadyToExport(bool hasStandard, QString* error)
{
    if (error)
        *error = hasStandard ? QString() : LoadResString(IDS_MEASURE_STANDARD_FIRST);
    return hasStandard;
}
