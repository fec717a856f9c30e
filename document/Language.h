#pragma once
// The user-interface language and Language.ini.
//
// Language.ini lies in the program folder:
//   [Default]   Index = 0 Simplified Chinese, 1 Traditional Chinese, 2 English
//   [Language0], [Language1], [Language2]   Help = the language's help file,
//               relative to the program folder
//
// The texts of every language are data: the string tables under
// resources/strings of the program folder. No language file is ever loaded as
// code; the [Language1]/[Language2] "Dll" keys that older files carry are not
// used.

#include <QString>

// The language chosen at start-up (0, 1, 2; another index read from the file
// is kept as it is and shows the Simplified Chinese texts). Set by
// InitLanguage; fixed for the rest of the run.
extern int g_nLanguage;

// AppFolder() + "Language.ini".
QString LanguageIniPath();

// [Default] Index of Language.ini, read as a decimal integer (default 0; a
// negative number stays negative).
int ReadLanguageIndex();
// Writes [Default] Index with "%d"; false when the file cannot be written.
bool WriteLanguageIndex(int language);

// Copies the default Language.ini of resources/ (Simplified Chinese, the
// help file of each language) beside the program when none is there, and
// adds its [Language0..2] keys to one that lacks them; true when a
// Language.ini is there afterwards. One that cannot be made, or is there
// but cannot be read, reads as the default (the language and manuals of a
// first start).
bool InstallDefaultLanguageIni();

// Start-up: reads the index into g_nLanguage and makes the string tables of
// that language (resources/strings of the program folder) the active ones.
// Returns g_nLanguage.
int InitLanguage();

// The toolkit's own texts (file, print and preview dialogs, the buttons of
// its boxes) in the language of the index: Simplified Chinese for 0 and for
// any index other than 1 and 2, Traditional Chinese for 1, the toolkit's
// English for 2. Loaded from the toolkit's translations folder; false when
// the language needs a translation that is not installed (the toolkit then
// speaks English). Replaces what an earlier call installed.
bool InstallToolkitTranslation(int language);
// The locale name whose toolkit translation serves the index ("zh_CN",
// "zh_TW"; "" for English).
QString ToolkitLocaleName(int language);

// The path for a file named in a settings file relative to the program
// folder ("resources\\help\\Language0.html" or the same with "/"): the
// absolute path inside the program folder, or an empty string when the name is empty,
// absolute, or leads out of the folder (through ".." or a symbolic link).
QString ResolveInsideAppFolder(const QString& relative);

// String-table ids of the document, the settings files and the Help command.
constexpr unsigned IDS_PROMPT = 41111;               // caption "提示"
constexpr unsigned IDS_SAVE_VERSION_MISMATCH = 324;
constexpr unsigned IDS_DOC_TITLE = 32798;
constexpr unsigned IDS_SAVE_FILTER = 32832;
constexpr unsigned IDS_ASK_SAVE_CHANGES = 32838;
constexpr unsigned IDS_FILE_EXISTS_APPEND = 41122;
constexpr unsigned IDS_SAVE_SUCCESS = 41123;
constexpr unsigned IDS_RECORD_OPEN_ERROR = 41151;
constexpr unsigned IDS_FILE_EXISTS_REPLACE = 41181;
constexpr unsigned IDS_DB_CONNECT_ERROR = 64100;
constexpr unsigned IDS_DB_CONNECT_FILE = 64160;      // %1: the path
constexpr unsigned IDS_DB_CONNECT_MISSING = 64161;
constexpr unsigned IDS_DB_CONNECT_NOT_OURS = 64162;
constexpr unsigned IDS_DB_CONNECT_DAMAGED = 64163;
constexpr unsigned IDS_DB_CONNECT_BUSY = 64164;
constexpr unsigned IDS_DB_CONNECT_FAILED = 64165;
constexpr unsigned IDS_DB_CONNECT_DETAIL = 64166;    // %1: the engine's text
constexpr unsigned IDS_SAVE_TITLE = 64101;
constexpr unsigned IDS_SAVE_AS_TITLE = 64102;
constexpr unsigned IDS_SAVE_NO_WRITER = 64103;       // %1: the path
constexpr unsigned IDS_SAVE_FAILED = 64104;          // %1: the reason
constexpr unsigned IDS_SAVE_DAMAGED = 64105;         // %1: the path
constexpr unsigned IDS_HELP_MISSING = 64106;         // %1: the path
constexpr unsigned IDS_HELP_OUTSIDE = 64107;         // %1: the name
constexpr unsigned IDS_HELP_OPEN_FAILED = 64108;     // %1: the path
constexpr unsigned IDS_SAVE_CANNOT_READ = 64109;     // %1: the path
constexpr unsigned IDS_SAVE_FILE_CHANGED = 64110;    // %1: the path
constexpr unsigned IDS_SAVE_FILE_CHANGED_ASK = 64111; // %1: the path
constexpr unsigned IDS_SAVE_TOO_BIG = 64120;         // %1: the open command's bound in MB
constexpr unsigned IDS_MEASURE_STANDARD_FIRST = 41183;
constexpr unsigned IDS_PROGRAM_FOLDER_READ_ONLY = 64150;  // %1: the folder
constexpr unsigned IDS_LOG_FOLDER_UNUSABLE = 64151;      // %1: the folder
constexpr unsigned IDS_DATA_FOLDER_UNUSABLE = 64152;     // %1: the folder
constexpr unsigned IDS_LINK_DISCONNECTED = 32873;    // model text while the link is down
