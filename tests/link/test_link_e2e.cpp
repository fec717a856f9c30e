// The link end to end: the real serial port against the instrument
// simulator on a pseudo-terminal.

#include "link_fixture.h"

#include "CommandTable.h"
#include "LusArchive.h"

#include <QAction>
#include <QLoggingCategory>
#include <QMenu>
#include <QToolButton>
#include <random>
#include <utility>

namespace linktest {
namespace {

using Fault = InstrumentSimulator::Fault;

class LinkE2ETest : public LinkTest
{
};

TEST_F(LinkE2ETest, HandshakeForEveryTypeAdaptsTheWindow)
{
    for (int type = 1281; type <= 1286; ++type) {
        SCOPED_TRACE(type);
        frame.reset();
        instrument.reset();
        g_bFirstDeviceInfo = 1;
        view = frametest::RecordingView{};
        StartInstrument(type);
        Connect(type);
        // 4 device-information pieces, 54 calibration pieces, one reference request.
        EXPECT_EQ(instrument->CountReceived(0xBB, 0x12), 4);
        EXPECT_EQ(instrument->CountReceived(0xBC, 0x20), 54);
        EXPECT_EQ(instrument->CountReceived(0xBC, 0x19), 1);
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(instrument->received[size_t(p)][2], p);
        EXPECT_EQ(frame->PaneText(3), LoadResString(IDS_USB_CONNECTED));
        EXPECT_EQ(doc->m_nModelCode, type);
        EXPECT_EQ(doc->GetModel(), QStringLiteral("SIM-%1").arg(type));
        EXPECT_EQ(std::memcmp(&doc->m_calParams, &instrument->calParams, sizeof doc->m_calParams), 0);
        // The menus and panels follow the type.
        EXPECT_EQ(view.columnLoads, 1);
        EXPECT_EQ(view.panelsShown, !(type >= 1283 && type <= 1285));
        EXPECT_EQ(commands().RuleAllows(ID_CMD_APERTURE), type == 1285);
        EXPECT_TRUE(commands().IsEnabled(ID_CMD_MEASURE_STANDARD));
        // Reference pairs from the reference data (Y of both spectra under A, C, D65).
        CColor ref(sim::AsReceivedFull(instrument->refFirst).data(), sim::AsReceivedFull(instrument->refSecond).data(),
                   0, 1, 0, nullptr, 0);
        EXPECT_FLOAT_EQ(frame->References().m_arrHazeCalData[0][0], ref.m_resSci.m_fY);
        EXPECT_FLOAT_EQ(frame->References().m_arrHazeCalData[0][1], ref.m_resSce.m_fY);
    }
}

TEST_F(LinkE2ETest, StandardAndSampleOfASpectralTypeCarryTheInstrumentsSpectra)
{
    Connect(1281);
    doc->m_nHazeStandard = 0;
    Calibrate();
    MeasureStandard(QStringLiteral("Target A"));
    MeasureSample(QStringLiteral("Red"));

    // Two steps of two blocks each per reading, 400..700 nm.
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x02), 4);
    EXPECT_EQ(instrument->received.back()[2], 1);
    const auto& std0 = instrument->readings[0];
    const auto& smp1 = instrument->readings[1];
    const auto wantStd = ExpectedLab(sim::AsReceivedVisible(std0.first), sim::AsReceivedVisible(std0.second));
    const auto wantSmp = ExpectedLab(sim::AsReceivedVisible(smp1.first), sim::AsReceivedVisible(smp1.second));
    ASSERT_NE(doc->m_pStandardColor, nullptr);
    EXPECT_EQ(LabOf(doc->m_pStandardColor), wantStd);
    ASSERT_EQ(doc->m_listSamples.size(), 1);
    EXPECT_EQ(doc->m_listSamples[0]->m_strName, QStringLiteral("Red"));
    EXPECT_EQ(LabOf(doc->m_pCurrentColor), wantSmp);
    EXPECT_NE(wantStd, wantSmp);
    EXPECT_FALSE(frame->Link().HasLiveReading());
    EXPECT_TRUE(prompts.MessageTexts().empty());
}

TEST_F(LinkE2ETest, HazeOnlyTypesMeasureWithTheBDFamily)
{
    for (int type : {1283, 1284, 1285}) {
        SCOPED_TRACE(type);
        frame.reset();
        instrument.reset();
        Connect(type);
        doc->m_nHazeStandard = 0;
        doc->m_nMeasureMethod = 1;
        doc->m_nHazeMode = 1;
        doc->SyncRecordContext();
        Calibrate();
        MeasureStandard(QStringLiteral("Film"));
        MeasureSample(QStringLiteral("Film 2"));
        EXPECT_EQ(instrument->CountReceived(0xBD, 0x02), 2);
        EXPECT_EQ(instrument->CountReceived(0xBC, 0x02), 0);
        // Haze of the sample from the pairs: (T4/T2 - T3/T1) * 100.
        const auto& r = instrument->bdReadings[1];
        const float haze = (r.second / r.first - instrument->bdCalT / instrument->bdCalA) * 100.0f;
        EXPECT_NEAR(doc->m_listSamples.last()->m_fHaze[1], haze, 1e-3);
        EXPECT_NEAR(doc->m_listSamples.last()->m_fTotalTrans[1], r.first / instrument->bdCalA * 100.0f, 1e-3);
    }
}

