// The document: standard, samples, current colour, counts and life cycle.

#include "test_doc_fixture.h"

#include "Color.h"
#include "Norm.h"
#include "Press.h"
#include "SourceColor.h"

#include <cstring>

using namespace doctest;

namespace {

class DocTest : public DocFixture {};

TEST_F(DocTest, SampleNamesFollowTheAutomaticNamingRule)
{
    doc.SetHazeStandard(1.0f, 90.0f, 0);
    frame.autoName = true;
    for (int k = 0; k < 1000; ++k)
        doc.AddHazeSample(1.0f + 0.001f * float(k), 90.0f, 0);
    ASSERT_EQ(doc.m_listSamples.size(), 1000);
    EXPECT_EQ(doc.m_listSamples[0]->m_strName, u"Sample001");
    EXPECT_EQ(doc.m_listSamples[1]->m_strName, u"Sample002");
    EXPECT_EQ(doc.m_listSamples[2]->m_strName, u"Sample003");
    EXPECT_EQ(doc.m_listSamples[998]->m_strName, u"Sample999");
    EXPECT_EQ(doc.m_listSamples[999]->m_strName, u"Sample1000");
    EXPECT_EQ(doc.m_pStandard->m_nSampleCount, 1000);

    frame.autoName = false;
    Spectrum s(50.0f);
    doc.AddColorSample(s.v, s.v, TestModeSci, 0);
    doc.AddHazeSample(2.0f, 90.0f, 0);
    EXPECT_EQ(doc.m_listSamples[1000]->m_strName, u"Sample");
    EXPECT_EQ(doc.m_listSamples[1001]->m_strName, u"Sample");
}

TEST_F(DocTest, HazeRecordsHoldTheReadingAndItsTimeStamp)
{
    frame.standardName = QStringLiteral("H1");
    doc.SetHazeStandard(2.5f, 90.0f, 1700000000);
    const CSourceColor* std = doc.m_pStandard;
    ASSERT_NE(std, nullptr);
    EXPECT_EQ(std->m_fHaze[0], float(0.98 * 2.5));
    EXPECT_EQ(std->m_fHaze[0], 2.45f);
    EXPECT_EQ(std->m_fHaze[1], 2.5f);
    EXPECT_EQ(std->m_fHaze[2], 2.5f);
    for (float t : std->m_fTotalTrans)
        EXPECT_EQ(t, 90.0f);
    EXPECT_EQ(std->m_dataType, DataTypeHaze);
    EXPECT_EQ(std->m_nTestMode, TestModeSci);
    EXPECT_EQ(std->m_bHaze, 1);
    EXPECT_EQ(std->m_strName, u"H1");
    EXPECT_EQ(std->m_strTestStandard, u"ASTM");
    // The time stamp is kept (a haze record is not dated 1970).
    EXPECT_EQ(std->m_nTime, 1700000000);
    EXPECT_EQ(doc.m_pCurrentColor, doc.m_pStandardColor);

    doc.m_nHazeStandard = 1;
    doc.AddHazeSample(3.0f, 88.0f, 1700000500);
    const CSourceColor* smp = doc.m_listSamples.last();
    EXPECT_EQ(smp->m_strTestStandard, u"ISO");
    EXPECT_EQ(smp->m_nTime, 1700000500);
    EXPECT_EQ(smp->m_fHaze[0], float(0.98 * 3.0));
    EXPECT_EQ(doc.m_pCurrentColor->GetStandard(), doc.m_pStandardColor);
}

TEST_F(DocTest, ANewStandardKeepsTheSamples)
{
    MakeColorDocument(3);
    const QList<CSourceColor*> before = doc.m_listSamples;
    Spectrum s(60.0f);
    doc.SetColorStandard(s.v, s.v, TestModeBoth, 5);
    EXPECT_EQ(doc.m_listSamples, before);
    EXPECT_EQ(doc.m_pStandard->m_nSampleCount, 3);
    EXPECT_EQ(doc.m_pStandardColor->m_nSampleCount, 3);
    EXPECT_EQ(doc.m_pStandard->m_nTestMode, TestModeBoth);
    EXPECT_EQ(doc.m_pCurrentColor, doc.m_pStandardColor);
    EXPECT_EQ(doc.m_pStandardColor->GetStandard(), nullptr);
}

TEST_F(DocTest, MakeStandardSwapsTheSampleWithTheStandard)
{
    MakeColorDocument(3);
    CSourceColor* oldStandard = doc.m_pStandard;
    CSourceColor* first = doc.m_listSamples[0];
    CSourceColor* second = doc.m_listSamples[1];
    CSourceColor* third = doc.m_listSamples[2];
    ASSERT_TRUE(SaveAs(QStringLiteral("saved.lus")));

    ASSERT_TRUE(doc.MakeStandard(second));
    EXPECT_EQ(doc.m_pStandard, second);
    EXPECT_EQ(doc.m_listSamples, (QList<CSourceColor*>{first, oldStandard, third}));
    EXPECT_EQ(second->m_nSampleCount, 3);
    EXPECT_EQ(doc.m_pStandardColor->m_nSampleCount, 3);
    EXPECT_EQ(doc.m_pStandardColor->m_strName, u"S2");
    EXPECT_EQ(doc.m_pCurrentColor, doc.m_pStandardColor);
    EXPECT_TRUE(doc.IsDirty());

    // The standard itself and a foreign record change nothing.
    EXPECT_FALSE(doc.MakeStandard(second));
    CSourceColor stranger;
    EXPECT_FALSE(doc.MakeStandard(&stranger));
    EXPECT_EQ(doc.m_pStandard, second);
}

TEST_F(DocTest, CurrentColourFollowsAddAndRemove)
{
    MakeColorDocument(2);
    EXPECT_EQ(doc.m_pCurrentColor->GetStandard(), doc.m_pStandardColor);
    EXPECT_EQ(doc.m_pCurrentColor->m_strName, u"S2");
    ASSERT_TRUE(SaveAs(QStringLiteral("saved.lus")));

    // Another sample is left: the current colour is the last one, uncompared.
    ASSERT_EQ(doc.RemoveSample(doc.m_listSamples[1]), 1);
    ASSERT_NE(doc.m_pCurrentColor, doc.m_pStandardColor);
    EXPECT_EQ(doc.m_pCurrentColor->m_strName, u"S1");
    EXPECT_EQ(doc.m_pCurrentColor->GetStandard(), nullptr);
    EXPECT_EQ(doc.m_pStandard->m_nSampleCount, 1);
    EXPECT_EQ(doc.m_pStandardColor->m_nSampleCount, 1);

    // The only sample removed: the standard colour is current again.
    ASSERT_EQ(doc.RemoveSample(doc.m_listSamples[0]), 1);
    EXPECT_EQ(doc.m_pCurrentColor, doc.m_pStandardColor);
    EXPECT_EQ(doc.m_pStandard->m_nSampleCount, 0);
    EXPECT_FALSE(doc.IsDirty());

    CSourceColor stranger;
    EXPECT_EQ(doc.RemoveSample(&stranger), 0);
    EXPECT_EQ(doc.RemoveSample(nullptr), 0);
}

TEST_F(DocTest, CurrentAndStandardColourOwnership)
{
    MakeColorDocument(1);
    ASSERT_TRUE(SaveAs(QStringLiteral("saved.lus")));
    // The standard colour as current colour is accepted and not freed twice.
    doc.SetCurrentColor(doc.m_pStandardColor);
    doc.SetCurrentColor(new CColor(*doc.m_listSamples[0], 0, 0, doc.m_pStandardColor));
    EXPECT_FALSE(doc.IsDirty());

    // The current colour itself can become the standard colour.
    CColor* current = doc.m_pCurrentColor;
    EXPECT_EQ(doc.SetStandardColor(current), current);
    EXPECT_EQ(doc.m_pStandardColor, current);
    EXPECT_EQ(doc.m_pCurrentColor, current);
    EXPECT_TRUE(doc.IsDirty());

    doc.DeleteAllSamples();
    EXPECT_TRUE(doc.m_listSamples.isEmpty());
    EXPECT_NE(doc.m_pStandard, nullptr);
}

// A clarity on its way goes into the record it was asked for, and into the
// colour shown of that record, also when its row was clicked meanwhile; the
// colour of another row keeps what its own record holds. Only the press the
// record awaits fills it, and one that failed leaves it as it is.
TEST_F(DocTest, AClarityOnItsWayCompletesItsRecordAndTheColourShownOfIt)
{
    MakeColorDocument(2);
    CSourceColor* s1 = doc.m_listSamples[0];
    CSourceColor* s2 = doc.m_listSamples[1];
    const auto click = [&](CSourceColor* record) {
        doc.SetCurrentColor(new CColor(*record, 0, 0, doc.m_pStandardColor), record);
    };
    const auto press = [] { return std::make_shared<CPress>(CPress::Kind::Clarity); };

    auto p = press();
    doc.AwaitClarity(s2, p);
    click(s1);
    click(s2);
    p->CameClarity(61.5f);
    EXPECT_FALSE(doc.TakeClarity(*press())) << "another press filled the record";
    ASSERT_TRUE(doc.TakeClarity(*p));
    EXPECT_EQ(s2->m_fClarity, 61.5f);
    EXPECT_EQ(doc.m_pCurrentColor->m_fClarity, 61.5f) << "the clicked row of the record shows another clarity";
    EXPECT_EQ(s1->m_fClarity, 0.0f);
    EXPECT_FALSE(doc.IsAwaitingClarity());
    EXPECT_FALSE(doc.TakeClarity(*p)) << "taken twice";

    s2->m_fClarity = 0.0f;
    click(s2);
    p = press();
    doc.AwaitClarity(s2, p);
    click(s1);
    p->CameClarity(42.0f);
    ASSERT_TRUE(doc.TakeClarity(*p));
    EXPECT_EQ(s2->m_fClarity, 42.0f);
    EXPECT_EQ(doc.m_pCurrentColor->m_fClarity, 0.0f) << "another row's colour took the clarity";

    p = press();
    doc.AwaitClarity(s1, p);
    p->Failed(376);
    EXPECT_FALSE(doc.TakeClarity(*p));
    EXPECT_EQ(s1->m_fClarity, 0.0f);
    EXPECT_FALSE(doc.IsAwaitingClarity());
}

// The record awaiting its clarity changes its role under 设为标样, under the
// ASTM and the ISO test standard: a sample made the standard takes its
// clarity as the standard (record and colour), and the samples are judged
// against it; a standard made a sample again takes its own. A standard
// replaced by one from elsewhere leaves the document with its wait.
TEST_F(DocTest, AClarityFillsItsRecordWhateverRoleTheRecordTookMeanwhile)
{
    for (const int hazeStandard : {0, 1}) {
        SCOPED_TRACE(hazeStandard ? "ISO" : "ASTM");
        doc.DeleteAllSamples();
        doc.m_nHazeStandard = hazeStandard;
        MakeColorDocument(2);
        CSourceColor* oldStandard = doc.m_pStandard;
        CSourceColor* s1 = doc.m_listSamples[0];
        CSourceColor* s2 = doc.m_listSamples[1];
        s1->m_fClarity = 80.0f;
        oldStandard->m_fClarity = 90.0f;
        auto p = std::make_shared<CPress>(CPress::Kind::Clarity);
        doc.AwaitClarity(s2, p);
        ASSERT_TRUE(doc.MakeStandard(s2));
        EXPECT_TRUE(doc.IsAwaitingClarity()) << "设为标样 forgot the clarity on its way";
        // A row clicked: compared with the new standard.
        doc.SetCurrentColor(new CColor(*s1, 0, 0, doc.m_pStandardColor), s1);
        p->CameClarity(61.5f);
        ASSERT_TRUE(doc.TakeClarity(*p));
        EXPECT_EQ(doc.m_pStandard, s2);
        EXPECT_EQ(s2->m_fClarity, 61.5f);
        EXPECT_EQ(doc.m_pStandardColor->m_fClarity, 61.5f);
        EXPECT_FLOAT_EQ(doc.m_pCurrentColor->m_fDClarity, 80.0f - 61.5f) << "the row shown is judged against 0";
        const CColor asListed(*oldStandard, 0, 0, doc.m_pStandardColor);
        EXPECT_FLOAT_EQ(asListed.m_fDClarity, 90.0f - 61.5f);

        // The standard's clarity on its way, a sample made the standard: the
        // old standard, a sample now, takes it.
        p = std::make_shared<CPress>(CPress::Kind::Clarity);
        doc.SetCurrentColor(doc.m_pStandardColor);
        doc.AwaitClarity(doc.m_pStandard, p);
        ASSERT_TRUE(doc.MakeStandard(s1));
        p->CameClarity(55.0f);
        ASSERT_TRUE(doc.TakeClarity(*p));
        EXPECT_EQ(s2->m_fClarity, 55.0f);
        EXPECT_EQ(doc.m_pStandardColor->m_fClarity, 80.0f);

        // Replaced by a standard from elsewhere: nothing awaits any more.
        p = std::make_shared<CPress>(CPress::Kind::Clarity);
        doc.SetCurrentColor(doc.m_pStandardColor);
        doc.AwaitClarity(doc.m_pStandard, p);
        auto* other = new CSourceColor(*s2);
        doc.ReplaceStandard(other, new CColor(*other, 0, 0, nullptr));
        EXPECT_FALSE(doc.IsAwaitingClarity());
        EXPECT_EQ(doc.m_pStandard, other);
        p->CameClarity(1.0f);
        EXPECT_FALSE(doc.TakeClarity(*p));
    }
}

// Another illuminant and observer for set 1: the standard colour and the
// compared colour give what colours built anew under the set give.
TEST_F(DocTest, ANewFirstSetReachesTheStandardAndTheComparedColour)
{
    MakeColorDocument(2);
    CColor* current = doc.m_pCurrentColor;
    const float oldDa = current->m_resSci.m_fDa;
    doc.m_nGyType[0] = IllD65;
    doc.m_nDegreeMode[0] = 1;
    doc.ApplyFirstSetToColors();
    ASSERT_EQ(doc.m_pCurrentColor, current);

    const CColor standard(*doc.m_pStandard, 1, IllD65, nullptr);
    EXPECT_EQ(doc.m_pStandardColor->m_nIlluminant, IllD65);
    EXPECT_EQ(doc.m_pStandardColor->m_nObserver, 1);
    EXPECT_FLOAT_EQ(doc.m_pStandardColor->m_resSci.m_fA, standard.m_resSci.m_fA);
    EXPECT_FLOAT_EQ(doc.m_pStandardColor->m_fHaze[2], standard.m_fHaze[2]);

    const CColor sample(*doc.m_listSamples[1], 1, IllD65, doc.m_pStandardColor);
    EXPECT_EQ(current->m_nIlluminant, IllD65);
    EXPECT_NE(current->m_resSci.m_fDa, oldDa);
    EXPECT_FLOAT_EQ(current->m_resSci.m_fA, sample.m_resSci.m_fA);
    EXPECT_FLOAT_EQ(current->m_resSci.m_fDa, sample.m_resSci.m_fDa);
    EXPECT_FLOAT_EQ(current->m_resSci.m_fDEab, sample.m_resSci.m_fDEab);
    EXPECT_EQ(current->m_resSci.m_strVerdictDEab, sample.m_resSci.m_strVerdictDEab);

    // The standard as the compared colour is switched once, and stays
    // without a standard of its own.
    doc.SetCurrentColor(doc.m_pStandardColor);
    doc.m_nGyType[0] = IllA;
    doc.ApplyFirstSetToColors();
    EXPECT_EQ(doc.m_pStandardColor->m_nIlluminant, IllA);
    EXPECT_EQ(doc.m_pStandardColor->GetStandard(), nullptr);
}

TEST_F(DocTest, ResultRowsCountTwoForBothGeometries)
{
    Spectrum s(50.0f);
    doc.SetColorStandard(s.v, s.v, TestModeBoth, 0);
    EXPECT_EQ(doc.CountResultRows(), 0);
    for (int mode : {TestModeSci, TestModeBoth, TestModeSce})
        doc.AddColorSample(s.v, s.v, mode, 0);
    EXPECT_EQ(doc.CountResultRows(), 4);
}

TEST_F(DocTest, HazeModelsAreTheTypes1283To1285)
{
    const std::pair<int, bool> cases[] = {{1281, false}, {1282, false}, {1283, true},
                                          {1284, true},  {1285, true},  {1286, false}};
    // 1286 and the neutral brand until the instrument reports, in the record
    // as in the names read elsewhere.
    EXPECT_FALSE(doc.IsHazeModel());
    EXPECT_EQ(doc.m_deviceInfo.m_nTypeCode, 1286);
    EXPECT_EQ(doc.m_deviceInfo.m_bNeutralBranding, 1);
    EXPECT_EQ(doc.m_bNeutralBranding, 1);
    for (auto [code, haze] : cases) {
        DeviceInfoRecord info{};
        info.m_nTypeCode = uint16_t(code);
        info.m_bHideModelRow = uint8_t(code & 1);
        doc.SetDeviceInfo(info);
        EXPECT_EQ(doc.IsHazeModel(), haze) << code;
        EXPECT_EQ(GetRecordContext().m_nModelCode, code);

        // The record copied in whole, as the handshake does, tells the same.
        DeviceInfoRecord other{};
        other.m_nTypeCode = uint16_t(code == 1284 ? 1281 : 1284);
        other.m_bHideModelRow = uint8_t(1 - (code & 1));
        doc.m_deviceInfo = other;
        EXPECT_EQ(doc.m_nModelCode, other.m_nTypeCode);
        EXPECT_EQ(doc.IsHazeModel(), code != 1284) << code;
        EXPECT_EQ(doc.m_bHideModelRow, other.m_bHideModelRow);
        EXPECT_EQ(doc.m_bNeutralBranding, 0);
    }
}

TEST_F(DocTest, AveragedHazeReplacesTheReadingOfAHazeInstrument)
{
    struct AveragingFrame : TestFrame {
        bool IsAverageMode() const override { return true; }
        float AvgHaze() const override { return 1.25f; }
        float AvgTransmittance() const override { return 91.5f; }
    } averaging;
    doc.SetFrameServices(&averaging);
    DeviceInfoRecord info{};
    info.m_nTypeCode = 1284;
    doc.SetDeviceInfo(info);
    Spectrum s(50.0f);
    doc.SetColorStandard(s.v, s.v, TestModeSci, 0);
    doc.AddColorSample(s.v, s.v, TestModeSci, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(doc.m_listSamples[0]->m_fHaze[i], 1.25f);
        EXPECT_EQ(doc.m_listSamples[0]->m_fTotalTrans[i], 91.5f);
    }
}

TEST_F(DocTest, NewDocumentClearsAndPromptsOnlyWhenChanged)
{
    doc.SetTitle(QStringLiteral("anything"));
    EXPECT_EQ(doc.GetTitle(), u"Orvela");

    // A clean document is cleared without a question.
    MakeColorDocument(2);
    ASSERT_TRUE(SaveAs(QStringLiteral("saved.lus")));
    prompts.calls.clear();
    EXPECT_TRUE(doc.PromptSaveChanges());
    EXPECT_TRUE(prompts.calls.empty());
    EXPECT_EQ(doc.m_pStandard, nullptr);
    EXPECT_EQ(doc.m_pCurrentColor, nullptr);
    EXPECT_TRUE(doc.m_listSamples.isEmpty());

    // Changed: Cancel keeps everything, No clears.
    MakeColorDocument(1);
    prompts.QueueAnswer(IDCANCEL);
    EXPECT_FALSE(doc.PromptSaveChanges());
    ASSERT_EQ(prompts.MessageTexts().size(), 1u);
    EXPECT_EQ(prompts.MessageTexts()[0], u"你是否保存现有数据");
    EXPECT_EQ(prompts.calls[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_NE(doc.m_pStandard, nullptr);
    prompts.QueueAnswer(IDNO);
    EXPECT_TRUE(doc.PromptSaveChanges());
    EXPECT_EQ(doc.m_pStandard, nullptr);
    EXPECT_FALSE(doc.IsDirty());
}

TEST_F(DocTest, SettingsReachTheRecordContext)
{
    doc.OnNewDocument();
    const RecordContext& ctx = GetRecordContext();
    EXPECT_EQ(ctx.m_pNorm, doc.m_pNorm);
    EXPECT_EQ(ctx.m_nMeasureMethod, 1);
    EXPECT_EQ(ctx.m_nHazeMode, 1);

    // Settings written directly by a dialog are picked up before the next
    // record is built.
    doc.m_nHazeStandard = 1;
    doc.m_fCmcL = 2.0f;
    doc.SetHazeStandard(1.0f, 90.0f, 0);
    EXPECT_EQ(ctx.m_nHazeStandard, 1);
    EXPECT_EQ(ctx.m_fCmcL, 2.0f);
    EXPECT_EQ(doc.m_pStandard->m_strTestStandard, u"ISO");
}

} // namespace

TEST_F(DocTest, FittingTablesStaySortedInTheDocument)
{
    // Tables as the user sent them, unsorted; ties keep the exchange sort's
    // order.
    CalibrationParameterBlock cal{};
    const float hm[] = {60.0f, 10.0f, 35.0f, 10.0f}, ht[] = {62.0f, 11.0f, 30.0f, 13.0f};
    const float tm[] = {90.0f, 20.0f, 50.0f}, tt[] = {91.0f, 22.0f, 49.0f};
    std::copy(std::begin(hm), std::end(hm), cal.m_fHazeMeasured);
    std::copy(std::begin(ht), std::end(ht), cal.m_fHazeTarget);
    std::copy(std::begin(tm), std::end(tm), cal.m_fTransMeasured);
    std::copy(std::begin(tt), std::end(tt), cal.m_fTransTarget);
    cal.m_nHazeCount = 4;
    cal.m_nTransCount = 3;
    cal.m_nHazeSet = 1;
    cal.m_nTransSet = 1;
    doc.m_nHazeStandard = 0;
    doc.SetCalibrationParameters(cal);

    auto expectSorted = [this](const char* when) {
        SCOPED_TRACE(when);
        const CalibrationParameterBlock& c = doc.m_calParams;
        EXPECT_EQ(std::vector<float>(c.m_fHazeMeasured, c.m_fHazeMeasured + 4),
                  (std::vector<float>{10.0f, 10.0f, 35.0f, 60.0f}));
        EXPECT_EQ(std::vector<float>(c.m_fHazeTarget, c.m_fHazeTarget + 4),
                  (std::vector<float>{11.0f, 13.0f, 30.0f, 62.0f}));
        EXPECT_EQ(std::vector<float>(c.m_fTransMeasured, c.m_fTransMeasured + 3),
                  (std::vector<float>{20.0f, 50.0f, 90.0f}));
        EXPECT_EQ(std::vector<float>(c.m_fTransTarget, c.m_fTransTarget + 3),
                  (std::vector<float>{22.0f, 49.0f, 91.0f}));
        const CalibrationParameterBlock& used = GetRecordContext().m_calParams;
        EXPECT_EQ(0, std::memcmp(used.m_fHazeMeasured, c.m_fHazeMeasured, sizeof c.m_fHazeMeasured));
        EXPECT_EQ(0, std::memcmp(used.m_fTransTarget, c.m_fTransTarget, sizeof c.m_fTransTarget));
    };
    expectSorted("received");
    // A haze measurement, then a later sync (settings, device information).
    doc.m_nMeasureMethod = 1;
    doc.m_nHazeMode = 1;
    doc.SyncRecordContext();
    doc.SetHazeStandard(2.5f, 90.0f, 0);
    Spectrum s(50.0f);
    doc.AddColorSample(s.v, s.v, TestModeSci, 1);
    doc.SetDeviceInfo(DeviceInfoRecord{});
    expectSorted("after measuring and a sync");
}
