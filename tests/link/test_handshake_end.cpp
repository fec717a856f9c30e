// The handshake's end and the request line: the answer that ends the
// handshake comes after the reply of every request sent before its first
// reference-data request, so the records of those requests, given up or
// sent again, are forgotten then; a request given up after it may still
// have its reply to come, and the line stays out of step until it is put
// back in step as after any reply that never came. No reply of a live
// request is dropped for a record left over, and no left-over reply is
// taken for a live request. Against the instrument of link_conversation.h.

#include "conversation_ends.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using C = conversation::Conversation;
using conversation::EndsSound;

class HandshakeEnd : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testsupport::EnsureApplication(); }
};

// The head of the line is the reply to this request.
bool Answers(const C& c, uint8_t family, uint8_t command)
{
    return !c.line.empty() && c.line.front().frames.front()[0] == family
           && c.line.front().frames.front()[1] == command;
}

// Every answer on the line delivered in turn until the handshake ended.
void DeliverUntilTheHandshakeEnded(C& c)
{
    const int ended = c.handshakesEnded;
    for (int i = 0; i < 300 && c.handshakesEnded == ended && !c.line.empty(); ++i)
        c.Deliver();
    ASSERT_EQ(c.handshakesEnded, ended + 1) << "the handshake did not end";
}

// Type 1286 with the Clarity column, an instrument answering 0.9 s late,
// plugged in again, its handshake given up on a piece of the calibration
// table whose answers are lost. A press asks that piece again and waits for
// the handshake, which gives up again: F6 S2 goes out and is filed. Its
// clarity asks the piece again and waits in turn; the handshake gives up a
// third time and the clarity goes out. The piece's answer then comes late
// and takes the handshake up again, and the clarity's reply is lost while
// the handshake goes on (it fails after its wait, S2 keeps none). Once the
// handshake ended, F6 S3: its clarity comes at once and is S3's.
TEST_F(HandshakeEnd, AClarityLostDuringTheHandshakeLeavesTheNextClarityItsReply)
{
    C c;
    c.Unplug();
    c.Plug();
    for (int i = 0; i < 10; ++i)
        c.Deliver();   // the device information and the table's first pieces
    // The piece the handshake lacks now, asked at 0, 3 and 6 s and given up
    // at 9 s; its answers lost, or kept on the line.
    const auto giveUp = [&c](bool lost) {
        for (int i = 0; i < 3; ++i) {
            while (lost && !c.line.empty())
                c.Lose();
            c.Wait(3000);
        }
    };
    giveUp(true);
    ASSERT_EQ(c.handshakesFailed, 1);
    c.Press();   // S2
    EXPECT_EQ(c.asked[0xBC02], 0) << "S2 sent while the handshake runs again";
    giveUp(true);
    ASSERT_EQ(c.handshakesFailed, 2);
    c.Deliver();   // step 0
    c.Deliver();   // step 1
    ASSERT_EQ(c.handedOver, 1);
    c.PressClarity();
    giveUp(false);
    ASSERT_EQ(c.handshakesFailed, 3);
    ASSERT_EQ(c.asked[0xBC04], 1);
    for (int i = 0; i < 3; ++i)
        c.Deliver();   // the piece's answers: the first takes the handshake up again
    ASSERT_TRUE(Answers(c, wire::kFamilyBC, 0x04));
    c.Lose();
    // The handshake goes on, a piece every 0.9 s, past the clarity's wait.
    for (int i = 0; i < 40 && c.measurementsFailed == 0; ++i) {
        c.Wait(900);
        c.Deliver();
    }
    ASSERT_EQ(c.measurementsFailed, 1) << "the lost clarity did not fail";
    ASSERT_EQ(c.link.HandshakeStage(), 2) << "the clarity's press not before the reference data";
    ASSERT_NO_FATAL_FAILURE(DeliverUntilTheHandshakeEnded(c));

    c.Press();   // S3
    c.Deliver();
    c.Deliver();
    ASSERT_EQ(c.handedOver, 2);
    c.PressClarity();
    c.Deliver();
    EXPECT_EQ(c.handedOver, 3) << "S3's clarity not taken";
    c.Wait(16000);
    EXPECT_EQ(c.measurementsFailed, 1) << "S3's clarity failed";
    EXPECT_TRUE(EndsSound(c));
}

// The instrument silent for a minute after it was plugged in: the handshake
// gives up. 校正 asks the device information again; the calibration's reply
// is lost and its wait runs out before the handshake, answered late, ended.
// The next 校正 is answered and done.
TEST_F(HandshakeEnd, ACalibrationLostBeforeALateHandshakeLeavesTheNextOneItsReply)
{
    C c;
    c.Unplug();
    c.Plug();
    for (int s = 0; s < 60; ++s) {
        c.Wait(1000);
        while (!c.line.empty())
            c.Lose();
    }
    ASSERT_EQ(c.handshakesFailed, 1);
    c.Calibrate();
    for (int i = 0; i < 10 && !Answers(c, wire::kFamilyBC, 0x01); ++i)
        c.Deliver();
    ASSERT_TRUE(Answers(c, wire::kFamilyBC, 0x01));
    c.Lose();
    c.Wait(20000);
    ASSERT_EQ(c.hazeCalibrations[CInstrumentLink::CalResult::TimedOut], 1);
    ASSERT_NO_FATAL_FAILURE(DeliverUntilTheHandshakeEnded(c));

    c.Calibrate();
    c.Deliver();
    c.Wait(1000);   // the pause between its steps
    c.Deliver();
    EXPECT_EQ(c.hazeCalibrations[CInstrumentLink::CalResult::Done], 1) << "the next calibration not done";
    EXPECT_TRUE(EndsSound(c));
}

// Type 1284: a press asked while the reference data, the last answer of the
// handshake, is on its way waits for it, and is given up by New once it went
// out; its reply comes doubled, its copy after the next press was asked. The
// copy is not the next press's reading: that press files its own.
TEST_F(HandshakeEnd, ADoubledReplyOfAPressGivenUpIsNotTheNextPresssReading)
{
    C c;
    c.link.SetDocumentState([] {
        CInstrumentLink::DocumentState d;
        d.present = true;
        d.modelCode = 1284;
        d.hazeModel = true;
        return d;
    });
    c.Unplug();
    c.Plug();
    for (int i = 0; i < 100 && c.link.HandshakeStage() != 3; ++i)
        c.Deliver();
    ASSERT_EQ(c.link.HandshakeStage(), 3);
    c.PressHazeOnly();
    EXPECT_EQ(c.asked[0xBD02], 0) << "sent before the handshake ended";
    ASSERT_NO_FATAL_FAILURE(DeliverUntilTheHandshakeEnded(c));
    c.New();
    ASSERT_TRUE(Answers(c, wire::kFamilyBD, 0x02));
    const conversation::Reply copy = c.line.front();
    c.Deliver();
    c.line.push_front(copy);   // the copy right behind it

    c.PressHazeOnly();
    for (int i = 0; i < 5 && !c.line.empty(); ++i)
        c.Deliver();
    EXPECT_EQ(c.handedOver, 1);
    EXPECT_TRUE(EndsSound(c));
}

} // namespace
