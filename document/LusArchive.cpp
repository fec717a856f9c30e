#include "LusArchive.h"

#include "Archive.h"
#include "Norm.h"
#include "SafeFile.h"
#include "SourceColor.h"


namespace LusArchive {

Contents::Contents() = default;
Contents::~Contents() = default;
Contents::Contents(Contents&&) noexcept = default;
Contents& Contents::operator=(Contents&&) noexcept = default;

qint64 RecordBytes(const CSourceColor& record)
{
    // What a record of empty strings takes, and the strings.
    static const qint64 fixed = [] {
        CSourceColor empty;
        empty.m_strName.clear();
        empty.m_strTestStandard.clear();
        QByteArray bytes;
        CArchive ar(&bytes);
        empty.Serialize(ar);
        return qint64(bytes.size()) - 2 * CArchive::EncodedStringBytes(QString());
    }();
    return fixed + CArchive::EncodedStringBytes(record.m_strName)
           + CArchive::EncodedStringBytes(record.m_strTestStandard);
}

QByteArray GroupBytes(const CSourceColor& standard, const QList<CSourceColor*>& samples)
{
    QByteArray out;
    CArchive ar(&out);
    // A reader takes the number of records that follow from the standard's
    // sample count: it is written as the number that does follow, even when
    // the record's own count has not been brought in line yet (after
    // AddSampleCopy or DeleteAllSamples). The standard is written as it is
    // held: a plain copy of a measured record would compute its haze again,
    // under the document's test standard of the moment.
    CSourceColor head(standard, CSourceColor::AsHeld);
    head.m_nSampleCount = int32_t(samples.size());
    head.Serialize(ar);
    for (CSourceColor* sample : samples)
        sample->Serialize(ar);
    return out;
}

QByteArray NewFileBytes(const CNorm& norm, int32_t standardCount, const CSourceColor& standard,
                        const QList<CSourceColor*>& samples)
{
    QByteArray out;
    {
        CArchive ar(&out);
        ar << g_nFileVersion << standardCount;
        const_cast<CNorm&>(norm).Serialize(ar);
    }
    out += GroupBytes(standard, samples);
    return out;
}

QByteArray AppendedFileBytes(const AppendBase& base, int32_t standardCount, const QByteArray& group)
{
    QByteArray out;
    {
        CArchive ar(&out);
        ar << g_nFileVersion << int32_t(base.nStandards + standardCount);
    }
    out += base.rest;
    out += group;
    return out;
}

bool Parse(const QByteArray& bytes, Contents* contents, bool ignoreTrailing,
           const std::function<void(qsizetype)>& consumed)
{
    CArchive ar(bytes);
    if (ar.ReadInt32() != g_nFileVersion)
        return false;
    const int32_t n = ar.ReadInt32();
    if (n < 0)
        throw CArchiveException("negative number of standards");
    Contents result;
    result.norm = std::make_unique<CNorm>();
    result.norm->Serialize(ar);
    for (int32_t k = 0; k < n; ++k) {
        auto standard = std::make_unique<CSourceColor>();
        standard->Serialize(ar);
        if (consumed)
            consumed(ar.Position());
        const int32_t count = standard->m_nSampleCount;
        if (count < 0)
            throw CArchiveException("negative sample count");
        result.standards.push_back(std::move(standard));
        for (int32_t j = 0; j < count; ++j) {
            auto sample = std::make_unique<CSourceColor>();
            sample->Serialize(ar);
            result.samples.push_back(std::move(sample));
            if (consumed)
                consumed(ar.Position());
        }
    }
    if (!ignoreTrailing && !ar.AtEnd())
        throw CArchiveException("bytes after the last group");
    if (contents)
        *contents = std::move(result);
    return true;
}

ReadStatus ReadAppendBase(const QString& path, AppendBase* base)
{
    QByteArray bytes;
    if (!ReadWholeFile(path, &bytes))
        return ReadStatus::CannotRead;
    try {
        if (!Parse(bytes, nullptr))
            return ReadStatus::WrongVersion;
    } catch (const CArchiveException&) {
        // A file shorter than its version word cannot be of this version.
        return bytes.size() < 4 ? ReadStatus::WrongVersion : ReadStatus::Damaged;
    }
    CArchive ar(bytes);
    ar.ReadInt32();
    base->nStandards = ar.ReadInt32();
    base->rest = bytes.mid(8);
    return ReadStatus::Ok;
}

} // namespace LusArchive
