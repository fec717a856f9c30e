#include "Settings.h"

#include "AppPaths.h"
#include "Archive.h"
#include "LusArchive.h"
#include "Norm.h"
#include "ProfileFile.h"
#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <climits>

QString SetupIniPath()
{
    return AppFolder() + QStringLiteral("setup.ini");
}

bool InstallDefaultFile(const QString& name, const QString& target)
{
    if (QFileInfo::exists(ProfileFile::ResolvePath(target)))
        return true;
    const QString source = ResourcesFolder() + name;
    if (!QFileInfo(source).isFile())
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const bool made = WriteFileReplacing(target, in.readAll(), nullptr);
    // A file that cannot be made (a program folder the user may not write)
    // reads as its default: the columns, the language and the manuals are
    // those of a first start, and changes are not kept.
    ProfileFile::ReadDefaultWhileMissing(target, made ? QString() : source);
    return made;
}

bool InstallDefaultSetupIni()
{
    return InstallDefaultFile(QStringLiteral("setup.ini"), SetupIniPath());
}

int SettingsTextToInt(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    const qlonglong v = m.captured(1).toLongLong(&ok);
    if (!ok)   // more digits than a long long holds
        return m.captured(1).startsWith(u'-') ? INT_MIN : INT_MAX;
    return int(std::clamp<qlonglong>(v, INT_MIN, INT_MAX));
}

double SettingsTextToDouble(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return 0.0;
    bool ok = false;
    const double v = m.captured(1).toDouble(&ok);   // QString::toDouble: always "."
    return ok ? v : 0.0;
}

QString SettingsIntText(int value)
{
    return QString::number(value);
}

QString SettingsFloatText(double value)
{
    return QString::number(value, 'f', 6);
}

int LoadPrintColumns(QString names[kMaxPrintColumns])
{
    const QString path = SetupIniPath();
    ProfileFile ini;
    ini.Load(path);
    const int n = std::min(ProfileStringToInt(ini.Value(QStringLiteral("printset"),
                                                        QStringLiteral("ncount"))),
                           kMaxPrintColumns);
    for (int i = 0; i < kMaxPrintColumns; ++i)
        names[i] = i < n ? ini.Value(QStringLiteral("printset"), QString::number(i)).left(259)
                         : QString();
    return n;
}

QString PrintSettingsPath(int language)
{
    switch (language) {
    case 0:
    case 1:
        return DataFolder() + QStringLiteral("chineseprintsettings.def");
    case 2:
        return DataFolder() + QStringLiteral("englishprintsettings.def");
    default:
        return QString();
    }
}

bool ReadPrintSettingsFile(const QString& path, ReportTexts* texts, CNorm* norm)
{
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;

    ReportTexts read;
    CNorm readNorm(*norm);
    try {
        CArchive ar(bytes);
        ar >> read.m_strReportTitle >> read.m_strSampleName >> read.m_strCompany
           >> read.m_strDepartment >> read.m_strTester;
        readNorm.Serialize(ar);
    } catch (const CArchiveException&) {
        return false;
    }
    *texts = read;
    *norm = readNorm;
    return true;
}

bool WritePrintSettingsFile(const QString& path, const ReportTexts& texts, const CNorm& norm,
                            QString* error)
{
    if (path.isEmpty())
        return false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create %1")
                         .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
        return false;
    }
    QByteArray bytes;
    {
        CArchive ar(&bytes);
        ar << texts.m_strReportTitle << texts.m_strSampleName << texts.m_strCompany
           << texts.m_strDepartment << texts.m_strTester;
        const_cast<CNorm&>(norm).Serialize(ar);
    }
    return WriteFileReplacing(path, bytes, error);
}
