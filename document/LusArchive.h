#pragma once
// The archive file (.lus): one tolerance record and groups of a standard with
// its samples.
//
//   int32 version 241
//   int32 N, the number of standards
//   the tolerance record (CNorm's stored form)
//   N groups: the standard record (CSourceColor's stored form), whose sample
//   count S tells how many sample records follow, then the S samples
//
// Little-endian, no padding, no class names. A file extended by appending
// keeps the tolerance record of its first save.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CNorm;
class CSourceColor;

// The version word of the archive files this program writes and reads.
constexpr int32_t g_nFileVersion = 241;

namespace LusArchive {

// The number of bytes of a record's stored form, without making them.
qint64 RecordBytes(const CSourceColor& record);

// One group: the standard record followed by its samples, in list order;
// the standard's sample count is written as the number of samples.
QByteArray GroupBytes(const CSourceColor& standard, const QList<CSourceColor*>& samples);

// A file written anew: version, standardCount, the tolerance record, one group.
QByteArray NewFileBytes(const CNorm& norm, int32_t standardCount, const CSourceColor& standard,
                        const QList<CSourceColor*>& samples);

// What an append keeps of an existing file: its count of standards and every
// byte after the count (its tolerance record and its groups), unchanged.
struct AppendBase
{
    int32_t nStandards = 0;
    QByteArray rest;
};

// The bytes of an append: version, old count + standardCount, the old bytes,
// the new group.
QByteArray AppendedFileBytes(const AppendBase& base, int32_t standardCount, const QByteArray& group);

enum class ReadStatus {
    Ok,
    CannotRead,     // the file cannot be opened or read to its end
    WrongVersion,   // it does not begin with version 241
    Damaged         // it ends early, holds an absurd record or trailing bytes
};

// Reads the part of an existing archive that an append keeps. The whole file
// is checked: every group it announces must be there, and nothing after them.
ReadStatus ReadAppendBase(const QString& path, AppendBase* base);

// The contents of an archive, for checks and tools.
struct Contents
{
    std::unique_ptr<CNorm> norm;
    std::vector<std::unique_ptr<CSourceColor>> standards;
    std::vector<std::unique_ptr<CSourceColor>> samples;   // all groups, in file order
    Contents();
    ~Contents();
    Contents(Contents&&) noexcept;
    Contents& operator=(Contents&&) noexcept;
};
// Parses archive bytes; throws CArchiveException when they end early or hold
// an absurd record (a negative count included), and on trailing bytes unless
// ignoreTrailing. WrongVersion is reported through the return value (false)
// without parsing further. consumed, when given, is told after each record
// how many bytes have been read (the memory of those may be given back).
bool Parse(const QByteArray& bytes, Contents* contents, bool ignoreTrailing = false,
           const std::function<void(qsizetype)>& consumed = {});

// The largest archive the open command reads. Its records take about three
// times the file's size in memory (the file itself is given back as it is
// read), so that an open stays within four times the file's size.
constexpr qint64 kMaxFileBytes = qint64(256) << 20;

} // namespace LusArchive
