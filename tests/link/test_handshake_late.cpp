// The handshake that gave up on a piece the instrument answers late: the
// answer is taken whenever it comes, and the handshake goes on from there
// (the device information, the calibration table and the reference data, as
// from an instrument that answered in time); a stray piece of another number
// completes nothing, and a lost link takes the handshake with it. Against the
// instrument of link_conversation.h, whose device-information answers carry
// here the record of a haze-only instrument.

#include "Handshake.h"
#include "conversation_ends.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

using C = conversation::Conversation;
using conversation::EndsSound;
using ConversationLink = conversation::Link;

class HandshakeGivenUp : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testsupport::EnsureApplication(); }
};

// A haze-only instrument (type 1284). Its model and serial run across the
// pieces, so that a record put together from pieces of anything else shows.
DeviceInfoRecord HazeOnlyInstrument()
{
    DeviceInfoRecord info{};
    info.m_nTypeCode = 1284;
    std::strcpy(info.m_szModel, "HZ-1284 transmission haze");
    for (size_t i = 0; i + 1 < sizeof info.m_szSerial; ++i)
        info.m_szSerial[i] = char('A' + i % 26);
    info.m_bNeutralBranding = 1;
    return info;
}

// A handshake piece of this family and command carrying other bytes than the
// instrument's (a stray of something else).
CommandFrame StrayPiece(uint8_t family, uint8_t command, int piece)
{
    CommandFrame f = wire::BuildFrame(family, command, uint8_t(piece));
    std::memset(f.data() + 5, 0xEE, wire::kInfoPieceSize);
    f[wire::kSumOffset] = wire::FrameSum(f.data());
    return f;
}

// A conversation with HazeOnlyInstrument(), plugged in afresh (the handshake
// has asked its first piece), and what the link tells of its handshake.
struct Bench {
    C c;
    const DeviceInfoRecord info = HazeOnlyInstrument();
    std::vector<DeviceInfoRecord> records;
    std::vector<CalibrationParameterBlock> tables;
    int references = 0;
    int ended = 0;

    Bench()
    {
        CInstrumentLink& l = c.link;
        QObject::connect(&l, &CInstrumentLink::deviceInfoArrived, &l,
                         [this](const DeviceInfoRecord& r) { records.push_back(r); });
        QObject::connect(&l, &CInstrumentLink::calibrationParametersArrived, &l,
                         [this](const CalibrationParameterBlock& p) { tables.push_back(p); });
        QObject::connect(&l, &CInstrumentLink::hazeReferencesChanged, &l, [this] { ++references; });
        QObject::connect(&l, &CInstrumentLink::handshakeEnded, &l, [this] { ++ended; });
        c.Unplug();
        c.asked.clear();
        c.Plug();
    }
    // The device-information answers on the line carry the record, and
    // the calibration table's the table (the instrument model answers with
    // zeros).
    void Brand()
    {
        uint8_t bytes[wire::kDeviceInfoPieces * wire::kInfoPieceSize] = {};
        std::memcpy(bytes, &info, sizeof info);
        uint8_t tableBytes[wire::kCalibrationPieces * wire::kInfoPieceSize] = {};
        std::memcpy(tableBytes, &table, sizeof table);
        for (conversation::Reply& r : c.line)
            for (CommandFrame& f : r.frames) {
                const uint8_t* from = f[0] == wire::kFamilyBB && f[1] == 0x12 && f[2] < wire::kDeviceInfoPieces
                                          ? bytes
                                      : f[0] == wire::kFamilyBC && f[1] == 0x20 && f[2] < wire::kCalibrationPieces
                                          ? tableBytes
                                          : nullptr;
                if (from) {
                    std::memcpy(f.data() + 5, from + wire::kInfoPieceSize * f[2], wire::kInfoPieceSize);
                    f[wire::kSumOffset] = wire::FrameSum(f.data());
                }
            }
    }
    // The link reads the document of a haze-only instrument, which keeps
    // the calibration table the handshake brought (none before), under its
    // test standard.
    void KeepTheTable(TestStandard standard = TestStandard::ASTM)
    {
        c.link.SetDocumentState([this, standard] {
            CInstrumentLink::DocumentState d;
            d.present = true;
            d.modelCode = info.m_nTypeCode;
            d.hazeModel = true;
            d.hazeStandard = standard;
            d.calParams = tables.empty() ? nullptr : &tables.back();
            return d;
        });
    }
    // The calibration table of the instrument (zeros: no correction).
    CalibrationParameterBlock table{};
    void Deliver(int replies = 1)
    {
        for (int i = 0; i < replies; ++i) {
            Brand();
            c.Deliver();
        }
    }
    void DeliverAll()
    {
        for (int i = 0; i < 300 && !c.line.empty(); ++i)
            Deliver();
    }
    // So many answers delivered in turn; the next one's answers held while
    // the handshake asks for it at 0, 3 and 6 s, and gives up at 9 s.
    void GiveUpAfter(int delivered)
    {
        Deliver(delivered);
        const int failed = c.handshakesFailed;
        c.Wait(9000);
        ASSERT_EQ(c.handshakesFailed, failed + 1);
        ASSERT_EQ(c.link.HandshakeStage(), 0);
        ASSERT_EQ(c.link.ClockOf(ConversationLink::kHandshakeClock).wake, -1) << "a given-up handshake waits";
        ASSERT_EQ(c.line.size(), 3u) << "its three requests' answers held";
    }
};

