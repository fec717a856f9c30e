/*
 * Keeps the language index in Language.ini beside the program, loads the string tables for it at
 * start-up, and turns relative paths into paths that stay inside the program folder. InitLanguage
 * sets the global index that the rest of the program reads.
 */
#include "Language.h"

#include "AppPaths.h"
#include "ProfileFile.h"
#include "StringTable.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

int g_nLanguage = 0;

QString LanguageIniPath()
{
    return AppFolder() + QStringLiteral("Language.ini");
}

int ReadLanguageIndex()
{
    const QString text = GetPrivateProfileString(QStringLiteral("Default"), QStringLiteral("Index"),
                                                 QStringLiteral("0"), LanguageIniPath(), 256);
    return ProfileStringToInt(text);
}

bool WriteLanguageIndex(int language)
{
    return WritePrivateProfileString(QStringLiteral("Default"), QStringLiteral("Index"),
                                     QString::number(language), LanguageIniPath());
}

int InitLanguage()
{
    g_nLanguage = ReadLanguageIndex();
    // When the tables cannot be loaded from the default root, the index goes to SetResLanguage
    // instead.
    if (!LoadStringTables(DefaultStringsRoot(), g_nLanguage))
        SetResLanguage(g_nLanguage);
    return g_nLanguage;
}

QString ResolveInsideAppFolder(const QString& relative)
{
    QString rel = relative.trimmed();
    rel.replace(u'\\', u'/');
    // Empty, absolute and drive-letter paths ("C:x", which is not absolute off Windows) are
    // refused.
    if (rel.isEmpty() || QDir::isAbsolutePath(rel)
        || rel.contains(QRegularExpression(QStringLiteral("^[A-Za-z]:"))))
        return QString();

    const QString root = QDir::cleanPath(AppFolder());
    const QString path = QDir::cleanPath(root + u'/' + rel);
    // "../x" cleans to a path outside the root; the added "/" also keeps a sibling folder such as
    // "rootX" out.
    if (!path.startsWith(root + u'/'))
        return QString();

    // Through symbolic links the real file must stay inside the folder too.
    const QFileInfo info(path);
    // A path that does not exist yet is returned cleaned but without this check.
    if (info.exists()) {
        const QString realRoot = QFileInfo(root).canonicalFilePath();
        const QString real = info.canonicalFilePath();
        if (realRoot.isEmpty() || !real.startsWith(realRoot + u'/'))
            return QString();
    }
    return path;
}
