#include "LightSource.h"

#include "ColorimetryTables.h"
#include "DeviceRecords.h"
#include "RecordContext.h"

#include <charconv>
#include <cmath>

QString GetLightSourceText(int nObserver, int nIlluminant, int nModelCode)
{
    const QString name = IlluminantName(nIlluminant);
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

QString FormatFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("-");
    char buf[400];   // the largest double has 309 integer digits
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc())
        return QStringLiteral("-");
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

QString FormatTwoDecimals(float fValue)
{
    return FormatFixed(double(fValue), 2);
}
