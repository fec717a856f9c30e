// The illuminant and observer dialog and its command.

#include "settings_fixture.h"

#include "LightDegreeSet.h"
#include "ViewSettingsDialogs.h"

#include <QCheckBox>
#include <QComboBox>

using namespace settingstest;

namespace {

// Fixture for the illuminant dialog; every test starts with no setup file, so the dialog falls
// back to the document's values until a test writes keys of its own.
class LightDegreeSetTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The dialog's own defaults, not the default file's.
        QFile::remove(SetupIniPath());
    }
    // Writes each key/value pair into the "setup" section of the setup file. The ASSERT in this
    // void helper only leaves the helper, so the calling test carries on after a failed write.
    void writeSetup(std::initializer_list<std::pair<const char*, const char*>> keys)
    {
        for (const auto& [key, value] : keys)
            ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("setup"), QLatin1String(key),
                                                  QLatin1String(value), SetupIniPath()));
    }
    // Reads the eight keys back in a fixed order: set 1's illuminant and degree, then the on flag,
    // illuminant and degree for set 2, then the same three for set 3. Every expected list below
    // follows this order.
    QStringList eightKeys() const
    {
        QStringList values;
        for (const char* key : {"m_nGyType", "Degree_mode", "datastyle2", "m_nGyType2", "Degree_mode2",
                                "datastyle3", "m_nGyType3", "Degree_mode3"})
            values << Ini(QStringLiteral("setup"), QLatin1String(key));
        return values;
    }
};

// Without the keys (a first start) the dialog opens on the sets every result
// is computed under, and OK keeps them.
TEST_F(LightDegreeSetTest, WithoutSettingsFileTheDialogOpensOnTheSetsInEffect)
{
    // The document made new without the keys: A/10°, sets 2 and 3 off.
    ASSERT_EQ(doc->m_nGyType[0], 0);
    // Degree mode 0 shows as index 1 ("10゜") and mode 1 as index 0 ("2゜"), as the checks below
    // bear out.
    ASSERT_EQ(doc->m_nDegreeMode[0], 0);
    {
        // The dialog is scoped so that it is destroyed before the second half builds a new one on
        // the same document.
        CLIGHTDEGREESET dlg(*doc);
        EXPECT_EQ(dlg.List(1034)->currentText(), "A");
        EXPECT_EQ(dlg.List(1035)->currentIndex(), 1);   // "10゜"
        EXPECT_FALSE(dlg.Set2()->isChecked());
        EXPECT_FALSE(dlg.Set3()->isChecked());
        EXPECT_FALSE(dlg.Set3()->isEnabled());
        // Lists 1036–1039 belong to sets 2 and 3, so they stay disabled while set 2 is off.
        for (int id = 1036; id <= 1039; ++id)
            EXPECT_FALSE(dlg.List(id)->isEnabled()) << id;
        ASSERT_EQ(Click(dlg, "IDOK"), IDOK);
        // With both extra sets off, OK still writes all eight keys, each one "0" here.
        EXPECT_EQ(eightKeys(), (QStringList{"0", "0", "0", "0", "0", "0", "0", "0"}));
        EXPECT_EQ(doc->m_nGyType[0], 0);
        EXPECT_EQ(doc->m_nDegreeMode[0], 0);
    }

    // Other sets in effect: C/2°, D65/10°, A/2°.
    QFile::remove(SetupIniPath());
    doc->m_nGyType[0] = 1;
    doc->m_nDegreeMode[0] = 1;
    // m_nDataStyle[0] turns set 2 on and m_nDataStyle[1] turns set 3 on. They are stored as
    // datastyle2 and datastyle3.
    doc->m_nDataStyle[0] = 1;
    doc->m_nGyType[1] = 4;
    doc->m_nDegreeMode[1] = 0;
    doc->m_nDataStyle[1] = 1;
    doc->m_nGyType[2] = 0;
    doc->m_nDegreeMode[2] = 1;
    CLIGHTDEGREESET dlg(*doc);
    EXPECT_EQ(dlg.List(1034)->currentText(), "C");
    EXPECT_EQ(dlg.List(1035)->currentIndex(), 0);   // "2゜"
    EXPECT_TRUE(dlg.Set2()->isChecked());
    EXPECT_EQ(dlg.List(1036)->currentText(), "D65");
    EXPECT_TRUE(dlg.Set3()->isChecked());
    EXPECT_EQ(dlg.List(1039)->currentIndex(), 0);
    ASSERT_EQ(Click(dlg, "IDOK"), IDOK);
    // Trace: C is code 1 and 2° is mode 1, giving "1","1". Set 2 is on with code 4 (D65) and mode
    // 0. Set 3 is on with A (0) and mode 1.
    EXPECT_EQ(eightKeys(), (QStringList{"1", "1", "1", "4", "0", "1", "0", "1"}));
}

