/*
 * Builds and parses illuminant/observer labels: names come from IlluminantName, and the instrument
 * model code decides whether the observer suffix is added.
 */
#include "LightSource.h"

#include "ColorimetryTables.h"
#include "DeviceRecords.h"
#include "RecordContext.h"
#include "SourceColor.h"

QString GetLightSourceText(int nObserver, int nIlluminant, int nModelCode)
{
    const QString name = IlluminantName(nIlluminant);
    // An illuminant without a name gives an empty label.
    if (name.isEmpty())
        return QString();
    const bool hazeOnly = nModelCode >= kModelHazeFirst && nModelCode <= kModelHazeLast;
    if (nModelCode == kModelSpectral1 || hazeOnly)
        return name;
    if (nObserver == 0)
        return name + QStringLiteral("/10\u00B0");
    if (nObserver == 1)
        return name + QStringLiteral("/2\u00B0");
    return QString();
}

QString GetLightSourceText(int nObserver, int nIlluminant)
{
    return GetLightSourceText(nObserver, nIlluminant, GetRecordContext().m_nModelCode);
}

int ObserverFromText(const QString& text)
{
    // Only the exact text "10°" is observer 0; "2°", "" and any other text give 1.
    return text == QStringLiteral("10\u00B0") ? 0 : 1;
}

int IlluminantFromText(const QString& text)
{
    // The first code whose name matches wins.
    for (int i = 0; i < kIlluminantCount; ++i) {
        if (IlluminantName(i) == text)
            return i;
    }
    return -1;
}
