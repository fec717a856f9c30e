#pragma once
// Reading .cpx files (CpxWriter.h writes them): the standards a file holds,
// each followed by its samples, for the record list.
//
// The file's lines are joined without their line ends, so a text split over
// lines (outside strings) reads as the same text on one line.
//
// Strings (CpxEncoding.h): the files of names in code page 936 hold the text
// as it was in the code page, its bytes escaped there, turned into UTF-8
// (CpxWriter.h). So the text is read as turned back into the code page: a
// character whose second byte there is a backslash (淺 is 9C 5C) starts an
// escape with that byte (the text "淺\藍" reads 淺藍; "淺n", as earlier builds
// wrote 淺n, reads 9C and a line feed, U+FFFD and a line feed). Where no such
// character stands this is the same as reading UTF-8. The text is read as
// UTF-8 instead when it holds a character beyond the code page (a file of
// such names is written character by character), when the code page finds no
// .cpx text in it, or when it was saved in the code page (more of its
// strings with bytes beyond ASCII are no UTF-8 than are; their bytes are
// then read as the code page's). Otherwise a byte that is no part of a UTF-8
// character reads as U+FFFD, in its own string only. A \uXXXX escape reads
// as the character it names (a pair of surrogates as one character, a lone
// surrogate as U+FFFD).
//
// - Haze file: the root is one object with a non-null "haze_A", the
//   standard; the objects of its array "sampleList" are its samples. Keys:
//   "dataType" (integer: 0 or 1 give the test standard "ASTM", any other
//   value "ISO"; missing or null: no test standard), "name", "haze_A",
//   "haze_C", "haze_D65" (haze for A, C, D65), "passValue_A", "passValue_C",
//   "passValue_D65" (total transmittance). The records have data type 3,
//   m_bHaze 1 and time stamp 0.
// - Colour file: the root is an array of standard objects, each with its own
//   "sampleList". Keys: "standardId" (integer: non-zero "ISO", else "ASTM"),
//   "name", "isHazeData" (boolean) and only with it "dataT1", "dataT3",
//   "dataT4" (reference SCI, reference SCE, SCE) and "clarity";
//   "dataValues" (SCI); "haze" and "passValue" (texts of a decimal number,
//   read as the C library's atof reads them, into all three slots; a number
//   in their place reads 0); "m_dataType" (integer, missing 0). The records
//   get the time of reading; a measured one (data type 0) gets its haze and
//   transmittance from its spectra, under its own test standard, while the
//   instrument link is up, except on a haze-only instrument, where it keeps
//   the file's haze and transmittance. With the link down it keeps the
//   file's haze in all three slots and the file's transmittance in the slot
//   of the illuminant of set 1 (Options::nIlluminant), which is the one the
//   file holds; the other two slots get the transmittance its spectra give
//   (CSourceColor::CalcHaze). One without haze values ("isHazeData" false)
//   has no reference spectra: its transmittance is Y of its first spectrum
//   under A, C and D65, linked or not.
//
// A list ends at its first element that is not a non-empty object. A
// spectrum of fewer than 43 numbers leaves the rest 0; numbers after the
// 43rd are not read. A missing number reads 0. "uuid" is not read.
//
// Ranges: an integer key holds a whole number within int32; every number
// that goes into a record (spectra, haze, transmittance, clarity, and the
// values of the "haze" and "passValue" texts) is finite as a float32 once
// rounded to one (3.4028235e38, the largest float as float printers write
// it, reads as the largest float).
// A file that breaks either, that is no JSON of one of the two shapes, or
// that holds no standard is damaged: nothing of it is read.
//
// The file is read whole and parsed in one pass (CpxJson.h), with no tree
// of it in memory: strict JSON, containers nested at most 1024 deep, every
// number within a double's range (a non-zero number that would read 0 too;
// a zero is 0 whatever its exponent); a key given twice counts with its
// last value.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CSourceColor;

namespace CpxReader {

// The largest .cpx file the open command reads: about 75,000 colour
// records. Reading one takes about 1.4 times its size in memory (the text
// and the records), one of haze records up to about 8 times.
constexpr qint64 kMaxFileBytes = qint64(256) << 20;

// A file makes no more records than the program's files of its size hold
// (TooBig): a record written takes at least this much of a haze or colour
// file (every number of one digit, "haze" and "passValue" of one
// character, no name), and any file may hold a thousand. A record takes
// about 1.2 kB in memory.
constexpr qint64 kHazeRecordBytes = 174;
constexpr qint64 kColorRecordBytes = 729;
constexpr qint64 kRecordsOfAnySize = 1000;

enum class ReadStatus {
    Ok,
    CannotRead,   // the file cannot be opened or read
    Damaged,      // no .cpx text, no standard, or a number out of its range
    TooBig        // more records than a file of its size holds
};

// What the records take from outside the file.
struct Options
{
    int32_t nTime = 0;      // time stamp of a colour record
    // A measured record's haze and transmittance come from its spectra;
    // otherwise it keeps those of the file.
    bool bLinkUp = false;
    // The illuminant of illuminant/observer set 1 of the document the file
    // is read for (0 A, 1 C, ...): the program writes "haze" and
    // "passValue" as the values of that illuminant's entry (CpxValueEntry).
    int nIlluminant = 0;
};

struct Contents
{
    std::vector<std::unique_ptr<CSourceColor>> standards;
    // All groups in file order; each standard's m_nSampleCount is the size
    // of its group.
    std::vector<std::unique_ptr<CSourceColor>> samples;
    Contents();
    ~Contents();
    Contents(Contents&&) noexcept;
    Contents& operator=(Contents&&) noexcept;
};

// The file's bytes. contents is replaced only when the result is Ok. A
// failed allocation throws std::bad_alloc (contents unchanged).
ReadStatus Parse(const QByteArray& bytes, const Options& options, Contents* contents);
ReadStatus Read(const QString& path, const Options& options, Contents* contents);

} // namespace CpxReader
