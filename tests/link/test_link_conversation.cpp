// The link object with no window against an instrument that loses whole
// replies for good, holds them past every time-out, doubles and cuts them
// while the user presses (or the instrument's key does), cancels and
// calibrates (link_conversation.h): named shapes and bounded random
// conversations, always run; the link fuzz target goes further with the
// same harness.

#include "conversation_ends.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <random>

namespace {

// Every conversation runs the link's timers and queued frames on the
// application's event loop.
class LinkConversation : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testsupport::EnsureApplication(); }
};

using C = conversation::Conversation;
using conversation::EndsSound;

// Named conversations: each shape once, as the instrument plays it.
// 0 press, 1 deliver, 2 lose for good, 3|8 deliver with block 1 lost, 4
// deliver twice, 5 (and 5|8 up to 5|56) time passes until the line's first
// wait runs out (a reading's time-out, a calibration's, the pause between its
// steps), 5|64 up to 5|120 time passes by 0.7 to 5.6 s, 6 calibration, 6|8
// cancel, 6|224 a clarity, 6|240 a haze-only reading, 7 the instrument's key. Every conversation ends with the line
// delivering what it holds (Finish); handed is the count of readings handed
// over by then.
TEST_F(LinkConversation, NamedShapesFileWholeReadingsAndWholeCalibrations)
{
    const struct {
        const char* what;
        std::vector<uint8_t> ops;
        int handed;
    } scripts[] = {
        {"clean two-step reading", {0, 1, 1}, 1},
        {"late first step after its resend", {0, 5, 1, 1, 1}, 1},
        {"lost first step, resend answered", {0, 2, 5, 1, 1}, 1},
        {"doubled first step", {0, 4, 1, 1}, 1},
        {"given-up press, then a new press", {0, 5, 5, 0, 1, 1, 1, 1}, 1},
        {"cancel with a first step outstanding", {0, 14, 0, 1, 1, 1}, 1},
        // The resend's way back into step lost too: the press fails; the
        // next one files its own reading.
        {"reply and resync lost for good, then a press", {0, 2, 5, 2, 5, 0, 1, 1, 1}, 1},
        // The first reply held past the resend's time-out: the press fails;
        // the held reply comes with the next press's resync and is dropped.
        {"reply held past every time-out, then a press", {0, 5, 5, 0, 1, 1, 1, 1, 1}, 1},
        {"the key, then the key during the reading", {7, 1, 7, 1}, 1},
        {"calibration whole", {6, 1, 21, 1}, 0},
        {"calibration losing its second step", {6, 1, 21, 2, 13}, 0},
        {"calibration with a block of its second step lost", {6, 1, 21, 11, 13}, 0},
        {"late calibration step with none outstanding", {6, 13, 1, 21, 1}, 0},
    };
    for (const auto& s : scripts) {
        SCOPED_TRACE(s.what);
        conversation::Conversation c;
        c.Run(s.ops.data(), s.ops.size());
        EXPECT_EQ(c.fault, "");
        EXPECT_EQ(c.handedOver, s.handed);
    }
    conversation::Conversation calibrated;
    const uint8_t calibration[] = {6, 1, 21, 1};
    calibrated.Run(calibration, sizeof calibration);
    EXPECT_EQ(calibrated.calibrationsDone, 1);
    // A clean line sees no request but the reading's two steps.
    conversation::Conversation clean;
    const uint8_t reading[] = {0, 1, 1, 0, 1, 1};
    clean.Run(reading, sizeof reading);
    EXPECT_EQ(clean.handedOver, 2);
    EXPECT_EQ(clean.requests, 4);
}

using Result = CInstrumentLink::CalResult;

// The line out of step as an F5 leaves it whose reply and its resend's reply
// were lost (the failure text shown).
void OutOfStep(conversation::Conversation& c)
{
    c.Press();
    c.Lose();
    c.Wait(8000);   // no reply: the resend waits for a device-information piece
    c.Deliver();    // the piece: the resend goes out
    c.Lose();
    c.Wait(8000);   // no reply to the resend
    ASSERT_EQ(c.fault, "");
    ASSERT_EQ(c.measurementsFailed, 1);
    ASSERT_TRUE(c.link.IsOutOfStep());
    ASSERT_FALSE(c.link.IsBusy());
}

// A press that files its reading on a clean line, from now on.
void PressFiles(conversation::Conversation& c)
{
    const int handed = c.handedOver;
    c.Press();
    for (int i = 0; i < 4 && c.handedOver == handed; ++i)
        c.Deliver();
    EXPECT_EQ(c.handedOver, handed + 1) << "the press filed nothing";
}

// F4 on that line: 校准's first step waits for the piece, which comes 6 s
// late, and its reply lands at 19.5 s, inside the dialog's wait, so that the
// wait (20 s from the press) runs out in the pause before the second step.
// The calibration ends timed out, and whatever ended it leaves the link
// free: the next press files its reading. The held request's time-out counts
// from the press, as the dialog's wait does.
TEST_F(LinkConversation, ACalibrationThatTimesOutBetweenItsStepsLeavesTheLinkFree)
{
    conversation::Conversation c;
    OutOfStep(c);
    if (HasFatalFailure())
        return;
    const int64_t pressed = c.link.now;
    c.Calibrate();
    EXPECT_TRUE(c.link.IsResyncing());
    c.Wait(6000);
    c.Deliver();   // the piece: BC 01 step 0 goes out at 6 s
    EXPECT_EQ(c.asked[0xBC01], 1);
    c.Wait(9000);  // 15 s after the press: its reply is still awaited
    EXPECT_EQ(c.LiveRequests(), 1) << "the calibration's request given up before its dialog's wait ran out";
    c.Wait(4500);
    c.Deliver();   // step 0's reply at 19.5 s: taken, the pause begins
    EXPECT_TRUE(c.link.IsBusy());
    EXPECT_EQ(c.LiveRequests(), 0);
    EXPECT_EQ(c.link.ClockOf(conversation::Link::kLineClock).wake, pressed + 20000) << "the wait, due before the pause";
    c.Wait(1000);  // the whole wait runs out at 20 s
    EXPECT_EQ(c.hazeCalibrations[Result::TimedOut], 1);
    EXPECT_EQ(c.hazeCalibrations[Result::Done], 0);
    EXPECT_FALSE(c.link.IsBusy()) << "busy with nothing outstanding after the calibration timed out";
    EXPECT_EQ(c.link.ClockOf(conversation::Link::kLineClock).wake, -1) << "the pause outlived its calibration";
    PressFiles(c);
    EXPECT_TRUE(EndsSound(c));
}

