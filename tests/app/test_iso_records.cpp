// Records measured under ISO through the haze test, over the pty with the
// simulator. Each specimen is measured twice: at the compensation port (its
// incident light) and at the haze port (its two steps); its haze and total
// transmittance come from its own passes. A standard and two samples of
// different specimens keep those values in the document, in copies, on
// the report pages, in the file, and when the file is opened again with the
// instrument connected, whose last pass belongs to another specimen.

#include "reading_fixture.h"
#include "../sim/iso_specimens.h"

#include "GetFileDlg.h"
#include "HazeDlg.h"
#include "KestrelDoc.h"
#include "LusArchive.h"
#include "ReportCommon.h"
#include "SetTestMode.h"
#include "ViewSettingsDialogs.h"

#include <QPushButton>

namespace linktest {
namespace {

struct Values {
    float haze[3] = {};
    float trans[3] = {};
};

Values ValuesOf(const CSourceColor& r)
{
    Values v;
    std::copy_n(r.m_fHaze, 3, v.haze);
    std::copy_n(r.m_fTotalTrans, 3, v.trans);
    return v;
}

void ExpectValues(const CSourceColor& r, const Values& want, const char* where)
{
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(r.m_fHaze[i], want.haze[i]) << where << ": " << r.m_strName.toStdString() << " haze " << i;
        EXPECT_FLOAT_EQ(r.m_fTotalTrans[i], want.trans[i])
            << where << ": " << r.m_strName.toStdString() << " total transmittance " << i;
    }
}

class IsoRecordsTest : public ReadingTest
{
protected:
    // Type 1282 under ISO in transmission with haze on, both calibrations
    // done. Three specimens, each served as two readings: its pass at the
    // compensation port (the first spectrum counts), then its pass at the
    // haze port (both steps). The specimens let through more or less light
    // at the compensation port. The instrument corrects haze under ASTM
    // only (a slope of 1: a haze up to 35 becomes 0).
    void SetUpIso(int type = 1282)
    {
        StartInstrument(type);
        instrument->calParams.m_fK[0] = 1.0f;
        Connect(type);
        MeasureHazeInTransmission(1);
        instrument->readings = sim::IsoSpecimens();
        Calibrate();
        frame->Link().TakeCalibrationResults(1, 1);
        frame->m_fnCreateRecordList = [] { return CreateRecordListDialog(); };
    }

    // Type 1282 under ASTM, calibrated: a film of low haze measured as the
    // standard "Film". The instrument corrects ASTM haze (2 h below 35 %),
    // not ISO haze, so the two standards give the film different hazes.
    void MeasureAFilmUnderAstm()
    {
        StartInstrument(1282);
        instrument->calParams.m_fK[0] = 1.0f;
        instrument->calParams.m_fA1[0] = 2.0f;
        Connect(1282);
        MeasureHazeInTransmission(0);
        const sim::Spectrum white = sim::WhiteTile();
        instrument->readings = {{sim::Scaled(white, 0.8f, 0.0f), sim::Scaled(white, 0.0f, 6.0f)}};
        Calibrate();
        MeasureStandard(QStringLiteral("Film"));
    }

    // Specimen k's haze and total transmittance from its own passes, as
    // the record's computation gives them under the document's settings.
    Values Expected(int k) const
    {
        const auto comp = sim::AsReceivedVisible(instrument->readings[size_t(2 * k)].first);
        const auto& pass = instrument->readings[size_t(2 * k + 1)];
        const auto t2 = sim::AsReceivedVisible(pass.first), t4 = sim::AsReceivedVisible(pass.second);
        const auto t3 = sim::AsReceivedVisible(instrument->calStep1);
        const CSourceColor r(0, t2.data(), t4.data(), comp.data(), t3.data(), 0, QStringLiteral("expected"));
        EXPECT_EQ(r.m_strTestStandard, QStringLiteral("ISO"));
        return ValuesOf(r);
    }

