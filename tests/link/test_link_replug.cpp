// The instrument pulled and plugged in again quicker than the port watcher
// looks (it compares the port list once a second): the device comes back
// on another tty behind the same path. The old port hangs up under the
// program; that hang-up is the link's loss, whatever the watcher has seen,
// the new port is found at the watcher's next look and shaken hands with,
// and the program does not spin on the dead port in between.

#include "reading_fixture.h"
#include "../measured_record.h"
#include "../port_wakeups.h"

#include "InstrumentStrings.h"
#include "NewStandDlg.h"
#include "ReportProgress.h"
#include "WriteStrings.h"

namespace linktest {
namespace {

using Fault = InstrumentSimulator::Fault;

class LinkReplugTest : public LinkTest
{
protected:
    // The watcher looks only when the test says (LookForPorts), so that a
    // replug falls between two of its looks as it does with its interval of
    // a second.
    LinkReplugTest() { portPollMs = 3600 * 1000; }
    // A type 1281 link with a haze calibration and a standard.
    void ConnectWithStandard()
    {
        Connect(1281);
        doc->m_nHazeStandard = 0;
        Calibrate();
        MeasureStandard(QStringLiteral("Std"));
    }
    void LookForPorts() { link->LookForPorts(); }
    // The device pulled, the link's loss noticed.
    bool Pulled()
    {
        instrument->Vanish();
        return WaitFor([this] { return !frame->Link().IsUp(); });
    }
    // The device is back at its path (the replug's gap is over).
    bool Back() { return WaitFor([this] { return instrument->IsFindable(); }); }
    // A new handshake since `references` BC 19 requests, done.
    bool ShakenHandsAgain(int references)
    {
        return WaitFor([=, this] { return instrument->CountReceived(0xBC, 0x19) > references && HandshakeDone(); });
    }
    int Samples() const { return int(doc->m_listSamples.size()); }
    // The record holds the reading that the instrument took for the last
    // BC 02 step 0 it received, both spectra value by value.
    void ExpectTakenReading(const CSourceColor* r) const
    {
        ASSERT_NE(r, nullptr);
        ASSERT_FALSE(instrument->taken.empty());
        const auto& t = instrument->taken.back();
        ASSERT_EQ(t.request[1], 0x02);
        const auto& served = instrument->readings[size_t(t.reading) % instrument->readings.size()];
        sim::Spectrum first{}, second{};
        std::copy_n(r->m_fSci, 43, first.begin());
        std::copy_n(r->m_fSce, 43, second.begin());
        EXPECT_EQ(first, sim::AsReceivedVisible(served.first)) << "reading " << t.reading;
        EXPECT_EQ(second, sim::AsReceivedVisible(served.second)) << "reading " << t.reading;
    }
};

// Ten replugs of 200 to 500 ms, each followed by F6: ten readings filed,
// each the one the instrument took for it, no failure told, and the dead
// port left alone while the device is away: it woke the program once or
// twice (its hang-up), not over and over.
TEST_F(LinkReplugTest, TenQuickReplugsEachFollowedByAPressGiveTenReadings)
{
    ConnectWithStandard();
    int readings = 0;
    PortWakeups wakeups(frame->Link().Port());
    for (int i = 0; i < 10; ++i) {
        const int gapMs = 200 + 300 * i / 9;
        SCOPED_TRACE(testing::Message() << "replug " << i << " of " << gapMs << " ms");
        if (!HandshakeDone()) {
            // The press before found the port dead: the link is up again
            // at the watcher's next look.
            ASSERT_TRUE(WaitFor([this] { return !frame->Link().IsUp(); }));
            LookForPorts();
            ASSERT_TRUE(WaitFor([this] { return HandshakeDone(); }));
        }
        if (frame->Link().WhiteCalDone() == 0)
            Calibrate();
        const int references = instrument->CountReceived(0xBC, 0x19);
        const QString tty = QFile::symLinkTarget(portPath);
        wakeups.Reset();
        ASSERT_TRUE(instrument->Replug(gapMs));
        ASSERT_TRUE(Back());
        EXPECT_NE(QFile::symLinkTarget(portPath), tty);
        EXPECT_TRUE(WaitFor([this] { return !frame->Link().Port()->IsOpen(); })) << "the dead port stays open";
        EXPECT_LE(wakeups.Count(), PortWakeups::kOfAHangUp) << "the dead port woke the program " << wakeups.Count()
                                                      << " times in " << gapMs << " ms away";

        LookForPorts();
        if (ShakenHandsAgain(references))
            Calibrate();
        else
            ADD_FAILURE() << "no handshake on the new port";
        if (frame->Link().WhiteCalDone() == 0)
            continue;
        const int before = Samples();
        const int failures = MessageCount(IDS_MEASURE_FAILED);
        QueueName(QStringLiteral("Replug %1").arg(i));
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
        EXPECT_TRUE(WaitFor([&] {
            return (Samples() > before || MessageCount(IDS_MEASURE_FAILED) > failures) && !frame->IsBusy();
        }));
        if (Samples() == before + 1) {
            ++readings;
            EXPECT_EQ(doc->m_listSamples.last()->m_strName, QStringLiteral("Replug %1").arg(i));
            ExpectTakenReading(doc->m_listSamples.last());
        }
    }
    EXPECT_EQ(readings, 10);
    EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 0);
}

// A hang-up while a reading is outstanding is the link's loss at once, long
// before the reading's time-out: the press is told it failed, the port is
// closed, nothing is resent, and the reply held on the old line files
// nothing once the new one is up.
TEST_F(LinkReplugTest, AHangUpMidRequestIsALinkLossAtOnce)
{
    ConnectWithStandard();
    // The reading's time-out comes only when the test moves the line's
    // clock: only the hang-up can end it.
    link->Clocks().Hold(TestClocks::Line);
    instrument->InjectFaultFor(0xBC, 0x02, Fault::Hold);
    const int requests = instrument->CountReceived(0xBC, 0x02);
    QueueName(QStringLiteral("pulled"));
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
    ASSERT_TRUE(WaitFor([&] { return instrument->CountReceived(0xBC, 0x02) == requests + 1; }));

    const int references = instrument->CountReceived(0xBC, 0x19);
    ASSERT_TRUE(instrument->Replug(200));
    ASSERT_TRUE(WaitFor([this] { return MessageCount(IDS_MEASURE_FAILED) == 1; }));
    EXPECT_FALSE(frame->Link().IsUp());
    EXPECT_FALSE(frame->Link().Port()->IsOpen());
    EXPECT_EQ(frame->PaneText(3), LoadResString(IDS_NOT_CONNECTED));
    EXPECT_FALSE(commands().IsEnabled(ID_CMD_MEASURE_SAMPLE));
    EXPECT_EQ(LineDue(), -1);

    ASSERT_TRUE(Back());
    LookForPorts();
    ASSERT_TRUE(ShakenHandsAgain(references));
    EXPECT_EQ(frame->PaneText(3), LoadResString(IDS_USB_CONNECTED));
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x02), requests + 1);
    instrument->Release();
    ASSERT_TRUE(WaitFor([this] { return instrument->Unread() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Samples(), 0);
    EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 1);
}