// The other way round: a calibration whose whole wait runs out while its
// second step is live gives that request up at once.
TEST_F(LinkConversation, ACalibrationsWholeWaitGivesUpItsRequest)
{
    conversation::Conversation c;
    c.Calibrate();
    c.Wait(10000);
    c.Deliver();   // step 0 at 10 s
    c.Wait(1000);  // step 1 goes out at 11 s; its own time-out would run to 26 s
    EXPECT_EQ(c.asked[0xBC01], 2);
    c.Wait(9000);  // 20 s: the calibration dialog's wait
    EXPECT_EQ(c.hazeCalibrations[Result::TimedOut], 1);
    EXPECT_EQ(c.LiveRequests(), 0);
    EXPECT_FALSE(c.link.IsBusy());
    c.Deliver();   // its reply, late: dropped
    EXPECT_EQ(c.hazeCalibrations[Result::Done], 0);
    PressFiles(c);
    EXPECT_TRUE(EndsSound(c));
}

// F4 (or F3) pressed while a reading waits: nothing is sent, and the
// dialog's wait runs on the line's clock all the same: it ends timed out 20 s
// after the press, once; pressed while a calibration of its kind runs, that
// calibration's result answers it, and no time-out follows.
TEST_F(LinkConversation, ACalibrationAskedWhileBusyWaitsOnTheLinesClock)
{
    conversation::Conversation c;
    c.Press();
    c.Wait(1000);
    c.Calibrate();
    EXPECT_EQ(c.asked[0xBC01], 0);
    c.Wait(19999);
    EXPECT_EQ(c.hazeCalibrations[Result::TimedOut], 0) << "ended before its wait";
    c.Wait(1);
    EXPECT_EQ(c.hazeCalibrations[Result::TimedOut], 1) << "its wait did not end it";
    c.Wait(30000);
    EXPECT_EQ(c.hazeCalibrations[Result::TimedOut], 1);
    EXPECT_TRUE(EndsSound(c));

    conversation::Conversation twice;
    twice.Calibrate();
    twice.Wait(5000);
    twice.Calibrate();   // pressed again: refused, the first one runs
    EXPECT_EQ(twice.asked[0xBC01], 1);
    twice.Deliver();
    twice.Wait(1000);
    twice.Deliver();
    EXPECT_EQ(twice.hazeCalibrations[Result::Done], 1);
    twice.Wait(30000);
    EXPECT_EQ(twice.hazeCalibrations[Result::TimedOut], 0) << "the answered press timed out as well";
    EXPECT_TRUE(EndsSound(twice));
}

// File > New while a reading waits for its reply: what waits is
// given up, a press after it is not taken beside it, the late reply is
// dropped and the new press files its own reading.
TEST_F(LinkConversation, NewGivesUpWhatWaitsAndTheNextPressFilesItsOwnReading)
{
    conversation::Conversation c;
    c.Press();     // its reply takes 5 s
    c.Wait(1000);
    c.New();
    EXPECT_FALSE(c.link.HasLiveReading());
    c.Press();
    EXPECT_EQ(c.fault, "");
    EXPECT_LE(c.LiveRequests(), 1);
    c.Wait(4000);
    for (int i = 0; i < 6 && c.fault.empty(); ++i)
        c.Deliver();
    EXPECT_EQ(c.fault, "");
    EXPECT_EQ(c.handedOver, 1);
    EXPECT_EQ(c.presses, 2);
    EXPECT_TRUE(EndsSound(c));
}

// The handshake after a plug, up to its last piece of the calibration
// table (asked, its answer on the line).
void HandshakeToLastPiece(conversation::Conversation& c)
{
    c.Unplug();
    c.Plug();
    for (int i = 0; i < 4 + 53; ++i)
        c.Deliver();
    ASSERT_EQ(c.link.HandshakeStage(), 2);
    ASSERT_EQ(c.asked[0xBC20], 54);
}

// The calibration table's last answer comes while a reading is
// live: the reading stays live and a press beside it is not taken.
TEST_F(LinkConversation, TheCalibrationTablesAnswerFreesNothing)
{
    conversation::Conversation c;
    HandshakeToLastPiece(c);
    if (HasFatalFailure())
        return;
    c.Press();
    c.Deliver();   // BC 20 piece 53: the reference data is asked
    EXPECT_TRUE(c.link.IsBusy());
    c.Press();
    EXPECT_EQ(c.presses, 1) << "a second press taken beside the live one";
    EXPECT_EQ(c.fault, "");
    EXPECT_TRUE(EndsSound(c));
    EXPECT_EQ(c.handedOver, 1);
}

// The reference data comes while a reading is live, its last
// block twice: the reading stays live, the handshake ends once and does not
// ask for the reference data again.
TEST_F(LinkConversation, TheReferenceDataFreesNothingAndTheHandshakeEndsOnce)
{
    conversation::Conversation c;
    HandshakeToLastPiece(c);
    if (HasFatalFailure())
        return;
    c.Deliver();   // BC 20 piece 53
    ASSERT_EQ(c.link.HandshakeStage(), 3);
    c.Press();
    c.DeliverLastFrameTwice();   // the reference data, block 3 twice
    EXPECT_EQ(c.fault, "");
    EXPECT_EQ(c.link.HandshakeStage(), 0);
    EXPECT_EQ(c.asked[0xBC19], 1);
    EXPECT_TRUE(c.link.IsBusy());
    c.Press();
    EXPECT_EQ(c.presses, 1) << "a second press taken beside the live one";
    EXPECT_TRUE(EndsSound(c));
    EXPECT_EQ(c.asked[0xBC19], 1);
    EXPECT_EQ(c.handedOver, 1);
}

// The three conversations beside the requests, each on its own clock: its
// main path, its failure and a link lost in the middle, none leaving a wait
// behind.
using Clocks = conversation::Link;
bool Waits(conversation::Conversation& c, int clock)
{
    return c.link.ClockOf(clock).wake >= 0;
}

// What the link tells of a memory read's wait for the line goes to waits.
void TellWaitsTo(conversation::Conversation& c, std::vector<bool>& waits)
{
    QObject::connect(&c.link, &CInstrumentLink::memoryReadWaits, &c.link, [&waits](bool w) { waits.push_back(w); });
}