    // F5 or F6 with a name, through the wizard: 测试 at the compensation
    // port, then 测试 at the haze port; the reading filed (and the link free
    // again, unless a clarity that is to come keeps it busy).
    void MeasureThroughTheWizard(unsigned command, const QString& name, bool untilFree = true)
    {
        const int records = Samples() + (doc->m_pStandard ? 1 : 0);
        QueueName(name);
        prompts.QueueModal([this](QDialog& d) {
            auto* dlg = As<CHazeDlg>(d);
            if (!dlg)
                return IDCANCEL;
            dlg->show();
            EXPECT_EQ(dlg->m_nStep, 3);
            dlg->m_btnAction->click();
            EXPECT_TRUE(WaitFor([&] { return dlg->m_nStep == 4 && !frame->IsBusy(); }));
            dlg->m_btnAction->click();
            EXPECT_TRUE(WaitFor([&] { return !dlg->isVisible(); }));
            return ResultOf(*dlg);
        });
        ASSERT_TRUE(frame->ExecuteCommand(command));
        ASSERT_TRUE(WaitFor([&] {
            const int now = Samples() + (doc->m_pStandard ? 1 : 0);
            return (command == ID_CMD_MEASURE_STANDARD ? doc->m_pStandard && doc->m_pStandard->m_strName == name
                                                       : now > records)
                   && (!untilFree || !frame->IsBusy());
        }));
    }

    // The document's three records, the standard first.
    std::vector<const CSourceColor*> Records() const
    {
        std::vector<const CSourceColor*> out{doc->m_pStandard};
        for (const CSourceColor* s : doc->m_listSamples)
            out.push_back(s);
        return out;
    }

    // Every record, its copy and its report copy hold the values measured.
    void ExpectAsMeasured(const std::vector<Values>& measured, const char* where)
    {
        const auto records = Records();
        ASSERT_EQ(records.size(), measured.size()) << where;
        ASSERT_TRUE(frame->Link().IsUp());
        ASSERT_NE(doc->m_pStandardColor, nullptr);
        ExpectValues(*doc->m_pStandardColor, measured[0], where);
        const std::unique_ptr<CColor> printedStandard =
            report::StandardCopy(*doc, doc->m_nDegreeMode[0], doc->m_nGyType[0]);
        ASSERT_TRUE(printedStandard);
        ExpectValues(*printedStandard, measured[0], where);
        for (size_t k = 0; k < records.size(); ++k) {
            SCOPED_TRACE(k);
            ExpectValues(*records[k], measured[k], where);
            const CSourceColor copy(*records[k]);
            ExpectValues(copy, measured[k], where);
            const std::unique_ptr<CColor> printed = report::SampleColorOf(*doc, copy, printedStandard.get());
            ExpectValues(*printed, measured[k], where);
        }
    }
};

TEST_F(IsoRecordsTest, EachRecordKeepsTheHazeOfItsOwnPassesSavedOpenedAgainCopiedAndPrinted)
{
    SetUpIso();
    MeasureThroughTheWizard(ID_CMD_MEASURE_STANDARD, QStringLiteral("Film"));
    MeasureThroughTheWizard(ID_CMD_MEASURE_SAMPLE, QStringLiteral("Clear"));
    MeasureThroughTheWizard(ID_CMD_MEASURE_SAMPLE, QStringLiteral("Matt"));
    // Two requests for each specimen's passes: the reference pass, and the
    // two steps at the haze port.
    ASSERT_EQ(instrument->readingIndex, 6);

    std::vector<Values> measured;
    for (int k = 0; k < 3; ++k)
        measured.push_back(Expected(k));
    // The specimens differ: a record computed against another one's pass
    // would show it.
    ASSERT_GT(measured[0].haze[2], 50.0f);
    ASSERT_LT(measured[1].haze[2], 5.0f);
    ExpectAsMeasured(measured, "measured");
    // The document put back to ASTM (as a 1286's link-up does): the records
    // measured under ISO stay as measured.
    doc->m_nHazeStandard = 0;
    doc->SyncRecordContext();
    ExpectAsMeasured(measured, "document under ASTM");
    doc->m_nHazeStandard = 1;
    doc->SyncRecordContext();

    // What the link hands on for the records read or measured next is the
    // haze calibration's, not a specimen's.
    const auto calStep0 = sim::AsReceivedVisible(instrument->calStep0);
    EXPECT_TRUE(std::equal(calStep0.begin(), calStep0.end(), GetRecordContext().References().m_arrCalSpectrum1));

    const QString file = docs.path() + QStringLiteral("/iso.lus");
    ASSERT_TRUE(SaveAs(file));
    // Opened again, every record loaded (调出全部), the link up.
    prompts.QueuePath(file);
    prompts.QueueModal([](QDialog& d) {
        if (auto* dlg = As<ThGetFileDlg>(d)) {
            dlg->OnTimer(ThGetFileDlg::IDT_START_READER);
            dlg->FillStandardList();
            dlg->OnLoadAll();
        }
        return IDCANCEL;
    });
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_OPEN));
    ASSERT_EQ(doc->GetPathName(), file);
    ExpectAsMeasured(measured, "opened again");
}

