// The summary list of the compared colour.

#include "view_fixture.h"

#include "Norm.h"
#include "NumberFormat.h"

#include <QTableWidget>

#include <limits>

using namespace viewtest;

namespace {

// Reads the summary table cell by cell so each test can compare whole rows as string lists.
class Summary : public ViewFixture
{
protected:
    // Row texts, empty for cells without an item.
    QStringList Row(int row)
    {
        QStringList texts;
        for (int c = 0; c < CKestrelView::kSummaryColumns; ++c) {
            // A cell without an item reads as an empty string, so a partly filled row compares
            // against "".
            const QTableWidgetItem* it = View().m_listSummary->item(row, c);
            texts << (it ? it->text() : QString());
        }
        return texts;
    }
    int Rows() { return View().m_listSummary->rowCount(); }
    static QString two(float v) { return FormatTwoDecimals(v); }
};

TEST_F(Summary, DEabOfASample)
{
    // Formula 2 gives four rows (L*, a*, b*, DE*ab), each laid out as caption, standard, sample,
    // difference, tolerance and verdict.
    doc.m_pNorm->m_nFormula = 2;
    MakeDocument(0, {0});
    View().RefreshDisplays();
    const CColor& c = *doc.m_pCurrentColor;
    const CColor& s = *doc.m_pStandardColor;
    ASSERT_EQ(Rows(), 4);
    EXPECT_EQ(Row(0), QStringList({"L*", two(s.m_resSci.m_fL), two(c.m_resSci.m_fL), two(c.m_resSci.m_fDL),
                                   "0.50", c.m_resSci.m_strVerdictL}));
    EXPECT_EQ(Row(2)[0], QStringLiteral("b*"));
    // DE*ab has no value of its own for the standard or the sample, so both columns show "--".
    EXPECT_EQ(Row(3), QStringList({"DE*ab", "--", "--", two(c.m_resSci.m_fDEab), "0.50",
                                   c.m_resSci.m_strVerdictDEab}));
    EXPECT_FALSE(c.m_resSci.m_strVerdictDEab.isEmpty());
}

TEST_F(Summary, TheStandardFillsOnlyItsColumn)
{
    doc.m_pNorm->m_nFormula = 2;
    MakeDocument(0, {0});
    View().RebuildResultList();
    // Clicking row 0 makes the standard the compared colour; only the standard column is filled,
    // and DE*ab keeps "--" there.
    View().OnClickResultList(0);
    ASSERT_EQ(Rows(), 4);
    EXPECT_EQ(Row(0), QStringList({"L*", two(doc.m_pStandardColor->m_resSci.m_fL), "", "", "", ""}));
    EXPECT_EQ(Row(3), QStringList({"DE*ab", "--", "", "", "", ""}));
}

// The haze values of D50 (and of every illuminant but A and C) are those
// of D65, index 2.
TEST_F(Summary, HazeUnderD50UsesTheD65Values)
{
    doc.m_pNorm->m_nFormula = 0;
    doc.m_nGyType[0] = IllD50;
    MakeDocument(0, {0});
    CColor& s = *doc.m_pStandardColor;
    CColor& c = *doc.m_pCurrentColor;
    ASSERT_EQ(c.m_nIlluminant, IllD50);
    // Each index holds a different value, so "3.00", "6.00" and "9.00" below prove index 2 is read
    // under D50.
    const float hs[3] = {1.0f, 2.0f, 3.0f}, hc[3] = {4.0f, 5.0f, 6.0f}, dh[3] = {7.0f, 8.0f, 9.0f};
    std::copy(hs, hs + 3, s.m_fHaze);
    std::copy(hc, hc + 3, c.m_fHaze);
    std::copy(dh, dh + 3, c.m_fDHaze);
    View().RefreshDisplays();
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Row(0), QStringList({"Haze", "3.00", "6.00", "9.00", "0.50", c.m_resSci.m_strVerdictDHaze}));
    // Under A: index 0.
    doc.m_pNorm->m_nFormula = 1;
    // Under A with formula 1 the row reads index 0 of the total transmittance: 11, 12 and a
    // difference of 1.
    c.m_nIlluminant = IllA;
    s.m_nIlluminant = IllA;
    s.m_fTotalTrans[0] = 11.0f;
    c.m_fTotalTrans[0] = 12.0f;
    c.m_fDTotalTrans[0] = 1.0f;
    View().RefreshDisplays();
    EXPECT_EQ(Row(0).mid(0, 4), QStringList({"Total Tran", "11.00", "12.00", "1.00"}));
}