// The handshake's requests among those the instrument was sent.
int HandshakeRequests(std::map<int, int> asked)
{
    return asked[0xBB12] + asked[0xBC20] + asked[0xBC19];
}

// Where the handshake gave up: the answers delivered before.
constexpr int kDeviceInfoPiece1 = 1;
constexpr int kCalibrationPiece20 = wire::kDeviceInfoPieces + 20;
constexpr int kReferenceData = wire::kDeviceInfoPieces + wire::kCalibrationPieces;

// The answers of the piece the handshake gave up on come at 10 s: the
// handshake completes with the instrument's records, as it would have had
// they come in time, and leaves the line in step and nothing waiting; an
// F5 sent meanwhile files its reading.
TEST_F(HandshakeGivenUp, ALateAnswerOfThePieceItLacksCompletesTheHandshake)
{
    const struct {
        const char* what;
        int delivered;
        bool press;
    } cases[] = {
        {"device information, piece 1", kDeviceInfoPiece1, false},
        {"device information, piece 1, an F5 sent between", kDeviceInfoPiece1, true},
        {"calibration table, piece 20", kCalibrationPiece20, false},
        {"reference data", kReferenceData, false},
    };
    // Each case on its own: one that fails stops none of the others.
    for (const auto& k : cases) [&k] {
        SCOPED_TRACE(k.what);
        Bench b;
        ASSERT_NO_FATAL_FAILURE(b.GiveUpAfter(k.delivered));
        const auto asked = b.c.asked;
        b.c.Wait(500);
        EXPECT_EQ(HandshakeRequests(b.c.asked), HandshakeRequests(asked)) << "asked again after the give-up";
        if (k.press)
            b.c.Press();
        b.c.Wait(500);
        b.DeliverAll();
        ASSERT_EQ(b.records.size(), 1u) << "no device information";
        EXPECT_EQ(b.records[0].m_nTypeCode, 1284);
        EXPECT_EQ(std::memcmp(&b.records[0], &b.info, sizeof b.info), 0) << "not the instrument's record";
        EXPECT_EQ(b.tables.size(), 1u) << "no calibration table";
        EXPECT_GE(b.references, 1) << "no reference data";
        EXPECT_EQ(b.ended, 1) << "the handshake not told ended";
        EXPECT_EQ(b.c.handshakesFailed, 1);
        EXPECT_EQ(b.c.link.HandshakeStage(), 0);
        EXPECT_FALSE(b.c.link.IsOutOfStep());
        EXPECT_EQ(b.c.handedOver, k.press ? 1 : 0);
        EXPECT_TRUE(EndsSound(b.c));
    }();
}

