// Page counts, texts and fonts of the reports, read back from their PDFs.

#include "print_fixture.h"

#include <QDateTime>
#include <QRegularExpression>

using namespace printtest;

namespace {

class ReportPages : public PrintFixture {};

} // namespace

TEST_F(ReportPages, MultipleTestReportCountsPagesByItsPageCapacities)
{
    // Pairs of (samples, pages). Page 1 holds 21 records and later pages 22, but a record that
    // would end the records on a full page moves to the next page with the closing cells. So 43 =
    // 21 + 22 needs 2 pages, 44 needs 3, and 70 = 21 + 22 + 22 + 5 needs 4.
    const std::pair<int, int> cases[] = {{17, 1}, {18, 2}, {21, 2}, {22, 2}, {43, 2}, {44, 3}, {70, 4}};
    View().m_cReportKind = CKestrelView::kReportAll;
    // made carries over between cases, so each case only adds the samples it lacks to the previous
    // series.
    int made = 0;
    for (const auto& [samples, pages] : cases) {
        for (; made < samples; ++made) {
            Spectrum s(40.0f + 0.1f * float(made), 0.2f);
            // The first spectrum also becomes the standard, once for all cases.
            if (made == 0)
                doc.SetColorStandard(s.v, s.v, 0, 1700000000);
            // The name for the next sample is set on the fixture's frame before the add.
            frame.sampleName = QStringLiteral("S%1").arg(made + 1);
            doc.AddColorSample(s.v, s.v, 0, 1700000001 + made);
        }
        const QString pdf = WritePdf();
        EXPECT_EQ(PageCount(pdf), pages) << samples << " samples";
        // No page without records: the last one holds the last sample.
        EXPECT_TRUE(Text(pdf, pages).contains(QStringLiteral("S%1\n").arg(samples))) << samples << " samples";
    }
}

TEST_F(ReportPages, GraphicsReportCountsDataPagesByTheSetsInUse)
{
    struct Case { bool set2, set3; int samples; int pages; };
    // Data pages hold 22 samples with set 1 alone, 13 with set 2, and 8 with sets 2 and 3; set 3
    // without set 2 pages as set 1 alone.
    const Case cases[] = {
        {false, false, 22, 1}, {false, false, 23, 2}, {false, false, 46, 2}, {false, false, 47, 3},
        {false, true, 23, 2},  {false, true, 46, 2},    // set 3 without set 2: as set 1 alone
        {true, false, 13, 1},  {true, false, 14, 2},    {true, true, 8, 1}, {true, true, 9, 2},
    };
    CKestrelView& v = View();
    v.m_cReportKind = CKestrelView::kReportGraphics;
    v.m_bPrintData = 1;
    v.m_bPrintLabChart = v.m_bPrintSpectrum = v.m_bPrintChromaticity = 0;
    Spectrum s(40.0f, 0.2f);
    doc.SetColorStandard(s.v, s.v, 0, 1700000000);
    for (const Case& c : cases) {
        UseSets(c.set2, c.set3);
        // The list is trimmed or filled to each case's count, so the cases can run in any order
        // against the one standard.
        while (int(doc.m_listSamples.size()) > c.samples)
            doc.RemoveSample(doc.m_listSamples.last());
        while (int(doc.m_listSamples.size()) < c.samples)
            doc.AddColorSample(s.v, s.v, 0, 1700000001);
        EXPECT_EQ(PageCount(WritePdf()), c.pages)
            << c.samples << " samples, set 2 " << c.set2 << ", set 3 " << c.set3;
        // The standard's table grows with each set in use: 110, 155 with set 2, 180 with sets 2
        // and 3.
        EXPECT_EQ(v.GetStandardTableHeight(), c.set2 ? (c.set3 ? 180 : 155) : 110);
    }
}

