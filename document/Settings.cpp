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
    const QString source = ResourcesFolder() + name;
    // A file that cannot be made (a program folder the user may not write),
    // and one that is there but cannot be read (a file of another user, a
    // fifo, a folder), reads as its default: the columns, the language and
    // the manuals are those of a first start, and changes are not kept.
    ProfileFile::ReadDefaultInPlaceOf(target, source);
    if (QFileInfo::exists(ProfileFile::ResolvePath(target)))
        return true;
    if (!QFileInfo(source).isFile())
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    return WriteFileReplacing(target, in.readAll(), nullptr);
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

namespace {

// A print-settings file's bytes into texts and *norm, which change only
// when the whole file was read.
bool parsePrintSettings(const QByteArray& bytes, ReportTexts* texts, CNorm* norm)
{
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

QByteArray printSettingsBytes(const ReportTexts& texts, const CNorm& norm)
{
    QByteArray bytes;
    {
        CArchive ar(&bytes);
        ar << texts.m_strReportTitle << texts.m_strSampleName << texts.m_strCompany
           << texts.m_strDepartment << texts.m_strTester;
        const_cast<CNorm&>(norm).Serialize(ar);
    }
    return bytes;
}

bool writePrintSettingsBytes(const QString& path, const QByteArray& bytes, QString* error)
{
    if (path.isEmpty())
        return false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create %1")
                         .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
        return false;
    }
    return WriteFileReplacing(path, bytes, error);
}

// The key of a file in the store: its absolute path.
QString keptAs(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool sameKey(const SetupKey& a, const SetupKey& b)
{
    return a.section.compare(b.section, Qt::CaseInsensitive) == 0
           && a.key.compare(b.key, Qt::CaseInsensitive) == 0;
}

} // namespace

bool ReadPrintSettingsFile(const QString& path, ReportTexts* texts, CNorm* norm)
{
    QByteArray bytes;
    if (path.isEmpty() || !ReadWholeFile(path, &bytes))
        return false;
    return parsePrintSettings(bytes, texts, norm);
}

bool WritePrintSettingsFile(const QString& path, const ReportTexts& texts, const CNorm& norm,
                            QString* error)
{
    if (path.isEmpty())
        return false;
    return writePrintSettingsBytes(path, printSettingsBytes(texts, norm), error);
}

// --- the settings in force -----------------------------------------------------------

ProfileFile CSettingsFiles::LoadSetupIni(const QString& path) const
{
    ProfileFile ini;
    ini.Load(path);
    const auto kept = m_keptKeys.constFind(keptAs(path));
    if (kept != m_keptKeys.cend()) {
        for (const SetupKey& k : *kept)
            ini.SetValue(k.section, k.key, k.value);
    }
    return ini;
}

bool CSettingsFiles::WriteSetupKeys(const std::vector<SetupKey>& keys)
{
    InstallDefaultSetupIni();
    const QString path = SetupIniPath();
    const QString file = keptAs(path);
    // What is in force for the file: the keys kept from earlier writes it
    // could not take, then these, each key once, in the order chosen.
    std::vector<SetupKey> inForce = m_keptKeys.value(file);
    for (const SetupKey& k : keys) {
        std::erase_if(inForce, [&](const SetupKey& old) { return sameKey(old, k); });
        inForce.push_back(k);
    }
    ProfileFile ini;
    bool stored = ini.Load(path);
    if (!stored) {
        qWarning("setup.ini cannot be read; settings not saved");
    } else {
        for (const SetupKey& k : inForce)
            ini.SetValue(k.section, k.key, k.value);
        stored = ini.Save(path);
        if (!stored)
            qWarning("setup.ini cannot be written; settings not saved");
    }
    // Stored: the file holds all of it, nothing is kept. Otherwise all of
    // it is kept for the run.
    if (stored)
        m_keptKeys.remove(file);
    else
        m_keptKeys.insert(file, std::move(inForce));
    return stored;
}

bool CSettingsFiles::ReadPrintSettings(const QString& path, ReportTexts* texts, CNorm* norm) const
{
    if (path.isEmpty())
        return false;
    const auto kept = m_keptPrintSettings.constFind(keptAs(path));
    if (kept != m_keptPrintSettings.cend())
        return parsePrintSettings(*kept, texts, norm);
    return ReadPrintSettingsFile(path, texts, norm);
}

bool CSettingsFiles::WritePrintSettings(const QString& path, const ReportTexts& texts,
                                        const CNorm& norm, QString* error)
{
    if (path.isEmpty())
        return false;
    const QByteArray bytes = printSettingsBytes(texts, norm);
    const bool stored = writePrintSettingsBytes(path, bytes, error);
    if (stored)
        m_keptPrintSettings.remove(keptAs(path));
    else
        m_keptPrintSettings.insert(keptAs(path), bytes);
    return stored;
}
