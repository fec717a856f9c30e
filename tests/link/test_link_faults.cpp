// The link against an instrument that misbehaves as real ones do: replies
// damaged, cut, late, split or stray, and the port pulled during a request.
// What is filed is compared value by value with the reading the simulator
// served.

#include "link_fixture.h"

#include "CalibrationDlg.h"
#include "GetDataAvg.h"
#include "InstrumentStrings.h"

#include <QLoggingCategory>
#include <QPushButton>

namespace linktest {
namespace {

using Fault = InstrumentSimulator::Fault;

class LinkFaultTest : public LinkTest
{
protected:
    // A type 1281 link with a haze calibration and a standard.
    void ConnectWithStandard()
    {
        Connect(1281);
        doc->m_nHazeStandard = 0;
        Calibrate();
        MeasureStandard(QStringLiteral("Std"));
        ExpectServed(doc->m_pStandard, 0);
    }
    // The record holds reading n of the simulator, every value of both
    // spectra as the instrument sent them (400..700 nm).
    void ExpectServed(const CSourceColor* r, int n) const
    {
        ASSERT_NE(r, nullptr);
        const auto& served = instrument->readings[size_t(n) % instrument->readings.size()];
        const sim::Spectrum first = sim::AsReceivedVisible(served.first);
        const sim::Spectrum second = sim::AsReceivedVisible(served.second);
        for (int i = 0; i < 43; ++i) {
            EXPECT_EQ(r->m_fSci[i], first[size_t(i)]) << "reading " << n << " first spectrum at " << 360 + 10 * i;
            EXPECT_EQ(r->m_fSce[i], second[size_t(i)]) << "reading " << n << " second spectrum at " << 360 + 10 * i;
        }
    }
    int Samples() const { return int(doc->m_listSamples.size()); }
    // Every byte the simulator sent has been through the receive path and
    // every frame made of it parsed.
    bool AllRepliesParsed()
    {
        const bool done = WaitFor([this] {
            const auto& st = frame->Link().Assembler().GetStats();
            return st.frames * 60 + st.droppedBytes >= instrument->BytesSent();
        });
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return done;
    }
    // F6 with a name; the test waits for what follows itself.
    void PressF6(const QString& name)
    {
        QueueName(name);
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
    }
};

// A reply that fails its check is never filed: it is lost, the time-out
// resends, and the resend's reading is filed whole.
TEST_F(LinkFaultTest, AFrameFailingItsCheckIsLostAndTheResendFiled)
{
    ConnectWithStandard();
    // The time-out runs out only when the line is quiet: a slow reply is
    // never taken for a lost one.
    link->Clocks().Hold(TestClocks::Line);
    const struct {
        const char* what;
        Fault fault;
    } cases[] = {
        {"a data byte changed on the line", Fault::Corrupt},
        {"a wrong checksum", Fault::CorruptSum},
        {"no trailer", Fault::BadTrailer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int reading = instrument->readingIndex;
        const int requests = instrument->CountReceived(0xBC, 0x02);
        const uint64_t rejected = frame->Link().FramesRejected();
        const int before = Samples();
        instrument->InjectFaultFor(0xBC, 0x02, c.fault);  // block 0 of step 0
        PressF6(QString::fromLatin1(c.what));
        ASSERT_TRUE(WaitRunningOutHeld([&] { return Samples() > before && !frame->IsBusy(); }, {TestClocks::Line}));
        EXPECT_EQ(Samples(), before + 1);
        // The damaged reply's request took a reading, the resend the next.
        ExpectServed(doc->m_listSamples.last(), reading + 1);
        // Step 0, its resend, step 1.
        EXPECT_EQ(instrument->CountReceived(0xBC, 0x02) - requests, 3);
        EXPECT_EQ(frame->Link().FramesRejected(), rejected + 1);
    }
    EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 0);
}

// A reading that lost a block is not completed from the block buffer: it is
// lost, and what is filed after the resend is the reading served then.
TEST_F(LinkFaultTest, AReadingThatLostABlockIsNeverCompletedFromAnEarlierOne)
{
    ConnectWithStandard();
    link->Clocks().Hold(TestClocks::Line);
    for (int step : {0, 1}) {
        SCOPED_TRACE(step);
        const int before = Samples();
        const int reading = instrument->readingIndex;
        // Block 0 of step 0 lost, or of step 1 (step 0 then comes whole, in
        // one write).
        if (step == 1)
            instrument->InjectFaultFor(0xBC, 0x02, Fault::Coalesce);
        instrument->InjectFaultFor(0xBC, 0x02, Fault::DropFirst);
        PressF6(QStringLiteral("cut"));
        ASSERT_TRUE(WaitRunningOutHeld([&] { return Samples() > before && !frame->IsBusy(); }, {TestClocks::Line}));
        EXPECT_EQ(Samples(), before + 1);
        // Never the block buffer of the reading before: the whole reading
        // that was served after the resend.
        const int served = instrument->readingIndex - 1;
        EXPECT_GE(served, reading);
        ExpectServed(doc->m_listSamples.last(), served);
    }

    // Four blocks of both geometries (BB 01), block 0 lost: nothing is filed
    // from the other three, and the time-out runs on.
    link->Timings().line.measureBBTimeoutMs = 60000;
    doc->m_nTestMode = 2;
    doc->m_nHazeMode = 0;
    const int before = Samples();
    instrument->InjectFaultFor(0xBB, 0x01, Fault::DropFirst);
    frame->SetMeasureStandard(false);
    ASSERT_TRUE(frame->SendMeasureBB(0));
    ASSERT_TRUE(WaitFor([&] { return instrument->CountReceived(0xBB, 0x01) == 1; }));
    ASSERT_TRUE(AllRepliesParsed());
    EXPECT_EQ(Samples(), before);
    EXPECT_TRUE(frame->IsBusy());
    EXPECT_NE(LineDue(), -1);
}

// One press files one reading, the resend's; the late second-step reply of
// the step before is dropped, and the next press files its own reading.
TEST_F(LinkFaultTest, ALateReplyAfterTheResendFilesNothingMore)
{
    ConnectWithStandard();
    // The resend is answered behind the late reply, within its own time-out.
    link->Timings().line.measureTimeoutMs = 600;
    instrument->lateMs = 900;
    instrument->InjectFaultFor(0xBC, 0x02, Fault::Late, 1, 1);
    const int reading = instrument->readingIndex;
    PressF6(QStringLiteral("Late"));
    // The late step-1 reply (two blocks) comes first, then the resend's step
    // 0 behind it (the line is in order); the resend's reading is filed.
    ASSERT_TRUE(WaitFor([this] { return Samples() == 1 && !frame->IsBusy(); }));
    const size_t answered = instrument->CountReceived(0xBC, 0x02);
    ASSERT_TRUE(WaitFor([this] { return instrument->Unread() == 0; }));
    ASSERT_TRUE(AllRepliesParsed());
    EXPECT_EQ(Samples(), 1);
    ExpectServed(doc->m_listSamples.last(), reading + 1);
    EXPECT_FALSE(frame->Link().HasLiveReading());
    EXPECT_EQ(size_t(instrument->CountReceived(0xBC, 0x02)), answered);  // nothing asked on its account
    EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 0);

