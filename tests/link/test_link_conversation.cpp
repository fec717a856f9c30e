// The link object with no window against an instrument that loses whole
// replies for good, holds them past every time-out, doubles and cuts them
// while the user presses (or the instrument's key does), cancels and
// calibrates (link_conversation.h): named shapes and bounded random
// conversations, always run; the link fuzz target goes further with the
// same harness.

#include "link_conversation.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Named conversations: each shape once, as the instrument plays it.
// 0 press, 1 deliver, 2 lose for good, 3|8 deliver with block 1 lost, 4
// deliver twice, 5 measure time-out, 5|8 calibration time-out, 5|16
// calibration step, 5|24 calibration wait, 6 calibration, 6|8 cancel, 7 the
// instrument's key. Every conversation ends with the line delivering what it
// holds (Finish); handed is the count of readings handed over by then.
TEST(LinkConversation, NamedShapesFileWholeReadingsAndWholeCalibrations)
{
    testsupport::EnsureApplication();   // the link's timers need one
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

// Fault 1. F4 on that line: 校准's first step waits for the piece, which
// comes 6 s late, and its reply lands at 19.5 s, so that the calibration's
// whole wait (20 s from the press) runs out in the pause before the second
// step. The calibration ends timed out, and whatever ended it leaves the
// link free: the next press files its reading. The held request's own
// time-out counts from the press, as the whole wait does.
TEST(LinkConversation, ACalibrationThatTimesOutBetweenItsStepsLeavesTheLinkFree)
{
    testsupport::EnsureApplication();
    conversation::Conversation c;
    OutOfStep(c);
    if (HasFatalFailure())
        return;
    c.Calibrate();
    EXPECT_TRUE(c.link.IsResyncing());
    c.Wait(6000);
    c.Deliver();   // the piece: BC 01 step 0 goes out at 6 s
    EXPECT_EQ(c.asked[0xBC01], 1);
    c.Wait(9000);  // 15 s after the press
    EXPECT_EQ(c.LiveRequests(), 0) << "the calibration's request outlived its time-out counted from the press";
    c.Wait(4500);
    c.Deliver();   // step 0's reply at 19.5 s
    c.Wait(1000);  // the whole wait runs out at 20 s
    EXPECT_EQ(c.hazeCalibrations[Result::TimedOut], 1);
    EXPECT_EQ(c.hazeCalibrations[Result::Done], 0);
    EXPECT_FALSE(c.link.IsBusy()) << "busy with nothing outstanding after the calibration timed out";
    EXPECT_FALSE(c.link.IsTimerRunning(CInstrumentLink::IDT_CAL_STEP));
    PressFiles(c);
    c.Finish();
    EXPECT_EQ(c.fault, "");
}

// Fault 1, the other way round: a calibration whose whole wait runs out
// while its second step is live gives that request up at once.
TEST(LinkConversation, ACalibrationsWholeWaitGivesUpItsRequest)
{
    testsupport::EnsureApplication();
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
    c.Finish();
    EXPECT_EQ(c.fault, "");
}

// Fault 2. File > New while a reading waits for its reply: what waits is
// given up, a press after it is not taken beside it, the late reply is
// dropped and the new press files its own reading.
TEST(LinkConversation, NewGivesUpWhatWaitsAndTheNextPressFilesItsOwnReading)
{
    testsupport::EnsureApplication();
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
    c.Finish();
    EXPECT_EQ(c.fault, "");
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

// Fault 3. The calibration table's last answer comes while a reading is
// live: the reading stays live and a press beside it is not taken.
TEST(LinkConversation, TheCalibrationTablesAnswerFreesNothing)
{
    testsupport::EnsureApplication();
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
    c.Finish();
    EXPECT_EQ(c.fault, "");
    EXPECT_EQ(c.handedOver, 1);
}

// Fault 3. The reference data comes while a reading is live, its last
// block twice: the reading stays live, the handshake ends once and does not
// ask for the reference data again.
TEST(LinkConversation, TheReferenceDataFreesNothingAndTheHandshakeEndsOnce)
{
    testsupport::EnsureApplication();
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
    c.Finish();
    EXPECT_EQ(c.fault, "");
    EXPECT_EQ(c.asked[0xBC19], 1);
    EXPECT_EQ(c.handedOver, 1);
}

// Fault 4. The link lost while a new standard waits for its acknowledgement:
// the transfer ends at once, told as not acknowledged.
TEST(LinkConversation, ALinkLossEndsANewStandardAtOnce)
{
    testsupport::EnsureApplication();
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
    c.Finish();
    EXPECT_EQ(c.fault, "");
}

// Fault 4. A line out of step when the link is lost: the new line starts in
// step, also when its handshake fails, and the next press goes out at once.
TEST(LinkConversation, ALinkLossLeavesNoLineOutOfStep)
{
    testsupport::EnsureApplication();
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
    EXPECT_FALSE(c.link.IsOutOfStep());
    const int pieces = c.asked[0xBB12];
    PressFiles(c);
    EXPECT_EQ(c.asked[0xBB12], pieces) << "a device-information piece asked before the press";
    c.Finish();
    EXPECT_EQ(c.fault, "");
}

// Fault 4. The instrument's key read just before the link was lost is not
// handled after it.
TEST(LinkConversation, AKeyReadBeforeALossStartsNothingAfterIt)
{
    testsupport::EnsureApplication();
    conversation::Conversation c;
    c.ReadKey();
    c.Unplug();
    c.Wait(100);
    c.Press();   // the event loop runs: the key's frame comes out of the queue
    EXPECT_EQ(c.fault, "");
    EXPECT_EQ(c.keys, 0);
    EXPECT_EQ(c.presses, 0);
    c.Plug();
    c.Finish();
    EXPECT_EQ(c.fault, "");
}

// Fault 5. The instrument information's calibration waits 25 s (50 ticks of
// 500 ms): a second step answered at 22 s completes it.
TEST(LinkConversation, TheInformationsCalibrationWaitsItsOwnTwentyFiveSeconds)
{
    testsupport::EnsureApplication();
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
    c.Finish();
    EXPECT_EQ(c.fault, "");
}

TEST(LinkConversation, RandomConversationsKeepEveryReadingWithItsPress)
{
    testsupport::EnsureApplication();
    std::mt19937 rng(20261213);
    int readings = 0, calibrations = 0;
    for (int run = 0; run < 400; ++run) {
        std::vector<uint8_t> ops(size_t(20 + rng() % 80));
        for (uint8_t& op : ops)
            op = uint8_t(rng());
        conversation::Conversation c;
        c.Run(ops.data(), ops.size());
        std::string done;
        for (int op : c.done)
            done += std::to_string(op) + " ";
        ASSERT_EQ(c.fault, "") << "run " << run << ", operations " << done;
        readings += c.handedOver;
        calibrations += c.calibrationsDone;
    }
    // The conversations got far enough to prove something.
    EXPECT_GT(readings, 100);
    EXPECT_GT(calibrations, 10);
}

} // namespace
// A press during the handshake whose reading times out, then the handshake's
// first device-information answer twice: the copy is not taken for the piece
// that puts the line back in step, so the press's stale first step is not
// paired with its resend's second step (found by the fuzz target).
TEST(LinkConversation, AHandshakeAnswerTwiceDoesNotPutTheLineBackInStep)
{
    testsupport::EnsureApplication();
    conversation::Conversation c;
    c.Press();
    c.Unplug();
    c.Plug();
    c.Press();      // during the handshake
    c.Step(37);     // its time-out: the resend waits for a piece
    c.Step(204);    // the handshake's piece 0, twice
    c.Finish();
    EXPECT_EQ(c.fault, "");
}