// After the give-up, pieces of other numbers than the one the handshake
// lacks (the last piece, older and newer ones, carrying other bytes) are
// not taken: no record is told, nothing is asked, and the records the late
// answer then completes hold the instrument's bytes alone.
TEST_F(HandshakeGivenUp, AStrayPieceAfterTheGiveUpCompletesNothing)
{
    const struct {
        const char* what;
        int delivered;
        uint8_t family, command;
        std::vector<int> strays;
    } cases[] = {
        {"device information", kDeviceInfoPiece1, wire::kFamilyBB, 0x12, {3, 0, 2}},
        {"calibration table", kCalibrationPiece20, wire::kFamilyBC, 0x20, {53, 19, 21}},
    };
    for (const auto& k : cases) [&k] {
        SCOPED_TRACE(k.what);
        Bench b;
        ASSERT_NO_FATAL_FAILURE(b.GiveUpAfter(k.delivered));
        const size_t records = b.records.size();
        const auto asked = b.c.asked;
        for (int piece : k.strays) {
            const CommandFrame f = StrayPiece(k.family, k.command, piece);
            b.c.link.OnInstrumentFrame(f.data(), int(f.size()));
            b.c.Settle();
        }
        EXPECT_EQ(b.records.size(), records);
        EXPECT_TRUE(b.tables.empty());
        EXPECT_EQ(b.c.asked, asked) << "a stray asked for something";
        EXPECT_EQ(b.c.link.HandshakeStage(), 0);
        EXPECT_EQ(b.c.link.ClockOf(ConversationLink::kHandshakeClock).wake, -1);

        b.c.Wait(1000);
        b.DeliverAll();
        ASSERT_EQ(b.records.size(), 1u);
        EXPECT_EQ(std::memcmp(&b.records[0], &b.info, sizeof b.info), 0) << "a stray's bytes in the record";
        ASSERT_EQ(b.tables.size(), 1u);
        const CalibrationParameterBlock zeros{};
        EXPECT_EQ(std::memcmp(&b.tables[0], &zeros, sizeof zeros), 0) << "a stray's bytes in the table";
        EXPECT_EQ(b.ended, 1);
        EXPECT_TRUE(EndsSound(b.c));
    }();
}

// A handshake that gave up on a link that is then lost: the late answer of
// that link is not taken for the next link's handshake, whether it was read
// before the loss or comes after the replug; the next link's handshake runs
// from its first piece on its own answers.
TEST_F(HandshakeGivenUp, ALateAnswerOfALostLinkIsNotTakenForTheNextOne)
{
    const struct {
        const char* what;
        int delivered;
        std::function<void(Bench&)> lose;
    } cases[] = {
        {"read before the loss", kDeviceInfoPiece1,
         [](Bench& b) {
             b.c.Wait(1000);
             b.Brand();
             b.c.ReadReply();   // read from the port, not handled yet
             b.c.Unplug();
             b.c.Plug();
             b.c.Settle();
         }},
        {"come after the replug", kCalibrationPiece20,
         [](Bench& b) {
             const CommandFrame late = b.c.line.front().frames.front();
             b.c.Unplug();
             b.c.Plug();
             b.c.Wait(1000);
             b.c.link.OnInstrumentFrame(late.data(), int(late.size()));
             b.c.Settle();
         }},
    };
    for (const auto& k : cases) [&k] {
        SCOPED_TRACE(k.what);
        Bench b;
        ASSERT_NO_FATAL_FAILURE(b.GiveUpAfter(k.delivered));
        const size_t records = b.records.size();
        b.c.asked.clear();
        k.lose(b);
        EXPECT_EQ(b.records.size(), records);
        EXPECT_TRUE(b.tables.empty()) << "the lost link's piece taken";
        EXPECT_EQ(b.c.link.HandshakeStage(), 1);
        EXPECT_EQ(b.c.asked[0xBB12], 1);
        EXPECT_EQ(b.c.asked[0xBC20], 0);
        b.DeliverAll();
        EXPECT_EQ(b.records.size(), records + 1);
        EXPECT_EQ(b.tables.size(), 1u);
        EXPECT_EQ(b.ended, 1);
        EXPECT_EQ(b.c.handshakesFailed, 1);
        EXPECT_TRUE(EndsSound(b.c));
    }();
}

