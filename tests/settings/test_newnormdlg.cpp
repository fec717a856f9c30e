// The tolerance dialog and the tolerance command.

#include "settings_fixture.h"

#include "NewNormDlg.h"
#include "SettingsDialogs.h"
#include "ViewSettingsDialogs.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

using namespace settingstest;

namespace {

// Fixture for the tolerance dialog. It reaches edits by control id and reads back the saved print
// settings.
class NewNormDlgTest : public SettingsTest
{
protected:
    QLineEdit* edit(CNewNormDlg& dlg, int id) { return dlg.Edit(id); }
    // Chooses a formula as the user does.
    void choose(CNewNormDlg& dlg, const QString& formula)
    {
        const int index = dlg.FormulaCombo()->findText(formula);
        ASSERT_GE(index, 0) << qPrintable(formula);
        dlg.FormulaCombo()->setCurrentIndex(index);
        dlg.OnSelchangeFormula();
    }
    // Reads slot 0 of the print settings file and returns the record that OK saved. A failed read
    // only marks the test failed and returns a default record.
    CNorm readBackPrintSettings()
    {
        CNorm stored;
        ReportTexts texts;
        EXPECT_TRUE(ReadPrintSettingsFile(PrintSettingsPath(0), &texts, &stored));
        return stored;
    }
};

TEST_F(NewNormDlgTest, LowerLimitFollowsTheUpperLimitAsTyped)
{
    // Worked cases: "0.8" gives "-0.8" and "2" gives "-2". "-0.3" becomes "-0.30". Text that
    // rounds to zero, is empty or has no leading number gives "0.00". "1.5abc" just gets a minus
    // sign in front.
    const struct {
        const char* upper;
        const char* lower;
    } cases[] = {
        {"0.8", "-0.8"},    {"-0.3", "-0.30"}, {"0.0004", "0.00"}, {"", "0.00"},
        {"1.5abc", "-1.5abc"}, {"abc", "0.00"}, {"-0.0009", "0.00"}, {"2", "-2"},
    };
    CNewNormDlg dlg(*doc);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.upper);
        EXPECT_EQ(CNewNormDlg::LowerLimitText(QString::fromUtf8(c.upper)), QString::fromUtf8(c.lower));
        // Typing into each upper cell rewrites the lower cell of its row.
        for (int row = 0; row < 3; ++row) {
            // Upper cells are 1001, 1006 and 1011; the lower cell of the same row is one id below.
            // Typing alone is enough to rewrite the lower cell.
            edit(dlg, 1001 + 5 * row)->setText(QString::fromUtf8(c.upper));
            EXPECT_EQ(edit(dlg, 1000 + 5 * row)->text(), QString::fromUtf8(c.lower));
        }
    }
}

TEST_F(NewNormDlgTest, FormulasOfferedByInstrumentType)
{
    // Type 1281 offers all seven formulas; 1282 and 1286 offer the first four; the rest offer the
    // first two. The CMC group shows only for the first three types.
    const struct {
        int type;
        int entries;
        bool cmcShown;
    } cases[] = {{1281, 7, true}, {1282, 4, true}, {1286, 4, true}, {1283, 2, false}, {1284, 2, false},
                 {1285, 2, false}};
    doc->m_fCmcL = 1.5f;
    doc->m_fCmcC = 0.666f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        doc->m_nModelCode = uint16_t(c.type);
        CNewNormDlg dlg(*doc);
        QStringList entries;
        for (int i = 0; i < dlg.FormulaCombo()->count(); ++i)
            entries << dlg.FormulaCombo()->itemText(i);
        const QStringList all = {"DHaze", "DT", "DE*ab", "DClarity", "DE*ch", "DE*94", "DE*00"};
        EXPECT_EQ(entries, all.mid(0, c.entries));
        EXPECT_EQ(!dlg.CmcGroup()->isHidden(), c.cmcShown);
        // The factors are there with two decimals, hidden or not.
        EXPECT_EQ(edit(dlg, 1020)->text(), "1.50");
        EXPECT_EQ(edit(dlg, 1021)->text(), "0.67");
    }
}

