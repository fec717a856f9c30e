// The first data page of the graphics-and-text report: the page header's
// line of company, department and tester stands a blank line above the
// tables' head row, in both Chinese interfaces, read back word by word from its PDF.

#include "print_fixture.h"

#include "Language.h"
#include "StringTable.h"

using namespace printtest;

namespace {

class ReportDataHead : public PrintFixture {};

} // namespace

TEST_F(ReportDataHead, TheInfoLineStandsClearOfTheHeadRow)
{
    SetPrintColumns({QStringLiteral("L*"), QStringLiteral("a*"), QStringLiteral("b*"), QStringLiteral("DE*ab"),
                     QStringLiteral("WI(ASTM E313-73)")});
    MakeSeries(0, 3, 0);
    doc.SetCompany(QStringLiteral("检测中心"));
    doc.SetDepartment(QStringLiteral("光学部"));
    doc.SetTester(QStringLiteral("王工"));
    CKestrelView& v = View();
    v.m_cReportKind = CKestrelView::kReportGraphics;
    v.m_bPrintLabChart = v.m_bPrintSpectrum = v.m_bPrintChromaticity = 0;
    v.m_bPrintData = 1;
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(LoadStringTables(QStringLiteral(ORVELA_BINARY_DIR "/resources/strings"), language));
        g_nLanguage = language;
        const std::vector<Word> words = Words(WritePdf(), 1);
        const QString company = LoadResString(59395), head = LoadResString(61449);
        const auto find = [&](const QString& start) -> const Word* {
            for (const Word& w : words)
                if (w.text.startsWith(start))
                    return &w;
            return nullptr;
        };
        const Word* info = find(company);
        const Word* heads = find(head);
        ASSERT_NE(info, nullptr) << company.toStdString();
        ASSERT_NE(heads, nullptr) << head.toStdString();
        // Every word of the head rows' band (the tables' first head row and
        // the captions split over two lines) a blank line (of the info line's
        // 15 units) below the info line's words.
        double infoBottom = 0, headTop = 1e9;
        for (const Word& w : words) {
            if (std::abs(w.box.center().y() - info->box.center().y()) < 2)
                infoBottom = std::max(infoBottom, w.box.bottom());
            else if (w.box.top() > info->box.top() && w.box.top() < heads->box.bottom())
                headTop = std::min(headTop, w.box.top());
        }
        EXPECT_GE(headTop - infoBottom, 14 * 0.72) << "the info line ends at " << infoBottom / 0.72
                                                  << " units, the head row begins at " << headTop / 0.72;
    }
    LoadStringTables(QStringLiteral(ORVELA_BINARY_DIR "/resources/strings"), 0);
    g_nLanguage = 0;
}