// The haze-only instrument's calibration (BD 01) on a handshake that gave up
// on a piece of the calibration table: the calibration asks the piece again,
// and the instrument answers it, then the calibration, then the rest of the
// table and the reference data. What the calibration measured stays in
// force: the reference data that comes after it replaces none of its pairs,
// and the next reading's haze and transmittance are those of a handshake
// that came in time.
TEST_F(HandshakeGivenUp, AHandshakeEndingAfterACalibrationKeepsTheCalibrationsPairs)
{
    // The reading a haze-only press hands over, and the pairs it left.
    struct Outcome {
        float haze = 0, transmittance = 0;
        std::vector<float> pairs;
    };
    const auto measure = [](Bench& b) {
        Outcome o;
        QObject listening;
        QObject::connect(&b.c.link, &CInstrumentLink::pressFinished, &listening,
                         [&o](const std::shared_ptr<CPress>& p) {
                             o.haze = p->GetReading().haze;
                             o.transmittance = p->GetReading().transmittance;
                         });
        b.c.PressHazeOnly();
        b.DeliverAll();
        const HazeReferences& r = b.c.link.References();
        for (int k = 0; k < 3; ++k)
            o.pairs.insert(o.pairs.end(), {r.m_arrHazeCalData[k][0], r.m_arrHazeCalData[k][1]});
        return o;
    };
    // The handshake in time, then the calibration.
    Outcome inTime;
    {
        Bench b;
        b.DeliverAll();
        ASSERT_EQ(b.ended, 1);
        b.c.CalibrateHazeOnly();
        b.DeliverAll();
        ASSERT_EQ(b.c.calibrationsDone, 1);
        inTime = measure(b);
        ASSERT_EQ(b.c.handedOver, 1);
        EXPECT_TRUE(EndsSound(b.c));
    }
    const std::vector<float> calibrated = {100.0f, 0.5f, 100.0f, 0.5f, 100.0f, 0.5f};
    ASSERT_EQ(inTime.pairs, calibrated);

    const struct {
        const char* what;
        int delivered;
    } cases[] = {
        {"the calibration table's piece 0, lost three times", wire::kDeviceInfoPieces},
        {"the calibration table's piece 20, lost three times", kCalibrationPiece20},
    };
    for (const auto& k : cases) [&] {
        SCOPED_TRACE(k.what);
        Bench b;
        // The calibration asks the piece again; the instrument answers it,
        // the calibration, then the rest of the handshake.
        ASSERT_NO_FATAL_FAILURE(b.GiveUpAfter(k.delivered));
        b.c.CalibrateHazeOnly();
        b.DeliverAll();
        ASSERT_EQ(b.c.calibrationsDone, 1);
        ASSERT_EQ(b.ended, 1) << "the handshake did not end";
        const Outcome late = measure(b);
        EXPECT_EQ(late.pairs, calibrated) << "the calibration's pairs replaced";
        EXPECT_EQ(late.haze, inTime.haze);
        EXPECT_EQ(late.transmittance, inTime.transmittance);
        EXPECT_EQ(b.c.handedOver, 1);
        EXPECT_TRUE(EndsSound(b.c));
    }();
}