TEST_F(LinkE2ETest, TwoStepReadingInTransmissionWithHaze)
{
    Connect(1282);
    doc->m_nMeasureMethod = 1;
    doc->m_nHazeMode = 1;
    doc->m_nTestMode = 0;
    doc->SyncRecordContext();
    frame->SetMeasureStandard(true);
    ASSERT_TRUE(frame->SendMeasureBB(0));
    ASSERT_TRUE(WaitFor([this] { return doc->m_pStandard != nullptr && !frame->IsBusy(); }));

    // The second request carries the step bit; nothing was filed between.
    ASSERT_EQ(instrument->CountReceived(0xBB, 0x01), 2);
    const CommandFrame first = instrument->received[instrument->received.size() - 2];
    const CommandFrame second = instrument->received.back();
    EXPECT_EQ(first[4] & 1, 0);
    EXPECT_EQ(second[4] & 1, 1);
    EXPECT_EQ(second[3], 1);
    // The record carries the first step's spectrum; the pairs hold both steps.
    const auto sent = sim::AsReceivedFull(instrument->readings[0].first);
    for (int i = 0; i < 43; ++i)
        EXPECT_FLOAT_EQ(doc->m_pStandard->m_fSci[i], sent[size_t(i)]) << i;
    EXPECT_GT(frame->References().m_arrHazeCalData[3][0], 0.0f);
    EXPECT_GT(frame->References().m_arrHazeCalData[3][1], 0.0f);
    EXPECT_FALSE(frame->Link().HasLiveReading());
    // The next reading starts with its first step again.
    ASSERT_TRUE(frame->SendMeasureBB(0));
    ASSERT_TRUE(WaitFor([this] { return instrument->CountReceived(0xBB, 0x01) == 3; }));
    EXPECT_EQ(instrument->received.back()[4] & 1, 0);
}

TEST_F(LinkE2ETest, DroppedRepliesGiveOneResendThenTheFailureMessage)
{
    Connect(1281);
    doc->m_nHazeStandard = 0;
    Calibrate();
    // A time-out runs out only when the line is quiet: a slow reply is never
    // taken for a lost one.
    link->Clocks().Hold(TestClocks::Line);
    instrument->InjectFaultFor(0xBC, 0x02, Fault::Drop, 2);
    QueueName(QStringLiteral("S"));
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_STANDARD));
    ASSERT_TRUE(WaitRunningOutHeld([this] { return MessageCount(IDS_MEASURE_FAILED) == 1; }, {TestClocks::Line}));
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x02), 2);  // the request and one resend
    EXPECT_FALSE(frame->IsBusy());
    EXPECT_EQ(LineDue(), -1);
    EXPECT_EQ(doc->m_pStandard, nullptr);

    // One lost step-0 reply of this two-step reading is made good by the
    // resend: the line is put back in step before it, so the reply after
    // it is the resend's own, and the second step pairs with that reading.
    instrument->InjectFaultFor(0xBC, 0x02, Fault::Drop, 1);
    const int reading = instrument->readingIndex;
    QueueName(QStringLiteral("T"));
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_STANDARD));
    ASSERT_TRUE(WaitRunningOutHeld([this] {
        return doc->m_pStandard && doc->m_pStandard->m_strName == QStringLiteral("T") && !frame->IsBusy();
    }, {TestClocks::Line}));
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x02), 2 + 3);
    EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 1);
    const auto& sent = instrument->readings[size_t(reading + 1) % instrument->readings.size()];
    EXPECT_EQ(LabOf(doc->m_pCurrentColor),
              ExpectedLab(sim::AsReceivedVisible(sent.first), sim::AsReceivedVisible(sent.second)));
}

