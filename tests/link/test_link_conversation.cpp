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
