#include "Help.h"

#include "AppPaths.h"
#include "Language.h"
#include "ProfileFile.h"
#include "Prompt.h"
#include "StringTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

void showHelpMessage(unsigned id, const QString& what)
{
    Prompts().MessageBox(LoadResString(id).arg(QDir::toNativeSeparators(what)),
                         LoadResString(IDS_PROMPT), MB_OK | MB_ICONEXCLAMATION);
}

// xdg-open's status when it found no program that can show the file (no
// web browser).
constexpr int kNoProgramForTheFile = 3;

// The desktop's opener, xdg-open, watched to its end. Only two of its ends
// are failures: it could not be started, or it answered at once that no
// program can show the file. Where no desktop environment runs, xdg-open
// starts the browser itself and waits for it, so its status is then the
// browser's, given when the user closes the manual: any other status, and
// an end by a signal, says nothing about the manual having been shown.
void openWithDesktop(const QString& path)
{
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({path});
    // A browser started by it writes to its output for as long as it runs:
    // nothing may wait there to be read.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(process, &QProcess::errorOccurred, process, [process, path](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        showHelpMessage(IDS_HELP_OPEN_FAILED, path);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process, [process, path](int code, QProcess::ExitStatus status) {
        if (status == QProcess::NormalExit && code == kNoProgramForTheFile)
            showHelpMessage(IDS_HELP_OPEN_FAILED, path);
        process->deleteLater();
    });
    process->start();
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
    openWithDesktop(path);
    return true;
}