// A calibration asked while the handshake lacks the device information (it
// gave up on its piece, or the answer is late) goes out once the device
// information came, in the family of the instrument's type: a haze-only
// instrument is calibrated with BD 01 at the first 校正, whichever family
// the calibration was asked in before its type was known.
TEST_F(HandshakeGivenUp, ACalibrationAskedBeforeTheTypeIsKnownGoesByTheInstrumentsType)
{
    const struct {
        const char* what;
        bool givenUp;
        bool askedAsHazeOnly;
    } cases[] = {
        {"given up on piece 0, asked as the default type", true, false},
        {"given up on piece 0, asked as a haze-only type", true, true},
        {"piece 2 late, asked as the default type", false, false},
    };
    for (const auto& k : cases) [&k] {
        SCOPED_TRACE(k.what);
        Bench b;
        if (k.givenUp)
            ASSERT_NO_FATAL_FAILURE(b.GiveUpAfter(0));
        else
            b.Deliver(2);
        b.c.asked.clear();
        k.askedAsHazeOnly ? b.c.CalibrateHazeOnly() : b.c.Calibrate();
        EXPECT_EQ(b.c.asked[0xBC01] + b.c.asked[0xBD01], 0) << "sent before the type is known";
        EXPECT_TRUE(b.c.link.IsBusy());
        b.DeliverAll();
        ASSERT_EQ(b.records.size(), 1u);
        EXPECT_EQ(b.c.asked[0xBC01], 0) << "the default type's calibration sent";
        EXPECT_EQ(b.c.asked[0xBD01], 1);
        EXPECT_EQ(b.c.hazeCalibrations[CInstrumentLink::CalResult::Done], 1);
        EXPECT_EQ(b.c.link.WhiteCalDone(), 1);
        EXPECT_EQ(b.ended, 1);
        EXPECT_TRUE(EndsSound(b.c));
    }();

    // The device information never comes: the calibration's wait ends it,
    // timed out, with nothing sent.
    Bench b;
    ASSERT_NO_FATAL_FAILURE(b.GiveUpAfter(0));
    b.c.asked.clear();
    b.c.Calibrate();
    while (!b.c.line.empty())
        b.c.Lose();
    b.c.Wait(20000);
    EXPECT_EQ(b.c.hazeCalibrations[CInstrumentLink::CalResult::TimedOut], 1);
    EXPECT_EQ(b.c.asked[0xBC01] + b.c.asked[0xBD01], 0);
    EXPECT_FALSE(b.c.link.IsBusy());
    EXPECT_TRUE(EndsSound(b.c));
}

// The instrument's correction of haze in its calibration table: a line
// under each test standard.
CalibrationParameterBlock CorrectingTable()
{
    CalibrationParameterBlock t{};
    t.m_fK[0] = 0.8f;
    t.m_fB[0] = 12.0f;
    t.m_fK[1] = 0.9f;
    t.m_fB[1] = 4.0f;
    return t;
}

// The readings a haze-only press (BD 02, ASTM) hands over from now on.
struct HazeReadings {
    std::vector<float> haze;
    QObject listening;
    explicit HazeReadings(Bench& b)
    {
        QObject::connect(&b.c.link, &CInstrumentLink::pressFinished, &listening,
                         [this](const std::shared_ptr<CPress>& p) {
                             if (p->GetEnd() == CPress::End::Came)
                                 haze.push_back(p->GetReading().haze);
                         });
    }
};

// The haze of a haze-only reading on a link whose handshake came in time,
// calibrated (BD 01), with the instrument's table, under a test standard.
float HazeInTime(const CalibrationParameterBlock& table, TestStandard standard = TestStandard::ASTM)
{
    Bench b;
    b.table = table;
    b.KeepTheTable(standard);
    b.DeliverAll();
    EXPECT_EQ(b.ended, 1);
    b.c.CalibrateHazeOnly();
    b.DeliverAll();
    HazeReadings readings(b);
    b.c.PressHazeOnly();
    b.DeliverAll();
    EXPECT_TRUE(EndsSound(b.c));
    EXPECT_EQ(readings.haze.size(), 1u);
    return readings.haze.empty() ? -1.0f : readings.haze[0];
}