// A reading whole in one reply whose reply was lost is made good by the
// resend: one press, one reading, the one the resend took.
TEST_F(LinkE2ETest, ALostReplyOfAOneReplyReadingIsMadeGoodByTheResend)
{
    Connect(1284);
    doc->m_nHazeStandard = 0;
    Calibrate();
    link->Clocks().Hold(TestClocks::Line);
    instrument->InjectFaultFor(0xBD, 0x02, Fault::Drop, 1);
    QueueName(QStringLiteral("S"));
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_STANDARD));
    ASSERT_TRUE(WaitRunningOutHeld([this] { return doc->m_pStandard && !frame->IsBusy(); }, {TestClocks::Line}));
    EXPECT_EQ(instrument->CountReceived(0xBD, 0x02), 2);
    // Reading 0 (its reply lost), then reading 1, the resend's, filed.
    const auto& r = instrument->bdReadings[1];
    EXPECT_NEAR(doc->m_pStandard->m_fTotalTrans[1], r.first / instrument->bdCalA * 100.0f, 1e-3);
    EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 0);

    // The line was put back in step before the resend: each press after it
    // costs one request (the instrument measures once) and files its own
    // reading, without a failure.
    const auto bdReading = [this](int k) {
        return instrument->bdReadings[size_t(k) % instrument->bdReadings.size()].first / instrument->bdCalA * 100.0f;
    };
    for (const QString& name : {QStringLiteral("T"), QStringLiteral("U")}) {
        const int requests = instrument->CountReceived(0xBD, 0x02);
        const int reading = instrument->readingIndex;
        MeasureSample(name);
        EXPECT_EQ(instrument->CountReceived(0xBD, 0x02), requests + 1);
        EXPECT_NEAR(doc->m_listSamples.last()->m_fTotalTrans[1], bdReading(reading), 1e-3);
    }
    EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 0);
    EXPECT_EQ(instrument->CountReceived(0xBB, 0x12), 5);   // the handshake's four and one resync
    EXPECT_FALSE(frame->Link().HasLiveReading());
}

TEST_F(LinkE2ETest, DamagedDeliveriesAreFiledRight)
{
    Connect(1281);
    doc->m_nHazeStandard = 0;
    Calibrate();
    MeasureStandard(QStringLiteral("Std"));
    const struct {
        const char* what;
        Fault fault;
    } cases[] = {
        {"reply split over two reads", Fault::Split},
        {"two replies in one read", Fault::Coalesce},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int reading = instrument->readingIndex;
        instrument->InjectFaultFor(0xBC, 0x02, c.fault, 2);  // both steps
        MeasureSample(QString::fromLatin1(c.what));
        const auto& sent = instrument->readings[size_t(reading) % instrument->readings.size()];
        EXPECT_EQ(LabOf(doc->m_pCurrentColor),
                  ExpectedLab(sim::AsReceivedVisible(sent.first), sim::AsReceivedVisible(sent.second)));
        EXPECT_EQ(instrument->CountReceived(0xBC, 0x02), 2 + 2 * (reading));
    }
    EXPECT_EQ(doc->m_listSamples.size(), 2);
    EXPECT_TRUE(prompts.MessageTexts().empty());
}

TEST_F(LinkE2ETest, RandomBytesFileNothingWhileNoReadingIsOutstanding)
{
    // One line per damaged frame would flood the log here.
    QLoggingCategory::setFilterRules(QStringLiteral("orvela.link.info=false"));
    Connect(1286);
    doc->m_nHazeStandard = 0;
    Calibrate();
    const int type = doc->m_nModelCode;
    std::mt19937 rng(7);
    QByteArray noise(1 << 20, '\0');
    for (char& c : noise)
        c = char(rng());
    instrument->SendRaw(noise);
    // Every byte went through the receive path (in a frame or dropped), then
    // every frame queued from it was parsed.
    ASSERT_TRUE(WaitFor([this] {
        const auto& st = frame->Link().Assembler().GetStats();
        return st.frames * 60 + st.droppedBytes >= uint64_t(1 << 20);
    }, 60000));
    QCoreApplication::sendPostedEvents();
    EXPECT_GT(frame->Link().Assembler().GetStats().badTrailers, 10000u);
    EXPECT_EQ(doc->m_pStandard, nullptr);
    EXPECT_TRUE(doc->m_listSamples.isEmpty());
    EXPECT_EQ(doc->m_nModelCode, type);
    EXPECT_TRUE(frame->Link().IsUp());
    QLoggingCategory::setFilterRules(QString());

    // The link still measures: nothing was asked, so nothing waits, whatever
    // the noise held (calibration replies too).
    EXPECT_FALSE(frame->IsBusy());
    Calibrate();
    MeasureStandard(QStringLiteral("After noise"));
}

