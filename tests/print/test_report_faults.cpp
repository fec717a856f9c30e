// Faults of the reports as first specified, mended: two-band records that
// overprinted their neighbours, differences above 120 drawn on the centre,
// wavelength labels that did not match the curves, and the document's
// standard colour left under another illuminant/observer set.

#include "print_fixture.h"

#include <QRegularExpression>
#include <cmath>
#include <cstring>

using namespace printtest;

namespace {

// The numbers of a colour that printing must leave as they are, bit for bit.
QByteArray Snapshot(const CColor& c)
{
    // Each of the two results (SCI, then SCE) adds its bytes in a fixed order, so any changed
    // number, verdict or order of results makes the arrays differ.
    QByteArray bytes;
    for (const CColorResult* r : {&c.m_resSci, &c.m_resSce}) {
        // Takes the raw bytes of every member laid out from m_fX up to, not including,
        // m_strVerdictL, so the range relies on the field order of CColorResult.
        const char* a = reinterpret_cast<const char*>(&r->m_fX);
        const char* b = reinterpret_cast<const char*>(&r->m_strVerdictL);
        bytes.append(a, b - a);
        // The second range runs from m_fDE00 through the whole of m_fIntegratedKS, because the end
        // address is one past that member.
        const char* c0 = reinterpret_cast<const char*>(&r->m_fDE00);
        const char* c1 = reinterpret_cast<const char*>(&r->m_fIntegratedKS + 1);
        bytes.append(c0, c1 - c0);
        // Verdict strings go in as UTF-8 text, since a QString's own bytes do not hold its
        // characters; the '|' after each keeps "a" + "bc" apart from "ab" + "c".
        for (const QString* s : {&r->m_strVerdictDEab, &r->m_strVerdictDE00, &r->m_strVerdictDEcmc})
            bytes.append(s->toUtf8()).append('|');
    }
    // Observer and illuminant are compared too, so a print that switches the standard to another
    // set and does not switch it back changes the snapshot.
    bytes.append(reinterpret_cast<const char*>(&c.m_nObserver), sizeof(int));
    bytes.append(reinterpret_cast<const char*>(&c.m_nIlluminant), sizeof(int));
    return bytes;
}

class ReportFaults : public PrintFixture {};

} // namespace

TEST_F(ReportFaults, EveryRecordStartsInABandOfItsOwn)
{
    // Mode-2 and SCE-only series, the standard of the same geometry: no
    // text of one record lies on another's; a full page of SCE-only records
    // stays inside its ruled bands; two-band records never split.
    SetPrintColumns({QStringLiteral("L*"), QStringLiteral("a*"), QStringLiteral("b*"), QStringLiteral("550nm")});
    View().m_cReportKind = CKestrelView::kReportAll;
    struct Case { int mode; int samples; int pages; };
    // Two-band (mode 2) records fit 8 to a page and single-band (mode 1) records 17, so 9 and 18
    // samples each need a second page; 40 two-band records need 4 pages.
    for (const Case& c : {Case{2, 8, 1}, Case{2, 9, 2}, Case{2, 40, 4}, Case{1, 17, 1}, Case{1, 18, 2}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.samples << " samples");
        doc.DeleteAllSamples();
        MakeSeries(c.mode, c.samples, c.mode);
        const QString pdf = WritePdf();
        // An ASSERT failure here ends the whole test, not only this case.
        ASSERT_EQ(PageCount(pdf), c.pages);
        int names = 0;
        for (int p = 1; p <= c.pages; ++p) {
            const std::vector<Word> words = Words(pdf, p);
            EXPECT_EQ(Overlaps(words), QStringList()) << "page " << p;
            // Single and last pages end their record bands at 928 units, where the closing cells
            // begin; other pages end them at 1072. 0.72 turns units into PDF points, so 928 gives
            // 668.16 pt.
            const double lastBand = (c.pages == 1 || p == c.pages ? 928 : 1072) * 0.72;
            for (const Word& w : words) {
                // Only sample names of the form S<digits> are counted and checked against the band
                // end.
                if (!QRegularExpression(QStringLiteral("^S\\d+$")).match(w.text).hasMatch())
                    continue;
                ++names;
                EXPECT_LT(w.box.bottom(), lastBand) << w.text.toStdString() << " on page " << p;
            }
        }
        // A two-band record is expected to show its name in each band, so 9 samples give 18 names;
        // a record split across pages would change this count.
        EXPECT_EQ(names, c.samples * (c.mode == 2 ? 2 : 1)) << "each record whole on one page";
    }
}