// A record measured under ASTM, against the haze calibration's references,
// carries no pass of its own: copied while the document is under ISO it is
// computed under ISO and so labelled; that copy, copied again once the
// document is back under ASTM, is computed under ASTM as a copy of the
// record itself is, in the document as well.
TEST_F(IsoRecordsTest, AnAstmRecordCopiedUnderIsoIsComputedUnderAstmOnceTheDocumentIsBack)
{
    MeasureAFilmUnderAstm();
    ASSERT_TRUE(frame->Link().IsUp());
    const CSourceColor& measured = *doc->m_pStandard;
    ASSERT_EQ(measured.m_strTestStandard, QStringLiteral("ASTM"));
    const CSourceColor underAstm(measured);
    EXPECT_EQ(underAstm.m_strTestStandard, QStringLiteral("ASTM"));
    ExpectValues(underAstm, ValuesOf(measured), "copied under ASTM");

    MeasureHazeInTransmission(1);
    const CSourceColor underIso(measured);
    EXPECT_EQ(underIso.m_strTestStandard, QStringLiteral("ISO"));
    ASSERT_NE(underIso.m_fHaze[0], measured.m_fHaze[0]) << "ISO gives the same haze";

    MeasureHazeInTransmission(0);
    const CSourceColor again(underIso);
    EXPECT_EQ(again.m_strTestStandard, QStringLiteral("ASTM"));
    ExpectValues(again, ValuesOf(underAstm), "the ISO copy copied under ASTM");
    doc->AddSampleCopy(underIso);
    ASSERT_EQ(Samples(), 1);
    EXPECT_EQ(LastSample()->m_strTestStandard, QStringLiteral("ASTM"));
    ExpectValues(*LastSample(), ValuesOf(underAstm), "the ISO copy taken into the document under ASTM");
}

// 测试标准 changed to ISO while a reading taken under ASTM is on its way (the
// cover prompt answered 确定, the 0 % calibration left): the reading is filed
// as measured, under ASTM and so labelled, in the document and in the file.
TEST_F(IsoRecordsTest, AReadingOnItsWayAcrossAChangeOfTheTestStandardKeepsTheStandardItWasMeasuredUnder)
{
    MeasureAFilmUnderAstm();
    const Values underAstm = ValuesOf(*doc->m_pStandard);

    instrument->InjectFaultFor(0xBC, 0x02, InstrumentSimulator::Fault::Hold, 1, 0);
    const int asked = instrument->CountReceived(0xBC, 0x02);
    QueueName(QStringLiteral("S2"));
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
    ASSERT_TRUE(WaitFor([&] { return instrument->CountReceived(0xBC, 0x02) == asked + 1; }));
    frame->SetSettingsDialogs(CreateSettingsDialogs(*frame));
    QueueShown<Csettestmode>([](Csettestmode& dlg) {
        dlg.Iso()->click();
        dlg.findChild<QPushButton*>(QStringLiteral("IDC_1003"))->click();
    });
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_TEST_STANDARD));
    ASSERT_EQ(doc->m_nHazeStandard, 1);
    instrument->Release();
    ASSERT_TRUE(WaitFor([&] { return Samples() == 1 && !frame->IsBusy(); }));

    EXPECT_EQ(LastSample()->m_strTestStandard, QStringLiteral("ASTM"));
    ExpectValues(*LastSample(), underAstm, "filed after the change");
    const QString file = docs.path() + QStringLiteral("/across.lus");
    ASSERT_TRUE(SaveAs(file));
    LusArchive::Contents saved;
    ASSERT_TRUE(LusArchive::Parse(frametest::ReadAll(file), &saved));
    ASSERT_EQ(saved.samples.size(), 1u);
    EXPECT_EQ(saved.samples[0]->m_strTestStandard, QStringLiteral("ASTM"));
    ExpectValues(*saved.samples[0], underAstm, "read back");
}