TEST_F(LinkE2ETest, ThePortVanishingAndReturning)
{
    Connect(1281);
    doc->m_nHazeStandard = 0;
    Calibrate();
    instrument->InjectFaultFor(0xBC, 0x02, Fault::Hold);
    QueueName(QStringLiteral("S"));
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_STANDARD));
    ASSERT_TRUE(WaitFor([this] { return instrument->CountReceived(0xBC, 0x02) == 1; }));

    instrument->Vanish();
    ASSERT_TRUE(WaitFor([this] { return !frame->Link().IsUp(); }));
    EXPECT_EQ(frame->PaneText(3), LoadResString(IDS_NOT_CONNECTED));
    EXPECT_EQ(doc->GetModel(), LoadResString(IDS_LINK_DISCONNECTED));
    EXPECT_EQ(frame->Link().WhiteCalDone(), 0);
    EXPECT_FALSE(frame->Link().Port()->IsOpen());
    EXPECT_FALSE(commands().IsEnabled(ID_CMD_MEASURE_STANDARD));
    EXPECT_FALSE(GetRecordContext().IsLinkUp());

    instrument->received.clear();
    ASSERT_TRUE(instrument->Return());
    ASSERT_TRUE(WaitFor([this] { return HandshakeDone(); }));
    EXPECT_EQ(instrument->CountReceived(0xBB, 0x12), 4);
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x20), 54);
    EXPECT_EQ(frame->PaneText(3), LoadResString(IDS_USB_CONNECTED));
    EXPECT_TRUE(commands().IsEnabled(ID_CMD_MEASURE_STANDARD));
    EXPECT_TRUE(GetRecordContext().IsLinkUp());
}

// The window follows the link the moment a returning port opens, before any
// reply or idle update: the instrument commands and their buttons are
// enabled, and the records know the link is up.
TEST_F(LinkE2ETest, TheWindowFollowsTheLinkAsSoonAsItOpens)
{
    Connect(1281);
    instrument->Vanish();
    ASSERT_TRUE(WaitFor([this] { return !frame->Link().IsUp(); }));
    EXPECT_FALSE(commands().Action(ID_CMD_MEASURE_STANDARD)->isEnabled());

    int told = 0;
    QObject::connect(&frame->Link(), &CInstrumentLink::linkUp, frame.get(), [&] {
        ++told;
        EXPECT_TRUE(commands().Action(ID_CMD_MEASURE_STANDARD)->isEnabled());
        EXPECT_TRUE(frame->ToolbarButton(7)->isEnabled());
        EXPECT_TRUE(GetRecordContext().IsLinkUp());
    });
    ASSERT_TRUE(instrument->Return());
    ASSERT_TRUE(WaitFor([&] { return told == 1; }));
}

TEST_F(LinkE2ETest, HandshakeAsksAgainForALostPieceAndGivesUpInTheEnd)
{
    StartInstrument(1282);
    instrument->InjectFaultFor(0xBC, 0x20, Fault::Drop, 1);
    Create(false);
    // The wait for a piece runs out only when the line is quiet: a slow
    // piece is never asked for again.
    link->Clocks().Hold(TestClocks::Handshake);
    link->Timings().portPollMs = 20;
    frame->OnTimer(CMainFrame::IDT_LINK_START);
    ASSERT_TRUE(WaitRunningOutHeld([this] { return HandshakeDone(); }, {TestClocks::Handshake}));
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x20), 55);
    EXPECT_EQ(frame->PaneText(3), LoadResString(IDS_USB_CONNECTED));

    // An instrument that never answers the device information.
    frame.reset();
    instrument.reset();
    StartInstrument(1282);
    instrument->InjectFaultFor(0xBB, 0x12, Fault::Drop, 100);
    Create(false);
    link->Timings().handshake.timeoutMs = 50;
    link->Timings().handshake.tries = 3;
    frame->OnTimer(CMainFrame::IDT_LINK_START);
    ASSERT_TRUE(WaitFor([this] { return frame->PaneText(3) == LoadResString(IDS_HANDSHAKE_FAILED); }));
    EXPECT_EQ(instrument->CountReceived(0xBB, 0x12), 3);
    EXPECT_EQ(frame->Link().HandshakeStage(), 0);
}

// The reference data lost three times: the handshake gives up and the status
// bar says the instrument did not answer. The next calibration asks for the
// reference data again, as for any piece the handshake lacks; the
// instrument answers, the handshake ends and the status bar says the link is
// connected.
TEST_F(LinkE2ETest, ReferenceDataLostForGoodIsAskedAgainAndTheLinkShownConnected)
{
    ASSERT_NO_FATAL_FAILURE(ConnectUntilTheHandshakeGivesUp(1282, 0xBC, 0x19));
    frame->m_bShowInstrumentInfo = false;
    ASSERT_NO_FATAL_FAILURE(Calibrate());
    ASSERT_TRUE(WaitFor([this] { return frame->PaneText(3) == LoadResString(IDS_USB_CONNECTED); }))
        << frame->PaneText(3).toStdString();
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x19), 4);
    EXPECT_EQ(frame->Link().HandshakeStage(), 0);
    EXPECT_EQ(frame->Link().WhiteCalDone(), 1);
}