// A press whose question is answered after the instrument was pulled (the
// name dialog of F6; the clarity prompt, its reading come): nothing is sent
// on the lost link, the user is told at once that the measurement failed,
// nothing is filed but the reading that came (with clarity 0, not
// measured), and the first press after the replug files its reading.
TEST_F(LinkReplugTest, APressAnsweredAfterAnUnplugEndsAtOnce)
{
    ClarityView clarityView;
    for (const bool clarity : {false, true}) {
        SCOPED_TRACE(clarity ? "the clarity prompt" : "the name dialog");
        frame.reset();
        instrument.reset();
        Connect(1286);
        doc->m_nHazeStandard = 0;
        Calibrate();
        MeasureStandard(QStringLiteral("Std"));
        if (clarity) {
            frame->SetActiveView(&clarityView);
            frame->m_pView = &clarityView;
            doc->SetViewServices(&clarityView);
        }
        HookedPrompts hooked(prompts);
        ScopedPromptService scope(&hooked);
        bool pulled = false;
        if (clarity) {
            QueueName(QStringLiteral("pulled"));
            hooked.whileOpen = [&, prompt = LoadResString(IDS_CLARITY_PORT_PROMPT), once = true](
                                   const QString& text) mutable {
                if (text == prompt && std::exchange(once, false))
                    pulled = Pulled();
            };
        } else {
            prompts.QueueModal([&](QDialog& d) {
                pulled = Pulled();
                auto& dlg = static_cast<CRECName&>(d);
                dlg.NameEdit()->setText(QStringLiteral("pulled"));
                return dlg.OnOK() ? IDOK : IDCANCEL;
            });
        }
        const int failures = MessageCount(IDS_MEASURE_FAILED);
        const size_t asked = instrument->received.size();
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
        ASSERT_TRUE(WaitFor([&] { return pulled; }));
        EXPECT_TRUE(WaitFor([&] { return MessageCount(IDS_MEASURE_FAILED) == failures + 1; }))
            << "no failure told";
        EXPECT_EQ(instrument->received.size(), asked + (clarity ? 2 : 0));   // the reading's two steps
        EXPECT_TRUE(frame->Link().Requests().empty());
        EXPECT_EQ(LineDue(), -1) << "a time-out runs";
        ASSERT_EQ(Samples(), clarity ? 1 : 0);
        if (clarity) {
            EXPECT_EQ(doc->m_listSamples.last()->m_strName, QStringLiteral("pulled"));
            EXPECT_EQ(doc->m_listSamples.last()->m_fClarity, 0.0f);
        }

        // Back: the next F6 files its own reading, and nothing more is told.
        const int references = instrument->CountReceived(0xBC, 0x19);
        ASSERT_TRUE(instrument->Return());
        LookForPorts();
        ASSERT_TRUE(ShakenHandsAgain(references));
        Calibrate();
        MeasureSample(QStringLiteral("after"));
        ASSERT_EQ(Samples(), clarity ? 2 : 1);
        EXPECT_EQ(doc->m_listSamples.last()->m_strName, QStringLiteral("after"));
        if (clarity) {
            // Its clarity, taken last.
            ASSERT_EQ(instrument->taken.back().request[1], 0x04);
            EXPECT_EQ(doc->m_listSamples.last()->m_fClarity,
                      instrument->clarities[size_t(instrument->taken.back().reading)]);
            instrument->taken.pop_back();
        }
        ExpectTakenReading(doc->m_listSamples.last());
        EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), failures + 1);
    }
}