// The handshake after a plug: the device information, the calibration table
// and the reference data, a piece at a time; a piece lost is asked again
// after the handshake's wait (after its tries it gives up: below, where the
// line is out of step); the link lost in the middle ends it, and the next
// plug starts it from its first piece.
TEST_F(LinkConversation, TheHandshakeWholeAskingAgainOrCutByALinkLoss)
{
    const auto replug = [](C& c) {
        c.Unplug();
        c.asked.clear();
        c.Plug();
    };
    const auto deliverAll = [](C& c) {
        for (int i = 0; i < 100 && !c.line.empty(); ++i)
            c.Deliver();
    };
    {
        C c;
        replug(c);
        deliverAll(c);
        EXPECT_EQ(c.deviceInfos, 1);
        EXPECT_EQ(c.calibrationTables, 1);
        EXPECT_EQ(c.asked[0xBB12], 4);
        EXPECT_EQ(c.asked[0xBC20], 54);
        EXPECT_EQ(c.asked[0xBC19], 1);
        EXPECT_EQ(c.link.HandshakeStage(), 0);
        EXPECT_FALSE(Waits(c, Clocks::kHandshakeClock));
        EXPECT_TRUE(EndsSound(c));
    }
    {
        SCOPED_TRACE("a piece lost");
        C c;
        replug(c);
        c.Deliver();   // piece 0
        c.Lose();      // piece 1
        c.Wait(2999);
        EXPECT_EQ(c.asked[0xBB12], 2);
        c.Wait(1);
        EXPECT_EQ(c.asked[0xBB12], 3) << "the lost piece not asked again";
        deliverAll(c);
        EXPECT_EQ(c.deviceInfos, 1);
        EXPECT_EQ(c.handshakesFailed, 0);
        EXPECT_EQ(c.link.HandshakeStage(), 0);
        EXPECT_TRUE(EndsSound(c));
    }
    {
        SCOPED_TRACE("the link lost in the middle");
        C c;
        replug(c);
        for (int i = 0; i < 4 + 10; ++i)
            c.Deliver();
        ASSERT_EQ(c.link.HandshakeStage(), 2);
        c.Unplug();
        EXPECT_EQ(c.link.HandshakeStage(), 0);
        EXPECT_FALSE(Waits(c, Clocks::kHandshakeClock));
        c.Wait(10000);
        EXPECT_EQ(c.handshakesFailed, 0);
        EXPECT_EQ(c.calibrationTables, 0);
        c.asked.clear();
        c.Plug();
        EXPECT_EQ(c.asked[0xBB12], 1);
        EXPECT_EQ(c.link.HandshakeStage(), 1);
        deliverAll(c);
        EXPECT_EQ(c.calibrationTables, 1);
        EXPECT_TRUE(EndsSound(c));
    }
}

// The memory read, a block at a time: whole (the padded last block too),
// then the stop request; every reply lost, five stalls of its watchdog each
// asking again, then it fails; the link lost in the middle: it fails at once
// and asks for nothing more.
TEST_F(LinkConversation, TheMemoryReadWholeStalledOrCutByALinkLoss)
{
    {
        C c;
        c.ReadMemory();
        while (!c.line.empty() && c.fault.empty())
            c.Deliver();
        EXPECT_EQ(c.memoryReadsDone, 1);
        EXPECT_EQ(c.memoryReadsFailed, 0);
        EXPECT_FALSE(c.link.IsMemoryReadRunning());
        EXPECT_FALSE(Waits(c, Clocks::kMemoryClock));
        EXPECT_EQ(c.link.MemoryRead().BytesReceived(), 100 * 51456);
        const std::vector<uint8_t>& image = c.link.MemoryRead().Image();
        bool same = true;
        for (int n = 0; n <= CMemoryRead::kLastMemoryBlock + 1 && same; ++n) {
            const auto block = C::MemoryBlock(n);
            const size_t at = size_t(n) * wire::kPayloadSize;
            const size_t size = std::min<size_t>(wire::kPayloadSize, size_t(100 * 51456) - at);
            same = std::equal(block.begin(), block.begin() + std::ptrdiff_t(size), image.begin() + std::ptrdiff_t(at));
        }
        EXPECT_TRUE(same) << "the image differs from the instrument's memory";
        // The stop request last.
        EXPECT_EQ(c.asked[0xBB03], CMemoryRead::kLastMemoryBlock + 3);
        EXPECT_TRUE(EndsSound(c));
    }
    {
        SCOPED_TRACE("every reply lost");
        C c;
        c.ReadMemory();
        for (int i = 0; i < 5; ++i) {
            c.Lose();
            c.Wait(500);
        }
        EXPECT_EQ(c.memoryReadsFailed, 1);
        EXPECT_EQ(c.memoryReadsLost, 0);
        EXPECT_EQ(c.link.MemoryRead().Stalls(), 5);
        EXPECT_EQ(c.asked[0xBB03], 5);
        EXPECT_FALSE(c.link.IsMemoryReadRunning());
        EXPECT_FALSE(Waits(c, Clocks::kMemoryClock));
        EXPECT_TRUE(EndsSound(c));
    }
    {
        SCOPED_TRACE("the link lost in the middle");
        C c;
        c.ReadMemory();
        for (int i = 0; i < 100; ++i)
            c.Deliver();
        c.Unplug();
        EXPECT_EQ(c.memoryReadsFailed, 1);
        EXPECT_EQ(c.memoryReadsLost, 1);
        EXPECT_FALSE(c.link.IsMemoryReadRunning());
        EXPECT_FALSE(Waits(c, Clocks::kMemoryClock));
        const int asked = c.asked[0xBB03];
        c.Wait(5000);
        c.Plug();
        EXPECT_TRUE(EndsSound(c));
        EXPECT_EQ(c.asked[0xBB03], asked);
        EXPECT_EQ(c.memoryReadsFailed, 1);
    }
}

