#pragma once
// How the strings of a .cpx file are read (CpxReader.h says what a reader
// of the files sees): in code page 936 or in UTF-8.
//
// The files of names in code page 936 hold the text as it was in the code
// page, its bytes escaped there, turned into UTF-8 (CpxWriter.h). So a text
// is first read with its strings found in the code page, where a character
// whose second byte is a backslash starts an escape (CpxJson.h). Where no
// such character stands this finds the same strings as UTF-8, and that
// reading is the only one. Else the text is read again with its strings
// found in UTF-8 when it holds a character beyond the code page, or the
// file was saved in the code page, or the first reading stopped before the
// text's end (no JSON, or a record too many for the file's size); of the
// two, UTF-8's counts unless only the code page's is Ok.
//
// A name's bytes are then UTF-8, or, in a file saved in the code page, the
// code page's.

#include "CpxJson.h"
#include "CpxReader.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <functional>

namespace CpxEncoding {

// One reading of a text.
struct Reading
{
    CpxReader::ReadStatus status = CpxReader::ReadStatus::Damaged;
    bool parsed = false;                 // the text is JSON (whatever its records)
    CpxJson::StringCensus strings;       // what its strings hold
};

// The file was saved in the code page: more of its strings with bytes
// beyond ASCII are no UTF-8 than are (one stray byte in a UTF-8 file is
// not).
bool SavedInCodePage(const CpxJson::StringCensus& strings);

// A reading with the strings found in the code page gives way to one in
// UTF-8: it found a string differently from UTF-8, and the code page is not
// the text's own encoding or could not read it.
bool Utf8Instead(const Reading& codePage);

// One reading of the text, with its strings found in the code page or in
// UTF-8; its records go to *contents (when not null) only when it is Ok.
using ReadAs = std::function<Reading(bool codePage, CpxReader::Contents* contents)>;

// Reads the text in the encoding whose strings count (above); contents is
// replaced only when the result is Ok.
CpxReader::ReadStatus ReadInItsEncoding(const ReadAs& readAs, CpxReader::Contents* contents);

// Reads the names of one reading, their escapes taken (CpxJson::WalkString):
// a byte that is no part of a UTF-8 character reads as U+FFFD, in its own
// name only; a \uXXXX escape as the character it names.
class NameDecoder
{
public:
    explicit NameDecoder(const CpxJson::StringCensus& strings);

    QString Decode(const CpxJson::RawString& raw);

private:
    void flush(QString& out);

    const bool m_codePageFile;   // the file was saved in the code page
    QStringDecoder m_decoder;
    QByteArray m_bytes;
};

} // namespace CpxEncoding
