// Print-settings files (.def): five texts, then the tolerance record. A file
// is taken whole or not at all.
#include "FuzzMain.h"

#include "Archive.h"
#include "Norm.h"
#include "Settings.h"

namespace {

// Two norms are compared by their stored bytes, so a change to any stored field shows; Serialize
// is called on a non-const object, hence the cast.
QByteArray normBytes(const CNorm& n)
{
    QByteArray out;
    CArchive ar(&out);
    const_cast<CNorm&>(n).Serialize(ar);
    return out;
}

} // namespace

// Seeds are the writer's output for empty texts and for five filled texts, each with a norm whose
// formula and ΔE00 tolerance are set.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static const QString seedPath = fuzz::ScratchPath(QStringLiteral("seed.def"));
    CNorm norm;
    norm.m_nFormula = 6;
    norm.m_fTolDE00 = 1.25f;
    std::vector<QByteArray> seeds;
    for (const ReportTexts& t : {ReportTexts{}, ReportTexts{QStringLiteral("检测报告"), QStringLiteral("样品"),
                                                           QStringLiteral("Firma"), QStringLiteral("QC"),
                                                           QStringLiteral("Tester")}}) {
        // A seed is kept only when both the write and the read-back succeed; the scratch file is
        // removed afterwards.
        if (WritePrintSettingsFile(seedPath, t, norm)) {
            QFile f(seedPath);
            if (f.open(QIODevice::ReadOnly))
                seeds.push_back(f.readAll());
        }
    }
    QFile::remove(seedPath);
    fuzz::WriteSeedsIfAsked(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = fuzz::ScratchPath(QStringLiteral("print.def"));
    fuzz::Check(fuzz::WriteFile(path, fuzz::Bytes(data, size)));
    // Marker texts and a set tolerance make any change by a failed read visible.
    const ReportTexts before{QStringLiteral("t"), QStringLiteral("s"), QStringLiteral("c"),
                             QStringLiteral("d"), QStringLiteral("p")};
    ReportTexts texts = before;
    CNorm norm;
    norm.m_fTolL = 7.0f;
    const QByteArray normBefore = normBytes(norm);
    // A rejected file must leave texts and norm as they were; of the texts, only the title and the
    // tester are compared.
    if (!ReadPrintSettingsFile(path, &texts, &norm)) {
        fuzz::Check(texts.m_strReportTitle == before.m_strReportTitle
                    && texts.m_strTester == before.m_strTester);
        fuzz::Check(normBytes(norm) == normBefore);
    }
    return 0;
}