// The instrument answers in order: a memory read asked while the line is
// taken (a reading, a clarity or a calibration on its way, the handshake on
// its way) waits, asking nothing and running no watchdog (longer than five
// of its intervals here), and starts once that has ended, however it ended:
// block 0 asked then, and the memory read whole. Stopped during the wait it
// asks nothing, then or later; a link lost during the wait ends it as it ends
// a read.
TEST_F(LinkConversation, AMemoryReadAskedWhileTheLineIsTakenWaitsForIt)
{
    // What is on the line is answered, in time.
    const auto deliverWhileBusy = [](C& c) {
        for (int i = 0; i < 300 && (c.link.IsBusy() || c.link.HandshakeStage() != 0); ++i) {
            if (c.line.empty())
                c.Wait(100);
            else
                c.Deliver();
        }
    };
    const auto replug = [](C& c) {
        c.Unplug();
        c.Plug();
    };
    // A reply owed to a request given up keeps the line until it came or
    // cannot come: until the piece asked after it is answered.
    const auto deliverUntilInStep = [](C& c) {
        for (int i = 0; i < 300 && c.link.IsOutOfStep(); ++i)
            c.Deliver();
    };
    enum class Then { ReadsWhole, Starts, AsksNothing, Fails };
    const struct {
        const char* what;
        std::function<void(C&)> take, free;
        Then then;
    } cases[] = {
        {"a reading, its reply late", [](C& c) { c.Press(); }, deliverWhileBusy, Then::ReadsWhole},
        {"the handshake on its way", replug, deliverWhileBusy, Then::ReadsWhole},
        {"a haze-only reading", [](C& c) { c.PressHazeOnly(); }, deliverWhileBusy, Then::Starts},
        {"a calibration", [](C& c) { c.Calibrate(); }, deliverWhileBusy, Then::Starts},
        {"the clarity of a reading",
         [deliverWhileBusy](C& c) {
             c.Press();
             deliverWhileBusy(c);
             c.PressClarity();
         },
         deliverWhileBusy, Then::Starts},
        {"a reading given up (New)", [](C& c) { c.Press(); },
         [deliverUntilInStep](C& c) {
             c.New();
             deliverUntilInStep(c);
         },
         Then::Starts},
        {"a reading that fails, no reply after its resend", [](C& c) { c.Press(); },
         [deliverUntilInStep](C& c) {
             for (int i = 0; i < 40 && c.link.IsBusy(); ++i) {
                 while (!c.line.empty())
                     c.Lose();
                 c.Wait(1000);
             }
             EXPECT_EQ(c.measurementsFailed, 1);
             deliverUntilInStep(c);
         },
         Then::Starts},
        {"the handshake, which gives up", replug,
         [](C& c) {
             for (int i = 0; i < 40 && c.link.HandshakeStage() != 0; ++i) {
                 while (!c.line.empty())
                     c.Lose();
                 c.Wait(1000);
             }
             EXPECT_EQ(c.handshakesFailed, 1);
         },
         Then::Starts},
        {"a reading, the read stopped during the wait", [](C& c) { c.Press(); },
         [deliverWhileBusy](C& c) {
             c.link.StopMemoryRead();
             deliverWhileBusy(c);
         },
         Then::AsksNothing},
        {"a reading, the link lost during the wait", [](C& c) { c.Press(); }, [](C& c) { c.Unplug(); },
         Then::Fails},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        C c;
        std::vector<bool> waits;
        TellWaitsTo(c, waits);
        k.take(c);
        ASSERT_TRUE(c.link.IsBusy() || c.link.HandshakeStage() != 0) << "the line is free";
        c.ReadMemory();
        EXPECT_TRUE(c.link.IsMemoryReadRunning());
        EXPECT_TRUE(c.link.IsMemoryReadWaiting());
        EXPECT_EQ(waits, std::vector<bool>{true});
        // What is on the line takes its time (nothing comes meanwhile).
        const std::deque<conversation::Reply> held = std::move(c.line);
        c.line.clear();
        c.Wait(2600);
        c.line = held;
        EXPECT_EQ(c.asked[0xBB03], 0) << "a block asked while the line is taken";
        EXPECT_FALSE(Waits(c, Clocks::kMemoryClock)) << "the watchdog runs while the read waits";
        EXPECT_EQ(c.memoryReadsFailed, 0);

        k.free(c);
        c.Settle();
        const bool starts = k.then == Then::ReadsWhole || k.then == Then::Starts;
        // Block 0 (asked again by the watchdog when the line's end came
        // within a wait that passed).
        if (starts) {
            EXPECT_GE(c.asked[0xBB03], 1);
        } else {
            EXPECT_EQ(c.asked[0xBB03], 0);
        }
        EXPECT_FALSE(c.link.IsMemoryReadWaiting());
        EXPECT_EQ(waits, (std::vector<bool>{true, false}));
        EXPECT_EQ(c.link.IsMemoryReadRunning(), starts);
        EXPECT_EQ(Waits(c, Clocks::kMemoryClock), starts) << "the watchdog runs from the read's first request";
        if (k.then == Then::ReadsWhole) {
            while (!c.line.empty() && c.fault.empty())
                c.Deliver();
            EXPECT_EQ(c.memoryReadsDone, 1);
            EXPECT_EQ(c.link.MemoryRead().Stalls(), 0);
            EXPECT_EQ(c.link.MemoryRead().BytesReceived(), 100 * 51456);
        } else if (starts) {
            c.link.StopMemoryRead();
        }
        EXPECT_EQ(c.memoryReadsFailed, k.then == Then::Fails ? 1 : 0);
        EXPECT_EQ(c.memoryReadsLost, k.then == Then::Fails ? 1 : 0);
        if (k.then == Then::Fails)
            c.Plug();
        EXPECT_TRUE(EndsSound(c));
        if (!starts) {
            EXPECT_EQ(c.asked[0xBB03], 0) << "a read stopped or lost during its wait asked for a block";
        }
    }
}

// The memory read asked after a reading was given up, or failed, with its
// reply still on its way: the instrument answers that reading first. The read
// waits, asking nothing but a device-information piece, until the reply came
// or can no longer come (the piece is answered), and then reads the whole
// memory. When the instrument answers nothing, the read ends as a stalled
// one does, no block asked.
TEST_F(LinkConversation, AMemoryReadAfterAReadingGivenUpWaitsForTheReplyOwed)
{
    // Everything on the line stays on its way for ms (what is answered
    // meanwhile comes behind it).
    const auto late = [](C& c, int64_t ms) {
        std::deque<conversation::Reply> held = std::move(c.line);
        c.line.clear();
        c.Wait(ms);
        held.insert(held.end(), c.line.begin(), c.line.end());
        c.line = std::move(held);
    };
    const auto givenUp = [](C& c) {
        c.Press();
        c.New();
    };
    enum class Then { ReadsWhole, Fails, AsksNothing, Lost };
    const struct {
        const char* what;
        std::function<void(C&)> before;
        int64_t lateMs;
        std::function<void(C&)> during;
        Then then;
    } cases[] = {
        {"given up by New, its reply 10 s late", givenUp, 10000, [](C&) {}, Then::ReadsWhole},
        {"failed after its resend, its reply 20 s late",
         [late](C& c) {
             c.Press();
             for (int i = 0; i < 20 && c.measurementsFailed == 0; ++i)
                 late(c, 1000);
             EXPECT_EQ(c.measurementsFailed, 1);
         },
         4000, [](C&) {}, Then::ReadsWhole},
        {"given up by New, its reply lost",
         [givenUp](C& c) {
             givenUp(c);
             c.Lose();
         },
         0, [](C&) {}, Then::ReadsWhole},
        {"given up by New, and the instrument answers nothing more", givenUp, 0,
         [](C& c) {
             for (int i = 0; i < 40 && c.link.IsMemoryReadWaiting(); ++i) {
                 while (!c.line.empty())
                     c.Lose();
                 c.Wait(1000);
             }
         },
         Then::Fails},
        {"given up by New, the read stopped during the wait", givenUp, 3000,
         [](C& c) { c.link.StopMemoryRead(); }, Then::AsksNothing},
        {"given up by New, the link lost during the wait", givenUp, 3000, [](C& c) { c.Unplug(); }, Then::Lost},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        C c;
        std::vector<bool> waits;
        TellWaitsTo(c, waits);
        k.before(c);
        ASSERT_FALSE(c.link.IsBusy());
        ASSERT_TRUE(c.link.IsOutOfStep()) << "no reply owed";
        const int pieces = c.asked[0xBB12];
        c.ReadMemory();
        EXPECT_TRUE(c.link.IsMemoryReadWaiting());
        EXPECT_EQ(waits, std::vector<bool>{true});
        EXPECT_EQ(c.asked[0xBB12], pieces + 1) << "no piece asked to tell when the reply owed came";

        late(c, k.lateMs);
        EXPECT_EQ(c.asked[0xBB03], 0) << "a block asked before the reply owed came";
        EXPECT_EQ(c.memoryReadsFailed, 0);
        EXPECT_FALSE(Waits(c, Clocks::kMemoryClock)) << "the watchdog runs while the read waits";

        k.during(c);
        while (!c.line.empty() && c.fault.empty())
            c.Deliver();
        EXPECT_FALSE(c.link.IsMemoryReadWaiting());
        EXPECT_EQ(waits, (std::vector<bool>{true, false}));
        switch (k.then) {
        case Then::ReadsWhole:
            EXPECT_EQ(c.memoryReadsDone, 1);
            EXPECT_EQ(c.memoryReadsFailed, 0);
            EXPECT_EQ(c.link.MemoryRead().Stalls(), 0);
            EXPECT_EQ(c.link.MemoryRead().BytesReceived(), 100 * 51456);
            break;
        case Then::Fails:
            EXPECT_EQ(c.memoryReadsFailed, 1);
            EXPECT_EQ(c.memoryReadsLost, 0);
            EXPECT_EQ(c.asked[0xBB12], pieces + 2) << "the piece not asked again once";
            break;
        case Then::AsksNothing:
            EXPECT_EQ(c.memoryReadsFailed, 0);
            break;
        case Then::Lost:
            EXPECT_EQ(c.memoryReadsFailed, 1);
            EXPECT_EQ(c.memoryReadsLost, 1);
            c.Plug();
            break;
        }
        if (k.then != Then::ReadsWhole) {
            EXPECT_EQ(c.asked[0xBB03], 0) << "a block asked by a read that did not start";
        }
        EXPECT_TRUE(EndsSound(c));
    }
}

