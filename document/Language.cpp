/*
 * Reads and writes the language index in Language.ini, installs the default Language.ini beside
 * the program, and makes the chosen language active for the program's string tables and the
 * toolkit's own texts. InitLanguage sets g_nLanguage once at start-up, and the other calls work
 * from an index. ResolveInsideAppFolder turns a file name from a settings file into a path that
 * cannot lead out of the program folder.
 */
#include "Language.h"

#include "AppPaths.h"
#include "ProfileFile.h"
#include "Settings.h"
#include "StringTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTranslator>
#include <memory>

int g_nLanguage = 0;

QString LanguageIniPath()
{
    return AppFolder() + QStringLiteral("Language.ini");
}

bool InstallDefaultLanguageIni()
{
    if (!InstallDefaultFile(QStringLiteral("Language.ini"), LanguageIniPath()))
        return false;
    // A Language.ini that the Language menu wrote before one was installed
    // holds the index only: the default's keys it lacks are added.
    const QString defaults = ResourcesFolder() + QStringLiteral("Language.ini");
    // Returned when a key is missing, so a key that is present but empty is not mistaken for a
    // missing one.
    const QString absent = QStringLiteral("\x01absent");
    for (int n = 0; n < 3; ++n) {
        const QString section = QStringLiteral("Language%1").arg(n);
        for (const QString& key : {QStringLiteral("Dll"), QStringLiteral("Help")}) {
            const QString value = GetPrivateProfileString(section, key, absent, defaults, 256);
            // A key is written only when the default file has it and the installed file does not,
            // so values already in the file are kept.
            if (value != absent
                && GetPrivateProfileString(section, key, absent, LanguageIniPath(), 256) == absent
                && !WritePrivateProfileString(section, key, value, LanguageIniPath()))
                return false;
        }
    }
    return true;
}

int ReadLanguageIndex()
{
    const QString text = GetPrivateProfileString(QStringLiteral("Default"), QStringLiteral("Index"),
                                                 QStringLiteral("0"), LanguageIniPath(), 256);
    // A decimal conversion: a negative index stays negative (and, like any
    // index other than 0 to 2, counts as another language).
    return SettingsTextToInt(text);
}

bool WriteLanguageIndex(int language)
{
    return WritePrivateProfileString(QStringLiteral("Default"), QStringLiteral("Index"),
                                     QString::number(language), LanguageIniPath());
}

int InitLanguage()
{
    g_nLanguage = ReadLanguageIndex();
    if (!LoadStringTables(DefaultStringsRoot(), g_nLanguage))
        SetResLanguage(g_nLanguage);
    return g_nLanguage;
}

QString ToolkitLocaleName(int language)
{
    switch (language) {
    case 1: return QStringLiteral("zh_TW");
    case 2: return QString();
    default: return QStringLiteral("zh_CN");
    }
}

bool InstallToolkitTranslation(int language)
{
    // Holds the translator this function installed last; it is removed before anything else, so at
    // most one translator from here is active.
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const QString locale = ToolkitLocaleName(language);
    // For English the earlier translator has already been removed, so the toolkit falls back to
    // its built-in English, and this counts as success.
    if (locale.isEmpty())
        return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_") + locale,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qWarning("the toolkit's %s translation (qtbase_%s.qm) is not installed; its dialogs speak English",
                 qPrintable(locale), qPrintable(locale));
        return false;
    }
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    // Kept only once it is installed; on any failure the new translator is destroyed and none from
    // here remains.
    installed = std::move(translator);
    return true;
}

QString ResolveInsideAppFolder(const QString& relative)
{
    QString rel = relative.trimmed();
    rel.replace(u'\\', u'/');
    // A drive prefix such as "C:x" is refused too, even though it is not an absolute path.
    if (rel.isEmpty() || QDir::isAbsolutePath(rel)
        || rel.contains(QRegularExpression(QStringLiteral("^[A-Za-z]:"))))
        return QString();

    // The folder with one "/" at its end (the root folder is "/" already).
    const auto withSlash = [](const QString& folder) {
        return folder.endsWith(u'/') ? folder : folder + u'/';
    };
    const QString root = withSlash(QDir::cleanPath(AppFolder()));
    const QString path = QDir::cleanPath(root + rel);
    // The slash at the end of root stops "/app2/x" from passing for root "/app". Rel "." cleans to
    // "/app", which is refused, so the folder itself is never returned.
    if (!path.startsWith(root) || path.size() == root.size())
        return QString();

    // Through symbolic links the real file must stay inside the folder too.
    const QFileInfo info(path);
    // A file that does not exist yet has no real path, so it is returned without the link check.
    if (info.exists()) {
        const QString realRoot = QFileInfo(root).canonicalFilePath();
        const QString real = info.canonicalFilePath();
        if (realRoot.isEmpty() || !real.startsWith(withSlash(realRoot)))
            return QString();
    }
    return path;
}
