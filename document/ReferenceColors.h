#pragma once
// The reference-colour database resources/DatabaseII.mdb: an SQLite file
// whose table database1 holds the named reference colours (columns X_L, Y_a,
// Z_b for L*, a*, b* and remark for the name).
//
// Start-up opens it read-only once, on a connection of its own, and keeps it
// open for the run; the document loads up to 66 colours from it.

#include <QString>

enum class DbFailure;
struct RefColorEntry;

// resources/DatabaseII.mdb of the program folder.
QString ReferenceDatabasePath();

// Opens the reference database read-only (an existing file only; nothing is
// ever created). False when the file is missing, is no SQLite database or
// has no table database1, or when database1 is a view, a virtual table or
// has a column computed on read (SQL of the file's choosing, run on every
// read); *error then tells why.
bool OpenReferenceDatabase(QString* error = nullptr);
// Start-up's form: on failure shows "数据库连接错误" with the file, the
// reason and the engine's text, and returns false; start-up then ends
// without showing the main window.
bool OpenReferenceDatabaseAtStartup();
void CloseReferenceDatabase();
bool IsReferenceDatabaseOpen();

// The message of a reference database that cannot be used, in the active
// language: "数据库连接错误", the file, the reason by the kind of failure
// (a missing file is named as such) and, when there is one, the engine's text.
QString ReferenceDatabaseErrorText(const QString& path, const QString& error, DbFailure failure);

// Reads up to capacity rows of database1, in the order the query returns
// them, into entries[0..]: a NULL coordinate leaves that member as it was, a
// NULL name gives an empty name. Returns the number of rows read, or -1 when
// the query fails (nothing changed; *error tells why).
int ReadReferenceColors(RefColorEntry* entries, int capacity, QString* error = nullptr);