    // The next press: its own reading.
    MeasureSample(QStringLiteral("Next"));
    EXPECT_EQ(Samples(), 2);
    ExpectServed(doc->m_listSamples.last(), reading + 2);

    // The late reply comes when the resend is never answered: it completes
    // no reading (its first step was superseded), and the failure is told.
    instrument->InjectFaultFor(0xBC, 0x02, Fault::Late, 1, 1);
    link->Timings().line.measureTimeoutMs = 400;
    instrument->lateMs = 600;
    const int requests = instrument->CountReceived(0xBC, 0x02);
    PressF6(QStringLiteral("Late only"));
    ASSERT_TRUE(WaitFor([&] { return instrument->CountReceived(0xBC, 0x02) == requests + 2; }));
    instrument->InjectFaultFor(0xBC, 0x02, Fault::Drop, 1, 0);
    ASSERT_TRUE(WaitFor([this] { return MessageCount(IDS_MEASURE_FAILED) == 1; }));
    ASSERT_TRUE(WaitFor([this] { return instrument->Unread() == 0; }));
    ASSERT_TRUE(AllRepliesParsed());
    EXPECT_EQ(Samples(), 2);
}

// A reply split by an ordinary pause of the line is put together again.
TEST_F(LinkFaultTest, AReplySplitByAPauseIsFiledWhole)
{
    ConnectWithStandard();
    for (int gap : {50, 150}) {
        SCOPED_TRACE(gap);
        instrument->splitMs = gap;
        const int reading = instrument->readingIndex;
        const int requests = instrument->CountReceived(0xBC, 0x02);
        const int before = Samples();
        instrument->InjectFaultFor(0xBC, 0x02, Fault::Split, 2);  // both steps
        MeasureSample(QStringLiteral("split %1").arg(gap));
        EXPECT_EQ(Samples(), before + 1);
        ExpectServed(doc->m_listSamples.last(), reading);
        EXPECT_EQ(instrument->CountReceived(0xBC, 0x02) - requests, 2);  // no resend
    }
    EXPECT_EQ(frame->Link().Assembler().GetStats().droppedBytes, 0u);
    EXPECT_TRUE(prompts.MessageTexts().empty());
}

// Pulled during a calibration and during a reading: both dialogs are told
// at once with their failure, nothing is resent on the next link, and
// replies held from the old link file nothing.
TEST_F(LinkFaultTest, TheLinkGoingDownEndsEveryOutstandingRequest)
{
    ConnectWithStandard();
    // The calibration's wait outlasts the test: only the loss can end it.
    link->Timings().line.calWaitMs = 3600 * 1000;
    instrument->InjectFaultFor(0xBC, 0x01, Fault::Drop);
    QString title;
    const int calRequests = instrument->CountReceived(0xBC, 0x01);
    prompts.QueueModal([&](QDialog& d) {
        auto& dlg = static_cast<CWhiteCalibrationDlg&>(d);
        dlg.show();
        dlg.OnOK();
        EXPECT_TRUE(WaitFor([&] { return instrument->CountReceived(0xBC, 0x01) > calRequests; }));
        instrument->Vanish();
        EXPECT_TRUE(WaitFor([&] { return dlg.windowTitle() == LoadResString(IDS_HAZE_CAL_FAILED); }));
        title = dlg.windowTitle();
        return IDCANCEL;
    });
    frame->OnWhiteCalibration();
    EXPECT_EQ(title, LoadResString(IDS_HAZE_CAL_FAILED));
    EXPECT_FALSE(frame->Link().IsUp());
    EXPECT_EQ(LineDue(), -1);

    // A reading outstanding in the averaging dialog.
    ASSERT_TRUE(instrument->Return());
    ASSERT_TRUE(WaitFor([this] { return HandshakeDone(); }));
    Calibrate();
    instrument->InjectFaultFor(0xBC, 0x02, Fault::Hold);
    frame->SetMeasureStandard(false);
    prompts.QueueModal([&](QDialog& d) {
        auto& dlg = static_cast<CGetDataAvg&>(d);
        dlg.show();
        dlg.MeasureOnceButton()->click();
        EXPECT_TRUE(WaitFor([&] { return instrument->CountReceived(0xBC, 0x02) > 0; }));
        instrument->Vanish();
        EXPECT_TRUE(WaitFor([&] { return MessageCount(IDS_MEASURE_FAILED) == 1; }));
        return IDCANCEL;
    });
    frame->m_bAverageMode = true;
    frame->RunAveragedMeasurement();
    frame->m_bAverageMode = false;
    EXPECT_EQ(LineDue(), -1);
    EXPECT_FALSE(frame->Link().HasLiveReading());
    EXPECT_FALSE(frame->IsBusy());

    // A plain F6 outstanding: the replug handshakes and sends nothing else.
    ASSERT_TRUE(instrument->Return());
    ASSERT_TRUE(WaitFor([this] { return HandshakeDone(); }));
    Calibrate();
    instrument->InjectFaultFor(0xBC, 0x02, Fault::Hold);
    PressF6(QStringLiteral("pulled"));
    ASSERT_TRUE(WaitFor([this] { return instrument->CountReceived(0xBC, 0x02) > 0; }));
    instrument->Vanish();
    ASSERT_TRUE(WaitFor([this] { return !frame->Link().IsUp(); }));
    // Nothing is left to resend.
    EXPECT_EQ(LineDue(), -1);
    EXPECT_FALSE(frame->Link().HasLiveReading());
    instrument->received.clear();
    ASSERT_TRUE(instrument->Return());
    ASSERT_TRUE(WaitFor([this] { return HandshakeDone(); }));
    // The reply held on the old link arrives now: nothing asked for it.
    instrument->Release();
    ASSERT_TRUE(AllRepliesParsed());
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x02), 0);
    EXPECT_EQ(Samples(), 0);
    EXPECT_FALSE(frame->IsBusy());
    EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 2);   // the averaging dialog's and the pulled F6's
}