// Pulled while the clarity of a reading is on its way: the reading stays
// filed with clarity 0 (not measured), and the failure is told once.
TEST_F(LinkReplugTest, PulledWhileTheClarityIsOnItsWayKeepsTheReading)
{
    ClarityView clarityView;
    Connect(1286);
    doc->m_nHazeStandard = 0;
    Calibrate();
    MeasureStandard(QStringLiteral("Std"));
    frame->SetActiveView(&clarityView);
    frame->m_pView = &clarityView;
    doc->SetViewServices(&clarityView);
    const int clarityRequests = instrument->CountReceived(0xBC, 0x04);
    instrument->InjectFaultFor(0xBC, 0x04, InstrumentSimulator::Fault::Hold);
    QueueName(QStringLiteral("pulled"));
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
    ASSERT_TRUE(WaitFor([&] { return instrument->CountReceived(0xBC, 0x04) == clarityRequests + 1; }));
    // The clarity's time-out comes only when the test moves the line's
    // clock: only the loss can end it.
    link->Clocks().Hold(TestClocks::Line);
    ASSERT_TRUE(Pulled());
    EXPECT_TRUE(WaitFor([&] { return MessageCount(IDS_MEASURE_FAILED) == 1; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(Samples(), 1);
    EXPECT_EQ(doc->m_listSamples.last()->m_strName, QStringLiteral("pulled"));
    EXPECT_EQ(doc->m_listSamples.last()->m_fClarity, 0.0f);
    EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 1);
}

// Copies of a measured record made while report pages are made, when the
// frame holds what the link tells until the last page: a copy is given
// freshly computed haze values exactly while the link is up, as the link
// itself has it, whatever the frame has been told so far.
TEST_F(LinkReplugTest, ACopyMadeWhilePagesAreMadeFollowsTheLinksOwnState)
{
    ConnectWithStandard();
    doc->m_nMeasureMethod = 1;
    doc->m_nHazeMode = 1;
    doc->SyncRecordContext();
    CSourceColor measured = FlatHazeMeasurement();
    ASSERT_GT(measured.m_fHaze[1], 0.0f);
    measured.m_fHaze[1] = 77.0f;
    const auto recomputed = [&] {
        const CSourceColor copy(measured);
        return copy.m_fHaze[1] != 77.0f;
    };
    ASSERT_TRUE(recomputed());
    {
        CReportProgress report(nullptr);
        report.Begin(2);
        ASSERT_TRUE(report.Page(1));
        ASSERT_TRUE(Pulled());
        EXPECT_FALSE(recomputed()) << "a copy made with the link down was recomputed";
        ASSERT_TRUE(instrument->Return());
        LookForPorts();
        ASSERT_TRUE(WaitFor([this] { return frame->Link().IsUp(); }));
        EXPECT_TRUE(recomputed()) << "a copy made with the link up kept its values";
        EXPECT_TRUE(report.Page(2));
    }
    ASSERT_TRUE(Pulled());
    EXPECT_FALSE(recomputed());
}

// A new standard confirmed after the instrument was pulled (its dialog
// filled in, the cable out, OK): nothing is written, the failure is told at
// once, and the instrument back a moment later has nothing of it left to
// wait for: F5 measures, and no failure follows over the new link's
// instrument information.
TEST_F(LinkReplugTest, ANewStandardConfirmedAfterAnUnplugFailsAtOnceAndTheReplugLeavesNoWait)
{
    ConnectWithStandard();
    // A wait for an acknowledgement runs out only when the test moves its
    // clock: only the loss can tell the failure.
    link->Clocks().Hold(TestClocks::Standards);
    bool pulled = false;
    prompts.QueueModal([&](QDialog& d) {
        pulled = Pulled();
        auto& dlg = static_cast<NewStandDlg&>(d);
        dlg.NameEdit()->setText(QStringLiteral("Pulled"));
        dlg.HazeEdit()->setText(QStringLiteral("1"));
        dlg.TransmittanceEdit()->setText(QStringLiteral("90"));
        dlg.OnClickedOk();
        return dlg.result();
    });
    const int blocks = instrument->CountReceived(0xBB, 0x06);
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_NEW_STANDARD_TO_INSTRUMENT));
    ASSERT_TRUE(pulled);
    EXPECT_TRUE(WaitFor([this] { return MessageCount(IDS_TRANSFER_FAILED) == 1; })) << "not told";
    EXPECT_EQ(link->Clocks().WakeOf(TestClocks::Standards), -1) << "an acknowledgement is waited for";
    EXPECT_EQ(frame->Link().StdBlockPending(), -1);

    const int references = instrument->CountReceived(0xBC, 0x19);
    ASSERT_TRUE(instrument->Return());
    LookForPorts();
    ASSERT_TRUE(ShakenHandsAgain(references));
    EXPECT_EQ(frame->Link().StdBlockPending(), -1) << "the new link waits for an acknowledgement";
    Calibrate();
    MeasureStandard(QStringLiteral("After"));
    // No acknowledgement is waited for, so nothing more can be told.
    EXPECT_EQ(link->Clocks().WakeOf(TestClocks::Standards), -1) << "an acknowledgement is waited for";
    EXPECT_EQ(MessageCount(IDS_TRANSFER_FAILED), 1);
    EXPECT_EQ(instrument->CountReceived(0xBB, 0x06), blocks);
}

} // namespace
} // namespace linktest