// With DHaze, the fifteen component edits 1000–1014 are hidden and only the row-four tolerance
// 1016 shows.
TEST_F(NewNormDlgTest, DefaultRecordOpensOnDHazeWithTheComponentRowsHidden)
{
    doc->m_nModelCode = 1281;
    CNewNormDlg dlg(*doc);
    EXPECT_EQ(dlg.FormulaCombo()->currentText(), "DHaze");
    EXPECT_EQ(dlg.RowLabel(1179)->text(), "DHaze");
    for (int id = 1000; id <= 1014; ++id)
        EXPECT_TRUE(edit(dlg, id)->isHidden()) << id;
    EXPECT_FALSE(edit(dlg, 1016)->isHidden());
    EXPECT_EQ(edit(dlg, 1016)->text(), "0.50");

    choose(dlg, "DE*94");
    EXPECT_FALSE(edit(dlg, 1001)->isHidden());
    EXPECT_EQ(dlg.RowLabel(1177)->text(), "Dc*");
    EXPECT_EQ(dlg.RowLabel(1178)->text(), "Dh*");
    // The lower limit of row 0 is derived from its 0.50 upper limit.
    EXPECT_EQ(edit(dlg, 1000)->text(), "-0.50");
    choose(dlg, "DE*ab");
    EXPECT_EQ(dlg.RowLabel(1177)->text(), "Da*");
}

// 0.567 shows as "0.57" and OK stores 0.57. An audit line appears even though both texts read
// 0.57, because the stored value itself changes. The next test, whose values already have two
// decimals, gets none.
TEST_F(NewNormDlgTest, TwoDecimalsShownAndStoredWithAnAuditLine)
{
    doc->m_nModelCode = 1281;
    doc->m_pNorm->m_nFormula = 2;
    doc->m_pNorm->m_fTolDEab = 0.567f;
    const qsizetype before = AuditLines().size();
    CNewNormDlg dlg(*doc);
    EXPECT_EQ(edit(dlg, 1016)->text(), "0.57");
    EXPECT_EQ(Click(dlg, "IDOK"), IDOK);
    EXPECT_FLOAT_EQ(doc->m_pNorm->m_fTolDEab, 0.57f);
    EXPECT_EQ(AuditLinesFrom(before), QStringList{Res(256) + "0.57 -> 0.57"});
    EXPECT_FLOAT_EQ(readBackPrintSettings().m_fTolDEab, 0.57f);
}

// OK with nothing edited writes no audit lines, yet it still saves the full record to the print
// settings file.
TEST_F(NewNormDlgTest, UntouchedOkWritesNoAuditLinesButSavesTheRecord)
{
    doc->m_nModelCode = 1281;
    doc->m_pNorm->m_nFormula = 2;
    doc->m_pNorm->m_fTolL = 1.25f;
    doc->m_pNorm->m_strPassA = QStringLiteral("ok A");
    const qsizetype before = AuditLines().size();
    {
        CNewNormDlg dlg(*doc);
        EXPECT_EQ(Click(dlg, "IDOK"), IDOK);
    }
    EXPECT_TRUE(AuditLinesFrom(before).isEmpty());
    const CNorm stored = readBackPrintSettings();
    EXPECT_FLOAT_EQ(stored.m_fTolL, 1.25f);
    EXPECT_EQ(stored.m_strPassA, "ok A");
    EXPECT_EQ(stored.m_nFormula, 2);
}