// A new standard, five blocks each after the instrument took the one
// before: stored; refused at its first block (a name the instrument holds);
// an acknowledgement lost: not acknowledged after its wait, and the late
// one starts nothing. (A link lost in the middle: below.)
TEST_F(LinkConversation, ANewStandardStoredRefusedOrNotAcknowledged)
{
    {
        C c;
        c.SendNewStandard();
        for (int i = 0; i < 5; ++i)
            c.Deliver();
        EXPECT_EQ(c.standardsStored, 1);
        EXPECT_EQ(c.asked[0xBB06], 5);
        EXPECT_EQ(c.link.StdBlockPending(), -1);
        EXPECT_FALSE(Waits(c, Clocks::kStandardClock));
        EXPECT_TRUE(EndsSound(c));
    }
    {
        SCOPED_TRACE("refused");
        C c;
        c.refuseStandards = 1;
        c.SendNewStandard();
        c.Deliver();
        EXPECT_EQ(c.standardsRefused, 1);
        EXPECT_EQ(c.asked[0xBB06], 1);
        EXPECT_FALSE(Waits(c, Clocks::kStandardClock));
        EXPECT_TRUE(EndsSound(c));
    }
    {
        SCOPED_TRACE("an acknowledgement lost");
        C c;
        c.SendNewStandard();
        c.Deliver();   // block 0 taken
        c.ReadReply(); // block 1's acknowledgement held on its way
        c.Wait(4999);
        EXPECT_EQ(c.standardsNotAcknowledged, 0);
        c.Wait(1);
        EXPECT_EQ(c.standardsNotAcknowledged, 1);
        EXPECT_EQ(c.link.StdBlockPending(), -1);
        c.Settle();    // the late acknowledgement
        EXPECT_EQ(c.asked[0xBB06], 2);
        EXPECT_EQ(c.standardsStored, 0);
        EXPECT_TRUE(EndsSound(c));
    }
}

// The link lost while a new standard waits for its acknowledgement:
// the transfer ends at once, told as not acknowledged.
TEST_F(LinkConversation, ALinkLossEndsANewStandardAtOnce)
{
    conversation::Conversation c;
    c.SendNewStandard();
    c.Deliver();   // block 0 taken: block 1 goes out
    EXPECT_EQ(c.link.StdBlockPending(), 1);
    c.Unplug();
    EXPECT_EQ(c.fault, "");
    EXPECT_EQ(c.link.StdBlockPending(), -1);
    EXPECT_EQ(c.standardsNotAcknowledged, 1);
    c.Wait(10000);
    EXPECT_EQ(c.standardsNotAcknowledged, 1);
    c.Plug();
    EXPECT_TRUE(EndsSound(c));
}

// A new standard confirmed while the link is down: nothing is written, it
// is told not acknowledged at once, and the link that comes back has no
// acknowledgement to wait for (a press is taken at once).
TEST_F(LinkConversation, ANewStandardOnADownLinkIsToldAtOnceAndLeavesNoWait)
{
    conversation::Conversation c;
    c.Unplug();
    c.SendNewStandard();
    c.Settle();
    EXPECT_EQ(c.link.sentWhileDown + int(c.link.sent.size()), 0);
    EXPECT_EQ(c.standardsNotAcknowledged, 1) << "not told at once";
    EXPECT_EQ(c.link.StdBlockPending(), -1);
    c.Wait(1000);
    c.Plug();
    EXPECT_EQ(c.link.StdBlockPending(), -1) << "the new link waits for an acknowledgement";
    c.Wait(10000);
    EXPECT_EQ(c.standardsNotAcknowledged, 1);
    EXPECT_TRUE(EndsSound(c));
}

// A line out of step when the link is lost: the new line starts in
// step, also when its handshake fails, and the next press asks the
// handshake's lacking piece again (its answers were lost for good) and goes
// out once the handshake has completed.
TEST_F(LinkConversation, ALinkLossLeavesNoLineOutOfStep)
{
    conversation::Conversation c;
    OutOfStep(c);
    if (HasFatalFailure())
        return;
    c.Unplug();
    EXPECT_EQ(c.fault, "");
    EXPECT_FALSE(c.link.IsOutOfStep());
    c.Plug();
    // Every answer of the handshake lost: it gives up after its tries.
    for (int i = 0; i < 3; ++i) {
        c.Lose();
        c.Wait(3000);
    }
    EXPECT_EQ(c.link.HandshakeStage(), 0);
    EXPECT_EQ(c.handshakesFailed, 1);
    EXPECT_FALSE(c.link.IsOutOfStep());
    const int pieces = c.asked[0xBB12], readings = c.asked[0xBC02];
    c.Press();
    EXPECT_GT(c.asked[0xBB12], pieces) << "the press did not ask the handshake's piece again";
    EXPECT_EQ(c.asked[0xBC02], readings) << "the press went out before the handshake it asked again";
    for (int i = 0; i < 100 && !c.line.empty(); ++i)
        c.Deliver();
    EXPECT_EQ(c.handedOver, 1) << "the press filed nothing";
    EXPECT_FALSE(c.link.IsOutOfStep());
    EXPECT_TRUE(EndsSound(c));
    EXPECT_EQ(c.deviceInfos, 1) << "the handshake asked again did not complete";
}

