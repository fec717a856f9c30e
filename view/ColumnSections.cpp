#include "ColumnSections.h"

#include "AppPaths.h"
#include "Language.h"
#include "ParamTable.h"
#include "ProfileFile.h"
#include "StringTable.h"

#include <QDir>

#include <algorithm>

namespace {

bool isColumn(const QString& caption)
{
    return FindResultParam(caption) >= 0 || WavelengthSlotFromCaption(caption) >= 0;
}

// The captions of a section that are columns; *leftOut when some were not.
QStringList usableColumns(const QString& path, const QString& section, bool* leftOut)
{
    QStringList captions = ReadColumnSection(path, section);
    const qsizetype named = captions.size();
    captions.removeIf([](const QString& c) { return !isColumn(c); });
    *leftOut = captions.size() != named;
    return captions;
}

} // namespace

// The result-list sections: of type 1281, of 1282 and 1286, of the others.
constexpr const char* kResultSections[] = {"strsetnor", "strsetbel", "strsettav"};

QString ResultColumnSection(int nModelCode)
{
    const int k = nModelCode == 1281 ? 0 : nModelCode == 1282 || nModelCode == 1286 ? 1 : 2;
    return QString::fromLatin1(kResultSections[k]);
}

bool ResultColumnShowsObserver(int nModelCode)
{
    return nModelCode == 1282 || nModelCode == 1286;
}

QStringList ReadColumnSection(const QString& path, const QString& section)
{
    ProfileFile ini;
    ini.Load(path);
    const int n = std::clamp(ProfileStringToInt(ini.Value(section, QStringLiteral("ncount"))), 0,
                             kMaxSectionColumns);
    QStringList captions;
    captions.reserve(n);
    for (int i = 0; i < n; ++i)
        captions.append(ini.Value(section, QString::number(i)).left(259));
    return captions;
}

ResultColumnsRead ReadResultColumns(const QString& path, const QString& section)
{
    ResultColumnsRead read;
    read.captions = usableColumns(path, section, &read.leftOut);
    if (read.leftOut && read.captions.isEmpty()) {
        bool ignored = false;
        read.captions = usableColumns(ResourcesFolder() + QStringLiteral("setup.ini"), section, &ignored);
        read.defaulted = true;
    }
    return read;
}

QStringList ResultColumnSectionFaults(const QString& path)
{
    QStringList lines;
    for (const char* section : kResultSections) {
        const QString name = QString::fromLatin1(section);
        const ResultColumnsRead read = ReadResultColumns(path, name);
        if (read.leftOut)
            lines << LoadResString(read.defaulted ? IDS_COLUMNS_DEFAULTED : IDS_COLUMNS_LEFT_OUT)
                         .arg(QDir::toNativeSeparators(path), name);
    }
    return lines;
}
