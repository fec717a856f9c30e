// Reports that fit the page: every report kind in every language, with eight
// print columns, long record names and long header texts, read back from its
// PDF word by word. Every word lies inside the printable area of A4 and on no
// other word; nothing printed is cut at the page's edge.

#include "print_fixture.h"

#include "Language.h"
#include "PrintIds.h"
#include "TX_draw.h"

using namespace printtest;

namespace {

// Points per report unit.
constexpr double kPt = 0.72;
// The printable area: A4 less the 1/6 inch that printers leave unprinted on
// each side, in points.
constexpr double kMargin = 1.0 / 6.0;
const QRectF kPrintable(QPointF(72 * kMargin, 72 * kMargin), QPointF(595.28 - 72 * kMargin, 841.89 - 72 * kMargin));

const QStringList kColumns = {
    QStringLiteral("L*"),        QStringLiteral("a*"),
    QStringLiteral("b*"),        QStringLiteral("DE*ab"),
    QStringLiteral("P/F DE*ab"), QStringLiteral("WI(ASTM E313-73)"),
    QStringLiteral("Brightness coefficient(Y%)"), QStringLiteral("550nm"),
};

// 24 characters, as the name dialog takes them.
const QString kLongName = QStringLiteral("高透明聚碳酸酯板材雾度与透光率抽检批次样品甲乙");
const QString kLongLatin = QStringLiteral("PC-sheet haze lot 2024-11-07/A");   // 30

class ReportFit : public PrintFixture
{
protected:
    void UseLanguage(int language)
    {
        ASSERT_TRUE(LoadStringTables(QStringLiteral(ORVELA_BINARY_DIR "/resources/strings"), language));
        g_nLanguage = language;
    }

    // A standard (unless none) and n SCI samples; a few names are long.
    void Fill(int n, bool standard = true)
    {
        doc.DeleteAllSamples();
        Spectrum sci(40.0f, 0.5f);
        if (standard) {
            doc.SetColorStandard(sci.v, sci.v, 0, 1700000000);
            doc.m_pStandardColor->m_strName = kLongName;
        }
        for (int k = 0; k < n; ++k) {
            frame.sampleName = k % 5 == 0 ? kLongName : k % 5 == 3 ? kLongLatin : QStringLiteral("S%1").arg(k + 1);
            Spectrum a(41.0f + 0.05f * float(k), 0.4f);
            doc.AddColorSample(a.v, a.v, 0, 1700000100 + k);
        }
    }

    void LongHeaderTexts()
    {
        doc.SetCompany(QStringLiteral("华东高分子材料检测与认证技术服务有限公司第三实验中心"));
        doc.SetDepartment(QStringLiteral("光学性能与颜色质量控制检测部门"));
        doc.SetTester(QStringLiteral("欧阳明远 / Quality Assurance Inspector"));
        doc.SetReportTitle(QStringLiteral("聚碳酸酯板材雾度、透光率及颜色差异年度质量检验报告"));
        doc.SetSampleName(QStringLiteral("PC-2024-11 高透明聚碳酸酯板材抽检样品（批次甲乙丙）"));
    }

    // Words outside the printable area and words on each other, page by page.
    static QStringList Faults(const std::vector<std::vector<Word>>& pages)
    {
        QStringList out;
        for (size_t p = 0; p < pages.size(); ++p) {
            for (const Word& w : pages[p])
                if (!kPrintable.contains(w.box))
                    out << QStringLiteral("page %1: %2 outside at (%3, %4)-(%5, %6) units")
                               .arg(p + 1).arg(w.text).arg(w.box.left() / kPt - 100 * kMargin)
                               .arg(w.box.top() / kPt - 100 * kMargin).arg(w.box.right() / kPt - 100 * kMargin)
                               .arg(w.box.bottom() / kPt - 100 * kMargin);
            for (const QString& pair : Overlaps(pages[p]))
                out << QStringLiteral("page %1: %2 overlap").arg(p + 1).arg(pair);
        }
        return out;
    }

    // Words of the test report's name column that leave its cell (x 40 to
    // 113; the signature line below the frame runs across the columns), and
    // words of the data pages on the colour squares (x 10 to 20).
    static QStringList OffCell(const std::vector<std::vector<Word>>& pages, signed char kind, int firstDataPage)
    {
        QStringList out;
        const auto units = [](double pt) { return pt / kPt - 100 * kMargin; };
        for (size_t p = 0; p < pages.size(); ++p)
            for (const Word& w : pages[p]) {
                const double left = units(w.box.left()), right = units(w.box.right()), top = units(w.box.top());
                const bool off = kind == CKestrelView::kReportAll
                                     ? top > 244 && top < 1036 && left < 113 && right > 35
                                           && (left < 40 || right > 113)
                                     : int(p) + 1 >= firstDataPage && top > 130 && left < 21;
                if (off)
                    out << QStringLiteral("page %1: %2 at x %3..%4").arg(p + 1).arg(w.text).arg(left).arg(right);
            }
        return out;
    }

    static bool HasWord(const std::vector<Word>& words, const QString& text)
    {
        return std::any_of(words.begin(), words.end(), [&](const Word& w) { return w.text == text; });
    }
};

} // namespace

