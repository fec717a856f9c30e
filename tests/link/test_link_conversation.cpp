// The link object with no window against an instrument that loses, delays,
// doubles and cuts whole replies while the user presses, cancels and
// calibrates (link_conversation.h): bounded random conversations, always
// run; the link fuzz target goes further with the same harness.

#include "link_conversation.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct Script {
    const char* what;
    std::vector<uint8_t> ops;
};

// Named conversations: each shape once, as the instrument plays it.
// 0 press, 1 deliver, 2 lose, 3|8 deliver with block 1 lost, 4 deliver
// twice, 5 measure time-out, 5|8 calibration time-out, 5|16 calibration
// step, 5|24 calibration wait, 6 calibration, 6|8 cancel, 7 a second passes.
TEST(LinkConversation, NamedShapesFileWholeReadingsAndWholeCalibrations)
{
    testsupport::EnsureApplication();   // the link's timers need one
    const std::vector<Script> scripts = {
        {"clean two-step reading", {0, 1, 1}},
        {"late first step after its resend", {0, 5, 1, 1, 1}},
        {"lost first step, resend answered", {0, 2, 5, 1, 1}},
        {"doubled first step", {0, 4, 1, 1}},
        {"given-up press, then a new press", {0, 5, 5, 0, 1, 1, 1, 1}},
        {"cancel with a first step outstanding", {0, 14, 0, 1, 1, 1}},
        {"calibration whole", {6, 1, 21, 1}},
        {"calibration losing its second step", {6, 1, 21, 2, 13}},
        {"calibration with a block of its second step lost", {6, 1, 21, 11, 13}},
        {"late calibration step with none outstanding", {6, 13, 1, 21, 1}},
    };
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.what);
        conversation::Conversation c;
        c.Run(s.ops.data(), s.ops.size());
        EXPECT_EQ(c.fault, "");
    }
    // The plain cases do what the user asked.
    conversation::Conversation clean;
    const uint8_t reading[] = {0, 1, 1};
    clean.Run(reading, sizeof reading);
    EXPECT_EQ(clean.handedOver, 1);
    conversation::Conversation calibrated;
    const uint8_t calibration[] = {6, 1, 21, 1};
    calibrated.Run(calibration, sizeof calibration);
    EXPECT_EQ(calibrated.calibrationsDone, 1);
}

TEST(LinkConversation, RandomConversationsNeverMixTwoReadingsOrTwoCalibrations)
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
        ASSERT_EQ(c.fault, "") << "run " << run;
        readings += c.handedOver;
        calibrations += c.calibrationsDone;
    }
    // The conversations got far enough to prove something.
    EXPECT_GT(readings, 100);
    EXPECT_GT(calibrations, 10);
}

} // namespace
