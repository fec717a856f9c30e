#pragma once
// A prompt service for runs without a user (start-up tests of the
// executable): every message box is written to standard output as one line
//     message<TAB><caption><TAB><text>
// (line breaks of the text written as "\n") and answered with its cancel
// button (OK for a box that has only OK); file dialogs answer "cancelled",
// modal dialogs are not shown and answer IDCANCEL.
//
// main() installs it when the environment variable ORVELA_PROMPTS=stdout is
// set.

#include "Prompt.h"

class CConsolePrompts : public IPromptService
{
public:
    int MessageBox(const QString& text, const QString& caption, unsigned type) override;
    QString GetOpenFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString GetSaveFileName(const QString& caption, const QString& dir, const QString& filter,
                            QString* chosenFilter = nullptr,
                            OverwriteQuestion overwrite = OverwriteQuestion::Dialog) override;
    QString GetExistingDirectory(const QString& caption, const QString& dir) override;
    int RunModal(QDialog& dialog) override;
};