// Each change logs "old -> new" under its own text. The old value is formatted (for example "0.50"
// or the default text Res(32794)), while the new value appears as typed ("0.8", "2").
TEST_F(NewNormDlgTest, EditsAreStoredWithOneAuditLinePerChange)
{
    doc->m_nModelCode = 1281;
    doc->m_pNorm->m_nFormula = 2;
    const qsizetype before = AuditLines().size();
    CNewNormDlg dlg(*doc);
    // Edit 1006 holds m_fTolA, 1013 the pass text B, 1019 the DE*ab fail text, and 1020 the CMC L
    // factor.
    edit(dlg, 1006)->setText(QStringLiteral("0.8"));
    edit(dlg, 1013)->setText(QStringLiteral("fine"));
    edit(dlg, 1019)->setText(QStringLiteral("bad"));
    edit(dlg, 1020)->setText(QStringLiteral("2"));
    ASSERT_EQ(Click(dlg, "IDOK"), IDOK);
    EXPECT_FLOAT_EQ(doc->m_pNorm->m_fTolA, 0.8f);
    EXPECT_EQ(doc->m_pNorm->m_strPassB, "fine");
    EXPECT_EQ(doc->m_pNorm->m_strFailDEab, "bad");
    EXPECT_FLOAT_EQ(doc->m_fCmcL, 2.0f);
    const QStringList expected = {
        Res(237) + "0.50 -> 0.8",
        Res(248) + Res(32794) + " -> fine",
        Res(258) + Res(32797) + " -> bad",
        Res(271) + "1.00 -> 2",
    };
    EXPECT_EQ(AuditLinesFrom(before), expected);
}

// With formula 5, the same edits log under different texts: 1006 under Res(239) instead of
// Res(237). Row four is stored as m_fTolDE94.
TEST_F(NewNormDlgTest, ChromaFormulasLogTheirOwnComponentTexts)
{
    doc->m_nModelCode = 1281;
    doc->m_pNorm->m_nFormula = 5;   // DE*94
    const qsizetype before = AuditLines().size();
    CNewNormDlg dlg(*doc);
    edit(dlg, 1006)->setText(QStringLiteral("0.9"));
    edit(dlg, 1016)->setText(QStringLiteral("1.2"));
    ASSERT_EQ(Click(dlg, "IDOK"), IDOK);
    EXPECT_EQ(AuditLinesFrom(before), (QStringList{Res(239) + "0.50 -> 0.9", Res(262) + "0.50 -> 1.2"}));
    EXPECT_FLOAT_EQ(doc->m_pNorm->m_fTolDE94, 1.2f);
}

TEST_F(NewNormDlgTest, OkOnAHazeFormulaKeepsTheComponentTolerancesAndTexts)
{
    // The rows a haze formula hides are filled from the record at opening,
    // so OK stores the record's own values back, in memory and on disk.
    doc->m_nModelCode = 1286;
    CNorm& norm = *doc->m_pNorm;
    norm.m_nFormula = 0;
    norm.m_fTolL = 0.3f;
    norm.m_fTolB = 1.75f;
    norm.m_strLowL = QStringLiteral("dark");
    norm.m_strHighB = QStringLiteral("yellow");
    for (int formula : {0, 1, 3}) {
        SCOPED_TRACE(formula);
        norm.m_nFormula = formula;
        const qsizetype before = AuditLines().size();
        CNewNormDlg dlg(*doc);
        ASSERT_EQ(Click(dlg, "IDOK"), IDOK);
        EXPECT_FLOAT_EQ(norm.m_fTolL, 0.3f);
        EXPECT_FLOAT_EQ(norm.m_fTolB, 1.75f);
        EXPECT_EQ(norm.m_strLowL, "dark");
        EXPECT_EQ(norm.m_strHighB, "yellow");
        EXPECT_EQ(norm.m_strPassA, Res(32791));
        EXPECT_TRUE(AuditLinesFrom(before).isEmpty());
        const CNorm stored = readBackPrintSettings();
        EXPECT_FLOAT_EQ(stored.m_fTolL, 0.3f);
        EXPECT_EQ(stored.m_strHighB, "yellow");
    }
}