// F5 on a haze-only instrument whose handshake gave up on the calibration
// table's first piece after the device information (the calibration, F4,
// done meanwhile): the press asks the table again and waits for the
// handshake, the link busy. Its BD 02 goes out once the handshake ended,
// and its reading carries the instrument's correction, as on a link whose
// handshake came in time; or once the handshake gave up again (no table:
// no correction). Given up meanwhile (New), nothing of it is left, and
// nothing is sent for it; the link lost meanwhile, it fails once, as lost.
TEST_F(HandshakeGivenUp, APressThatAsksTheHandshakeAgainWaitsForIt)
{
    const float corrected = HazeInTime(CorrectingTable());
    const float uncorrected = HazeInTime({});
    ASSERT_NE(corrected, uncorrected) << "the table corrects nothing";

    const struct {
        const char* what;
        std::function<void(Bench&)> play;
        int bd02;              // BD 02 requests in all
        std::vector<float> haze;
        int failed;            // failures told (the link lost)
    } cases[] = {
        {"the handshake ends", [](Bench& b) { b.DeliverAll(); }, 1, {corrected}, 0},
        {"the handshake gives up again",
         [](Bench& b) {
             for (int i = 0; i < 3; ++i) {
                 b.c.Lose();
                 b.c.Wait(3000);
             }
             EXPECT_EQ(b.c.handshakesFailed, 2);
             b.DeliverAll();
         },
         1, {uncorrected}, 0},
        {"New while it waits",
         [](Bench& b) {
             b.c.New();
             EXPECT_FALSE(b.c.link.IsBusy());
             EXPECT_TRUE(b.c.link.Requests().empty());
             b.DeliverAll();
             EXPECT_EQ(b.ended, 1);
         },
         0, {}, 0},
        {"the link lost while it waits",
         [](Bench& b) {
             b.c.Unplug();
             EXPECT_EQ(b.c.measurementsFailed, 1);
             EXPECT_FALSE(b.c.link.IsBusy());
             b.c.Plug();
             b.DeliverAll();
         },
         0, {}, 1},
    };
    for (const auto& k : cases) [&k] {
        SCOPED_TRACE(k.what);
        Bench b;
        b.table = CorrectingTable();
        b.KeepTheTable();
        b.Deliver(wire::kDeviceInfoPieces);   // the table's piece 0 asked
        b.c.CalibrateHazeOnly();
        b.c.Lose();                            // piece 0's answer
        b.Deliver();                           // the calibration's
        ASSERT_EQ(b.c.calibrationsDone, 1);
        b.c.Wait(9000);                        // piece 0 asked at 3 and 6 s, given up at 9 s
        while (!b.c.line.empty())
            b.c.Lose();
        ASSERT_EQ(b.c.handshakesFailed, 1);
        ASSERT_TRUE(b.tables.empty());
        HazeReadings readings(b);
        b.c.asked.clear();
        b.c.PressHazeOnly();
        ASSERT_EQ(b.c.presses, 1);
        EXPECT_EQ(b.c.asked[0xBC20], 1) << "the table not asked again";
        EXPECT_EQ(b.c.asked[0xBD02], 0) << "sent before the handshake ended";
        EXPECT_TRUE(b.c.link.IsBusy());
        EXPECT_TRUE(b.c.link.HasLiveReading());
        b.c.PressHazeOnly();
        EXPECT_EQ(b.c.presses, 1) << "a second press taken beside the waiting one";
        k.play(b);
        EXPECT_TRUE(EndsSound(b.c));
        EXPECT_EQ(b.c.asked[0xBD02], k.bd02);
        EXPECT_EQ(readings.haze, k.haze);
        EXPECT_EQ(b.c.measurementsFailed, k.failed);
    }();
}

// Another instrument of the type, its correction another line.
CalibrationParameterBlock OtherCorrectingTable()
{
    CalibrationParameterBlock t{};
    t.m_fK[0] = 1.1f;
    t.m_fB[0] = -3.0f;
    t.m_fK[1] = 1.2f;
    t.m_fB[1] = -1.0f;
    return t;
}

