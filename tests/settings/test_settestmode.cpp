// The test standard dialog and its command.

#include "settings_fixture.h"

#include "SetTestMode.h"
#include "ViewSettingsDialogs.h"

#include <QRadioButton>
#include <QRegularExpression>

using namespace settingstest;

namespace {

// SetUp replaces both calibration routines with stubs that only record their order and return
// blackResult or IDOK; they never touch Link(), so the done flags change only through the command
// itself.
class SetTestModeTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        frame->SetSettingsDialogs(CreateSettingsDialogs(*frame));
        frame->m_fnRunBlackCalibration = [this] {
            calibrations << "black";
            return blackResult;
        };
        frame->m_fnRunWhiteCalibration = [this] {
            calibrations << "white";
            return IDOK;
        };
        // Marks both calibrations as done, so tests can see the command clear them (1 → 0).
        frame->Link().TakeCalibrationResults(1, 1);
    }
    // Runs the command; the dialog is answered by choosing a standard (0
    // ASTM, 1 ISO, -1 none) and pressing OK, or with Esc.
    void run(int standard, bool ok = true)
    {
        prompts.QueueModal([standard, ok](QDialog& d) {
            auto& dlg = dynamic_cast<Csettestmode&>(d);
            // -1 clicks nothing, leaving the dialog's own choice in place.
            if (standard == 0)
                dlg.Astm()->click();
            else if (standard == 1)
                dlg.Iso()->click();
            if (!ok) {
                // Escape: the dialog is rejected and IDCANCEL is returned as the modal result.
                dlg.reject();
                return IDCANCEL;
            }
            // The dialog's OK is the button named "IDC_1003".
            return Click(dlg, "IDC_1003");
        });
        frame->OnTestStandard();
    }

    QStringList calibrations;
    int blackResult = IDOK;
};

// Escape still forces measure method 1 and test mode 0, keeps haze mode and ignores the ISO click;
// the file was removed first, so its absence proves nothing was written.
TEST_F(SetTestModeTest, EscapeForcesTransmissionAndSciWithoutSaving)
{
    QFile::remove(SetupIniPath());
    doc->m_nMeasureMethod = 0;
    doc->m_nTestMode = 2;
    doc->m_nHazeMode = 1;
    const qsizetype before = AuditLines().size();
    run(1, false);
    EXPECT_EQ(doc->m_nMeasureMethod, 1);
    EXPECT_EQ(doc->m_nTestMode, 0);
    EXPECT_EQ(doc->m_nHazeMode, 1);
    EXPECT_EQ(doc->m_nHazeStandard, 0);
    EXPECT_TRUE(prompts.MessageTexts().empty());
    EXPECT_FALSE(QFileInfo::exists(SetupIniPath()));
    EXPECT_EQ(AuditLinesFrom(before), (QStringList{Res(179), Res(273), Res(180)}));
}

// With the standard unchanged there is no prompt, the calibrations stay done and the save line
// Res(291) is logged.
TEST_F(SetTestModeTest, OkWithTheSameStandardSavesWithoutPrompt)
{
    doc->m_nHazeStandard = 1;
    const qsizetype before = AuditLines().size();
    run(-1);
    EXPECT_TRUE(prompts.MessageTexts().empty());
    EXPECT_EQ(frame->Link().BlackCalDone(), 1);
    EXPECT_EQ(frame->Link().WhiteCalDone(), 1);
    EXPECT_TRUE(calibrations.isEmpty());
    EXPECT_EQ(Ini("setup", "hazeStand"), "1");
    EXPECT_EQ(Ini("setup", "measure_method"), "1");
    EXPECT_EQ(AuditLinesFrom(before), (QStringList{Res(179), Res(273), Res(291), Res(180)}));
}

