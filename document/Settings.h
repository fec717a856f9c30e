#pragma once
// The settings files of the program folder: setup.ini (measurement settings,
// list and print columns) and the print-settings files under data/ (report
// header texts and the tolerance record).

#include <QByteArray>
#include <QHash>
#include <QString>
#include <vector>

class CNorm;
class ProfileFile;

// AppFolder() + "setup.ini".
QString SetupIniPath();

// Copies the default setup.ini of resources/ beside the program when no
// setup.ini is there (the default holds the list and print columns only).
// True when a setup.ini is there afterwards; otherwise setup.ini reads as
// the default.
bool InstallDefaultSetupIni();

// Copies resources/<name> of the program folder to target when target is
// not there yet; true when a file is there afterwards. The copy is written
// anew, so it is writable whatever the permissions of the installed default.
// Wherever target cannot be read (it could not be written, or the file
// there is no regular file or not readable by this user) it reads as the
// default (ProfileFile::ReadDefaultInPlaceOf).
bool InstallDefaultFile(const QString& name, const QString& target);

// Numbers as the settings files hold them. Integers: leading blanks, an
// optional sign and the decimal digits that follow; no number gives 0.
// Floats: the longest leading decimal number ("1.5x" gives 1.5), "." as the
// decimal point whatever the locale; no number gives 0.
int SettingsTextToInt(const QString& text);
double SettingsTextToDouble(const QString& text);
// "%d" and "%f" (six decimals), "." as the decimal point.
QString SettingsIntText(int value);
QString SettingsFloatText(double value);

// The printed report's columns: [printset] ncount and the keys "0" ..
// ncount - 1 of setup.ini. At most kMaxPrintColumns are read (a hand-edited
// larger count yields the first ones); the entries from the count on are
// cleared. Returns the count.
constexpr int kMaxPrintColumns = 15;
int LoadPrintColumns(QString names[kMaxPrintColumns]);

// The report header texts that the print-settings file keeps.
struct ReportTexts
{
    QString m_strReportTitle;
    QString m_strSampleName;
    QString m_strCompany;
    QString m_strDepartment;
    QString m_strTester;
};

// data/chineseprintsettings.def for languages 0 and 1,
// data/englishprintsettings.def for 2, empty for any other.
QString PrintSettingsPath(int language);

// Reads a print-settings file: five strings, then the tolerance record. The
// read goes into copies; texts and *norm change only when the whole file was
// read. False (nothing changed) for a missing, short or damaged file.
bool ReadPrintSettingsFile(const QString& path, ReportTexts* texts, CNorm* norm);

// Writes a print-settings file through a temporary file and a rename,
// creating data/ when missing. False (old file whole) on failure.
bool WritePrintSettingsFile(const QString& path, const ReportTexts& texts, const CNorm& norm,
                            QString* error = nullptr);

// One key of setup.ini and the text it is given.
struct SetupKey
{
    QString section;
    QString key;
    QString value;
};

// The settings files as a run uses them. A write the file cannot take (a
// program folder the user may not write) leaves the file whole, and what it
// would have written is kept here and read over the file until the run ends,
// so that every reader (the document at New, the result list, the dialogs)
// finds what the user chose in force; start-up has said that settings are
// not kept. Kept by the file's path. The document owns the run's store: a
// document made anew starts from the files as they are.
class CSettingsFiles
{
public:
    // setup.ini at path as it is in force: the file, with the keys this run
    // could not store in it over it.
    ProfileFile LoadSetupIni(const QString& path) const;
    // Writes the keys to setup.ini in one go, with the keys kept from
    // earlier writes the file could not take (the other lines of the file
    // stay as they are), putting the default file there first when there is
    // none; true when the file holds them all, and then nothing is kept.
    // Otherwise they are all kept for the run, and the failure is noted in
    // the program's warnings.
    bool WriteSetupKeys(const std::vector<SetupKey>& keys);

    // The print-settings file at path as it is in force: what this run could
    // not write there, or the file (ReadPrintSettingsFile).
    bool ReadPrintSettings(const QString& path, ReportTexts* texts, CNorm* norm) const;
    // WritePrintSettingsFile; what the file cannot take is kept for the run.
    bool WritePrintSettings(const QString& path, const ReportTexts& texts, const CNorm& norm,
                            QString* error = nullptr);

private:
    QHash<QString, std::vector<SetupKey>> m_keptKeys;      // by file, in the order chosen
    QHash<QString, QByteArray> m_keptPrintSettings;        // by file: the file's bytes
};