// F6 on a haze-only instrument plugged in while its handshake still gathers
// the calibration table (the haze calibration, F4, done meanwhile): the press
// waits for the handshake, the link busy, and tells that it waits; its BD 02
// goes out once the handshake ended, and its reading carries the correction
// of this link's table under the test standard it was asked under (ASTM and
// ISO correct with coefficients of their own): on the first link of a run
// (the document holds no table yet), and on a link after another whose table
// was another (the document holds that one until the new one came). (The
// instrument model answers BD 02 alike whichever standard it names.)
TEST_F(HandshakeGivenUp, APressAskedWhileItsLinksTableComesIsComputedWithIt)
{
    for (const TestStandard standard : {TestStandard::ASTM, TestStandard::ISO}) [standard] {
        SCOPED_TRACE(standard == TestStandard::ISO ? "ISO" : "ASTM");
        const float corrected = HazeInTime(CorrectingTable(), standard);
        ASSERT_NE(corrected, HazeInTime({}, standard)) << "the table corrects nothing";
        ASSERT_NE(corrected, HazeInTime(OtherCorrectingTable(), standard)) << "the two tables correct alike";
        const TestStandard other = standard == TestStandard::ISO ? TestStandard::ASTM : TestStandard::ISO;
        ASSERT_NE(corrected, HazeInTime(CorrectingTable(), other)) << "the two standards compute alike";

        const struct {
            const char* what;
            std::optional<CalibrationParameterBlock> before;   // the table of the link before
        } cases[] = {
            {"the first link of a run", std::nullopt},
            {"a link after another instrument's", OtherCorrectingTable()},
        };
        for (const auto& k : cases) [&k, corrected, standard] {
            SCOPED_TRACE(k.what);
            Bench b;
            b.KeepTheTable(standard);
            if (k.before) {
                b.table = *k.before;
                b.DeliverAll();
                ASSERT_EQ(b.ended, 1);
                b.c.Unplug();
                b.c.Plug();
            }
            b.table = CorrectingTable();
            std::vector<bool> waits;
            QObject::connect(&b.c.link, &CInstrumentLink::pressWaitsForHandshake, &b.c.link,
                             [&waits](bool w) { waits.push_back(w); });
            b.Deliver(wire::kDeviceInfoPieces + 10);   // the table's piece 10 asked
            b.c.CalibrateHazeOnly();
            b.Deliver(3);                              // pieces 10 and 11, then the calibration
            ASSERT_EQ(b.c.calibrationsDone, 1);
            HazeReadings readings(b);
            b.c.asked.clear();
            b.c.PressHazeOnly();
            ASSERT_EQ(b.c.presses, 1);
            EXPECT_EQ(b.c.asked[0xBD02], 0) << "sent while the handshake gathers the table";
            EXPECT_TRUE(b.c.link.IsBusy());
            EXPECT_TRUE(b.c.link.IsReadingOnItsWay());
            EXPECT_EQ(waits, std::vector<bool>{true});
            b.DeliverAll();
            EXPECT_TRUE(EndsSound(b.c));
            EXPECT_EQ(b.c.asked[0xBD02], 1);
            EXPECT_EQ(readings.haze, std::vector<float>{corrected});
            EXPECT_EQ(waits, (std::vector<bool>{true, false}));
        }();
    }();
}

// The handshake alone, for a press that asks it again.
struct HandshakeOwner : CHandshake::Owner {
    std::vector<CommandFrame> frames;
    int failed = 0, ended = 0, records = 0;
    void WriteFrame(const CommandFrame& f) override { frames.push_back(f); }
    void DeviceInfoPieceAsked(int) override {}
    void ReferenceDataAsked() override {}
    void DeviceInfoArrived(const DeviceInfoRecord&) override { ++records; }
    void CalibrationParametersArrived(const CalibrationParameterBlock&) override { ++records; }
    void ReferenceDataArrived(const uint8_t*) override {}
    void Ended() override { ++ended; }
    void Failed() override { ++failed; }
    void CalibrateAgain() override {}
};
struct HandshakeClock : LinkClock {
    int64_t now = 0, wake = -1;
    int64_t Now() const override { return now; }
    void WakeAt(int64_t when) override { wake = when; }
};
struct LoneHandshake {
    HandshakeOwner owner;
    HandshakeClock clock;
    CHandshake::Timings timings;
    CHandshake handshake{owner, clock, timings};