TEST_F(SetTestModeTest, ChangingTheStandardAsksToCalibrateAgain)
{
    const struct {
        int type;
        int from;
        int to;
        unsigned prompt;
        QStringList runs;
    } cases[] = {
        {1286, 0, 1, 369, {"black"}},
        {1282, 1, 0, 368, {"black"}},
        {1283, 0, 1, 370, {"white"}},
        {1285, 1, 0, 370, {"white"}},
    };
    // Types 1286 and 1282 ask with 369 or 368, run black and set the chain flag; types 1283 and
    // 1285 ask with 370 and run white alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        doc->m_nModelCode = uint16_t(c.type);
        doc->m_nHazeStandard = c.from;
        // The document and frame persist across iterations, so each case resets the done flags,
        // chain flag, log and prompts.
        frame->Link().TakeCalibrationResults(1, 1);
        frame->m_bChainWhiteCal = 0;
        calibrations.clear();
        prompts.calls.clear();
        run(c.to);
        ASSERT_EQ(prompts.MessageTexts().size(), 1u);
        EXPECT_EQ(prompts.MessageTexts()[0], Res(c.prompt));
        EXPECT_EQ(prompts.calls.back().caption, Res(41111));
        // MB_TYPEMASK keeps only the button bits, so the icon does not matter.
        EXPECT_EQ(prompts.calls.back().type & MB_TYPEMASK, MB_OKCANCEL);
        EXPECT_EQ(calibrations, c.runs);
        EXPECT_EQ(frame->m_bChainWhiteCal, c.runs.first() == "black" ? 1 : 0);
        EXPECT_EQ(frame->Link().BlackCalDone(), 0);
        EXPECT_EQ(frame->Link().WhiteCalDone(), 0);
        EXPECT_EQ(doc->m_nHazeStandard, c.to);
        EXPECT_EQ(GetRecordContext().m_nHazeStandard, c.to);
        EXPECT_EQ(Ini("setup", "hazeStand"), QString::number(c.to));
    }
}

TEST_F(SetTestModeTest, DecliningOrCancellingTheCalibrationLeavesItUndone)
{
    doc->m_nHazeStandard = 0;
    // Answers the calibration prompt: the standard still changes, but no calibration runs and the
    // done flags stay cleared.
    prompts.QueueAnswer(IDCANCEL);
    run(1);
    EXPECT_TRUE(calibrations.isEmpty());
    EXPECT_EQ(frame->Link().BlackCalDone(), 0);
    EXPECT_EQ(frame->m_bChainWhiteCal, 0);
    EXPECT_EQ(doc->m_nHazeStandard, 1);

    // The 0% calibration cancelled: no haze calibration chained.
    blackResult = IDCANCEL;
    run(0);
    EXPECT_EQ(calibrations, QStringList{"black"});
    EXPECT_EQ(frame->m_bChainWhiteCal, 0);
}

// Each manual's row for the command quotes the choices the dialog shows, as
// it shows them in that language, and no others: not the measuring method or
// the geometry the dialog keeps hidden.
TEST_F(SetTestModeTest, EachManualQuotesTheChoicesTheDialogShows)
{
    for (int language = 0; language < 3; ++language) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(LoadStringTables(frametest::BuildResources() + QStringLiteral("/strings"), language));
        const QString manual = QString::fromUtf8(
            ReadAll(QStringLiteral(ORVELA_SOURCE_DIR "/resources/help/Language%1.html").arg(language)));
        // Strips a trailing "(&X)" accelerator and any remaining '&' so the caption matches the
        // manual's text.
        const QString item = Res(20022).remove(QRegularExpression(QStringLiteral("\\(&.\\)$"))).remove(u'&');
        const QRegularExpression rowRe(QStringLiteral("<tr><td>") + QRegularExpression::escape(item)
                                       + QStringLiteral("</td><td></td><td>(.*?)</td></tr>"));
        const QRegularExpressionMatch row = rowRe.match(manual);
        ASSERT_TRUE(row.hasMatch()) << qPrintable(item);
        QStringList quoted;
        const QRegularExpression quote(QStringLiteral("\"([^\"]*)\""));
        for (auto it = quote.globalMatch(row.captured(1)); it.hasNext();)
            quoted << it.next().captured(1);

        Csettestmode dlg(*doc, *frame);
        QStringList shown;
        for (const QRadioButton* b : dlg.findChildren<QRadioButton*>()) {
            // isVisibleTo(&dlg) is used because the dialog is never shown; buttons the dialog
            // hides still count as hidden.
            if (b->isVisibleTo(&dlg) && b->isEnabled())
                shown << b->text();
        }
        quoted.sort();
        shown.sort();
        // Both lists are sorted and joined so a failure prints them side by side.
        EXPECT_EQ(quoted.join(QStringLiteral(" | ")).toStdString(), shown.join(QStringLiteral(" | ")).toStdString());
    }
}

} // namespace