TEST_F(LightDegreeSetTest, ChoicesAreStoredInFileAndDocumentWithD65AsFour)
{
    const qsizetype before = AuditLines().size();
    CLIGHTDEGREESET dlg(*doc);
    dlg.Set2()->click();
    dlg.Set3()->click();
    dlg.List(1034)->setCurrentIndex(2);
    // setCurrentIndex does not raise QComboBox::activated, so the signal is emitted by hand, as a
    // user's pick would raise it.
    emit dlg.List(1034)->activated(2);
    dlg.List(1037)->setCurrentIndex(0);
    emit dlg.List(1037)->activated(0);
    dlg.List(1038)->setCurrentIndex(0);
    ASSERT_EQ(Click(dlg, "IDOK"), IDOK);
    // Illuminant index 2 is stored as code 4 (D65), and degree index 0 on set 2 becomes mode 1.
    EXPECT_EQ(eightKeys(), (QStringList{"4", "0", "1", "0", "1", "1", "0", "0"}));
    EXPECT_EQ(doc->m_nGyType[0], 4);
    EXPECT_EQ(doc->m_nDataStyle[0], 1);
    EXPECT_EQ(doc->m_nDataStyle[1], 1);
    EXPECT_EQ(doc->m_nDegreeMode[1], 1);
    // The audit lines the dialog adds appear in order. The third one carries the chosen
    // illuminant's name.
    EXPECT_EQ(AuditLinesFrom(before),
              (QStringList{Res(281), Res(283), Res(285) + "D65", Res(288) + Res(23027), Res(291)}));
}

// The file turns both extra sets on, with set 3 on D65. Clicking set 2 turns it off.
TEST_F(LightDegreeSetTest, SwitchingSetTwoOffClearsSetThree)
{
    writeSetup({{"datastyle2", "1"}, {"datastyle3", "1"}, {"m_nGyType3", "4"}});
    CLIGHTDEGREESET dlg(*doc);
    EXPECT_TRUE(dlg.Set3()->isChecked());
    EXPECT_EQ(dlg.List(1038)->currentText(), "D65");
    dlg.Set2()->click();
    EXPECT_FALSE(dlg.Set3()->isChecked());
    EXPECT_FALSE(dlg.Set3()->isEnabled());
    ASSERT_EQ(Click(dlg, "IDOK"), IDOK);
    EXPECT_EQ(Ini("setup", "datastyle2"), "0");
    EXPECT_EQ(Ini("setup", "datastyle3"), "0");
    // Only the on flag is cleared; set 3's stored illuminant stays 4.
    EXPECT_EQ(Ini("setup", "m_nGyType3"), "4");
}

TEST_F(LightDegreeSetTest, TypeWithoutD65KeepsAStoredD65)
{
    // Type 1284 offers A and C only: a stored D65 shows no selection and
    // stays D65; other stored codes show and become A.
    writeSetup({{"m_nGyType", "4"}, {"m_nGyType2", "7"}});
    doc->m_nModelCode = 1284;
    CLIGHTDEGREESET dlg(*doc);
    // The combo holds two entries and has no D65 to select, so code 4 leaves the index at -1.
    EXPECT_EQ(dlg.List(1034)->count(), 2);
    EXPECT_EQ(dlg.List(1034)->currentIndex(), -1);
    EXPECT_EQ(dlg.List(1036)->currentText(), "A");
    ASSERT_EQ(Click(dlg, "IDOK"), IDOK);
    EXPECT_EQ(Ini("setup", "m_nGyType"), "4");
    // Code 7 is not offered, so set 2 shows A and OK writes 0 in its place.
    EXPECT_EQ(Ini("setup", "m_nGyType2"), "0");
    EXPECT_EQ(doc->m_nGyType[0], 4);
}

TEST_F(LightDegreeSetTest, SingleSetTypesShowOnlySetOneButWriteAllKeys)
{
    // Keys for hidden sets stay as the file has them: Degree_mode 1, set 2 on, set 2 on code 1. OK
    // writes them back unchanged.
    writeSetup({{"datastyle2", "1"}, {"Degree_mode", "1"}, {"m_nGyType2", "1"}});
    for (int type : {1281, 1283, 1285}) {
        SCOPED_TRACE(type);
        doc->m_nModelCode = uint16_t(type);
        CLIGHTDEGREESET dlg(*doc);
        EXPECT_FALSE(dlg.List(1034)->isHidden());
        for (int id = 1035; id <= 1039; ++id)
            EXPECT_TRUE(dlg.List(id)->isHidden()) << id;
        EXPECT_TRUE(dlg.Set2()->isHidden());
        EXPECT_TRUE(dlg.Set3()->isHidden());
        ASSERT_EQ(Click(dlg, "IDOK"), IDOK);
        // Set 1's illuminant, missing from the file, is the document's A.
        EXPECT_EQ(eightKeys(), (QStringList{"0", "1", "1", "1", "0", "0", "0", "0"}));
    }
}