TEST_F(ReportPages, GraphicsReportPutsEachChosenChartOnItsOwnPageBeforeTheData)
{
    MakeSeries(0, 3, 0);
    CKestrelView& v = View();
    v.m_cReportKind = CKestrelView::kReportGraphics;

    v.m_bPrintLabChart = v.m_bPrintSpectrum = v.m_bPrintChromaticity = 0;
    v.m_bPrintData = 0;
    QString pdf = WritePdf();
    // With no chart and no data chosen, the report still has one page.
    ASSERT_EQ(PageCount(pdf), 1) << "nothing chosen still prints the header and footer";
    EXPECT_TRUE(Text(pdf).contains(QStringLiteral("Orvela(Version 2.77.1.1.20211201)")));

    v.m_bPrintLabChart = 1;
    v.m_bPrintChromaticity = 1;
    v.m_bPrintData = 1;
    pdf = WritePdf();
    // The Lab chart, the chromaticity chart and the data each take a page in that order, and the
    // spectrum, not chosen, takes none.
    ASSERT_EQ(PageCount(pdf), 3);
    // "Yellow" is expected only on the Lab chart page and "0.4" on the chromaticity page; the
    // sample-name header first appears on the data page.
    EXPECT_TRUE(Text(pdf, 1).contains(QStringLiteral("Yellow")));
    EXPECT_FALSE(Text(pdf, 2).contains(QStringLiteral("Yellow")));
    EXPECT_TRUE(Text(pdf, 2).contains(QStringLiteral("0.4")));
    EXPECT_FALSE(Text(pdf, 2).contains(QStringLiteral("样品名称")));
    EXPECT_TRUE(Text(pdf, 3).contains(QStringLiteral("样品名称")));
    EXPECT_TRUE(Text(pdf, 3).contains(QStringLiteral("S3")));
}

TEST_F(ReportPages, HeaderTextsDefaultsAndOneDateOnEveryPage)
{
    MakeSeries(0, 30, 0);
    CKestrelView& v = View();
    v.m_cReportKind = CKestrelView::kReportGraphics;
    v.m_bPrintLabChart = v.m_bPrintSpectrum = v.m_bPrintChromaticity = 1;
    v.m_bPrintData = 1;
    // A fixed print time makes the printed date known.
    v.m_tPrintTime = 1700000000;
    // Empty title and sample name make the report print its default texts.
    doc.SetReportTitle(QString());
    doc.SetSampleName(QString());
    doc.SetCompany(QStringLiteral("ACME"));
    const QString pdf = WritePdf();
    const int pages = PageCount(pdf);
    // Three chart pages plus two data pages, since 30 samples exceed the 22 of one data page.
    ASSERT_EQ(pages, 5);
    // fromSecsSinceEpoch gives local time, matching how the report formats the date; each page
    // must show it exactly once.
    const QString date = QDateTime::fromSecsSinceEpoch(1700000000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    for (int p = 1; p <= pages; ++p) {
        const QString text = Text(pdf, p);
        SCOPED_TRACE(p);
        EXPECT_TRUE(text.contains(QStringLiteral("Customer Name")));
        EXPECT_TRUE(text.contains(QStringLiteral("Default 1024.st5")));
        EXPECT_TRUE(text.contains(QStringLiteral("Orvela(Version 2.77.1.1.20211201)")));
        EXPECT_TRUE(text.contains(QStringLiteral("测试公司：ACME")));
        EXPECT_TRUE(text.contains(QStringLiteral("Lumetra")));
        EXPECT_EQ(text.count(date), 1);
    }

    doc.SetReportTitle(QStringLiteral("Batch 7"));
    doc.SetSampleName(QStringLiteral("Film"));
    const QString named = Text(WritePdf(), 1);
    EXPECT_TRUE(named.contains(QStringLiteral("Batch 7")));
    EXPECT_TRUE(named.contains(QStringLiteral("Film")));
    // Once a title and a sample name are set, they replace the default texts.
    EXPECT_FALSE(named.contains(QStringLiteral("Customer Name")));
}

TEST_F(ReportPages, TestReportPrintsTitleConditionsAndEightPrintColumns)
{
    // Ten columns are set, but only the first eight print: Da* is the eighth, and Db* and DE*00
    // must not appear.
    SetPrintColumns({QStringLiteral("L*"), QStringLiteral("a*"), QStringLiteral("b*"), QStringLiteral("550nm"),
                     QStringLiteral("C*"), QStringLiteral("h"), QStringLiteral("DL*"), QStringLiteral("Da*"),
                     QStringLiteral("Db*"), QStringLiteral("DE*00")});
    MakeSeries(0, 25, 0);
    doc.SetTester(QStringLiteral("Wu"));
    View().m_cReportKind = CKestrelView::kReportAll;
    const QString pdf = WritePdf();
    // 25 samples fill page 1 with 21 and leave 4 for page 2.
    ASSERT_EQ(PageCount(pdf), 2);
    const QString first = Text(pdf, 1), last = Text(pdf, 2);
    EXPECT_TRUE(first.contains(QStringLiteral("多次测试报告")));
    EXPECT_TRUE(first.contains(QStringLiteral("光源和角度:")));
    EXPECT_TRUE(first.contains(QStringLiteral("Da*")));
    EXPECT_FALSE(first.contains(QStringLiteral("Db*")));
    EXPECT_FALSE(first.contains(QStringLiteral("DE*00")));
    // "550nm" prints the spectral value at index 19 ("%1.2f").
    EXPECT_TRUE(first.contains(QString::asprintf("%1.2f", double(doc.m_listSamples[0]->m_fSci[19]))));
    EXPECT_TRUE(first.contains(QString::asprintf("%1.2f", double(doc.m_pStandardColor->m_fSci[19]))));
    // Later pages: no title, the closing cells without the tester.
    EXPECT_FALSE(last.contains(QStringLiteral("多次测试报告")));
    EXPECT_TRUE(last.contains(QStringLiteral("备注:")));
    EXPECT_TRUE(last.contains(QStringLiteral("S25")));
    EXPECT_FALSE(last.contains(QStringLiteral("Wu")));

    // pdffonts lists the fonts in the PDF; fc-match gives the PostScript name of the face the
    // system picks for the family.
    const QString fonts = QString::fromUtf8(RunTool(QStringLiteral("pdffonts"), {pdf}));
    // The face of "AR PL UMing CN" is embedded under its PostScript name.
    const QString face = QString::fromUtf8(
        RunTool(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{postscriptname}"),
                                             QStringLiteral("AR PL UMing CN")}));
    EXPECT_EQ(face, QStringLiteral("UMingCN"));
    EXPECT_TRUE(fonts.contains(face)) << fonts.toStdString();
}