// Type 1284, whose calibration table corrects haze, with the table's first
// piece lost six times: the handshake gives up, the calibration asks the
// table again and it gives up again. F5 then asks the table again and waits
// for the handshake: the table and the reference data come first, then the
// reading, which carries the instrument's correction (the standard as a
// clean link measures it), and the status bar says connected.
TEST_F(LinkE2ETest, APressThatAsksTheCalibrationTableAgainIsComputedWithIt)
{
    const auto correcting = [this] {
        instrument->calParams.m_fK[0] = 1.0f;
        instrument->calParams.m_fA1[0] = 2.0f;
        instrument->calParams.m_fK[1] = 1.0f;
        instrument->calParams.m_fA1[1] = 2.0f;
    };
    StartInstrument(1284);
    correcting();
    Connect(1284);
    doc->m_nHazeStandard = 0;
    Calibrate();
    MeasureStandard(QStringLiteral("STD"));
    const float cleanHaze = doc->m_pStandard->m_fHaze[1], cleanTrans = doc->m_pStandard->m_fTotalTrans[1];

    frame.reset();
    instrument.reset();
    ASSERT_NO_FATAL_FAILURE(ConnectUntilTheHandshakeGivesUp(1284, 0xBC, 0x20));
    correcting();
    doc->m_nHazeStandard = 0;
    instrument->InjectFaultFor(0xBC, 0x20, Fault::Drop, 3);
    frame->m_bShowInstrumentInfo = false;
    ASSERT_NO_FATAL_FAILURE(Calibrate());
    ASSERT_TRUE(WaitRunningOutHeld(
        [this] { return instrument->CountReceived(0xBC, 0x20) == 6 && frame->Link().HandshakeStage() == 0; },
        {TestClocks::Handshake}));
    ASSERT_EQ(frame->PaneText(3), LoadResString(IDS_HANDSHAKE_FAILED));
    MeasureStandard(QStringLiteral("STD"));
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x20), 6 + 54);
    EXPECT_EQ(std::memcmp(&doc->m_calParams, &instrument->calParams, sizeof doc->m_calParams), 0);
    EXPECT_FLOAT_EQ(doc->m_pStandard->m_fHaze[1], cleanHaze);
    EXPECT_FLOAT_EQ(doc->m_pStandard->m_fTotalTrans[1], cleanTrans);
    EXPECT_EQ(frame->PaneText(3), LoadResString(IDS_USB_CONNECTED));
}

// Type 1285 whose instrument corrects haze (below a haze of 35, slope × h,
// under both standards), one specimen throughout, and a reading taken while
// its link's calibration table comes (two of its pieces held: 校正 between
// them): on the first link of a run (the document holds no table yet: F5),
// and on the link to another instrument of the type with another correction,
// plugged into the port of one whose table the document holds (F6). Saved as
// doc.lus after the other instrument's standard.
class TableComesTest : public LinkE2ETest
{
protected:
    // The haze of the specimen as read: (T4 / T2 - T3 / T1) × 100.
    const float read = (1.6f / 88.0f - 0.5f / 100.0f) * 100.0f;