// 测试标准 switched through its dialog while a haze-only reading (BD 02) is
// on its way, both ways, on types 1283 and 1285, whose instrument corrects
// haze differently under ASTM and ISO: the reading is labelled and computed
// under the standard it was asked under, as the same specimen measured just
// before it under that standard; measured after the switch, the specimen
// shows the other standard's haze. A clear specimen (haze 1.3 as read) and a
// hazy one (66.2), above the haze where ASTM stretches the corrected range.
TEST_F(IsoRecordsTest, AHazeOnlyReadingOnItsWayAcrossAChangeOfTheTestStandardKeepsTheStandardItWasAskedUnder)
{
    const struct {
        const char* what;
        float t2, t4;
    } specimens[] = {{"clear", 88.0f, 1.6f}, {"hazy", 60.0f, 40.0f}};
    for (const auto& specimen : specimens)
        for (const int type : {1283, 1285})
            for (const int from : {0, 1}) [&] {
                SCOPED_TRACE(testing::Message() << specimen.what << ", type " << type
                                                << (from == 0 ? ", ASTM to ISO" : ", ISO to ASTM"));
                frame.reset();
                instrument.reset();
                StartInstrument(type);
                // Below a haze of 35 the correction is 2 h under ASTM, 1.5 h
                // under ISO, above it h + 5 and h + 2 (and ASTM stretches what
                // lies above 40); every reading is of the same specimen.
                instrument->calParams.m_fK[0] = 1.0f;
                instrument->calParams.m_fA1[0] = 2.0f;
                instrument->calParams.m_fB[0] = 5.0f;
                instrument->calParams.m_fK[1] = 1.0f;
                instrument->calParams.m_fA1[1] = 1.5f;
                instrument->calParams.m_fB[1] = 2.0f;
                instrument->bdReadings = {{specimen.t2, specimen.t4}};
                Connect(type);
                doc->m_nHazeStandard = from;
                doc->SyncRecordContext();
                Calibrate();
                MeasureStandard(QStringLiteral("STD"));
                MeasureSample(QStringLiteral("A1"));
                const CSourceColor before = *LastSample();
                ASSERT_EQ(before.m_strTestStandard, from == 0 ? QStringLiteral("ASTM") : QStringLiteral("ISO"));

                instrument->InjectFaultFor(0xBD, 0x02, InstrumentSimulator::Fault::Hold);
                const int asked = instrument->CountReceived(0xBD, 0x02);
                QueueName(QStringLiteral("LATE"));
                ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
                ASSERT_TRUE(WaitFor([&] { return instrument->CountReceived(0xBD, 0x02) == asked + 1; }));
                frame->SetSettingsDialogs(CreateSettingsDialogs(*frame));
                QueueShown<Csettestmode>([from](Csettestmode& dlg) {
                    (from == 0 ? dlg.Iso() : dlg.Astm())->click();
                    dlg.findChild<QPushButton*>(QStringLiteral("IDC_1003"))->click();
                });
                prompts.QueueAnswer(IDCANCEL);   // calibrate again: not now
                ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_TEST_STANDARD));
                ASSERT_EQ(doc->m_nHazeStandard, 1 - from);
                instrument->Release();
                ASSERT_TRUE(WaitFor([&] { return Samples() == 2 && !frame->IsBusy(); }));

                const CSourceColor& late = *LastSample();
                EXPECT_EQ(late.m_strName, QStringLiteral("LATE"));
                EXPECT_EQ(late.m_strTestStandard, before.m_strTestStandard);
                ExpectValues(late, ValuesOf(before), "filed after the switch");

                Calibrate();
                MeasureSample(QStringLiteral("AFTER"));
                EXPECT_EQ(LastSample()->m_strTestStandard, from == 0 ? QStringLiteral("ISO") : QStringLiteral("ASTM"));
                EXPECT_NE(LastSample()->m_fHaze[1], before.m_fHaze[1]) << "both standards give the same haze";
            }();
}

