#include "Help.h"

#include "AppPaths.h"
#include "Language.h"
#include "ProfileFile.h"
#include "Prompt.h"
#include "StringTable.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace {

std::function<bool(const QUrl&)>& opener()
{
    static std::function<bool(const QUrl&)> f;
    return f;
}

void showHelpMessage(unsigned id, const QString& what)
{
    Prompts().MessageBox(LoadResString(id).arg(QDir::toNativeSeparators(what)),
                         LoadResString(IDS_PROMPT), MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

QString HelpFilePath(QString* named)
{
    // The index is read from the file, not taken from the running language:
    // F1 opens the help of the language chosen last in the menu.
    const int n = ReadLanguageIndex();
    const QString name = GetPrivateProfileString(QStringLiteral("Language%1").arg(n),
                                                 QStringLiteral("Help"), QStringLiteral("0"),
                                                 LanguageIniPath(), 256);
    if (named)
        *named = name;
    return ResolveInsideAppFolder(name);
}

bool OpenHelpFile()
{
    QString named;
    const QString path = HelpFilePath(&named);
    if (named.trimmed().isEmpty()) {   // "Help=" names no file
        showHelpMessage(IDS_HELP_MISSING, AppFolder());
        return false;
    }
    if (path.isEmpty()) {
        showHelpMessage(IDS_HELP_OUTSIDE, named);
        return false;
    }
    if (!QFileInfo(path).isFile()) {
        showHelpMessage(IDS_HELP_MISSING, path);
        return false;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    const bool opened = opener() ? opener()(url) : QDesktopServices::openUrl(url);
    if (!opened)
        showHelpMessage(IDS_HELP_OPEN_FAILED, path);
    return opened;
}

void SetHelpOpenerForTesting(std::function<bool(const QUrl&)> f)
{
    opener() = std::move(f);
}
