#pragma once
// Folders the program works in.
//
// The program folder holds resources/, setup.ini, Language.ini and data/. It
// is the folder of the executable unless the environment variable
// ORVELA_HOME names another. The audit log lives in the user's documents
// folder (ORVELA_DOCUMENTS overrides it, e.g. for test runs). Both variables
// are read on every call; an empty one counts as unset.
//
// Every folder returned is absolute, uses "/" and ends with "/".

#include <QString>

QString AppFolder();
QString ResourcesFolder();  // AppFolder() + "resources/"
QString DataFolder();       // AppFolder() + "data/" (not created here)
bool EnsureDataFolder();    // creates DataFolder() when missing
QString DocumentsFolder();  // the user's documents folder (home as fallback)
QString LogFolder();        // DocumentsFolder() + "Lumetra/SoftwareData/"

// True when a file can be made in folder (which exists).
bool FolderIsWritable(const QString& folder);

// A path below the program folder written the Windows way
// ("resources\\strings") or with "/": AppFolder() + the path with "/".
QString AppFilePath(const QString& relative);