// Type 1286 with the Clarity column under ISO: the final reading of the
// haze test closes the box, is filed, and asks for its clarity, which
// completes it after the box is gone (the box gives up only a step of its
// own). The standard and a sample keep their haze and take their clarity.
TEST_F(IsoRecordsTest, TheHazeTestFilesEachReadingWithItsClarity)
{
    SetUpIso(1286);
    ClarityView clarityView;
    ShowClarity(clarityView);
    const int clarityRequests = instrument->CountReceived(0xBC, 0x04);
    MeasureThroughTheWizard(ID_CMD_MEASURE_STANDARD, QStringLiteral("Film"));
    MeasureThroughTheWizard(ID_CMD_MEASURE_SAMPLE, QStringLiteral("Clear"));
    ASSERT_TRUE(WaitFor([&] { return LastSample() && LastSample()->m_fClarity != 0.0f && !frame->IsBusy(); }))
        << "the sample's clarity did not come";
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x04), clarityRequests + 2);
    EXPECT_EQ(MessageCount(IDS_CLARITY_PORT_PROMPT), 2);
    EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 0);
    ASSERT_EQ(Samples(), 1);
    EXPECT_EQ(doc->m_pStandard->m_strName, QStringLiteral("Film"));
    EXPECT_EQ(LastSample()->m_strName, QStringLiteral("Clear"));
    // Each record with the clarity served after its own reading.
    const std::vector<int> clarities = Taken(0xBC, 0x04);
    ASSERT_EQ(clarities.size(), 2u);
    EXPECT_EQ(doc->m_pStandard->m_fClarity, instrument->clarities[size_t(clarities[0])]);
    EXPECT_EQ(doc->m_pStandardColor->m_fClarity, instrument->clarities[size_t(clarities[0])]);
    EXPECT_EQ(LastSample()->m_fClarity, instrument->clarities[size_t(clarities[1])]);
    EXPECT_NE(doc->m_pStandard->m_fClarity, LastSample()->m_fClarity);
    ExpectAsMeasured({Expected(0), Expected(1)}, "measured with clarity");
}

// 设为标样 on the sample the haze test filed last, its clarity on its way:
// the clarity goes into the new standard, which keeps its haze, and the
// samples are judged against it.
TEST_F(IsoRecordsTest, ASampleMadeTheStandardWhileItsClarityIsOnItsWayTakesIt)
{
    SetUpIso(1286);
    ClarityView clarityView;
    ShowClarity(clarityView);
    MeasureThroughTheWizard(ID_CMD_MEASURE_STANDARD, QStringLiteral("Film"));
    MeasureThroughTheWizard(ID_CMD_MEASURE_SAMPLE, QStringLiteral("Clear"));
    instrument->InjectFaultFor(0xBC, 0x04, InstrumentSimulator::Fault::Hold);
    const int asked = instrument->CountReceived(0xBC, 0x04);
    MeasureThroughTheWizard(ID_CMD_MEASURE_SAMPLE, QStringLiteral("Haze"), false);
    ASSERT_TRUE(WaitFor([&] { return instrument->CountReceived(0xBC, 0x04) == asked + 1; }));
    CSourceColor* film = doc->m_pStandard;
    CSourceColor* clear = doc->m_listSamples[0];
    CSourceColor* made = LastSample();
    ASSERT_EQ(made->m_strName, QStringLiteral("Haze"));
    const Values haze = ValuesOf(*made);
    ASSERT_TRUE(doc->MakeStandard(made));
    instrument->Release();
    ASSERT_TRUE(WaitFor([&] { return !frame->IsBusy(); }));
    QCoreApplication::processEvents();

    const std::vector<int> clarities = Taken(0xBC, 0x04);
    const float clarity = instrument->clarities[size_t(clarities.back()) % instrument->clarities.size()];
    ASSERT_GT(clarity, 0.0f);
    EXPECT_EQ(doc->m_pStandard, made);
    EXPECT_EQ(made->m_fClarity, clarity) << "the standard kept clarity 0";
    EXPECT_EQ(doc->m_pStandardColor->m_fClarity, clarity);
    ExpectValues(*made, haze, "made the standard");
    for (const CSourceColor* s : {static_cast<const CSourceColor*>(film), static_cast<const CSourceColor*>(clear)}) {
        ASSERT_GT(s->m_fClarity, 0.0f);
        const CColor compared(*s, doc->m_nDegreeMode[0], doc->m_nGyType[0], doc->m_pStandardColor);
        EXPECT_FLOAT_EQ(compared.m_fDClarity, s->m_fClarity - clarity) << s->m_strName.toStdString();
    }
    EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 0);
}

} // namespace
} // namespace linktest