    void Correcting(float slope)
    {
        for (int standard : {0, 1}) {
            instrument->calParams.m_fK[standard] = 1.0f;
            instrument->calParams.m_fA1[standard] = slope;
        }
    }
    // The press asked, its request held for the table's last piece held on
    // the line (Release sends it).
    void PressWhileTheTableComes(bool replugged)
    {
        this->replugged = replugged;
        frame.reset();
        instrument.reset();
        neverTaken = 0;
        StartInstrument(1285);
        instrument->bdReadings = {{88.0f, 1.6f}};
        if (replugged) {
            Correcting(3.0f);
            Connect(1285);
            doc->m_nHazeStandard = 0;
            Calibrate();
            MeasureStandard(QStringLiteral("STD"));
            EXPECT_NEAR(doc->m_pStandard->m_fHaze[1], 3.0f * read, 0.001f);
            ASSERT_TRUE(SaveAs(docs.path() + QStringLiteral("/doc.lus")));
            instrument->Vanish();
            ASSERT_TRUE(WaitFor([this] { return !frame->Link().IsUp(); }));
        }
        Correcting(2.0f);
        ASSERT_NO_FATAL_FAILURE(PressWhenTheTableComes(replugged ? std::function<void()>([this] {
            ASSERT_TRUE(instrument->Return());
        }) : std::function<void()>([this] { Connect(1285, false); })));
    }
    // The instrument plugged in (plug), its table's pieces 10 and 20 held:
    // calibrated while piece 10 is held, then F6 (F5 with no standard)
    // while piece 20 is, its request held for it (Release sends it).
    void PressWhenTheTableComes(const std::function<void()>& plug)
    {
        const int pieces = instrument->CountReceived(0xBC, 0x20);
        instrument->InjectFaultFor(0xBC, 0x20, Fault::Hold, 1, 10);
        instrument->InjectFaultFor(0xBC, 0x20, Fault::Hold, 1, 20);
        plug();
        if (HasFatalFailure())
            return;
        // Nothing is asked again or given up for the pieces held.
        link->Clocks().Hold(TestClocks::Handshake);
        link->Clocks().Hold(TestClocks::Line);
        ASSERT_TRUE(WaitFor([&] { return instrument->CountReceived(0xBC, 0x20) == pieces + 11; }));
        doc->m_nHazeStandard = 0;
        ASSERT_TRUE(frame->SendHazeCalibrationBD());
        instrument->Release();
        ASSERT_TRUE(WaitFor([&] {
            return frame->Link().WhiteCalDone() == 1 && !frame->IsBusy()
                   && instrument->CountReceived(0xBC, 0x20) == pieces + 21;
        })) << "校正 not done while the table comes";
        EXPECT_EQ(frame->PaneText(3).toStdString(), LoadResString(IDS_USB_CONNECTED).toStdString());

        const uint64_t written = link->FramesWritten();
        samples = int(doc->m_listSamples.size());
        QueueName(QStringLiteral("S1"));
        ASSERT_TRUE(frame->ExecuteCommand(doc->m_pStandard ? ID_CMD_MEASURE_SAMPLE : ID_CMD_MEASURE_STANDARD));
        EXPECT_EQ(link->FramesWritten(), written) << "BD 02 sent while the table comes";
        EXPECT_TRUE(frame->IsBusy());
        EXPECT_TRUE(frame->Link().IsReadingOnItsWay());
        EXPECT_EQ(frame->PaneText(3).toStdString(), LoadResString(IDS_WAITING_FOR_HANDSHAKE).toStdString());
    }
    // The reading of that press, once filed.
    const CSourceColor* S1() const
    {
        return replugged ? (int(doc->m_listSamples.size()) > samples ? doc->m_listSamples.last() : nullptr)
                         : doc->m_pStandard;
    }
    // The table came, the press went out with it and its reply came.
    bool Answered() { return HandshakeDone() && !frame->Link().IsReadingOnItsWay(); }

    bool replugged = false;
    int samples = 0;
};

// The press waits for the table, the status bar saying so, and is filed
// with that instrument's correction, as the same specimen measured once the
// table came.
TEST_F(TableComesTest, AReadingTakenWhileItsLinksTableComesIsComputedWithIt)
{
    for (const bool replugged : {false, true}) [&] {
        SCOPED_TRACE(replugged ? "a link after another instrument's" : "the first link of a run");
        ASSERT_NO_FATAL_FAILURE(PressWhileTheTableComes(replugged));
        instrument->Release();
        ASSERT_TRUE(WaitFor([&] { return S1() && HandshakeDone(); })) << "S1 not filed";
        EXPECT_EQ(frame->PaneText(3).toStdString(), LoadResString(IDS_USB_CONNECTED).toStdString());
        EXPECT_EQ(std::memcmp(&doc->m_calParams, &instrument->calParams, sizeof doc->m_calParams), 0);
        EXPECT_NEAR(S1()->m_fHaze[1], 2.0f * read, 0.001f) << "S1 not computed with its instrument's table";
        const float filed = S1()->m_fHaze[1];

        MeasureSample(QStringLiteral("S2"));
        EXPECT_FLOAT_EQ(doc->m_listSamples.last()->m_fHaze[1], filed);
        EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 0);
    }();
}

