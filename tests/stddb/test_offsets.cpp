/*
 * Tests the L*a*b* offset editing of CStdDatabaseOperateDlg. Open stores one record at 50, 10, -5
 * with given offsets and opens the dialog on it. Modify clicks row 0, runs ID_STDDB_MODIFY_LAB and
 * fills the queued CStandardLab before pressing OK. The dialog shows each value as measured minus
 * offset, and on OK stores measured minus entered as the new offset, with the check box as
 * Standard_state. Stored() reads those four columns back for checking.
 */
#include "StandardLab.h"
#include "StdDbStrings.h"
#include "extras_fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <clocale>

using namespace stddbtest;

namespace {

class OffsetsTest : public ExtrasFixture
{
protected:
    // Stores one L*a*b* record 50, 10, -5 with the given offsets and opens
    // the dialog on it.
    void Open(float offL = 0, float offA = 0, float offB = 0, int flag = 0)
    {
        auto c = MakeLab(QStringLiteral("std"), 50, 10, -5);
        c->m_fOffsetL = offL;
        c->m_fOffsetA = offA;
        c->m_fOffsetB = offB;
        c->m_bLabOffset = flag;
        StoreRecords({c.get()});
        Remember(dbPath);
        // These captions give the list L*, a* and b* columns, read at 5 to 7.
        resultList.captions = {QStringLiteral("L*"), QStringLiteral("a*"), QStringLiteral("b*"), QStringLiteral("400nm")};
        dlg = std::make_unique<CStdDatabaseOperateDlg>();
        dlg->OnInitDialog();
        ASSERT_EQ(dlg->m_list->rowCount(), 1);
    }
    // Runs 32912 on row 0: shown holds the three edits as the dialog showed
    // them; the dialog is then given the texts and OK is pressed until it
    // ends (or once when it refuses).
    int Modify(const QStringList& texts, bool check, QStringList* shown = nullptr, bool* checkShown = nullptr)
    {
        int result = -1;
        prompts.QueueModal([&](QDialog& d) {
            auto& lab = static_cast<CStandardLab&>(d);
            if (shown)
                *shown = {lab.Edit(0)->text(), lab.Edit(1)->text(), lab.Edit(2)->text()};
            if (checkShown)
                *checkShown = lab.CheckBox()->isChecked();
            for (int i = 0; i < 3 && i < texts.size(); ++i)
                lab.Edit(i)->setText(texts[i]);
            lab.CheckBox()->setChecked(check);
            lab.OnConfirm();
            result = lab.result();
            // Returning IDD on acceptance and IDCANCEL otherwise ends the modal run after one try
            // when the entry is refused.
            return result == CStandardLab::IDD ? result : IDCANCEL;
        });
        // OnClickList sets the context row the command acts on; without it the command refuses.
        dlg->OnClickList(0);
        EXPECT_TRUE(dlg->OnCommand(ID_STDDB_MODIFY_LAB));
        return result;
    }
    // Standard_state and the three offsets, as stored (to 1e-4: the entered
    // values come back through XYZ).
    void ExpectStored(const std::vector<double>& expected)
    {
        const std::vector<double> s = Stored();
        // Standard_state is compared exactly, the offsets only to 1e-4.
        EXPECT_EQ(s[0], expected[0]);
        for (int i = 1; i < 4; ++i)
            EXPECT_NEAR(s[size_t(i)], expected[size_t(i)], 1e-4) << i;
    }
    std::vector<double> Stored()
    {
        CDbRecordset rs = Rows(dbPath, QStringLiteral("SELECT Standard_state, Standard_L, Standard_A, Standard_B FROM database1"));
        return {rs.Value(0).toDouble(), rs.Value(1).toDouble(), rs.Value(2).toDouble(), rs.Value(3).toDouble()};
    }
    QString Cell(int col) const { return dlg->m_list->item(0, col) ? dlg->m_list->item(0, col)->text() : QString(); }