// Cancel must leave the file byte for byte as it was and the document's code at 0, and it must add
// exactly one audit line.
TEST_F(LightDegreeSetTest, CancelChangesNothing)
{
    writeSetup({{"m_nGyType", "0"}});
    const QByteArray file = ReadAll(SetupIniPath());
    doc->m_nGyType[0] = 0;
    const qsizetype before = AuditLines().size();
    CLIGHTDEGREESET dlg(*doc);
    // The index changes before Cancel, so the pending choice is the thing that must be thrown
    // away.
    dlg.List(1034)->setCurrentIndex(2);
    EXPECT_EQ(Click(dlg, "IDCANCEL"), IDCANCEL);
    EXPECT_EQ(ReadAll(SetupIniPath()), file);
    EXPECT_EQ(doc->m_nGyType[0], 0);
    EXPECT_EQ(AuditLinesFrom(before), QStringList{Res(292)});
}

// Installs the real settings dialogs so that OnIlluminantSetting opens the dialog through the
// queued modal handler.
TEST_F(LightDegreeSetTest, CommandRebuildsTheListWhenThereIsAStandard)
{
    frame->SetSettingsDialogs(CreateSettingsDialogs(*frame));
    // Each run queues a handler that toggles set 2 and presses OK, then runs the command.
    const auto runOk = [this] {
        prompts.QueueModal([](QDialog& d) {
            auto& dlg = dynamic_cast<CLIGHTDEGREESET&>(d);
            dlg.Set2()->click();
            return Click(dlg, "IDOK");
        });
        frame->OnIlluminantSetting();
    };
    runOk();   // no standard yet: nothing to rebuild
    EXPECT_EQ(view.rebuilds, 0);
    // The first run turned set 2 on, and the command copied that into the document's
    // m_nDataStyle[0].
    EXPECT_EQ(doc->m_nDataStyle[0], 1);

    MeasureStandardAndSample();
    const qsizetype before = AuditLines().size();
    runOk();
    // With a measured standard, the command rebuilds the result list once and refreshes once. Its
    // audit lines open with Res(181) and close with Res(182).
    EXPECT_EQ(view.rebuilds, 1);
    EXPECT_EQ(view.refreshes, 1);
    const QStringList lines = AuditLinesFrom(before);
    EXPECT_EQ(lines.first(), Res(181));
    EXPECT_EQ(lines.last(), Res(182));
}

} // namespace

namespace {

// Same settings fixture, but with a real view whose result list can be read.
class LightDegreeSetViewTest : public RealViewTest
{
};

TEST_F(LightDegreeSetViewTest, ResultListShowsTheSetsAfterOk)
{
    frame->SetSettingsDialogs(CreateSettingsDialogs(*frame));
    MeasureStandardAndSample();
    realView->RebuildResultList();
    // One standard and one sample give two rows while only set 1 is on.
    ASSERT_EQ(realView->ResultRowCount(), 2);
    prompts.QueueModal([](QDialog& d) {
        auto& dlg = dynamic_cast<CLIGHTDEGREESET&>(d);
        // No activated signal is raised here; OK takes the lists' current indices as they stand.
        dlg.List(1034)->setCurrentIndex(2);   // D65
        dlg.Set2()->click();
        dlg.List(1036)->setCurrentIndex(0);   // A
        dlg.List(1037)->setCurrentIndex(0);   // 2゜
        dlg.Set3()->click();
        dlg.List(1038)->setCurrentIndex(1);   // C
        return Click(dlg, "IDOK");
    });
    frame->OnIlluminantSetting();
    // Three sets make three rows for each of the two records, so the list grows from 2 rows to 6.
    ASSERT_EQ(realView->ResultRowCount(), 6);
    QStringList labels;
    for (int r = 0; r < 6; ++r)
        labels << realView->ResultCellText(r, 2);
    // Rows are grouped by record, one row per set. Set 3's degree is left at the default index and
    // reads 10°.
    EXPECT_EQ(labels, (QStringList{"D65/10°", "A/2°", "C/10°", "D65/10°", "A/2°", "C/10°"}));
}

} // namespace