// The instrument's key read just before the link was lost is not
// handled after it.
TEST_F(LinkConversation, AKeyReadBeforeALossStartsNothingAfterIt)
{
    conversation::Conversation c;
    c.ReadKey();
    c.Unplug();
    c.Wait(100);
    c.Press();   // the event loop runs: the key's frame comes out of the queue
    EXPECT_EQ(c.fault, "");
    EXPECT_EQ(c.keys, 0);
    EXPECT_EQ(c.presses, 0);
    c.Plug();
    EXPECT_TRUE(EndsSound(c));
}

// The instrument information's calibration waits 25 s (50 ticks of
// 500 ms): a second step answered at 22 s completes it.
TEST_F(LinkConversation, TheInformationsCalibrationWaitsItsOwnTwentyFiveSeconds)
{
    conversation::Conversation c;
    c.CalibrateFromInformation();
    c.Wait(10000);
    c.Deliver();   // step 0 at 10 s
    c.Wait(1000);  // step 1 out at 11 s
    c.Wait(11000);
    EXPECT_EQ(c.hazeCalibrations[Result::TimedOut], 0) << "timed out before 22 s";
    c.Deliver();   // step 1 at 22 s
    EXPECT_EQ(c.hazeCalibrations[Result::Done], 1);
    EXPECT_EQ(c.calibrationsDone, 1);
    EXPECT_FALSE(c.link.IsBusy());
    // Unanswered, it times out at 25 s, not before.
    c.CalibrateFromInformation();
    c.Wait(24900);
    EXPECT_EQ(c.hazeCalibrations[Result::TimedOut], 0);
    c.Wait(100);
    EXPECT_EQ(c.hazeCalibrations[Result::TimedOut], 1);
    EXPECT_FALSE(c.link.IsBusy());
    EXPECT_TRUE(EndsSound(c));
}