TEST_F(ReportFit, EveryKindInEveryLanguageFitsThePage)
{
    SetPrintColumns(kColumns);
    LongHeaderTexts();
    CKestrelView& v = View();
    v.CreatePanels();
    v.m_bPrintLabChart = v.m_bPrintSpectrum = v.m_bPrintChromaticity = 1;
    v.m_bPrintData = 1;
    v.m_tPrintTime = 1765500000;
    // Pages of kinds 0, 1 and 2 by the number of samples.
    struct Case { int samples; int pages[3]; };
    for (const Case& c : {Case{1, {1, 1, 4}}, Case{11, {1, 1, 4}}, Case{200, {1, 9, 12}}}) {
        Fill(c.samples);
        v.m_pTrendPanel->Replot();
        const QString at550 = QString::asprintf("%1.2f", double(doc.m_pStandardColor->m_fSci[19]));
        for (int language = 0; language < 3; ++language) {
            UseLanguage(language);
            for (signed char kind : {CKestrelView::kReportCurrent, CKestrelView::kReportAll,
                                     CKestrelView::kReportGraphics, CKestrelView::kReportTrend}) {
                SCOPED_TRACE(testing::Message() << "kind " << int(kind) << ", language " << language << ", "
                                                << c.samples << " samples");
                v.m_cReportKind = kind;
                const std::vector<std::vector<Word>> pages = PageWords(WritePdf(QStringLiteral("fit.pdf"), kMargin));
                const int expected = kind == CKestrelView::kReportTrend ? (v.m_pTrendPanel->m_nSampleCount + 9) / 10
                                                                        : c.pages[kind];
                ASSERT_EQ(int(pages.size()), expected);
                QStringList faults = Faults(pages);
                if (kind == CKestrelView::kReportAll || kind == CKestrelView::kReportGraphics)
                    faults << OffCell(pages, kind, 4);
                EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
                if (kind == CKestrelView::kReportAll) {
                    // The eighth column's value whole on page 1, the date
                    // label whole on the last page.
                    EXPECT_TRUE(HasWord(pages.front(), at550)) << at550.toStdString();
                    const QString date = LoadResString(IDS_REPORT_DATE);
                    EXPECT_TRUE(HasWord(pages.back(), date.split(u' ').first())) << date.toStdString();
                } else if (kind == CKestrelView::kReportGraphics) {
                    EXPECT_TRUE(HasWord(pages[3], at550)) << "the eighth column on the first data page";
                }
            }
        }
    }
}

TEST_F(ReportFit, TestReportWithoutStandardPagesByItsBands)
{
    // 40 samples and no standard: page 1 leaves the standard's band empty
    // and holds 21 samples, the last page the other 19 and the closing cells.
    SetPrintColumns(kColumns);
    Fill(40, false);
    ASSERT_EQ(doc.m_pStandardColor, nullptr);
    for (int k = 0; k < 40; ++k)
        doc.m_listSamples[k]->m_strName = QStringLiteral("S%1").arg(k + 1);
    View().m_cReportKind = CKestrelView::kReportAll;
    const std::vector<std::vector<Word>> pages = PageWords(WritePdf(QStringLiteral("fit.pdf"), kMargin));
    ASSERT_EQ(pages.size(), 2u);
    const QStringList faults = Faults(pages) + OffCell(pages, CKestrelView::kReportAll, 0);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    for (int k = 0; k < 40; ++k) {
        const QString name = QStringLiteral("S%1").arg(k + 1);
        EXPECT_TRUE(HasWord(pages[k < 21 ? 0 : 1], name)) << name.toStdString();
    }
    EXPECT_TRUE(HasWord(pages[1], LoadResString(IDS_REPORT_REMARK)));
}

TEST_F(ReportFit, DataPagesFitWithEverySetAndGeometry)
{
    // Standards and samples measured in SCI, SCE or both, under one, two or
    // three illuminant/observer sets, with long names: the data pages and the
    // test report still keep every word apart and inside.
    SetPrintColumns(kColumns);
    LongHeaderTexts();
    UseLanguage(2);
    CKestrelView& v = View();
    v.m_bPrintLabChart = v.m_bPrintSpectrum = v.m_bPrintChromaticity = 0;
    v.m_bPrintData = 1;
    struct Case { bool set2, set3; int standardMode; };
    for (const Case& c : {Case{false, false, 2}, Case{true, false, 1}, Case{true, true, 2}, Case{true, true, 0}}) {
        UseSets(c.set2, c.set3);
        doc.DeleteAllSamples();
        MakeDocument(c.standardMode, {2, 1, 0, 2, 2, 1, 0, 0, 1, 2, 0, 1, 2, 2, 0, 1});
        doc.m_pStandardColor->m_strName = kLongName;
        for (int k : {0, 1, 4, 9})
            doc.m_listSamples[k]->m_strName = k % 2 ? kLongLatin : kLongName;
        for (signed char kind : {CKestrelView::kReportAll, CKestrelView::kReportGraphics}) {
            SCOPED_TRACE(testing::Message() << "kind " << int(kind) << ", sets 2/3 " << c.set2 << c.set3
                                            << ", standard mode " << c.standardMode);
            v.m_cReportKind = kind;
            const std::vector<std::vector<Word>> pages = PageWords(WritePdf(QStringLiteral("fit.pdf"), kMargin));
            const QStringList faults = Faults(pages) + OffCell(pages, kind, 1);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        }
    }
}
