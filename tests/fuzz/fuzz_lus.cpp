// Archive files (.lus): Parse, and the read an append builds on.
#include "FuzzMain.h"

#include "Archive.h"
#include "LusArchive.h"
#include "Norm.h"
#include "RecordContext.h"
#include "../default_record_context.h"
#include "SourceColor.h"

// Seeds are a new file with one standard and two samples, that file with an empty group appended,
// and a new file whose only group is empty.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RestoreDefaultRecordContext();
    float sci[kSpectrumSlots] = {}, sce[kSpectrumSlots] = {};
    for (int i = 0; i < kSpectrumPoints; ++i) {
        sci[i] = 40.0f + 0.5f * float(i);
        sce[i] = 38.0f + 0.5f * float(i);
    }
    CNorm norm;
    CSourceColor standard(TestModeSci, sci, sce, sci, sce, 1700000000, QStringLiteral("STD"));
    CSourceColor s1(TestModeSce, sci, sce, sci, sce, 1700000100, QStringLiteral("S1"));
    CSourceColor s2(TestModeSci, DataTypeLab, 50.0f, 1.0f, -2.0f, 49.0f, 1.5f, -2.5f, 1700000200,
                    QStringLiteral("样品"));
    const QByteArray one = LusArchive::NewFileBytes(norm, 1, standard, {&s1, &s2});
    LusArchive::AppendBase base;
    base.nStandards = 1;
    // The base holds the file after its first eight bytes, the same split ReadAppendBase is
    // checked against below.
    base.rest = one.mid(8);
    const QByteArray two = LusArchive::AppendedFileBytes(base, 1, LusArchive::GroupBytes(standard, {}));
    fuzz::WriteSeedsIfAsked({one, two, LusArchive::NewFileBytes(norm, 1, standard, {})});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::Bytes(data, size);
    bool parsed = false;
    LusArchive::Contents contents;
    try {
        // Parse may throw CArchiveException instead of returning false, and in that case contents
        // must stay empty.
        parsed = LusArchive::Parse(bytes, &contents);
    } catch (const CArchiveException&) {
        fuzz::Check(!contents.norm && contents.standards.empty() && contents.samples.empty());
    }
    if (parsed) {
        // Every sample announced by a standard is there.
        size_t announced = 0;
        for (const auto& s : contents.standards)
            announced += size_t(s->m_nSampleCount);
        // Standards counting 2 and 0 need exactly 2 samples.
        fuzz::Check(announced == contents.samples.size());
    }

    // The append reads the same bytes from a file: Ok exactly when Parse
    // accepted them, and then the base is the file after its count.
    static const QString path = fuzz::ScratchPath(QStringLiteral("append.lus"));
    // The same scratch file is overwritten on every run.
    fuzz::Check(fuzz::WriteFile(path, bytes));
    LusArchive::AppendBase base;
    // The sentinel -7 lets a failed read be checked for leaving the base untouched; a good read
    // sets it to the standard count, which is never negative.
    base.nStandards = -7;
    const LusArchive::ReadStatus status = LusArchive::ReadAppendBase(path, &base);
    // When Parse threw, parsed stays false, so the file read must then fail too.
    fuzz::Check((status == LusArchive::ReadStatus::Ok) == parsed);
    if (parsed)
        fuzz::Check(base.rest == bytes.mid(8) && base.nStandards == int32_t(contents.standards.size()));
    else
        fuzz::Check(base.nStandards == -7 && base.rest.isEmpty());
    return 0;
}
