/*
 * Implements the prompt service for unattended runs: each request becomes one tab-separated line
 * on standard output and is answered as if the user cancelled. Every method goes through
 * writeLine, so all prompt kinds share one line format. File and directory requests return an
 * empty string.
 */
#include "ConsolePrompts.h"

#include <QDialog>
#include <cstdio>

namespace {

// Line breaks are first normalised from CRLF to LF, then each LF becomes the two characters
// backslash and n. A text "a\r\nb" is thus written as a\nb on a single line. The output is flushed
// after each line so that a reader sees it even if the process ends right after.
void writeLine(const QString& kind, const QString& caption, const QString& text)
{
    QString body = text;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\\n"));
    const QByteArray line = (kind + u'\t' + caption + u'\t' + body + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int CConsolePrompts::MessageBox(const QString& text, const QString& caption, unsigned type)
{
    writeLine(QStringLiteral("message"), caption, text);
    // The answer depends only on the box type, never on its text.
    return CancelButtonOf(type);
}

QString CConsolePrompts::GetOpenFileName(const QString& caption, const QString&, const QString&)
{
    writeLine(QStringLiteral("open-file"), caption, QString());
    return QString();
}

QString CConsolePrompts::GetSaveFileName(const QString& caption, const QString&, const QString&,
                                         QString* chosenFilter, OverwriteQuestion)
{
    // The chosen filter is cleared so that a caller reading it next to the empty (cancelled) path
    // finds no stale value.
    if (chosenFilter)
        chosenFilter->clear();
    writeLine(QStringLiteral("save-file"), caption, QString());
    return QString();
}

QString CConsolePrompts::GetExistingDirectory(const QString& caption, const QString&)
{
    writeLine(QStringLiteral("directory"), caption, QString());
    return QString();
}

int CConsolePrompts::RunModal(QDialog& dialog)
{
    writeLine(QStringLiteral("dialog"), dialog.windowTitle(), QString());
    // The dialog is never executed; only its title is recorded.
    return IDCANCEL;
}
