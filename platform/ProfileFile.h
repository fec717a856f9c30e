#pragma once
// Profile (INI) files with the semantics of the Windows profile functions.
//
// - Section and key names compare without regard to case; the names given by
//   the caller are trimmed.
// - A value is the text after the first "=", trimmed, with one pair of
//   matching surrounding quotes (" or ') dropped. There are no escapes: "\"
//   and "," are ordinary characters.
// - Lines starting with ";" are comments. The first section of a name wins,
//   and within it the first key of a name.
// - The text is in the ANSI code page (936); a file that starts with a
//   UTF-16LE byte-order mark is UTF-16LE (a UTF-8 mark: UTF-8). New lines are
//   written with CR LF.
// - A write changes one line (or adds one) and keeps every other byte of the
//   file; a new key goes after the last key of its section, a new section at
//   the end of the file. The file is replaced through a temporary file, so a
//   failed write leaves the old file whole.
// - A missing file or section gives the defaults (or the file's default file,
//   see ReadDefaultInPlaceOf); so does a file that cannot be read.
// - When the path does not exist as given, a file of the same name in another
//   letter case is used (the settings files were named without regard to
//   case).

#include <QByteArray>
#include <QString>
#include <vector>

// Reads a value; the default (without trailing blanks) when the file, the
// section or the key is missing.
QString GetPrivateProfileString(const QString& section, const QString& key,
                                const QString& defaultValue, const QString& path);
// The same, cut to a buffer of bufferChars characters (at most bufferChars - 1
// characters are returned), as the Windows function does.
QString GetPrivateProfileString(const QString& section, const QString& key,
                                const QString& defaultValue, const QString& path,
                                int bufferChars);

// Reads an integer: leading white space, an optional sign and the decimal
// digits that follow; text without digits gives 0 and a negative number gives
// 0. A missing key or an empty value gives the default.
int GetPrivateProfileInt(const QString& section, const QString& key, int defaultValue,
                         const QString& path);

// Writes a value. Line breaks in the value become spaces (a value cannot span
// lines). Returns false, leaving the file as it was, when the file cannot be
// written or when the section or key name cannot be stored (empty key, a key
// holding "=", a line break in either name).
bool WritePrivateProfileString(const QString& section, const QString& key,
                               const QString& value, const QString& path);

// Converts a value as GetPrivateProfileInt does.
int ProfileStringToInt(const QString& text);

// A profile file held in memory, for readers and writers of many keys (one
// read and one write of the file instead of one per key). Same rules as the
// functions above.
class ProfileFile
{
public:
    enum class Encoding { Ansi, Utf16LE, Utf8 };

    ProfileFile() = default;

    // Reads the file; a missing file gives an empty profile and true; false
    // (an empty profile) when the file exists but cannot be read, is no
    // regular file (a folder, a fifo, a device) or is larger than
    // kMaxFileSize. With a default file (ReadDefaultInPlaceOf) the profile
    // holds the default's lines in both cases.
    bool Load(const QString& path);
    static constexpr qint64 kMaxFileSize = 1 << 20;
    // Writes through a temporary file and a rename; false on failure.
    bool Save(const QString& path) const;

    bool Contains(const QString& section, const QString& key) const;
    QString Value(const QString& section, const QString& key,
                  const QString& defaultValue = QString()) const;
    bool SetValue(const QString& section, const QString& key, const QString& value);

    QByteArray Bytes() const { return m_raw; }
    Encoding FileEncoding() const { return m_encoding; }

    // The path that is used for the given one (see the letter-case rule).
    static QString ResolvePath(const QString& path);

    // A settings file and its default: while no file is at path, or the one
    // there cannot be read, reading path (Load and the functions above)
    // reads defaultPath instead. A write still goes to path, keeping the
    // default's other lines, where no file is there; one that cannot be read
    // is not written. An empty defaultPath ends this for path.
    static void ReadDefaultInPlaceOf(const QString& path, const QString& defaultPath);

private:
    struct Line {
        qsizetype start = 0;  // first byte of the content
        qsizetype end = 0;    // end of the content, start of the line break
        qsizetype next = 0;   // end of the line break
        QString text;         // decoded content
        int kind = 0;         // blank, comment, section or key
        QString name;         // section or key name, trimmed
        qsizetype valueStart = -1;
    };
    static void setText(Line& line, const QString& text);

    void parse();
    QByteArray encode(const QString& text) const;
    int findSection(const QString& section) const;
    int sectionEnd(int header) const;  // index of the line after the section
    int findKey(int header, const QString& key) const;

    QByteArray m_raw;
    Encoding m_encoding = Encoding::Ansi;
    qsizetype m_bomSize = 0;
    std::vector<Line> m_lines;
};
