/*
 * Maps an instrument type to its result column section of setup.ini and reads a section's
 * captions, either from the file itself or through CSettingsFiles.
 */
#include "ColumnSections.h"

#include "ProfileFile.h"
#include "Settings.h"

#include <algorithm>

QString ResultColumnSection(int nModelCode)
{
    if (nModelCode == 1281)
        return QStringLiteral("strsetnor");
    if (nModelCode == 1282 || nModelCode == 1286)
        return QStringLiteral("strsetbel");
    return QStringLiteral("strsettav");
}

bool ResultColumnShowsObserver(int nModelCode)
{
    return nModelCode == 1282 || nModelCode == 1286;
}

QStringList ReadColumnSection(const QString& path, const QString& section, const CSettingsFiles* inForce)
{
    ProfileFile ini;
    if (inForce)
        ini = inForce->LoadSetupIni(path);
    else
        ini.Load(path);
    // The count is clamped: "-3" gives no captions and "5000" gives 1000, so a hand-edited count
    // cannot make a huge list.
    const int n = std::clamp(ProfileStringToInt(ini.Value(section, QStringLiteral("ncount"))), 0,
                             kMaxSectionColumns);
    QStringList captions;
    captions.reserve(n);
    for (int i = 0; i < n; ++i)
        captions.append(ini.Value(section, QString::number(i)).left(259));
    return captions;
}