    std::unique_ptr<CStdDatabaseOperateDlg> dlg;
};

TEST_F(OffsetsTest, ShowsTheModifiedValuesAndStoresTheOffsets)
{
    Open();
    QStringList shown;
    bool checkShown = true;
    EXPECT_EQ(Modify({QStringLiteral("48"), QStringLiteral("10"), QStringLiteral("-5")}, true, &shown, &checkShown),
              CStandardLab::IDD);
    // With no offsets the shown values are 50, 10, -5 to two places, and a flag of 0 shows the box
    // cleared.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("50.00"), QStringLiteral("10.00"), QStringLiteral("-5.00")}));
    EXPECT_FALSE(checkShown);
    // Entering 48 for L* stores offset 50 − 48 = 2; the checked box stores Standard_state 1.
    ExpectStored({1, 2, 0, 0});
    // The record's rows show the modified values in columns 5 to 7; the
    // record carries the offsets.
    EXPECT_EQ(Cell(5), QStringLiteral("48.00"));
    EXPECT_EQ(Cell(6), QStringLiteral("10.00"));
    EXPECT_EQ(Cell(7), QStringLiteral("-5.00"));
    const CColor* r = dlg->m_list->RecordOf(0);
    EXPECT_EQ(r->m_bLabOffset, 1);
    EXPECT_NEAR(r->m_fOffsetL, 2.0f, 1e-4);
    // A stored change clears the context row to -1.
    EXPECT_EQ(dlg->m_nContextItem, -1);
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(OffsetsTest, Ranges)
{
    Open();
    struct Case {
        QStringList texts;
        bool accepted;
        unsigned message;  // when refused
    } cases[] = {
        {{"200", "10", "-5"}, true, 0},
        {{"200.01", "10", "-5"}, false, IDS_L_RANGE},
        {{"-0.01", "10", "-5"}, false, IDS_L_RANGE},
        {{"0", "-200", "200"}, true, 0},
        {{"50", "-200.01", "0"}, false, IDS_A_RANGE},
        {{"50", "0", "200.5"}, false, IDS_B_RANGE},
        {{"abc", "1x", "-2.5e0"}, true, 0},  // text that is no number reads as 0
    };
    for (const Case& c : cases) {
        prompts.calls.clear();
        const int result = Modify(c.texts, false);
        EXPECT_EQ(result == CStandardLab::IDD, c.accepted) << c.texts.join(' ').toStdString();
        if (!c.accepted) {
            ASSERT_EQ(prompts.calls.size(), 2u);  // the modal run, then the message
            EXPECT_EQ(prompts.calls[1].text, LoadResString(c.message));
            EXPECT_EQ(prompts.calls[1].caption, LoadResString(IDS_PROMPT_CAPTION));
            EXPECT_EQ(prompts.calls[1].type & MB_ICONMASK, MB_ICONEXCLAMATION);
        }
    }
    // The last accepted entry: 0, 1, -2.5.
    ExpectStored({0, 50, 9, -2.5});
}

TEST_F(OffsetsTest, NoRowClicked)
{
    Open();
    // Without OnClickList there is no context row, so the command shows only the prompt and never
    // opens CStandardLab.
    dlg->OnCommand(ID_STDDB_MODIFY_LAB);
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].text, QStringLiteral("请先选择数据！"));
    EXPECT_EQ(prompts.calls[0].caption, QStringLiteral(" "));
    EXPECT_EQ(prompts.calls[0].type, MB_OK | MB_ICONEXCLAMATION);
}

TEST_F(OffsetsTest, ANegativeLOffsetIsShownAndKept)
{
    // Modified L* 52 above the measured 50.
    Open(-2, 150, -150, 1);
    // Offsets -2, 150, -150 show 50 + 2 = 52, 10 − 150 = -140 and -5 + 150 = 145; flag 1 shows the
    // box checked.
    QStringList shown;
    bool checkShown = false;
    Modify({}, true, &shown, &checkShown);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("52.00"), QStringLiteral("-140.00"), QStringLiteral("145.00")}));
    EXPECT_TRUE(checkShown);
    // No texts are given, so the shown values are confirmed as they stand and the same offsets are
    // stored again.
    ExpectStored({1, -2, 150, -150});
}

TEST_F(OffsetsTest, ModifiedValuesOutsideTheRangeShowZero)
{
    // Every shown value falls outside its range (50 + 160 = 210, 10 − 300 = -290, -5 + 300 = 295),
    // so each edit shows 0.00.
    Open(-160, 300, -300);
    QStringList shown;
    prompts.QueueModal([&](QDialog& d) {
        auto& lab = static_cast<CStandardLab&>(d);
        shown = {lab.Edit(0)->text(), lab.Edit(1)->text(), lab.Edit(2)->text()};
        return IDCANCEL;
    });
    dlg->OnClickList(0);
    dlg->OnModifyLab();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("0.00"), QStringLiteral("0.00"), QStringLiteral("0.00")}));
    // Cancel changes nothing.
    ExpectStored({0, -160, 300, -300});
    // Cancel keeps the context row at 0.
    EXPECT_EQ(dlg->m_nContextItem, 0);
}

TEST_F(OffsetsTest, TheUserLocaleChangesNothing)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "locale de_DE.UTF-8 not available";
    const QLocale savedQt;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Open();
    QStringList shown;
    Modify({QStringLiteral("48.5"), QStringLiteral("10"), QStringLiteral("-5")}, true, &shown);
    QLocale::setDefault(savedQt);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("50.00"), QStringLiteral("10.00"), QStringLiteral("-5.00")}));
    // 48.5 is read with a decimal point under a German locale too, giving offset 1.5.
    ExpectStored({1, 1.5, 0, 0});
}

TEST_F(OffsetsTest, ADatabaseErrorChangesNothingShown)
{
    Open();
    // The trigger makes every update abort with the text refused, which must reach the message.
    Sql(dbPath, {QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON database1 BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    Modify({QStringLiteral("48"), QStringLiteral("10"), QStringLiteral("-5")}, true);
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_TRUE(Messages().last().contains(QLatin1String("refused")));
    // After the failure the cells and the record's offset keep their old values, and the row stays
    // selected.
    EXPECT_EQ(Cell(5), QStringLiteral("10.00"));  // a*: untouched
    EXPECT_EQ(dlg->m_list->RecordOf(0)->m_fOffsetL, 0.0f);
    EXPECT_EQ(dlg->m_nContextItem, 0);
}

TEST_F(OffsetsTest, ARowThatLeftTheFileIsNotShownAsChanged)
{
    Open();
    Sql(dbPath, {QStringLiteral("DELETE FROM database1")});
    Modify({QStringLiteral("48"), QStringLiteral("10"), QStringLiteral("-5")}, true);
    // With the row gone the update changes nothing; the dialog reports IDS_ROW_GONE, rereads the
    // file and clears the context row.
    EXPECT_EQ(Messages(), QStringList{LoadResString(IDS_ROW_GONE)});
    // The list is read again from the file, which holds nothing now.
    EXPECT_EQ(dlg->m_list->rowCount(), 0);
    EXPECT_EQ(dlg->m_nContextItem, -1);
    EXPECT_EQ(Rows(dbPath, QStringLiteral("SELECT COUNT(*) FROM database1")).Value(0).toInt(), 0);
}

} // namespace