TEST_F(ReportFaults, DifferencesAbove120AreMarkedOnTheirScale)
{
    // A bright, saturated magenta against a dark grey: its difference exceeds 120.
    Spectrum grey(5.0f);
    doc.SetColorStandard(grey.v, grey.v, 0, 1700000000);
    Spectrum magenta(0.0f);
    for (int i = 0; i < kSpectrumPoints; ++i)
        magenta.v[i] = (i <= 10 || i >= 28) ? 400.0f : 0.0f;
    doc.AddColorSample(magenta.v, magenta.v, 0, 1700000001);
    const Compared c = SampleAsPrinted(0);
    const CColor& sample = *c.sample;
    const float m = CKestrelView::MaxAbs(sample.m_resSci.m_fDa, sample.m_resSci.m_fDb);
    ASSERT_GT(m, 120.0f);
    // The scale rounds up to a whole multiple of 120: m = 150 gives ceil(1.25) = 2, so range 240.
    const double range = 120.0 * std::ceil(m / 120.0);

    const QImage page = RenderChartPage(&CKestrelView::m_bPrintLabChart);
    const QString pdf = folder.path() + QStringLiteral("/report.pdf");
    // The chart's 680 units (x 70 to 750, y 220 to 900) span -range to +range around (410, 560).
    // With range 240, U is about 1.417, and Da = 150 lands at x 623.
    const double U = 680.0 / (2.0 * range);
    const int px = int(std::lround(410 + sample.m_resSci.m_fDa * U));
    // Page y grows downward, so a positive Db moves the mark up.
    const int py = int(std::lround(560 - sample.m_resSci.m_fDb * U));
    ASSERT_TRUE(px > 70 && px < 750 && py > 220 && py < 900);
    // The mark must lie at least 20 units from the centre, so a sample drawn on the centre fails.
    ASSERT_GT(std::abs(px - 410) + std::abs(py - 560), 20);
    int hits = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            hits += page.pixel(px + dx, py + dy) == qRgb(110, 87, 201);
    EXPECT_GE(hits, 4) << px << "," << py;
    // The scale is labelled in fifths of the range: 240 gives "48.00".
    EXPECT_TRUE(Text(pdf, 1).contains(QString::asprintf("%.2f", range / 5.0))) << "the scale is labelled";
}

TEST_F(ReportFaults, WavelengthLinesAreLabelledWhereTheCurvesPutThem)
{
    MakeSeries(0, 2, 0);
    CKestrelView& v = View();
    v.m_cReportKind = CKestrelView::kReportGraphics;
    v.m_bPrintSpectrum = 1;
    QStringList texts;
    for (const Word& w : Words(WritePdf(), 1))
        texts << w.text;
    // The axis is labelled every 84 nm from 360 to 780, a fifth of the 420 nm span.
    for (const char* label : {"360", "444", "528", "612", "696", "780", "WaveLength(nm)", "%R(or%T)"})
        EXPECT_TRUE(texts.contains(QLatin1String(label))) << label;
    // Labels of a 60 nm step from 360 would not match where the curves are drawn and must not
    // appear.
    for (const char* label : {"420", "480", "540", "600"})
        EXPECT_FALSE(texts.contains(QLatin1String(label))) << label;
}

TEST_F(ReportFaults, PrintingLeavesTheDocumentsColoursAsTheyWere)
{
    UseSets(true, true);
    MakeSeries(2, 5, 2);
    // The standard is made current so the test can check that printing leaves it current.
    doc.SetCurrentColor(doc.m_pStandardColor);
    const QByteArray before = Snapshot(*doc.m_pStandardColor);
    float refSci[3], refSce[3];
    // The reference Lab values are kept so they can be compared byte for byte after each print.
    std::memcpy(refSci, doc.m_fRefLabSci, sizeof refSci);
    std::memcpy(refSce, doc.m_fRefLabSce, sizeof refSce);

    SetPrintColumns({QStringLiteral("L*"), QStringLiteral("Milm"), QStringLiteral("DE*ab")});
    CKestrelView& v = View();
    v.m_bPrintLabChart = v.m_bPrintSpectrum = v.m_bPrintChromaticity = 1;
    v.m_bPrintData = 1;
    // Every report kind prints charts and data, and after each print the standard, the current
    // colour and both reference triples must be unchanged.
    for (signed char kind : {CKestrelView::kReportAll, CKestrelView::kReportGraphics, CKestrelView::kReportCurrent}) {
        v.m_cReportKind = kind;
        WritePdf();
        // int(kind) makes the message show the kind as a number, not as a char.
        EXPECT_EQ(Snapshot(*doc.m_pStandardColor), before) << int(kind);
        EXPECT_EQ(doc.m_pCurrentColor, doc.m_pStandardColor);
        EXPECT_EQ(std::memcmp(refSci, doc.m_fRefLabSci, sizeof refSci), 0);
        EXPECT_EQ(std::memcmp(refSce, doc.m_fRefLabSce, sizeof refSce), 0);
    }
}