TEST_F(ReportPages, SignatureLineNamesTheTesterAfterTheInspector)
{
    MakeSeries(0, 3, 0);
    doc.SetTester(QStringLiteral("Wu"));
    View().m_cReportKind = CKestrelView::kReportAll;
    const QString pdf = WritePdf();
    ASSERT_EQ(PageCount(pdf), 1);
    const QString text = Text(pdf);
    // The tester after "检测人:"; "审核:" is left for a signature.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("检测人:\\s*Wu")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("审核:")));
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("审核:\\s*Wu")))) << text.toStdString();
    EXPECT_EQ(Overlaps(Words(pdf, 1)), QStringList());
}

TEST_F(ReportPages, CellTextsOfCaptions)
{
    // A parameter's text after its first colon; a wavelength's value; any
    // other caption an empty cell.
    SetPrintColumns({QStringLiteral("400nm"), QStringLiteral("355nm"), QStringLiteral("790nm"),
                     QStringLiteral("nm550"), QStringLiteral("780nm")});
    MakeSeries(0, 1, 0);
    report::Texts texts;
    // Texts hold one string per parameter and per geometry; the last argument of CellText selects
    // SCI (0) or SCE (1).
    texts.sci[0] = QStringLiteral("显示条件:D65/10°");
    texts.sce[0] = QStringLiteral(":12.5");
    const CSourceColor& rec = *doc.m_listSamples[0];
    const QString name0 = report::ParamName(0);
    // ExactCutColon needs the caption to equal the parameter name and returns the text after its
    // first colon, so "显示条件:D65/10°" gives "D65/10°".
    EXPECT_EQ(report::CellText(name0, report::CellRule::ExactCutColon, texts, rec, 0), QStringLiteral("D65/10°"));
    // A text whose only colon stands first comes back whole.
    EXPECT_EQ(report::CellText(name0, report::CellRule::ExactCutColon, texts, rec, 1), QStringLiteral(":12.5"));
    // TrimmedWhole trims the caption's spaces before matching and returns the text whole.
    EXPECT_EQ(report::CellText(u' ' + name0 + u' ', report::CellRule::TrimmedWhole, texts, rec, 0),
              QStringLiteral("显示条件:D65/10°"));
    // Without trimming, a caption with a leading space matches no parameter, and the cell is
    // empty.
    EXPECT_EQ(report::CellText(u' ' + name0, report::CellRule::ExactCutColon, texts, rec, 0), QString());
    // A wavelength caption indexes the spectrum in 10 nm steps from 360: 400 gives index 4, 550
    // gives 19, 780 gives 42.
    EXPECT_EQ(report::CellText(QStringLiteral("400nm"), report::CellRule::ExactCutColon, texts, rec, 0),
              QString::asprintf("%1.2f", double(rec.m_fSci[4])));
    EXPECT_EQ(report::CellText(QStringLiteral("780nm"), report::CellRule::TrimmedWhole, texts, rec, 1),
              QString::asprintf("%1.2f", double(rec.m_fSce[42])));
    // Wavelengths outside 360 to 780, a reversed form and an empty caption all give empty cells.
    for (const char* c : {"355nm", "790nm", "nm550", ""})
        EXPECT_EQ(report::CellText(QLatin1String(c), report::CellRule::TrimmedCutColon, texts, rec, 0), QString())
            << c;
}