// A whole, well-formed reply to a request this press did not make (the other
// family's reading, a second step before the first) is no reading: nothing
// is filed from it and the press goes on to file its own reading.
TEST_F(LinkFaultTest, AReplyToARequestNotMadeIsNoReading)
{
    ConnectWithStandard();
    instrument->InjectFaultFor(0xBC, 0x02, Fault::Hold);
    const int before = Samples();
    const int reading = instrument->readingIndex;
    const int requests = instrument->CountReceived(0xBC, 0x02);
    PressF6(QStringLiteral("held"));
    ASSERT_TRUE(WaitFor([&] { return instrument->CountReceived(0xBC, 0x02) == requests + 1; }));
    for (const CommandFrame& request : {wire::BuildFrame(0xBB, 0x01, 2, 0, 0), wire::BuildFrame(0xBC, 0x02, 1)})
        for (const CommandFrame& f : instrument->Answer(request))
            instrument->SendRaw(QByteArray(reinterpret_cast<const char*>(f.data()), 60));
    instrument->readingIndex = reading;
    ASSERT_TRUE(AllRepliesParsed());
    EXPECT_EQ(Samples(), before);
    EXPECT_TRUE(frame->IsBusy());
    EXPECT_NE(LineDue(), -1);

    instrument->Release();
    ASSERT_TRUE(WaitFor([&] { return Samples() > before && !frame->IsBusy(); }));
    EXPECT_EQ(Samples(), before + 1);
    ExpectServed(doc->m_listSamples.last(), reading);
}

