#pragma once
// The column sections of setup.ini: which result parameters or wavelengths
// the result list shows, by instrument type, and the printed report's
// columns. Each section holds "ncount" and the captions under the keys "0" ..
// ncount - 1, in display order.

#include <QString>
#include <QStringList>

class CSettingsFiles;

// "strsetnor" for type 1281, "strsetbel" for 1282 and 1286, "strsettav" for
// every other type.
QString ResultColumnSection(int nModelCode);

// Column 2 of the result list shows the observer as well for these types.
bool ResultColumnShowsObserver(int nModelCode);

// The captions of a section of the settings file at path: ncount of them
// (a missing key gives an empty caption), each cut to 259 characters. A
// missing file, section or count gives none; a hand-edited count is taken
// up to kMaxSectionColumns. With inForce, the file as the run has it (what
// the run could not write there, over it).
constexpr int kMaxSectionColumns = 1000;
QStringList ReadColumnSection(const QString& path, const QString& section,
                              const CSettingsFiles* inForce = nullptr);
