#pragma once
// The Help command (F1): opens the help file of the language chosen last in
// Language.ini with the desktop's default handler.

#include <QString>

// The help file named by Language.ini: [Default] Index n, then
// [Language<n>] Help (default "0"), resolved inside the program folder.
// Empty when the name leads out of the folder. *named gets the name as the
// file holds it.
QString HelpFilePath(QString* named = nullptr);

// Opens the help file with the desktop's opener (xdg-open, found on PATH).
// Only an existing file inside the program folder is opened; otherwise a
// message tells the user why nothing opens. Returns true when the file was
// handed to the desktop; when the opener cannot be started, or answers that
// no program can show the file, a message says so then.
bool OpenHelpFile();