// The same press while New or Open holds the document, so that the frame
// keeps the table and the reading until it is done with its questions: the
// reading is computed with the table of its own link all the same, in the
// document that stays and in the file that 是 writes.
TEST_F(TableComesTest, AReadingWhoseTableComesWhileNewOrOpenAsksIsComputedWithIt)
{
    enum class Answer { Yes, Cancel, NoAndNoFile };
    const struct {
        const char* what;
        unsigned command;
        Answer answer;
    } cases[] = {
        {"New, 是: the save waits, the table and the reading come", ID_CMD_NEW, Answer::Yes},
        {"New's question open while they come, then 取消", ID_CMD_NEW, Answer::Cancel},
        {"Open, 否, its file dialog open while they come, then cancelled", ID_CMD_OPEN, Answer::NoAndNoFile},
    };
    for (const auto& k : cases)
        for (const bool replugged : {false, true}) [&] {
            SCOPED_TRACE(k.what);
            SCOPED_TRACE(replugged ? "a link after another instrument's" : "the first link of a run");
            ASSERT_NO_FATAL_FAILURE(PressWhileTheTableComes(replugged));
            HookedPrompts hooked(prompts);
            ScopedPromptService scope(&hooked);
            const QString file = docs.path() + QStringLiteral("/doc.lus");
            const QString ask = LoadResString(IDS_ASK_SAVE_CHANGES);
            bool released = false;
            const auto release = [&](bool waitForTheReading) {
                if (std::exchange(released, true))
                    return;
                instrument->Release();
                if (waitForTheReading) {
                    // Both come while the frame keeps what the link tells.
                    EXPECT_TRUE(WaitFor([&] { return Answered(); }));
                    EXPECT_FALSE(S1()) << "filed while the command held the document";
                }
            };
            // 是 lets the save wait for them; 取消 keeps the question open
            // until they came; 否 keeps the file dialog open.
            hooked.whileOpen = [&](const QString& text) {
                if (text == ask && k.answer != Answer::NoAndNoFile)
                    release(k.answer == Answer::Cancel);
            };
            switch (k.answer) {
            case Answer::Yes:
                prompts.QueueAnswer(IDYES);
                if (!replugged)
                    prompts.QueuePath(file);
                break;
            case Answer::Cancel:
                prompts.QueueAnswer(IDCANCEL);
                break;
            case Answer::NoAndNoFile:
                prompts.QueueAnswer(IDNO);
                prompts.QueuePath(QString());
                hooked.onOpenDialog = [&] { release(true); };
                break;
            }
            ASSERT_TRUE(frame->ExecuteCommand(k.command));
            hooked.whileOpen = nullptr;
            hooked.onOpenDialog = nullptr;
            ASSERT_TRUE(released) << "the command did not ask";
            ASSERT_TRUE(WaitFor([&] { return Answered(); }));
            if (k.answer == Answer::Yes) {
                LusArchive::Contents saved;
                ASSERT_TRUE(LusArchive::Parse(frametest::ReadAll(file), &saved));
                const auto& records = replugged ? saved.samples : saved.standards;
                ASSERT_FALSE(records.empty()) << "the reading not written";
                EXPECT_EQ(records.back()->m_strName, QStringLiteral("S1"));
                EXPECT_NEAR(records.back()->m_fHaze[1], 2.0f * read, 0.001f)
                    << "written without its instrument's table";
                EXPECT_FALSE(doc->m_pStandard) << "New did not go ahead";
            } else {
                ASSERT_TRUE(WaitFor([&] { return S1() != nullptr; })) << "S1 not filed";
                EXPECT_EQ(S1()->m_strName, QStringLiteral("S1"));
                EXPECT_NEAR(S1()->m_fHaze[1], 2.0f * read, 0.001f) << "filed without its instrument's table";
            }
            EXPECT_EQ(std::memcmp(&doc->m_calParams, &instrument->calParams, sizeof doc->m_calParams), 0);
            EXPECT_EQ(frame->PaneText(3).toStdString(), LoadResString(IDS_USB_CONNECTED).toStdString());
            EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 0);
        }();
}

// The status bar says that a press waits only while one waits: once it no
// longer does without the handshake having ended, it says the link's state
// at once. New, 否 while the press waits gives it up: the link is connected
// (the handshake goes on). Unplugged while it waits: not connected, the
// failure told; the press on the next link waits and says so again, and is
// filed with that link's table.
TEST_F(TableComesTest, TheStatusBarSaysThatAPressWaitsOnlyWhileOneWaits)
{
    const auto pane = [this] { return frame->PaneText(3).toStdString(); };
    const std::string waiting = LoadResString(IDS_WAITING_FOR_HANDSHAKE).toStdString();
    const std::string connected = LoadResString(IDS_USB_CONNECTED).toStdString();
    const std::string down = LoadResString(IDS_NOT_CONNECTED).toStdString();
    for (const bool unplug : {false, true}) [&] {
        SCOPED_TRACE(unplug ? "unplugged while it waits" : "New, 否 while it waits");
        ASSERT_NO_FATAL_FAILURE(PressWhileTheTableComes(true));
        ASSERT_EQ(pane(), waiting);
        if (!unplug) {
            prompts.QueueAnswer(IDNO);
            ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_NEW));
            ASSERT_FALSE(doc->m_pStandard) << "New did not go ahead";
            EXPECT_FALSE(frame->Link().IsReadingOnItsWay());
            // Once the frame's hold has run what it kept.
            EXPECT_TRUE(WaitFor([&] { return pane() == connected; })) << pane();
            EXPECT_NE(frame->Link().HandshakeStage(), 0) << "the handshake no longer runs";
            instrument->Release();
            ASSERT_TRUE(WaitFor([&] { return HandshakeDone(); }));
            EXPECT_EQ(pane(), connected);
            EXPECT_EQ(link->Clocks().WakeOf(TestClocks::Line), -1);
            EXPECT_EQ(instrument->CountReceived(0xBD, 0x02), 1) << "the standard's alone";
            EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 0);
            return;
        }
        const int failures = MessageCount(IDS_MEASURE_FAILED);
        instrument->Vanish();
        ASSERT_TRUE(WaitFor([&] { return !frame->Link().IsUp(); }));
        EXPECT_EQ(pane(), down);
        EXPECT_TRUE(WaitFor([&] { return MessageCount(IDS_MEASURE_FAILED) == failures + 1; })) << "no failure told";
        EXPECT_EQ(pane(), down);

        // The next link: the press waits for its table again, and says so.
        ASSERT_NO_FATAL_FAILURE(PressWhenTheTableComes([this] { ASSERT_TRUE(instrument->Return()); }));
        EXPECT_EQ(pane(), waiting);
        instrument->Release();
        ASSERT_TRUE(WaitFor([&] { return S1() && HandshakeDone(); })) << "S1 not filed";
        EXPECT_NEAR(S1()->m_fHaze[1], 2.0f * read, 0.001f);
        EXPECT_EQ(pane(), connected);
        EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), failures + 1);
    }();
}

