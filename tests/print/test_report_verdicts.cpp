// One set of samples as the user reads its verdicts: the summary list, the
// result list and the printed reports agree, a* and b* judged by Da* and Db*,
// and a difference that is no number judged nowhere.

#include "print_fixture.h"

#include "Norm.h"

#include <QTableWidget>
#include <algorithm>
#include <limits>

using namespace printtest;

namespace {

class ReportVerdicts : public PrintFixture
{
protected:
    QStringList Columns() const override
    {
        return {QStringLiteral("Da*"), QStringLiteral("Db*"), QStringLiteral("555"), QStringLiteral("P/F DE*ab")};
    }

    // An entered L*a*b* record, SCI.
    static CSourceColor LabRecord(const QString& name, float L, float a, float b)
    {
        CSourceColor rec;
        rec.m_strName = name;
        rec.m_nTestMode = TestModeSci;
        rec.m_dataType = DataTypeLab;
        for (float* s : {rec.m_fSci, rec.m_fSce}) {
            s[0] = L;
            s[1] = a;
            s[2] = b;
        }
        return rec;
    }

    // Column 5 (the verdict) of the summary rows a*, b* and DE*ab.
    QStringList SummaryVerdicts()
    {
        QStringList out;
        for (int row = 1; row <= 3; ++row) {
            const QTableWidgetItem* it = View().m_listSummary->item(row, 5);
            out << (it ? it->text() : QString());
        }
        return out;
    }

    // The words printed in the band of the word `name`, left to right.
    static QStringList RowOf(const std::vector<Word>& words, const QString& name)
    {
        const auto at = std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == name; });
        if (at == words.end())
            return {};
        std::vector<Word> row;
        for (const Word& w : words)
            if (std::abs(w.box.center().y() - at->box.center().y()) < 5.0)
                row.push_back(w);
        std::sort(row.begin(), row.end(), [](const Word& a, const Word& b) { return a.box.left() < b.box.left(); });
        QStringList out;
        for (const Word& w : row)
            out << w.text;
        return out;
    }
};

} // namespace

TEST_F(ReportVerdicts, PanelListAndReportsAgree)
{
    // Against L* 50, a* 0, b* 50 with tolerances 0.5: S1 moves along a*
    // (DC* 0.09, DH* -3), S2 along b* (DC* -3, DH* 0), S3 has no a*.
    doc.AddSampleCopy(LabRecord(QStringLiteral("T"), 50, 0, 50));
    doc.AddSampleCopy(LabRecord(QStringLiteral("S1"), 50, 3, 50));
    doc.AddSampleCopy(LabRecord(QStringLiteral("S2"), 50, 0, 47));
    doc.AddSampleCopy(LabRecord(QStringLiteral("S3"), 50, std::numeric_limits<float>::quiet_NaN(), 50));
    ASSERT_TRUE(doc.MakeStandard(doc.m_listSamples[0]));
    doc.m_pNorm->m_nFormula = 2;
    struct Expected { QString name; QStringList verdicts; QString code, pf; };
    const Expected expected[] = {
        {"S1", {"偏红", "合格", "不合格"}, "595", "不合格"},
        {"S2", {"合格", "偏蓝", "不合格"}, "551", "不合格"},
        {"S3", {"-", "合格", "-"}, "-", "-"},
    };
    CKestrelView& v = View();
    v.RebuildResultList();
    for (int k = 0; k < 3; ++k) {
        const Expected& e = expected[k];
        SCOPED_TRACE(e.name.toStdString());
        v.OnClickResultList(k + 1);
        EXPECT_EQ(SummaryVerdicts(), e.verdicts);
        EXPECT_EQ(Cell(k + 1, QStringLiteral("555")), e.code);
        EXPECT_EQ(Cell(k + 1, QStringLiteral("P/F DE*ab")), e.pf);
    }

    // The multiple test report: the same codes and pass/fail texts.
    SetPrintColumns(Columns());
    v.m_cReportKind = CKestrelView::kReportAll;
    const std::vector<Word> words = Words(WritePdf(), 1);
    for (const Expected& e : expected) {
        const QStringList row = RowOf(words, e.name);
        EXPECT_EQ(row.mid(row.size() - 2), QStringList({e.code, e.pf})) << row.join(u' ').toStdString();
    }

    // The current-data report of S3: its DE*ab without a verdict.
    SetPrintColumns({QStringLiteral("DE*ab")});
    v.m_cReportKind = CKestrelView::kReportCurrent;
    const QString text = Text(WritePdf(QStringLiteral("current.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("(-)"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("(合格)"))) << text.toStdString();
}