TEST_F(Summary, OtherFormulasAndNoColourShowNothing)
{
    // No colours yet: the table has no rows. Formulas 4 to 7 also give none, while 3 gives a
    // single Clarity row.
    View().RefreshDisplays();
    EXPECT_EQ(Rows(), 0);
    MakeDocument(0, {0});
    for (int f : {4, 5, 6, 7}) {
        doc.m_pNorm->m_nFormula = f;
        View().RefreshDisplays();
        EXPECT_EQ(Rows(), 0) << f;
    }
    doc.m_pNorm->m_nFormula = 3;
    View().RefreshDisplays();
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Row(0)[0], QStringLiteral("Clarity"));
}

// A haze-only instrument offers DHaze and DT. A colour formula kept in the
// tolerance record (from another instrument) shows the DHaze row; the
// record keeps its formula. A haze that is no number has no verdict.
TEST_F(Summary, HazeOnlyInstrumentsShowDHazeForFormulasTheyDoNotOffer)
{
    doc.m_nModelCode = 1283;
    doc.m_nGyType[0] = IllD65;
    doc.SetHazeStandard(10.0f, 50.0f, 1700000000);
    doc.AddHazeSample(12.0f, 49.0f, 1700000100);
    doc.AddHazeSample(std::numeric_limits<float>::quiet_NaN(), 49.0f, 1700000200);
    ASSERT_EQ(doc.m_pCurrentColor->m_nIlluminant, IllD65);
    CKestrelView& v = View();
    v.RebuildResultList();
    v.OnClickResultList(1);
    // Standard haze 10, sample 12, difference 2.00, tolerance 0.50 and the verdict text.
    const QStringList haze{"Haze", "10.00", "12.00", "2.00", "0.50", "不合格"};
    const std::pair<int, QStringList> cases[] = {
        {2, haze}, {4, haze}, {6, haze}, {3, haze}, {9, haze}, {-1, haze}, {0, haze},
        {1, {"Total Tran", "50.00", "49.00", "-1.00", "0.50", "不合格"}},
    };
    // Every formula except 1 (including -1 and 9) shows this haze row; 1 shows Total Tran, and
    // refreshing never changes the stored formula.
    for (const auto& [formula, row] : cases) {
        doc.m_pNorm->m_nFormula = formula;
        v.RefreshDisplays();
        ASSERT_EQ(Rows(), 1) << formula;
        EXPECT_EQ(Row(0), row) << formula;
        EXPECT_EQ(doc.m_pNorm->m_nFormula, formula);
    }
    doc.m_pNorm->m_nFormula = 2;
    // Row 2 is the sample whose haze is NaN: its verdict is "-".
    v.OnClickResultList(2);
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Row(0)[0], QStringLiteral("Haze"));
    EXPECT_EQ(Row(0)[5], QStringLiteral("-"));

    // A colour instrument keeps the colour rows.
    doc.m_nModelCode = 1281;
    v.RefreshDisplays();
    EXPECT_EQ(Rows(), 4);
}

TEST_F(Summary, AnSceSampleShowsItsSciValues)
{
    doc.m_pNorm->m_nFormula = 2;
    MakeDocument(0, {1});
    View().RefreshDisplays();
    const CColor& c = *doc.m_pCurrentColor;
    // The SCE sample's L* differs between SCI and SCE, so a summary L* equal to the SCI value
    // proves the SCI result is shown.
    ASSERT_NE(c.m_resSci.m_fL, c.m_resSce.m_fL);
    EXPECT_EQ(Row(0)[2], two(c.m_resSci.m_fL));
}

TEST_F(Summary, AClickLeavesNoSelection)
{
    doc.m_pNorm->m_nFormula = 2;
    MakeDocument(0, {0});
    View().RefreshDisplays();
    QTableWidget* list = View().m_listSummary;
    // The row is selected first so the emitted click is seen to clear an existing selection.
    list->selectRow(1);
    emit list->clicked(list->model()->index(1, 0));
    EXPECT_TRUE(list->selectionModel()->selectedIndexes().isEmpty());
}

} // namespace