// A calibration's reply is taken for as long as the user waits for it (the
// calibration dialogs' 20 s from the press, the instrument information's
// 25 s), however late it comes; only that wait says it timed out. The
// replies, by their time after the press: d delivered, l lost for good.
TEST_F(LinkConversation, ACalibrationIsAnsweredForItsDialogsWholeWait)
{
    const struct {
        const char* what;
        void (*calibrate)(C&);
        int pauseMs;   // the instrument's pause between the haze calibration's steps
        std::vector<std::pair<int64_t, char>> replies;
        Result result;
        int64_t endsAt;
        int steps;     // BC 01 requests
    } cases[] = {
        {"first step at 17 s", [](C& c) { c.Calibrate(); }, 1000, {{17000, 'd'}, {18000, 'd'}}, Result::Done, 18000, 2},
        {"first step at 19.5 s, a short pause", [](C& c) { c.Calibrate(); }, 200, {{19500, 'd'}, {19700, 'd'}},
         Result::Done, 19700, 2},
        {"first step at 19.5 s, the pause past the wait", [](C& c) { c.Calibrate(); }, 1000, {{19500, 'd'}},
         Result::TimedOut, 20000, 1},
        {"second step at 17 s", [](C& c) { c.Calibrate(); }, 1000, {{0, 'd'}, {17000, 'd'}}, Result::Done, 17000, 2},
        {"second step lost", [](C& c) { c.Calibrate(); }, 1000, {{0, 'd'}, {1000, 'l'}}, Result::TimedOut, 20000, 2},
        {"the information's, first step at 20 s", [](C& c) { c.CalibrateFromInformation(); }, 1000,
         {{20000, 'd'}, {21000, 'd'}}, Result::Done, 21000, 2},
        {"the information's, unanswered", [](C& c) { c.CalibrateFromInformation(); }, 1000, {}, Result::TimedOut,
         25000, 1},
        {"haze-only type at 17 s", [](C& c) { c.CalibrateHazeOnly(); }, 1000, {{17000, 'd'}}, Result::Done, 17000, 0},
        {"haze-only type, unanswered", [](C& c) { c.CalibrateHazeOnly(); }, 1000, {}, Result::TimedOut, 20000, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        C c;
        c.link.Timings().line.calStepMs = k.pauseMs;
        std::vector<std::pair<Result, int64_t>> ended;
        QObject::connect(&c.link, &CInstrumentLink::calibrationFinished, &c.link,
                         [&](CInstrumentLink::Calibration, Result r) { ended.emplace_back(r, c.link.now); });
        k.calibrate(c);
        for (const auto& [at, what] : k.replies) {
            c.Wait(at - c.link.now);
            EXPECT_TRUE(ended.empty()) << "ended before " << at << " ms";
            what == 'd' ? c.Deliver() : c.Lose();
        }
        c.Wait(30000 - c.link.now);
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_EQ(ended[0].first, k.result);
        EXPECT_EQ(ended[0].second, k.endsAt);
        EXPECT_EQ(c.calibrationsDone, k.result == Result::Done ? 1 : 0);
        EXPECT_EQ(c.asked[0xBC01], k.steps);
        EXPECT_FALSE(c.link.IsBusy());
        EXPECT_TRUE(EndsSound(c));
    }
}

// Four presses' ways back into step lost: a press whose reply is late asks
// for a device-information piece whose answer never comes; two more presses
// and a calibration ask the other three pieces and lose their answers too.
// Every piece is then out with its answer lost.
void FourPiecesLost(C& c)
{
    c.Press();
    c.Wait(8000);   // no reply: the resend waits for piece 0
    c.Deliver();    // the reply, late: dropped
    c.Lose();       // piece 0's answer
    c.Wait(8000);   // the press fails
    for (int i = 0; i < 2; ++i) {
        c.Press();  // pieces 1 and 2, lost
        c.Lose();
        c.Wait(8000);
    }
    c.Calibrate();  // piece 3, lost
    c.Lose();
    c.Wait(20000);
    ASSERT_EQ(c.fault, "");
    ASSERT_EQ(c.measurementsFailed, 3);
    ASSERT_EQ(c.hazeCalibrations[Result::TimedOut], 1);
    ASSERT_EQ(c.asked[0xBB12], 4);
    ASSERT_FALSE(c.link.IsBusy());
}

// A piece asked to put the line back in step is answered with that piece
// only, so that its answer can be taken for another request of the same
// piece whose answer is lost or still on its way. Each conversation ends
// with a press waiting; the line then delivers what it holds, and that press
// files its reading and nothing more fails.
TEST_F(LinkConversation, AnAnswerCountsForThePieceThatWaitsForIt)
{
    const struct {
        const char* what;
        bool fourLost;   // FourPiecesLost first
        void (*play)(C&);
        int failed;      // measurement failures told in all
    } cases[] = {
        {"four pieces lost, the press back in step answered late", true,
         [](C& c) {
             c.Press();
             c.Deliver();   // its piece: the line is back in step, the request goes out
             c.Wait(8000);  // no reply: the resend waits for a piece
             c.Deliver();   // the reply, late: dropped
         },
         3},
        {"four pieces lost, the press back in step losing its reply", true,
         [](C& c) {
             c.Press();
             c.Deliver();
             c.Wait(8000);
             c.Lose();
         },
         3},
        {"four pieces lost, the resend's piece answered twice", true,
         [](C& c) {
             c.Press();
             c.Deliver();
             c.Wait(8000);
             c.Deliver();
             c.Step(4);     // the resend's piece, twice
         },
         3},
        // The answer to a piece whose wait ended comes while the next
        // press's piece is out: it puts the line back in step for that press
        // (nothing was sent between the two pieces), and the later piece's
        // answer, coming before that press's reply, answers nothing.
        {"a piece answered after its wait", false,
         [](C& c) {
             c.Press();
             c.Lose();
             c.Wait(8000);   // the resend waits for piece 0
             c.Wait(8000);   // whose answer is held: the press fails
             c.Press();      // another piece
         },
         1},
        // A calibration sent after the handshake asked for the reference
        // data (a press would wait for the handshake), its reply late past
        // its wait. The handshake then ends with that reply still to come:
        // the line stays out of step, and the next press waits for a piece
        // of its own. The late reply comes before that piece's answer and is
        // dropped.
        {"a reply late past its wait, the handshake ending between", false,
         [](C& c) {
             c.link.Timings().handshake.timeoutMs = 60000;   // it asks nothing again meanwhile
             c.Unplug();
             c.Plug();
             for (int i = 0; i < 4 + 54; ++i)
                 c.Deliver();   // up to the reference data, asked
             c.Calibrate();
             c.Wait(20000);     // no reply within the calibration's wait
             EXPECT_EQ(c.hazeCalibrations[Result::TimedOut], 1);
             c.Deliver();       // the reference data: the handshake ends
             EXPECT_TRUE(c.link.IsOutOfStep()) << "in step with a reply to come";
             c.Press();         // it waits for a piece
             EXPECT_TRUE(c.link.IsResyncing());
             c.Deliver();       // the calibration's reply, late: dropped
         },
         0},
        // Every piece out with its answer held, not lost: the press that asks
        // piece 0 again comes back in step on the first answer, and the
        // resend's piece is told apart from the four still on their way.
        {"four pieces held, the press back in step answered late", false,
         [](C& c) {
             c.Press();
             c.Wait(8000);
             c.Deliver();
             c.Wait(8000);   // piece 0's answer held
             for (int i = 0; i < 2; ++i) {
                 c.Press();
                 c.Wait(8000);
             }
             c.Calibrate();
             c.Wait(20000);
             c.Press();      // piece 0 again
             c.Deliver();    // the first piece 0's answer: back in step
             c.Wait(8000);   // its reply held behind the three other answers
         },
         3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        C c;
        if (k.fourLost) {
            FourPiecesLost(c);
            if (HasFatalFailure())
                return;
        }
        k.play(c);
        // The line delivers what it holds, before the resend's time-out.
        for (int i = 0; i < 12 && c.handedOver == 0 && !c.line.empty(); ++i)
            c.Deliver();
        EXPECT_EQ(c.handedOver, 1) << "the last press filed nothing";
        c.Wait(30000);
        EXPECT_EQ(c.measurementsFailed, k.failed);
        EXPECT_TRUE(EndsSound(c));
    }
}

// Once every piece is out, the line asks piece 0 again while the answer to
// an earlier piece 0 is still on its way: two real answers of one piece come
// back to back. The second is no copy of the first: the press that waits for
// it files its reading, and only the presses that lost their way fail.
TEST_F(LinkConversation, TwoAnswersOfOnePieceInARowAreNotACopy)
{
    C c;
    c.Press();
    c.Lose();           // its reply
    c.Wait(8000);       // the resend waits for piece 0
    c.Lose();           // piece 0's answer
    c.Wait(8000);       // the press fails
    for (int i = 0; i < 3; ++i) {
        c.Press();      // pieces 1 to 3, their answers lost
        c.Lose();
        c.Wait(8000);
    }
    c.Press();          // piece 0 again, its answer late
    c.Wait(8000);
    c.Press();          // piece 0 once more
    c.Cancel();
    ASSERT_EQ(c.asked[0xBB12], 6);
    c.Deliver();        // the late answer
    c.Press();
    EXPECT_TRUE(EndsSound(c));
    EXPECT_EQ(c.handedOver, 1);
    EXPECT_EQ(c.measurementsFailed, 5);
}

// A piece asked to put the line back in step is lost, and what waited for
// it is given up (the press by New, a calibration by its dialog closed): the
// next press asks a piece of its own, goes out once it is answered, and
// files its reading; no press fails.
TEST_F(LinkConversation, APressAfterOneGivenUpWithItsPieceLostAsksAPieceOfItsOwn)
{
    const struct {
        const char* what;
        void (*waitForAPiece)(C&);   // ends with a request waiting for a piece
        int failed;
    } cases[] = {
        {"a press given up",
         [](C& c) {
             c.Press();
             c.Lose();       // its reply
             c.Wait(8000);   // the resend waits for piece 0
         },
         0},
        {"a calibration given up",
         [](C& c) {
             OutOfStep(c);   // one press failed, its resend's reply lost
             c.Calibrate();  // waits for a piece
         },
         1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        C c;
        k.waitForAPiece(c);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(c.link.IsResyncing());
        const int asked = c.asked[0xBB12];
        c.Lose();        // the piece's answer
        c.Cancel();
        ASSERT_FALSE(c.link.IsBusy());
        c.Press();
        EXPECT_EQ(c.asked[0xBB12], asked + 1) << "no piece asked for the press";
        c.Deliver();     // its piece: the request goes out
        c.Deliver();
        c.Deliver();
        EXPECT_EQ(c.handedOver, 1);
        EXPECT_TRUE(EndsSound(c));
        EXPECT_EQ(c.measurementsFailed, k.failed);
        EXPECT_EQ(c.failuresNotTheirOwn, 0);
    }
}

// A press given up during the handshake's first stage; the instrument's key
// then waits for a piece that the handshake asks next as well. Nothing is
// lost: the probe's answer puts the line in step (the handshake takes it as
// its own), and the handshake's own answer right behind it is no copy that
// the press waits for.
TEST_F(LinkConversation, AProbeOfTheHandshakesNextPieceLeavesNoPressWaiting)
{
    C c;
    c.Unplug();
    c.Plug();
    c.Press();
    c.Cancel();
    c.Step(7);   // the instrument's key
    EXPECT_TRUE(EndsSound(c));
    EXPECT_EQ(c.handedOver, 1);
    EXPECT_EQ(c.measurementsFailed, 0);
    EXPECT_EQ(c.deviceInfos, 1);
}

// The ways of asking the instrument, each with the link down (the name, the
// clarity prompt or a calibration dialog answered after an unplug): nothing
// is sent, the press ends at once (a reading with the measurement failure,
// a calibration timed out) and no time-out of it runs.
using Ask = bool (*)(CInstrumentLink&);
const struct {
    const char* what;
    Ask ask;
    bool reading;
} kAsks[] = {
    {"a reading", [](CInstrumentLink& l) { return l.SendMeasureBC(0); }, true},
    {"the clarity of a reading", [](CInstrumentLink& l) { return l.SendClarityMeasureBC() && l.IsUp(); }, true},
    {"a haze calibration", [](CInstrumentLink& l) { return l.SendHazeCalibrationBC(0); }, false},
    {"the information's calibration",
     [](CInstrumentLink& l) { return l.SendHazeCalibrationBC(0, CInstrumentLink::CalWait::Information); }, false},
    {"a 0 % calibration", [](CInstrumentLink& l) { return l.SendZeroCalibrationBC(); }, false},
    {"a haze-only calibration", [](CInstrumentLink& l) { return l.SendHazeCalibrationBD(); }, false},
};

TEST_F(LinkConversation, APressAskedWhileTheLinkIsDownEndsAtOnce)
{
    for (const auto& k : kAsks) {
        SCOPED_TRACE(k.what);
        conversation::Conversation c;
        int timedOut = 0;
        QObject::connect(&c.link, &CInstrumentLink::calibrationFinished, &c.link,
                         [&](CInstrumentLink::Calibration, Result r) { timedOut += r == Result::TimedOut; });
        c.Unplug();
        EXPECT_FALSE(k.ask(c.link));
        EXPECT_EQ(c.link.sentWhileDown, 0);
        EXPECT_FALSE(c.link.IsBusy());
        EXPECT_EQ(c.link.ClockOf(conversation::Link::kLineClock).wake, -1) << "a time-out runs";
        c.Settle();
        EXPECT_EQ(c.measurementsFailed, k.reading ? 1 : 0);
        EXPECT_EQ(timedOut, k.reading ? 0 : 1);
        c.Plug();
        EXPECT_TRUE(EndsSound(c));
    }
}

// The same, and the instrument back 1.5 s later: after the handshake, an F5
// whose reply comes 15.5 s after the unanswerable press (the clarity prompt
// answered on the lost link, say) files its reading; nothing of that press
// ends it.
TEST_F(LinkConversation, APressOnALostLinkEndsNothingAfterTheReplug)
{
    for (const auto& k : kAsks) {
        SCOPED_TRACE(k.what);
        conversation::Conversation c;
        c.Unplug();
        k.ask(c.link);
        c.Settle();
        c.Wait(1500);
        c.Plug();
        for (int i = 0; i < 59 && c.link.HandshakeStage() != 0; ++i)
            c.Deliver();
        ASSERT_EQ(c.link.HandshakeStage(), 0);
        c.Wait(13500 - c.link.now);   // 13.5 s after the press on the lost link
        c.Press();
        c.Wait(2000);   // its reply takes 2 s
        c.Deliver();
        c.Deliver();
        EXPECT_EQ(c.handedOver, 1) << "the press after the replug filed nothing";
        EXPECT_TRUE(EndsSound(c));
    }
}

// Random conversations in three mixes: every operation alike; a slow
// instrument whose handshakes end late (requests lost, timed out, given up
// and resent while nothing comes, then the line delivers a run of answers),
// so that what was given up meets the handshake's end; a quiet line
// (nothing lost, doubled or cut, no link lost). Each holds whatever the line
// does, the reply of every live request taken for it included.
// ORVELA_CONVERSATIONS sets the count of conversations of each mix (300
// unless set).
TEST_F(LinkConversation, RandomConversationsKeepEveryReadingWithItsPress)
{
    constexpr uint8_t kUnplug = 5 | 17 << 3, kPlug = 5 | 18 << 3;
    const std::vector<uint8_t> quiet = {0, 0, 1, 1, 1, 5, 13, 69, 85, 101, 6, 14, 7, 0xE6, 0xF6};
    enum class Mix { Mixed, LateHandshakes, Quiet };
    const int runs = qEnvironmentVariableIsSet("ORVELA_CONVERSATIONS")
                         ? qEnvironmentVariableIntValue("ORVELA_CONVERSATIONS")
                         : 300;
    const auto operations = [&](std::mt19937& rng, Mix mix) {
        std::vector<uint8_t> ops;
        if (mix != Mix::LateHandshakes) {
            ops.resize(size_t(20 + rng() % 80));
            for (uint8_t& op : ops)
                op = mix == Mix::Quiet ? quiet[rng() % quiet.size()] : uint8_t(rng());
            return ops;
        }
        const size_t count = 300 + rng() % 200;
        while (ops.size() < count) {
            const unsigned r = rng() % 100;
            if (r < 10)
                ops.insert(ops.end(), 70, uint8_t(1));   // the line catches up
            else
                ops.push_back(r < 25   ? 2                                 // lost
                              : r < 50 ? uint8_t(5 | (rng() % 16) << 3)   // time passes
                              : r < 65 ? 0                                 // a press
                              : r < 70 ? 0xE6                              // a clarity
                              : r < 78 ? 6                                 // a calibration
                              : r < 86 ? 14                                // a cancel
                              : r < 89 ? kUnplug
                              : r < 92 ? kPlug
                                       : uint8_t(rng()));
        }
        return ops;
    };
    for (const Mix mix : {Mix::Mixed, Mix::LateHandshakes, Mix::Quiet}) {
        const char* name = mix == Mix::Mixed ? "mixed" : mix == Mix::LateHandshakes ? "late handshakes" : "quiet";
        SCOPED_TRACE(name);
        std::mt19937 rng(20261213 + int(mix));
        int readings = 0, calibrations = 0, liveReplies = 0;
        for (int run = 0; run < runs; ++run) {
            const std::vector<uint8_t> ops = operations(rng, mix);
            conversation::Conversation c;
            c.Run(ops.data(), ops.size());
            std::string done;
            for (int op : c.done)
                done += std::to_string(op) + " ";
            ASSERT_EQ(c.fault, "") << "run " << run << ", operations " << done;
            readings += c.handedOver;
            calibrations += c.calibrationsDone;
            liveReplies += c.liveReplies;
        }
        // The conversations got far enough to prove something.
        EXPECT_GT(readings, runs / 4);
        EXPECT_GT(calibrations, runs / 40);
        EXPECT_GT(liveReplies, runs);
    }
}

} // namespace
// A press during the handshake whose reading times out, then the handshake's
// first device-information answer twice: the copy is not taken for the piece
// that puts the line back in step, so the press's stale first step is not
// paired with its resend's second step (found by the fuzz target).
TEST_F(LinkConversation, AHandshakeAnswerTwiceDoesNotPutTheLineBackInStep)
{
    conversation::Conversation c;
    c.Press();
    c.Unplug();
    c.link.Timings().handshake.timeoutMs = 60000;   // it asks nothing again meanwhile
    c.Plug();
    c.Press();      // during the handshake
    c.Step(37);     // its time-out: the resend waits for a piece
    c.Step(204);    // the handshake's piece 0, twice
    EXPECT_TRUE(EndsSound(c));
}