    // The instrument's answer to the request sent last.
    void Answer()
    {
        const CommandFrame& asked = owner.frames.back();
        if (asked[1] == 0x12)
            handshake.OnDeviceInfo(asked.data());
        else if (asked[1] == 0x20)
            handshake.OnCalibrationTable(asked.data());
        else
            for (int b = 0; b < wire::kReferenceBlocks; ++b)
                handshake.OnReferenceData(wire::BuildFrame(wire::kFamilyBC, 0x19, 0, uint8_t(b)).data());
    }
    void Answer(int times)
    {
        for (int i = 0; i < times; ++i)
            Answer();
    }
    // The handshake's wait runs out.
    void RunOut()
    {
        ASSERT_GE(clock.wake, 0);
        clock.now = clock.wake;
        clock.wake = -1;
        handshake.Wake();
    }
    void GiveUp()
    {
        for (int i = 0; i < timings.tries; ++i)
            RunOut();
    }
};

// A press asks the piece the handshake gave up on again, with its tries
// afresh (its answer may have been lost for good), the reference data as
// the others. Nothing is asked of a handshake that did not give up.
TEST_F(HandshakeGivenUp, APressAsksAGivenUpPieceAgain)
{
    const struct {
        const char* what;
        int answered;
        CommandFrame again;
    } givenUp[] = {
        {"device information, piece 1", 1, wire::DeviceInfoRequest(1)},
        {"calibration table, piece 20", 4 + 20, wire::BuildFrame(wire::kFamilyBC, 0x20, 20)},
        {"reference data", 4 + 54, wire::BuildFrame(wire::kFamilyBC, 0x19)},
    };
    for (const auto& k : givenUp) [&k] {
        SCOPED_TRACE(k.what);
        LoneHandshake h;
        h.handshake.Start();
        h.Answer(k.answered);
        ASSERT_NO_FATAL_FAILURE(h.GiveUp());
        ASSERT_EQ(h.owner.failed, 1);
        const size_t sent = h.owner.frames.size();
        h.handshake.AskAgainIfGivenUp();
        ASSERT_EQ(h.owner.frames.size(), sent + 1);
        EXPECT_EQ(h.owner.frames.back(), k.again);
        EXPECT_NE(h.handshake.Stage(), 0);
        // Its tries afresh: asked twice more, then given up again.
        h.GiveUp();
        EXPECT_EQ(h.owner.frames.size(), sent + 3);
        EXPECT_EQ(h.owner.failed, 2);
        // Asked once more, it is answered this time: the handshake completes.
        h.handshake.AskAgainIfGivenUp();
        for (int i = 0; i < 100 && h.handshake.Stage() != 0; ++i)
            h.Answer();
        EXPECT_EQ(h.owner.records, 2);
        EXPECT_EQ(h.owner.ended, 1);
        EXPECT_EQ(h.clock.wake, -1);
    }();

    const struct {
        const char* what;
        std::function<void(LoneHandshake&)> play;
    } askNothing[] = {
        {"never started", [](LoneHandshake&) {}},
        {"running", [](LoneHandshake& h) { h.handshake.Start(); }},
        {"ended", [](LoneHandshake& h) { h.handshake.Start(); h.Answer(4 + 54 + 1); }},
        {"given up, then the link lost",
         [](LoneHandshake& h) {
             h.handshake.Start();
             h.GiveUp();
             h.handshake.Abort();
         }},
    };
    for (const auto& k : askNothing) {
        SCOPED_TRACE(k.what);
        LoneHandshake h;
        k.play(h);
        const size_t sent = h.owner.frames.size();
        const int stage = h.handshake.Stage();
        const int64_t wake = h.clock.wake;
        h.handshake.AskAgainIfGivenUp();
        EXPECT_EQ(h.owner.frames.size(), sent);
        EXPECT_EQ(h.handshake.Stage(), stage);
        EXPECT_EQ(h.clock.wake, wake);
    }
}

} // namespace