TEST_F(ReportPages, SamplesGoToThePagesTheCountsPromise)
{
    // Splits the page text on whitespace and keeps the S<digits> sample names.
    auto names = [](const QString& text) {
        QStringList out;
        for (const QString& w : text.split(QRegularExpression(QStringLiteral("\\s+"))))
            if (QRegularExpression(QStringLiteral("^S\\d+$")).match(w).hasMatch())
                out << w;
        return out;
    };
    CKestrelView& v = View();
    v.m_cReportKind = CKestrelView::kReportAll;
    // Samples that would all fit the pages before the last leave the last
    // one for it: no page holds the closing cells alone.
    MakeSeries(0, 18, 0);
    QString pdf = WritePdf();
    EXPECT_EQ(names(Text(pdf, 1)).size(), 17);
    // With 18 samples, all 18 would fit the 21 of page 1, but the last one goes to page 2 so the
    // closing cells do not stand alone there.
    EXPECT_EQ(names(Text(pdf, 2)), QStringList{QStringLiteral("S18")});
    EXPECT_TRUE(Text(pdf, 2).contains(QStringLiteral("检测人:")));

    doc.DeleteAllSamples();
    MakeSeries(0, 44, 0);
    pdf = WritePdf();
    EXPECT_EQ(names(Text(pdf, 1)).size(), 21);
    const QStringList second = names(Text(pdf, 2));
    EXPECT_EQ(second.size(), 22);
    EXPECT_TRUE(second.contains(QStringLiteral("S22")) && second.contains(QStringLiteral("S43")));
    // 44 samples: 21 on page 1, S22 to S43 on page 2, and S44 with the closing cells on page 3.
    EXPECT_EQ(names(Text(pdf, 3)), QStringList{QStringLiteral("S44")});

    // Data pages: 22 samples on the first, sample index 22 opens the second.
    v.m_cReportKind = CKestrelView::kReportGraphics;
    v.m_bPrintData = 1;
    pdf = WritePdf();
    const QStringList first = names(Text(pdf, 1));
    // Data pages take 22 samples each, so S23 opens the second one.
    EXPECT_EQ(first.size(), 22);
    EXPECT_FALSE(first.contains(QStringLiteral("S23")));
    const QStringList next = names(Text(pdf, 2));
    ASSERT_FALSE(next.isEmpty());
    EXPECT_EQ(next.first(), QStringLiteral("S23"));
    EXPECT_EQ(next.size(), 22);
}