// Formula 4 is not offered for 1282, so the combo shows no selection. OK must leave the formula
// and all tolerances as they were.
TEST_F(NewNormDlgTest, FormulaNotOfferedOpensWithoutSelectionAndIsKept)
{
    doc->m_nModelCode = 1282;
    doc->m_pNorm->m_nFormula = 4;   // DE*ch, offered for 1281 only
    doc->m_pNorm->m_fTolDEch = 0.9f;
    doc->m_pNorm->m_fTolL = 0.4f;
    CNewNormDlg dlg(*doc);
    EXPECT_EQ(dlg.FormulaCombo()->currentIndex(), -1);
    ASSERT_EQ(Click(dlg, "IDOK"), IDOK);
    EXPECT_EQ(doc->m_pNorm->m_nFormula, 4);
    EXPECT_FLOAT_EQ(doc->m_pNorm->m_fTolDEch, 0.9f);
    EXPECT_FLOAT_EQ(doc->m_pNorm->m_fTolL, 0.4f);
}

// Switching formula reloads edit 1016 from the record (0.50), which discards the typed "3". The
// hidden edit 1001 keeps "0.7", which OK stores as m_fTolL.
TEST_F(NewNormDlgTest, SwitchingFormulaRefreshesRowFourButKeepsHiddenRowEdits)
{
    doc->m_nModelCode = 1281;
    doc->m_pNorm->m_nFormula = 2;
    CNewNormDlg dlg(*doc);
    edit(dlg, 1016)->setText(QStringLiteral("3"));
    edit(dlg, 1001)->setText(QStringLiteral("0.7"));
    choose(dlg, "DHaze");
    EXPECT_EQ(edit(dlg, 1016)->text(), "0.50");
    EXPECT_EQ(edit(dlg, 1001)->text(), "0.7");
    ASSERT_EQ(Click(dlg, "IDOK"), IDOK);
    EXPECT_EQ(doc->m_pNorm->m_nFormula, 0);
    EXPECT_FLOAT_EQ(doc->m_pNorm->m_fTolL, 0.7f);
    EXPECT_FLOAT_EQ(doc->m_pNorm->m_fTolDEab, 0.5f);
}

// The size file is written when the dialog closes, including a close by Cancel. The size last read
// from it is what gets written back.
TEST_F(NewNormDlgTest, WindowSizeIsRememberedInTheSizeFile)
{
    const QString file = CNewNormDlg::SizeFilePath();
    {
        CNewNormDlg dlg(*doc);
        EXPECT_EQ(dlg.size(), QSize(550, 450));
    }
    EXPECT_EQ(ReadAll(file), QByteArray::fromHex("26020000c2010000"));   // 550, 450

    ASSERT_TRUE(WriteAll(file, QByteArray::fromHex("5802000020030000")));   // 600 x 800
    {
        CNewNormDlg dlg(*doc);
        EXPECT_EQ(dlg.size(), QSize(600, 800));
        EXPECT_EQ(Click(dlg, "IDCANCEL"), IDCANCEL);
    }
    EXPECT_EQ(ReadAll(file), QByteArray::fromHex("5802000020030000"));

    // A file too short to hold both sizes is ignored, and the dialog opens at its defaults.
    ASSERT_TRUE(WriteAll(file, QByteArray::fromHex("580200")));   // short: defaults
    CNewNormDlg dlg(*doc);
    EXPECT_EQ(dlg.size(), QSize(550, 450));
}

