// The list and print column options dialog and its two commands.

#include "settings_fixture.h"
#include "../app/user_who_may_not_write.h"

#include "ColumnSections.h"
#include "SelectOpption.h"
#include "ViewSettingsDialogs.h"

#include <QListWidget>
#include <QTabBar>

using namespace settingstest;

namespace {

// Fixture for the column dialog: it keeps a single dialog object, so a reference returned by an
// earlier open() still refers to the same dialog after a later open() in the other mode.
class SelectOpptionTest : public SettingsTest
{
protected:
    // The frame's dialog, opened in a mode as the commands open it.
    CSelectOpption& open(int mode)
    {
        // Set before OnInitDialog so that initialisation sees the mode; these tests pair mode 0
        // with the "strsetbel" section and mode 1 with "printset".
        frame->m_nSelectOpptionMode = mode;
        // Created only on the first call; later calls reinitialise the same object instead of
        // building a new one.
        if (!dlg)
            dlg = std::make_unique<CSelectOpption>(*frame);
        // Called directly rather than through exec(), so the lists fill without a modal loop;
        // calling it again reloads the chosen list from the settings file.
        dlg->OnInitDialog();
        return *dlg;
    }
    // Makes the selection exactly the given captions; each must match one item, or the ASSERT
    // fails and returns from this helper, leaving the selection partial.
    static void select(QListWidget* list, const QStringList& texts)
    {
        list->clearSelection();
        for (const QString& t : texts) {
            const auto found = list->findItems(t, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << qPrintable(t);
            found.first()->setSelected(true);
        }
    }
    static QStringList texts(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // Writes "ncount" and the keys "0" to "n-1"; count can make "ncount" differ from the captions
    // given. Keys left over from a longer earlier write are not removed.
    void writeSection(const QString& section, const QStringList& captions, int count = -1)
    {
        WritePrivateProfileString(section, "ncount", QString::number(count < 0 ? captions.size() : count),
                                  SetupIniPath());
        for (int i = 0; i < captions.size(); ++i)
            WritePrivateProfileString(section, QString::number(i), captions[i], SetupIniPath());
    }

    std::unique_ptr<CSelectOpption> dlg;
};

// Each row maps category, tab and instrument type to the number of entries offered and the first
// and last entries; a count of 0 means that pair offers nothing.
TEST_F(SelectOpptionTest, OffersFollowTheInstrumentType)
{
    // category, tab, type -> entries, first, last
    const struct {
        int category, tab, type, count;
        const char* first;
        const char* last;
    } cases[] = {
        {0, 0, 1286, 31, "400nm", "700nm"},  {0, 0, 1281, 31, "400nm", "700nm"},
        {0, 0, 1283, 0, "", ""},             {1, 0, 1282, 32, "L*", "DENSITY K"},
        {1, 1, 1286, 29, "DL*", "(D)DENSITY K"}, {1, 2, 1286, 19, "DE*ab", "K/S(MAX)"},
        {1, 0, 1281, 0, "", ""},             {2, 0, 1286, 68, "Tint(CIE)", "EBC(z)"},
        {2, 0, 1282, 67, "Tint(CIE)", "EBC(z)"}, {2, 1, 1286, 21, "DTint(CIE)", "DClarity"},
        {2, 1, 1282, 20, "DTint(CIE)", "DT"}, {2, 0, 1281, 4, "Haze", "DT"},
        {2, 0, 1284, 4, "Haze", "DT"},       {2, 1, 1281, 0, "", ""},
    };
    for (const auto& c : cases) {
        // Labels a failure with the row, e.g. "1/2/1286".
        SCOPED_TRACE(QStringLiteral("%1/%2/%3").arg(c.category).arg(c.tab).arg(c.type).toStdString());
        const QStringList e = CSelectOpption::Entries(c.category, c.tab, c.type);
        // ASSERT here ends the whole test at the first wrong count, because first()/last() below
        // must not run on an empty list.
        ASSERT_EQ(e.size(), c.count);
        if (c.count) {
            EXPECT_EQ(e.first(), QString::fromUtf8(c.first));
            EXPECT_EQ(e.last(), QString::fromUtf8(c.last));
        }
    }
    // Matches the counts above: tab 0 of category 2 offers 68 entries for 1286 and 67 for 1282.
    EXPECT_TRUE(CSelectOpption::Entries(2, 0, 1286).contains("Clarity"));
    EXPECT_FALSE(CSelectOpption::Entries(2, 0, 1282).contains("Clarity"));
    // Fixes a position within the list, not just membership.
    EXPECT_EQ(CSelectOpption::Entries(2, 0, 1286).indexOf("K/S(400nm)"), 22);
    // Category 2 has one tab for 1281 and two for 1282, matching the empty (2,1,1281) row and the
    // 20 entries of (2,1,1282).
    EXPECT_EQ(CSelectOpption::Tabs(1, 1281).size(), 3);
    EXPECT_EQ(CSelectOpption::Tabs(2, 1281).size(), 1);
    EXPECT_EQ(CSelectOpption::Tabs(2, 1282).size(), 2);
}

// Types 1283 and 1285 show none of the three category buttons and open on "Haze", the first of the
// haze entries.
TEST_F(SelectOpptionTest, CategoryButtonsShownByType)
{
    const struct {
        int type;
        bool spectral, colour, indices;
        const char* firstOffered;
    } cases[] = {{1286, true, true, true, "400nm"}, {1281, true, false, true, "400nm"},
                 {1283, false, false, false, "Haze"}, {1285, false, false, false, "Haze"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Set before open() so that OnInitDialog sees the type.
        doc->m_nModelCode = uint16_t(c.type);
        CSelectOpption& d = open(0);
        // isHidden() is used because the dialog is never shown, so isVisible() would be false for
        // every button.
        EXPECT_EQ(!d.Button(1114)->isHidden(), c.spectral);
        EXPECT_EQ(!d.Button(1115)->isHidden(), c.colour);
        EXPECT_EQ(!d.Button(1098)->isHidden(), c.indices);
        EXPECT_EQ(d.Available()->item(0)->text(), c.firstOffered);
        EXPECT_EQ(d.windowTitle(), Res(59398));
    }
    // With 1281 the indices are the four haze entries.
    doc->m_nModelCode = 1281;
    CSelectOpption& d = open(0);
    d.Button(1098)->click();
    // The same four entries as Entries(2, 0, 1281).
    EXPECT_EQ(texts(d.Available()), (QStringList{"Haze", "Total Tran", "DHaze", "DT"}));
    // Tabs: colour space has three, a tab change refills the list.
    doc->m_nModelCode = 1286;
    // open(1) reinitialises the dialog that d refers to, so d is now in print mode.
    open(1).Button(1115)->click();
    ASSERT_EQ(d.TabBar()->count(), 3);
    // Tab 2 refills the list with the (1, 2, 1286) entries, whose first is "DE*ab".
    d.TabBar()->setCurrentIndex(2);
    EXPECT_EQ(d.Available()->item(0)->text(), "DE*ab");
    EXPECT_EQ(d.windowTitle(), Res(59399));
}

// The shipped columns of a type are all among what its dialog offers: a
// column the user removes can be chosen again.
TEST_F(SelectOpptionTest, EveryShippedColumnCanBeChosenAgain)
{
    // Removed first because QFile::copy does not overwrite an existing file; the shipped setup.ini
    // replaces the fixture's copy.
    QFile::remove(SetupIniPath());
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVELA_BINARY_DIR "/resources/setup.ini"), SetupIniPath()));
    for (int type : {1281, 1282, 1283, 1284, 1285, 1286}) {
        SCOPED_TRACE(type);
        doc->m_nModelCode = uint16_t(type);
        CSelectOpption& d = open(0);
        const QStringList shipped = texts(d.Chosen());
        EXPECT_FALSE(shipped.isEmpty());
        // What the dialog opens with (a haze-only type has no category
        // button), then every category's tabs.
        QStringList offered = texts(d.Available());
        // Hidden buttons are skipped. Offered may hold duplicates, which is harmless because only
        // contains() is used on it.
        for (int button : {1114, 1115, 1098}) {
            if (d.Button(button)->isHidden())
                continue;
            d.Button(button)->click();
            for (int tab = 0; tab < d.TabBar()->count(); ++tab) {
                d.TabBar()->setCurrentIndex(tab);
                offered += texts(d.Available());
            }
        }
        for (const QString& caption : shipped)
            EXPECT_TRUE(offered.contains(caption)) << qPrintable(caption);
    }
}

// Add (1110) skips entries already chosen but writes a Res(295)+caption line for every selected
// entry, so "410nm" is logged twice.
TEST_F(SelectOpptionTest, AddingTwiceKeepsOneEntryButLogsEachTime)
{
    writeSection("strsetbel", {});
    CSelectOpption& d = open(0);
    const qsizetype before = AuditLines().size();
    select(d.Available(), {"400nm", "410nm"});
    d.Button(1110)->click();
    select(d.Available(), {"410nm", "420nm"});
    d.Button(1110)->click();
    EXPECT_EQ(d.ChosenCaptions(), (QStringList{"400nm", "410nm", "420nm"}));
    EXPECT_EQ(AuditLinesFrom(before), (QStringList{Res(295) + "400nm", Res(295) + "410nm",
                                                   Res(295) + "410nm", Res(295) + "420nm"}));
    // Double-click adds without a line; an entry already chosen is not added.
    d.OnDblclkAvailable(0);
    d.OnDblclkAvailable(5);
    d.OnDblclkAvailable(-1);
    EXPECT_EQ(d.ChosenCaptions(), (QStringList{"400nm", "410nm", "420nm", "450nm"}));
    // Still the four Add lines, so double-clicking writes no audit line.
    EXPECT_EQ(AuditLines().size(), before + 4);
    // List mode has no limit.
    d.Available()->selectAll();
    d.Button(1110)->click();
    EXPECT_EQ(d.ChosenCaptions().size(), 31);
    EXPECT_TRUE(prompts.MessageTexts().empty());
}

// In print mode the limit is eight entries including those already chosen: 7 + 2 = 9 is refused as
// a whole, with one message, and nothing is added.
TEST_F(SelectOpptionTest, PrintLimitCountsEntriesAlreadyChosen)
{
    writeSection("printset", {"400nm", "410nm", "420nm", "430nm", "440nm", "450nm", "460nm"});
    CSelectOpption& d = open(1);
    ASSERT_EQ(d.ChosenCaptions().size(), 7);
    select(d.Available(), {"400nm", "700nm"});
    d.Button(1110)->click();
    ASSERT_EQ(prompts.MessageTexts().size(), 1u);
    EXPECT_EQ(prompts.MessageTexts()[0], Res(378));
    EXPECT_EQ(prompts.calls.back().caption, Res(41111));
    EXPECT_EQ(prompts.calls.back().type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(d.ChosenCaptions().size(), 7);

    // Index 30 is 400 + 30×10 = 700nm, which fits as the eighth entry; index 29 (690nm) would be a
    // ninth, so it is refused with a second message.
    d.OnDblclkAvailable(30);   // 700nm: the 8th
    EXPECT_EQ(d.ChosenCaptions().last(), "700nm");
    d.OnDblclkAvailable(29);
    EXPECT_EQ(d.ChosenCaptions().size(), 8);
    EXPECT_EQ(prompts.MessageTexts().size(), 2u);
}

// 1105 moves the selected entries to the top and 1108 to the bottom, keeping their order. 1106 and
// 1107 move each one a single place, and an entry at the end, or blocked by another selected entry
// there, stays put. E.g. up with X, x, Dx selected: only Dx moves, swapping with DT. The start
// list holds captions that differ only in case or prefix.
TEST_F(SelectOpptionTest, MovesTakeExactlyTheSelectedEntries)
{
    const QStringList start = {"X", "x", "DTint(CIE)", "DT", "Dx", "DX"};
    const struct {
        int button;
        QStringList selected;
        QStringList expected;
    } cases[] = {
        {1108, {"DT"}, {"X", "x", "DTint(CIE)", "Dx", "DX", "DT"}},
        {1108, {"x"}, {"X", "DTint(CIE)", "DT", "Dx", "DX", "x"}},
        {1105, {"DT", "DX"}, {"DT", "DX", "X", "x", "DTint(CIE)", "Dx"}},
        {1106, {"X", "DT", "DX"}, {"X", "x", "DT", "DTint(CIE)", "DX", "Dx"}},
        {1106, {"X", "x", "Dx"}, {"X", "x", "DTint(CIE)", "Dx", "DT", "DX"}},
        {1107, {"x", "DX"}, {"X", "DTint(CIE)", "x", "DT", "Dx", "DX"}},
        {1107, {"DTint(CIE)", "Dx", "DX"}, {"X", "x", "DT", "DTint(CIE)", "Dx", "DX"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        writeSection("strsetbel", start);
        CSelectOpption& d = open(0);
        select(d.Chosen(), c.selected);
        d.Button(c.button)->click();
        EXPECT_EQ(d.ChosenCaptions(), c.expected);
        // The moved entries stay selected; both lists are sorted because selectedItems() order is
        // not part of the check.
        QStringList selected;
        for (QListWidgetItem* item : d.Chosen()->selectedItems())
            selected << item->text();
        std::sort(selected.begin(), selected.end());
        QStringList want = c.selected;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(selected, want);
    }
}

// Remove (1111) writes a Res(296)+caption line for each removed entry; Remove all (1104) writes
// one Res(294) line with no caption.
TEST_F(SelectOpptionTest, RemoveAndRemoveAllWriteTheirLines)
{
    writeSection("strsetbel", {"L*", "a*", "b*"});
    CSelectOpption& d = open(0);
    const qsizetype before = AuditLines().size();
    select(d.Chosen(), {"L*", "b*"});
    d.Button(1111)->click();
    EXPECT_EQ(d.ChosenCaptions(), QStringList{"a*"});
    d.Button(1104)->click();
    EXPECT_TRUE(d.ChosenCaptions().isEmpty());
    EXPECT_EQ(AuditLinesFrom(before), (QStringList{Res(296) + "L*", Res(296) + "b*", Res(294)}));
}

// After OK, "ncount" is 3 and keys 0–2 are rewritten; keys 3 and 4 still hold "c*" and "h", but
// reopening reads only "ncount" entries.
TEST_F(SelectOpptionTest, SavingFewerEntriesLeavesOldKeysUnread)
{
    writeSection("strsetbel", {"L*", "a*", "b*", "c*", "h"});
    CSelectOpption& d = open(0);
    select(d.Chosen(), {"c*", "h"});
    d.Button(1111)->click();
    ASSERT_EQ(Click(d, "IDOK"), IDOK);
    EXPECT_EQ(Ini("strsetbel", "ncount"), "3");
    EXPECT_EQ(Ini("strsetbel", "2"), "b*");
    EXPECT_EQ(Ini("strsetbel", "3"), "c*");
    EXPECT_EQ(Ini("strsetbel", "4"), "h");
    EXPECT_EQ(open(0).ChosenCaptions(), (QStringList{"L*", "a*", "b*"}));
}

// The frame's table holds 15 places: of 20 captions it takes the first 15, the last of them 400 +
// 14×10 = 540nm. The file itself keeps all 20.
TEST_F(SelectOpptionTest, PrintModeFillsTheFramesTableWithinItsFifteenPlaces)
{
    QStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty << QStringLiteral("%1nm").arg(400 + 10 * i);
    writeSection("printset", twenty);
    CSelectOpption& d = open(1);
    EXPECT_EQ(d.ChosenCaptions().size(), 20);
    EXPECT_EQ(frame->m_nPrintParamCount, 15);
    EXPECT_EQ(frame->m_strPrintParams[14], "540nm");
    ASSERT_EQ(Click(d, "IDOK"), IDOK);
    EXPECT_EQ(frame->m_nPrintParamCount, 15);
    EXPECT_EQ(Ini("printset", "ncount"), "20");

    // A short list clears the places after it.
    writeSection("printset", {"L*", "DE*ab"});
    CSelectOpption& again = open(1);
    // Clicked with nothing selected; both entries remain, as the count of 2 shows.
    again.Button(1111)->click();
    ASSERT_EQ(Click(again, "IDOK"), IDOK);
    EXPECT_EQ(frame->m_nPrintParamCount, 2);
    EXPECT_EQ(frame->m_strPrintParams[1], "DE*ab");
    EXPECT_TRUE(frame->m_strPrintParams[2].isEmpty());
}

// The Remove-all line comes before 'before', so after Cancel only Res(292) is new, and the file
// bytes are unchanged.
TEST_F(SelectOpptionTest, CancelWritesNothing)
{
    writeSection("strsetbel", {"L*"});
    const QByteArray file = ReadAll(SetupIniPath());
    CSelectOpption& d = open(0);
    d.Button(1104)->click();
    const qsizetype before = AuditLines().size();
    EXPECT_EQ(Click(d, "IDCANCEL"), IDCANCEL);
    EXPECT_EQ(ReadAll(SetupIniPath()), file);
    EXPECT_EQ(AuditLinesFrom(before), QStringList{Res(292)});
}

// With the program's result view.
class SelectOpptionViewTest : public RealViewTest
{
};

TEST_F(SelectOpptionViewTest, ListColumnsFollowAfterOk)
{
    frame->SetSettingsDialogs(CreateSettingsDialogs(*frame));
    MeasureStandardAndSample();
    realView->RebuildResultList();
    const qsizetype before = AuditLines().size();
    // OnListOptions runs the dialog modally; this queued lambda answers it.
    prompts.QueueModal([](QDialog& d) {
        auto& dlg = dynamic_cast<CSelectOpption&>(d);
        dlg.Button(1104)->click();
        dlg.OnDblclkAvailable(30);   // 700nm
        dlg.Button(1115)->click();
        // After switching to the colour button, index 0 is "L*", the first of Entries(1, 0, 1286).
        dlg.OnDblclkAvailable(0);    // L*
        return Click(dlg, "IDOK");
    });
    frame->OnListOptions();
    const QStringList captions = Captions();
    // The first four columns are fixed; the chosen ones follow them.
    EXPECT_EQ(captions.mid(4), (QStringList{"700nm", "L*"}));
    ASSERT_EQ(realView->ResultRowCount(), 2);
    EXPECT_EQ(realView->ResultCellText(0, 4), QStringLiteral("74.00"));   // 700 nm of the standard
    EXPECT_FALSE(realView->ResultCellText(1, 5).isEmpty());
    EXPECT_EQ(AuditLinesFrom(before).first(), Res(187));
    EXPECT_EQ(AuditLinesFrom(before).last(), Res(188));

    // An empty choice leaves the four fixed columns.
    prompts.QueueModal([](QDialog& d) {
        // Found by object name rather than Button(); it is the same Remove-all button, 1104.
        d.findChild<QPushButton*>("IDC_1104")->click();
        return Click(d, "IDOK");
    });
    frame->OnListOptions();
    EXPECT_EQ(Captions().size(), 4);

    // Print mode leaves the list alone.
    WritePrivateProfileString("printset", "ncount", "0", SetupIniPath());
    prompts.QueueModal([](QDialog& d) {
        dynamic_cast<CSelectOpption&>(d).OnDblclkAvailable(0);
        return Click(d, "IDOK");
    });
    const qsizetype print = AuditLines().size();
    frame->OnPrintOptions();
    EXPECT_EQ(Captions().size(), 4);
    EXPECT_EQ(frame->m_nPrintParamCount, 1);
    EXPECT_EQ(AuditLinesFrom(print).first(), Res(189));
    EXPECT_EQ(AuditLinesFrom(print).last(), Res(190));
}

// A program folder the user may not write (an install of another user):
// the columns chosen are the result list's for the run, also when the list
// loads its columns again (as it does once the instrument has said its
// type), and the dialog opened again shows them; setup.ini stays as it was,
// and the log does not say that the settings were saved.
TEST_F(SelectOpptionViewTest, ColumnsChosenWhereSetupIniCannotBeWrittenAreInForceForTheRun)
{
    frame->SetSettingsDialogs(CreateSettingsDialogs(*frame));
    // The expected columns are the type's shipped section with "400nm" appended; the check below
    // makes sure the section was not empty.
    const QStringList chosen = ReadColumnSection(SetupIniPath(), ResultColumnSection(1286)) << "400nm";
    ASSERT_GT(chosen.size(), 1);
    const QByteArray file = ReadAll(SetupIniPath());
    // Skipped where the write-denied user cannot be set up.
    frametest::UserWhoMayNotWrite user(home.path(), {docs.path(), runtime.path()});
    if (!user.Active())
        GTEST_SKIP() << user.why.toStdString();

    const qsizetype before = AuditLines().size();
    prompts.QueueModal([](QDialog& d) {
        auto& dlg = dynamic_cast<CSelectOpption&>(d);
        const auto found = dlg.Available()->findItems("400nm", Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1);
        if (!found.isEmpty())
            found.first()->setSelected(true);
        dlg.Button(CSelectOpption::IDC_ADD)->click();
        return Click(dlg, "IDOK");
    });
    frame->OnListOptions();
    EXPECT_EQ(Captions().mid(4), chosen);
    // Between the opening and closing lines there is only the Add line and no save line.
    EXPECT_EQ(AuditLinesFrom(before), (QStringList{Res(187), Res(295) + "400nm", Res(188)}));
    EXPECT_EQ(ReadAll(SetupIniPath()), file);

    // Reloading the columns must not fall back to the file, which still lacks "400nm".
    realView->LoadParameterColumns();
    EXPECT_EQ(Captions().mid(4), chosen);
    QStringList shown;
    prompts.QueueModal([&shown](QDialog& d) {
        shown = dynamic_cast<CSelectOpption&>(d).ChosenCaptions();
        return Click(d, "IDCANCEL");
    });
    frame->OnListOptions();
    EXPECT_EQ(shown, chosen);
    EXPECT_EQ(Captions().mid(4), chosen);
}

} // namespace