TEST_F(LinkE2ETest, TheMeasureKeyStartsTheCommandOfTheMoment)
{
    Connect(1281);
    doc->m_nHazeStandard = 0;
    Calibrate();
    // Without a standard the key measures the standard.
    QueueName(QStringLiteral("Key std"));
    instrument->PressMeasureKey();
    ASSERT_TRUE(WaitFor([this] { return doc->m_pStandard && !frame->IsBusy(); }));
    EXPECT_EQ(doc->m_pStandard->m_strName, QStringLiteral("Key std"));
    // With one, a sample.
    QueueName(QStringLiteral("Key smp"));
    instrument->PressMeasureKey();
    ASSERT_TRUE(WaitFor([this] { return doc->m_listSamples.size() == 1 && !frame->IsBusy(); }));
}

TEST_F(LinkE2ETest, RequestsCarryTheDocumentsSettingsAndOneAtATime)
{
    Connect(1285);
    doc->m_nTestMode = 3;
    doc->m_nHazeMode = 0;
    doc->m_nMeasureMethod = 1;
    instrument->InjectFault(Fault::Hold, 10);
    const auto arrived = [this](uint8_t family, uint8_t command, int count) {
        return WaitFor([=, this] { return instrument->CountReceived(family, command) == count; });
    };

    ASSERT_TRUE(frame->SendMeasureBB(0));
    ASSERT_TRUE(arrived(0xBB, 0x01, 1));
    CommandFrame q = instrument->LastReceived(0xBB, 0x01);
    EXPECT_EQ(q[2], 2);   // test mode 3 goes out as 2
    EXPECT_EQ(q[4], 3);   // haze off: transmission with the step bit set
    // Busy: the next guarded request sends nothing; an unguarded one goes.
    EXPECT_FALSE(frame->SendMeasureBD(0));
    EXPECT_FALSE(frame->SendZeroCalibrationBD());
    frame->WriteFitFrame(wire::BuildFrame(wire::kFamilyBC, 0x19));
    ASSERT_TRUE(arrived(0xBC, 0x19, 2));
    EXPECT_EQ(instrument->CountReceived(0xBD, 0x02), 0);
    EXPECT_EQ(instrument->CountReceived(0xBD, 0x00), 0);

    // The 7 mm aperture of type 1285 goes in BD 02's second parameter.
    // Each request given up before the next: the line is put back in step
    // before it (the held replies let go once the piece is asked).
    const auto nextRequest = [&](const std::function<bool()>& send) {
        GiveUpEverything(frame->Link());
        const int pieces = instrument->CountReceived(0xBB, 0x12);
        if (!send())
            return false;
        if (!arrived(0xBB, 0x12, pieces + 1))
            return false;
        instrument->Release();
        return true;
    };
    for (int caliber : {1, 0}) {
        doc->m_nHazeCaliber = caliber;
        ASSERT_TRUE(nextRequest([&] { return frame->SendMeasureBD(1); }));
        ASSERT_TRUE(arrived(0xBD, 0x02, caliber == 1 ? 1 : 2));
        q = instrument->LastReceived(0xBD, 0x02);
        EXPECT_EQ(q[2], 1);
        EXPECT_EQ(q[3], caliber);
    }
    ASSERT_TRUE(nextRequest([&] { return frame->SendZeroCalibrationBD(); }));
    ASSERT_TRUE(arrived(0xBD, 0x00, 1));
    q = instrument->LastReceived(0xBD, 0x00);
    EXPECT_EQ(q[4], 2);  // transmission, first step
    EXPECT_EQ(q[5], 1);
    EXPECT_TRUE(wire::HasValidTrailer(q.data()));
}

} // namespace
} // namespace linktest