// The command: audit lines around the dialog, grading and the rows after OK.
TEST_F(NewNormDlgTest, CommandRegradesTheComparedColourAndUpdatesTheRows)
{
    // Standard and sample are measured with the compared colour set. A 100 DE*ab tolerance makes
    // its verdict the pass text before the command runs.
    frame->SetSettingsDialogs(CreateSettingsDialogs(*frame));
    doc->m_nModelCode = 1281;
    MeasureStandardAndSample(2.0f);
    ASSERT_NE(doc->m_pCurrentColor, nullptr);
    doc->m_pNorm->m_nFormula = 2;
    doc->m_pNorm->m_fTolDEab = 100.0f;
    doc->m_pCurrentColor->EvaluateTolerance(doc->m_pNorm);
    ASSERT_EQ(doc->m_pCurrentColor->m_resSci.m_strVerdictDEab, doc->m_pNorm->m_strPassDEab);

    const qsizetype before = AuditLines().size();
    prompts.QueueModal([](QDialog& d) {
        auto& dlg = dynamic_cast<CNewNormDlg&>(d);
        dlg.Edit(1016)->setText(QStringLiteral("0.01"));
        dlg.Edit(1019)->setText(QStringLiteral("too far"));
        return Click(dlg, "IDOK");
    });
    frame->OnToleranceSetting();
    // After OK with a 0.01 tolerance, the command regrades the colour, which now carries the new
    // fail text. It also updates and refreshes the view once each.
    EXPECT_EQ(doc->m_pCurrentColor->m_resSci.m_strVerdictDEab, "too far");
    EXPECT_EQ(view.updates, 1);
    EXPECT_EQ(view.refreshes, 1);
    const QStringList lines = AuditLinesFrom(before);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.first(), Res(175));
    // The command's audit lines start with Res(175) and end with Res(177) then Res(176).
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{Res(177), Res(176)}));

    // Cancel: nothing stored, lines 175, 178, 176.
    const qsizetype again = AuditLines().size();
    prompts.QueueModal([](QDialog& d) {
        dynamic_cast<CNewNormDlg&>(d).Edit(1016)->setText(QStringLiteral("50"));
        return Click(d, "IDCANCEL");
    });
    frame->OnToleranceSetting();
    // Cancel keeps the 0.01 stored by the previous OK and does not update the view again.
    EXPECT_FLOAT_EQ(doc->m_pNorm->m_fTolDEab, 0.01f);
    EXPECT_EQ(view.updates, 1);
    EXPECT_EQ(AuditLinesFrom(again), (QStringList{Res(175), Res(178), Res(176)}));
}

} // namespace

namespace {

class NewNormDlgViewTest : public RealViewTest
{
};

TEST_F(NewNormDlgViewTest, VerdictsInTheListFollowAfterOk)
{
    frame->SetSettingsDialogs(CreateSettingsDialogs(*frame));
    doc->m_nModelCode = 1281;
    // Two parameter columns are set in the "strsetnor" section and loaded, so the result list
    // gains cells that show the DE*ab verdict.
    WritePrivateProfileString("strsetnor", "ncount", "2", SetupIniPath());
    WritePrivateProfileString("strsetnor", "0", "DE*ab", SetupIniPath());
    WritePrivateProfileString("strsetnor", "1", "P/F DE*ab", SetupIniPath());
    realView->LoadParameterColumns();
    doc->m_pNorm->m_nFormula = 2;
    doc->m_pNorm->m_fTolDEab = 100.0f;
    MeasureStandardAndSample(2.0f);
    realView->RebuildResultList();
    ASSERT_EQ(realView->ResultRowCount(), 2);
    const QString pass = realView->ResultCellText(1, 5);
    EXPECT_FALSE(pass.isEmpty());

    prompts.QueueModal([](QDialog& d) {
        auto& dlg = dynamic_cast<CNewNormDlg&>(d);
        dlg.Edit(1016)->setText(QStringLiteral("0.01"));
        dlg.Edit(1019)->setText(QStringLiteral("REJECT"));
        return Click(dlg, "IDOK");
    });
    frame->OnToleranceSetting();
    // Row 1's cell in column 5 holds the pass text before OK and the new fail text after it.
    EXPECT_NE(realView->ResultCellText(1, 5), pass);
    EXPECT_TRUE(realView->ResultCellText(1, 5).contains("REJECT")) << qPrintable(realView->ResultCellText(1, 5));
}

} // namespace
