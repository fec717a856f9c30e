// .cpx files: Parse reads any bytes without undefined behaviour; what it
// accepts has its groups whole and finite numbers, and written again by the
// program's writer it reads back with the same groups and names.
#include "FuzzMain.h"

#include "CpxReader.h"
#include "CpxWriter.h"
#include "RecordContext.h"
#include "../default_record_context.h"
#include "SourceColor.h"

#include <cmath>

namespace {

// True when the first n values are all finite; n of zero gives true.
bool finite(const float* values, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

// Covers every float field the parser fills: the four spectra over kSpectrumPoints, the three haze
// and total-transmission values, and clarity.
bool finiteRecord(const CSourceColor& r)
{
    return finite(r.m_fSci, kSpectrumPoints) && finite(r.m_fSce, kSpectrumPoints)
           && finite(r.m_fRefSci, kSpectrumPoints) && finite(r.m_fRefSce, kSpectrumPoints)
           && finite(r.m_fHaze, 3) && finite(r.m_fTotalTrans, 3) && std::isfinite(r.m_fClarity);
}

// The writers take this as their GUID source, so a written file depends only on the records given.
QByteArray fixedGuid()
{
    return QByteArrayLiteral("{00000000-0000-0000-0000-000000000000}");
}

} // namespace

// Seeds are two colour files and one haze file, all built with the program's own writers.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RestoreDefaultRecordContext();
    // Slots past kSpectrumPoints stay zero; values rise 0.5 per point, so point 10 gives 45 for
    // sci and 43 for sce.
    float sci[kSpectrumSlots] = {}, sce[kSpectrumSlots] = {};
    for (int i = 0; i < kSpectrumPoints; ++i) {
        sci[i] = 40.0f + 0.5f * float(i);
        sce[i] = 38.0f + 0.5f * float(i);
    }
    CSourceColor standard(TestModeSci, sci, sce, sci, sce, 1700000000, QStringLiteral("STD"));
    standard.m_strTestStandard = QStringLiteral("ASTM");
    // Names with characters whose second byte in code page 936 is a
    // backslash, and one beyond the code page.
    CSourceColor s1(TestModeSce, sci, sce, sci, sce, 1700000100, QStringLiteral("样品1淺n錦"));
    s1.m_strTestStandard = QStringLiteral("ISO");
    CSourceColor s2(TestModeSci, DataTypeLab, 50.0f, 1.0f, -2.0f, 49.0f, 1.5f, -2.5f, 1700000200,
                    QStringLiteral("S2"));
    // The haze record keeps the standard's spectra and name and only changes its data type and
    // haze values.
    CSourceColor haze = standard;
    haze.m_dataType = DataTypeHaze;
    for (int i = 0; i < 3; ++i) {
        haze.m_fHaze[i] = 2.5f + float(i);
        haze.m_fTotalTrans[i] = 90.0f + float(i);
    }
    CSourceColor h1 = haze;
    // A double quote inside a name, next to a character from the same code-page case as above.
    h1.m_strName = QStringLiteral("H1淺\"藍");
    CSourceColor s3 = s2;
    s3.m_strName = QStringLiteral("S3淺u0041😀");
    fuzz::WriteSeedsIfAsked({ColorCpxText(standard, {&s1, &s2}, 4, fixedGuid),
                             ColorCpxText(s2, {&s3, &s1}, 0, fixedGuid),
                             HazeCpxText(haze, {&h1}, fixedGuid)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::Bytes(data, size);
    const CpxReader::Options options{1700000000, false};
    CpxReader::Contents contents;
    // A rejected file must leave both lists empty, so nothing from a partial parse reaches the
    // caller.
    if (CpxReader::Parse(bytes, options, &contents) != CpxReader::ReadStatus::Ok) {
        fuzz::Check(contents.standards.empty() && contents.samples.empty());
        return 0;
    }
    // An accepted file holds at least one standard.
    fuzz::Check(!contents.standards.empty());
    size_t announced = 0;
    for (const auto& s : contents.standards) {
        fuzz::Check(s->m_nSampleCount >= 0 && finiteRecord(*s));
        announced += size_t(s->m_nSampleCount);
    }
    // Samples sit in one flat list, and the standards' counts must add up to its size: counts 2
    // and 3 need exactly 5 samples.
    fuzz::Check(announced == contents.samples.size());
    for (const auto& s : contents.samples)
        fuzz::Check(finiteRecord(*s));

    // The first group written again reads back as one group of that size.
    const CSourceColor& first = *contents.standards[0];
    QList<CSourceColor*> samples;
    // The first standard's samples are the first m_nSampleCount entries of the flat list.
    for (int j = 0; j < first.m_nSampleCount; ++j)
        samples << contents.samples[size_t(j)].get();
    // Written with the writer that matches its data type, using the same 4 as the seeds.
    const QByteArray again = first.m_dataType == DataTypeHaze ? HazeCpxText(first, samples, fixedGuid)
                                                              : ColorCpxText(first, samples, 4, fixedGuid);
    CpxReader::Contents back;
    // What the program writes must always parse again.
    fuzz::Check(CpxReader::Parse(again, options, &back) == CpxReader::ReadStatus::Ok);
    fuzz::Check(back.standards.size() == 1 && back.standards[0]->m_nSampleCount == first.m_nSampleCount);
    // A name ends at its first NUL.
    const auto written = [](const CSourceColor& r) { return r.m_strName.left(r.m_strName.indexOf(QChar(0))); };
    fuzz::Check(back.standards[0]->m_strName == written(first));
    for (int j = 0; j < first.m_nSampleCount; ++j)
        fuzz::Check(back.samples[size_t(j)]->m_strName == written(*samples[j]));
    return 0;
}
