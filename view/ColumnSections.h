#pragma once
// The column sections of setup.ini: which result parameters or wavelengths
// the result list shows, by instrument type, and the printed report's
// columns. Each section holds "ncount" and the captions under the keys "0" ..
// ncount - 1, in display order.

#include <QString>
#include <QStringList>

// "strsetnor" for type 1281, "strsetbel" for 1282 and 1286, "strsettav" for
// every other type.
QString ResultColumnSection(int nModelCode);

// Column 2 of the result list shows the observer as well for these types.
bool ResultColumnShowsObserver(int nModelCode);

// The captions of a section of the settings file at path: ncount of them
// (a missing key gives an empty caption), each cut to 259 characters. A
// missing file, section or count gives none; a hand-edited count is taken
// up to kMaxSectionColumns.
constexpr int kMaxSectionColumns = 1000;
QStringList ReadColumnSection(const QString& path, const QString& section);

// The result-list columns of a section as the list shows them: the captions
// that are columns (a result-parameter name, or a wavelength caption of 360
// to 780 nm), in order. A section that names columns of which none is one
// gives the columns of the same section of the default setup.ini in
// resources/ instead (with the same rule). A missing section or a count of 0
// gives none, as before.
struct ResultColumnsRead
{
    QStringList captions;
    bool leftOut = false;     // the section held names that are no column
    bool defaulted = false;   // none was one: the defaults were taken
};
ResultColumnsRead ReadResultColumns(const QString& path, const QString& section);

// What start-up says of the result-list sections of the settings file at
// path: a line for each section with names that are no column (left out, or
// the defaults taken in their place); empty when there is none.
QStringList ResultColumnSectionFaults(const QString& path);
