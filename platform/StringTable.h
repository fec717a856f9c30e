#pragma once
// The string table: every text the program shows or logs, by id, in three
// languages (0 Simplified Chinese "zh_CN", 1 Traditional Chinese "zh_TW",
// 2 English "en").
//
// Each language is a folder <root>/<lang>/ of UTF-8 files *.txt, one per
// area of the program; the loader merges all files of the folder. A line is
//     <id><TAB><text>
// with the escapes \n \r \t \\ in the text; lines starting with "#" and
// blank lines are ignored. An id may appear once per language.

#include <QHash>
#include <QString>
#include <QStringList>
#include <map>

// The text of the id in the active language; empty when the id is absent.
// The first call loads the tables when nothing is loaded yet.
QString LoadResString(unsigned int id);

// The text of the id in the tables of the given language (0..2), read from
// the root in use, whatever language is active; empty when absent. For the
// few texts that follow a language index rather than the active tables.
QString LoadResStringOf(int language, unsigned int id);

// Loads <stringsRoot>/<lang>/*.txt as the active table (language outside 0..2
// counts as 0). Returns false, keeping the table in force, when the folder
// holds no string file. An empty root means DefaultStringsRoot().
bool LoadStringTables(const QString& stringsRoot, int language);

// Makes a language active; its tables are loaded on the next LoadResString
// from the root last used (language outside 0..2 counts as 0).
void SetResLanguage(int language);
int ResLanguage();

// AppFolder() + "resources/strings".
QString DefaultStringsRoot();
// "zh_CN", "zh_TW" or "en".
QString StringLanguageFolder(int language);

// The parsed contents of one language folder, with every fault found
// (malformed line, bad id, unknown escape, duplicate id, text that is not
// UTF-8; such a text is still taken, with replacement characters).
struct StringFolderContents {
    std::map<unsigned int, QString> texts;
    QHash<unsigned int, QString> where;  // id -> "file:line"
    QStringList files;                   // file names read, sorted
    QStringList errors;
    QStringList unreadable;              // file names that could not be read
    QStringList faultyLines;             // "file:line" of each fault, in order
};
StringFolderContents ReadStringFolder(const QString& folder);

// What is wrong with the string tables of a language under a root (empty:
// DefaultStringsRoot()): the tables (files) that another language's folder
// holds and this one lacks, those that cannot be read, and the lines found
// faulty. A folder without any table says so in noTables.
struct StringTableCheck {
    QString folder;
    bool noTables = false;
    QStringList missing;
    QStringList unreadable;
    QStringList faultyLines;
    bool IsSound() const { return !noTables && missing.isEmpty() && unreadable.isEmpty() && faultyLines.isEmpty(); }
};
StringTableCheck CheckStringTables(const QString& stringsRoot, int language);

// Parses one file's bytes into contents (used by ReadStringFolder).
void ParseStringFile(const QByteArray& bytes, const QString& fileName,
                     StringFolderContents& contents);