// Device-information pieces count only while the handshake asks for them:
// a stray last piece while idle neither rebuilds the device record from the
// calibration table nor shows the information again.
TEST_F(LinkFaultTest, AStrayDeviceInformationPieceIsDropped)
{
    Connect(1286);
    const auto infoDialogs = [this] {
        return std::count_if(prompts.calls.begin(), prompts.calls.end(), [](const auto& c) {
            return c.kind == ScriptedPrompts::Kind::Modal && c.dialogClass == QStringLiteral("CInstrumentDlg");
        });
    };
    const auto shown = infoDialogs();
    for (int piece : {3, 0, 1}) {
        const std::vector<CommandFrame> reply = instrument->Answer(wire::BuildFrame(0xBB, 0x12, uint8_t(piece)));
        ASSERT_EQ(reply.size(), 1u);
        instrument->SendRaw(QByteArray(reinterpret_cast<const char*>(reply[0].data()), 60));
    }
    const size_t sent = instrument->BytesSent();
    EXPECT_GE(sent, 180u);
    ASSERT_TRUE(AllRepliesParsed());
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x20), 54);   // no second handshake started
    EXPECT_EQ(doc->m_nModelCode, 1286);
    EXPECT_EQ(doc->GetModel(), QStringLiteral("SIM-1286"));
    EXPECT_EQ(std::memcmp(&doc->m_calParams, &instrument->calParams, sizeof doc->m_calParams), 0);
    EXPECT_EQ(infoDialogs(), shown);
    EXPECT_TRUE(commands().RuleAllows(ID_CMD_AUX_CALIBRATION));
}

} // namespace
} // namespace linktest
