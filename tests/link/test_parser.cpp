// The reply parser and the measure commands, fed frame by frame without a
// port: the mended faults, the guards of F5/F6, the name dialog.

#include "link_fixture.h"

#include "LinkDialogs.h"
#include "link_stream.h"

#include <QLoggingCategory>

#include <QAction>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <random>

namespace linktest {
namespace {

using frametest::FrameTest;

// A view whose result list has the given column captions.
struct ColumnsView : frametest::RecordingView {
    // Model behind the result list; only its horizontal header captions matter to the tests, and
    // they are set through SetCaptions.
    QStandardItemModel list;
    // Sets the column count before the labels, so every caption gets a column even when the model
    // had fewer columns, as in the four-caption case.
    void SetCaptions(const QStringList& captions)
    {
        list.setColumnCount(int(captions.size()));
        list.setHorizontalHeaderLabels(captions);
    }
    // The frame reads the result list's captions through this override, so the captions set by a
    // test decide what the measure commands see.
    const QAbstractItemModel* ResultListModel() const override { return &list; }
};

// Drives the frame's link with no serial port: frames are handed straight to the link's parser,
// and the replies and prompts that follow are checked.
class ParserTest : public FrameTest
{
protected:
    // Order matters: the environment is cleared before Create() builds the frame, and the link is
    // brought up quietly before this fixture's view replaces the fixture's default one.
    void SetUp() override
    {
        FrameTest::SetUp();
        // Cleared so that Create() sees no port named in the environment.
        qunsetenv("ORVELA_PORT");
        Create();
        // No port: the link is up as far as the requests go, and the frames
        // are fed to its parser.
        LinkQuietly(true);
        // All three hooks point at this fixture's ColumnsView, so refreshes and caption lookups
        // land on the view the tests inspect.
        frame->SetActiveView(&view);
        frame->m_pView = &view;
        doc->SetViewServices(&view);
    }
    // Passes one complete frame to the link's parser, skipping the byte assembler, so each call is
    // exactly one reply.
    void Feed(const CommandFrame& f) { frame->Link().OnInstrumentFrame(f.data(), int(f.size())); }
    void Feed(const std::vector<CommandFrame>& frames)
    {
        for (const CommandFrame& f : frames)
            Feed(f);
    }
    // Builds a frame with four parameter bytes and an optional payload; with an empty payload the
    // size passed is 0.
    static CommandFrame Frame(uint8_t family, uint8_t command, uint8_t p1 = 0, uint8_t p2 = 0, uint8_t p3 = 0,
                              uint8_t p4 = 0, std::vector<uint8_t> payload = {})
    {
        return wire::BuildFrame(family, command, p1, p2, p3, p4, payload.data(), payload.size());
    }
    // Packs two 32-bit values least significant byte first, a then b; for example 1234 (0x04D2)
    // gives D2 04 00 00, followed by the four bytes of b.
    static std::vector<uint8_t> Int32s(int32_t a, int32_t b)
    {
        std::vector<uint8_t> p(8);
        for (int i = 0; i < 4; ++i) {
            p[size_t(i)] = uint8_t(uint32_t(a) >> (8 * i));
            p[size_t(4 + i)] = uint8_t(uint32_t(b) >> (8 * i));
        }
        return p;
    }
    // Counts the message boxes shown so far whose text equals the resource string id, so a test
    // can compare before and after counts.
    int MessageCount(unsigned id) const
    {
        int n = 0;
        for (const QString& t : prompts.MessageTexts())
            n += t == LoadResString(id);
        return n;
    }
    // Walks the recorded calls from the newest and returns the icon bits of the last message box;
    // ~0u when none was shown, which never equals MB_ICONERROR.
    unsigned LastMessageIcon() const
    {
        for (auto it = prompts.calls.rbegin(); it != prompts.calls.rend(); ++it)
            if (it->kind == ScriptedPrompts::Kind::MessageBox)
                return it->type & MB_ICONMASK;
        return ~0u;
    }
    // Replaces the device information with a zeroed record that carries only the type code, so
    // nothing else from an earlier record stays.
    void SetType(int type)
    {
        DeviceInfoRecord info{};
        info.m_nTypeCode = uint16_t(type);
        doc->SetDeviceInfo(info);
    }

    // Declared here so it is the view the SetUp hooks point at.
    ColumnsView view;  // in place of the fixture's
};

// The first of two blocks must not end the wait: the time-out stays armed at least
// measureBBTimeoutMs past the press and the frame stays busy. Only the second block clears it
// (LineDue -1) and files the standard; 5000 in each word gives 50.0.
TEST_F(ParserTest, AReadingEndsItsTimeOutOnItsLastBlockAndNotBefore)
{
    doc->m_nHazeMode = 0;  // one step: filed with the spectrum just received
    frame->SetMeasureStandard(true);
    const int64_t pressed = link->Clocks().Now();
    ASSERT_TRUE(frame->SendMeasureBB(0));
    // 43 words split into two blocks; the last argument is 0x01 for a reply that ends the reading
    // and 0x00 for the first step of two, as the next test feeds them.
    const auto blocks = sim::WordBlocks(0xBB, 0x01, 0, std::vector<uint16_t>(43, 5000), 2, 0x01);
    Feed(blocks[0]);
    EXPECT_GE(LineDue(), pressed + link->Timings().line.measureBBTimeoutMs) << "the reading's time-out";
    EXPECT_TRUE(frame->IsBusy());
    EXPECT_EQ(doc->m_pStandard, nullptr);
    Feed(blocks[1]);
    EXPECT_EQ(LineDue(), -1);
    EXPECT_FALSE(frame->IsBusy());
    ASSERT_NE(doc->m_pStandard, nullptr);
    EXPECT_FLOAT_EQ(doc->m_pStandard->m_fSci[20], 50.0f);
}

// A BB reading goes as it was asked, whatever the document's measuring
// settings are when its reply comes: asked in transmission with haze (two
// steps), its first step asks the second as the first was asked and the two
// are handed over together; asked in reflection (one step), its one reply is
// the reading.
TEST_F(ParserTest, ABBReadingGoesAsItWasAskedWhenTheSettingsChangeMeanwhile)
{
    using Source = CInstrumentLink::Reading::Source;
    // The loop body is a lambda called at once, so a failed ASSERT returns only from the lambda
    // and the other case still runs.
    for (const bool twoSteps : {true, false}) [&] {
        SCOPED_TRACE(twoSteps ? "asked in two steps" : "asked in one");
        // The settings at the press pick the reading's shape; they are flipped after SendMeasureBB
        // to show that the reply follows the shape that was asked, not the current settings.
        doc->m_nTestMode = 0;
        doc->m_nMeasureMethod = twoSteps ? 1 : 0;
        doc->m_nHazeMode = twoSteps ? 1 : 0;
        std::vector<Source> came;
        QObject listening;
        QObject::connect(&frame->Link(), &CInstrumentLink::pressFinished, &listening,
                         [&came](const std::shared_ptr<CPress>& p) {
                             if (p->GetEnd() == CPress::End::Came)
                                 came.push_back(p->GetReading().source);
                         });
        ASSERT_TRUE(frame->SendMeasureBB(0));
        doc->m_nMeasureMethod = twoSteps ? 0 : 1;
        doc->m_nHazeMode = twoSteps ? 0 : 1;
        const std::vector<uint16_t> words(43, 5000);
        Feed(sim::WordBlocks(0xBB, 0x01, 0, words, 2, twoSteps ? 0x00 : 0x01));
        if (twoSteps) {
            EXPECT_TRUE(came.empty());
            ASSERT_EQ(frame->Link().Requests().size(), 1u);
            const LinkRequest& second = frame->Link().Requests().front();
            // After the first step the only request queued is the second step, with parameters 0,
            // 1, 3, 0.
            EXPECT_EQ(std::vector<uint8_t>(second.params, second.params + 4), (std::vector<uint8_t>{0, 1, 3, 0}));
            Feed(sim::WordBlocks(0xBB, 0x01, 0, words, 2, 0x01));
        }
        EXPECT_EQ(came, std::vector<Source>{twoSteps ? Source::BBTwoStep : Source::BBOneGeometry});
        EXPECT_FALSE(frame->IsBusy());
    }();
}

// Once a BC reading is live, frames whose block or step numbers fall outside what the reading
// expects, along with other families' frames, must neither file a standard nor end the busy state.
TEST_F(ParserTest, BlockNumbersOutsideTheirRangeAreIgnored)
{
    frame->SetMeasureStandard(true);
    ASSERT_TRUE(frame->SendMeasureBC(0));
    // Every stray carries the same 0xAB filler, so any of it reaching the standard would show up
    // in the check below instead of 40.0.
    const std::vector<uint8_t> payload(52, 0xAB);
    for (const CommandFrame& f : {Frame(0xBB, 0x01, 0, 2, 0, 0, payload), Frame(0xBB, 0x01, 1, 9, 0, 0, payload),
                                  Frame(0xBB, 0x01, 2, 4, 0, 0, payload), Frame(0xBB, 0x01, 2, 255, 0, 0, payload),
                                  Frame(0xBC, 0x01, 0, 2, 0, 0, payload), Frame(0xBC, 0x01, 2, 0, 0, 0, payload),
                                  Frame(0xBC, 0x02, 0, 200, 0, 0, payload), Frame(0xBC, 0x02, 3, 1, 0, 0, payload),
                                  Frame(0xBC, 0x19, 0, 4, 0, 0, payload), Frame(0xBC, 0x19, 0, 255, 0, 0, payload)})
        Feed(f);
    EXPECT_EQ(doc->m_pStandard, nullptr);
    EXPECT_TRUE(frame->IsBusy());
    EXPECT_TRUE(frame->Link().HasLiveReading());
    // The reading is its own steps' blocks, nothing of the strays.
    Feed(sim::WordBlocks(0xBC, 0x02, 0, std::vector<uint16_t>(31, 4000), 2));
    Feed(sim::WordBlocks(0xBC, 0x02, 1, std::vector<uint16_t>(31, 4000), 2));
    ASSERT_NE(doc->m_pStandard, nullptr);
    // Every index from 4 through 34 is checked, which is 31 values, one for each word in the
    // 31-word blocks.
    for (int i = 4; i <= 34; ++i) {
        EXPECT_FLOAT_EQ(doc->m_pStandard->m_fSci[i], 40.0f) << i;
        EXPECT_FLOAT_EQ(doc->m_pStandard->m_fSce[i], 40.0f) << i;
    }
}

// Each error code in the reply's first parameter shows its own error message with the error icon,
// frees the frame and clears the time-out, so no resend follows.
TEST_F(ParserTest, MeasurementErrorsEndTheReadingWithTheirMessage)
{
    const struct {
        uint8_t code;
        unsigned text;
    } cases[] = {{0xFF, IDS_MEASURE_ERROR}, {0xFE, IDS_LENS_APERTURE_MISMATCH}, {0xFD, IDS_CAL_MEASURE_MISMATCH}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.code));
        ASSERT_TRUE(frame->SendMeasureBB(0));
        Feed(Frame(0xBB, 0x01, c.code));
        EXPECT_EQ(MessageCount(c.text), 1);
        EXPECT_EQ(LastMessageIcon(), MB_ICONERROR);
        EXPECT_FALSE(frame->IsBusy());
        // No resend follows an answer.
        EXPECT_EQ(LineDue(), -1);
        EXPECT_FALSE(frame->Link().HasLiveReading());
    }
}

// For both families, a reply whose fourth parameter is 1 counts as a successful zero calibration
// and 0 as a failure; each reply clears the time-out, and each failure shows IDS_CAL_FAILED.
TEST_F(ParserTest, CalibrationRepliesEndTheirTimeOutAndReportFailures)
{
    // 0 % calibration, both families.
    for (uint8_t family : {uint8_t(0xBC), uint8_t(0xBD)}) {
        SCOPED_TRACE(int(family));
        ASSERT_TRUE(family == 0xBC ? frame->SendZeroCalibrationBC() : frame->SendZeroCalibrationBD());
        // 1234 arrives as the zero value; checked below as 0.1234, which is 1234 divided by 10000.
        Feed(Frame(family, 0x00, 0, 0, 0, 1, Int32s(1234, 0)));
        EXPECT_EQ(LineDue(), -1);
        EXPECT_FALSE(frame->IsBusy());
        EXPECT_EQ(frame->Link().BlackCalDone(), 1);
        ASSERT_TRUE(family == 0xBC ? frame->SendZeroCalibrationBC() : frame->SendZeroCalibrationBD());
        // A failure resets BlackCalDone to 0; across both families this gives two failure
        // messages.
        Feed(Frame(family, 0x00, 0, 0, 0, 0));
        EXPECT_EQ(LineDue(), -1);
        EXPECT_EQ(frame->Link().BlackCalDone(), 0);
    }
    EXPECT_EQ(MessageCount(IDS_CAL_FAILED), 2);
    // The failed BD 00 left the zero of the one that succeeded.
    EXPECT_FLOAT_EQ(frame->References().m_fZeroCalValue, 0.1234f);

    // A failed haze calibration of the BD family undoes an earlier success.
    ASSERT_TRUE(frame->SendHazeCalibrationBD());
    // 1000000 and 5000 become 100.0 and 0.5 in row 2 of the haze calibration data, the same
    // division by 10000.
    Feed(Frame(0xBD, 0x01, 0, 0, 0, 1, Int32s(1000000, 5000)));
    EXPECT_EQ(frame->Link().WhiteCalDone(), 1);
    EXPECT_FLOAT_EQ(frame->References().m_arrHazeCalData[2][0], 100.0f);
    EXPECT_FLOAT_EQ(frame->References().m_arrHazeCalData[2][1], 0.5f);
    ASSERT_TRUE(frame->SendHazeCalibrationBD());
    // A failed reply sets WhiteCalDone back to 0 after the earlier success and adds the third
    // failure message.
    Feed(Frame(0xBD, 0x01, 0, 0, 0, 0, Int32s(0, 0)));
    EXPECT_EQ(frame->Link().WhiteCalDone(), 0);
    EXPECT_EQ(MessageCount(IDS_CAL_FAILED), 3);
    EXPECT_FALSE(frame->IsBusy());
}

// After a BD haze calibration sets T1 100 and T3 0.5, a reply marked 0xFB files 500 as haze 5.0. A
// plain reply of pairs must then get its haze from its own values, not keep the earlier 5 %.
TEST_F(ParserTest, AHazeReadingWithoutTheInstrumentsOwnValuesIsComputedFromItsPairs)
{
    SetType(1283);
    doc->m_nMeasureMethod = 1;
    doc->m_nHazeMode = 1;
    doc->m_nHazeStandard = 0;
    // Syncs the record context after the mode changes, so the filed standard carries the new haze
    // settings.
    doc->SyncRecordContext();
    frame->SetMeasureStandard(true);
    CInstrumentLink::Reading last;
    // Keeps the last finished press's reading so its computed haze and transmittance can be
    // checked directly.
    QObject::connect(&frame->Link(), &CInstrumentLink::pressFinished, frame.get(),
                     [&](const std::shared_ptr<CPress>& p) { last = p->GetReading(); });
    ASSERT_TRUE(frame->SendHazeCalibrationBD());
    Feed(Frame(0xBD, 0x01, 0, 0, 0, 1, Int32s(1000000, 5000)));  // T1 100, T3 0.5

    // First the instrument's own values (0xFB) ...
    ASSERT_TRUE(frame->SendMeasureBD(0));
    Feed(Frame(0xBD, 0x02, 0, 0xFB, 0, 0, Int32s(500, 9000)));
    ASSERT_NE(doc->m_pStandard, nullptr);
    EXPECT_FLOAT_EQ(doc->m_pStandard->m_fHaze[1], 5.0f);
    // ... then a reading of pairs: its own haze, not the 5 % of before.
    ASSERT_TRUE(frame->SendMeasureBD(0));
    Feed(Frame(0xBD, 0x02, 0, 0, 0, 0, Int32s(880000, 16000)));  // T2 88, T4 1.6
    // Worked numbers: (1.6/88 - 0.5/100) * 100 = (0.018182 - 0.005) * 100, about 1.318.
    const float haze = (1.6f / 88.0f - 0.5f / 100.0f) * 100.0f;
    EXPECT_NEAR(last.haze, haze, 1e-4);
    EXPECT_NEAR(last.transmittance, 88.0f, 1e-4);
    EXPECT_NEAR(doc->m_pStandard->m_fHaze[1], haze, 1e-4);
    EXPECT_FALSE(frame->IsBusy());
}

// With no request outstanding, replies of three families are fed; none files a standard and no
// prompt of any kind is shown.
TEST_F(ParserTest, ReadingsNobodyAskedForAreNotFiled)
{
    SetType(1283);
    frame->SetMeasureStandard(true);
    Feed(Frame(0xBD, 0x02, 0, 0xFB, 0, 0, Int32s(500, 9000)));
    Feed(sim::WordBlocks(0xBB, 0x01, 2, std::vector<uint16_t>(104, 3000), 4));
    Feed(Frame(0xBC, 0x04, 0, 0, 0, 0, std::vector<uint8_t>(52, 7)));
    EXPECT_EQ(doc->m_pStandard, nullptr);
    EXPECT_TRUE(prompts.calls.empty());
}

// Every reading gets one resend. The instrument answers in order: before the
// resend the line is put back in step (a device-information piece), and the
// replies before that piece's are dropped; the resend's own step-0 reply is
// the one paired with the second step.
TEST_F(ParserTest, TheRetryCountStartsAgainWithEveryReading)
{
    // Each step's reply is two 31-word blocks all holding the given word, so the filed value shows
    // which reply was used: 1000 from the late reply, 4000 from the resend.
    frame->SetMeasureStandard(true);
    const auto reading = [this](int step, uint16_t word) {
        return sim::WordBlocks(0xBC, 0x02, uint8_t(step), std::vector<uint16_t>(31, word), 2);
    };
    // Two rounds, each with one time-out, must both succeed; a retry count carried from round to
    // round would make the second fail.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(frame->SendMeasureBC(0));
        LineTimeOut();   // no reply: the resend
        ASSERT_EQ(frame->Link().Requests().size(), 2u);
        EXPECT_EQ(frame->Link().Requests().front().state, LinkRequest::State::Superseded);
        EXPECT_EQ(frame->Link().Requests().back().state, LinkRequest::State::Resync);
        EXPECT_TRUE(frame->IsBusy());
        Feed(reading(0, 1000));   // the late reply to the first request
        EXPECT_TRUE(frame->IsBusy());
        // The resync piece's reply echoes the number the link asked for; only then does the
        // superseded request leave the list and the resend go live.
        Feed(Frame(0xBB, 0x12, uint8_t(frame->Link().ResyncPiece())));   // back in step: the resend goes out
        ASSERT_EQ(frame->Link().Requests().size(), 1u);
        EXPECT_EQ(frame->Link().Requests().front().state, LinkRequest::State::Live);
        Feed(reading(0, 4000));   // the resend's
        Feed(reading(1, 4000));
        ASSERT_NE(doc->m_pStandard, nullptr);
        EXPECT_FLOAT_EQ(doc->m_pStandard->m_fSci[10], 40.0f);
        EXPECT_FLOAT_EQ(doc->m_pStandard->m_fSce[10], 40.0f);
        EXPECT_TRUE(frame->Link().Requests().empty());
    }
    EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 0);
    // Two time-outs of one reading: the failure message, and the link is free.
    ASSERT_TRUE(frame->SendMeasureBC(0));
    LineTimeOut();
    LineTimeOut();
    EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 1);
    EXPECT_FALSE(frame->IsBusy());
    EXPECT_FALSE(frame->Link().HasLiveReading());
}

// Blocks 0 to 2 each arrive twice, which leads to a single request to calibrate again. The fourth
// block then completes the reference data, and words of 6000 put row 0 above 50.
TEST_F(ParserTest, ReferenceDataTwiceAsksAgainThenAsksForACalibration)
{
    const auto blocks = sim::WordBlocks(0xBC, 0x19, 0, std::vector<uint16_t>(104, 6000), 4);
    for (int i = 0; i < 3; ++i) {
        Feed(blocks[size_t(i)]);
        Feed(blocks[size_t(i)]);
    }
    EXPECT_EQ(prompts.MessageTexts(), std::vector<QString>{QStringLiteral("Please calibrate again!")});
    Feed(blocks[3]);
    EXPECT_GT(frame->References().m_arrHazeCalData[0][0], 50.0f);
}

// Bounded random input, always run (the fuzz target goes further): frames
// with known heads and random bodies, in random pieces, readings outstanding
// or not. Nothing may break; the sanitizer run watches every buffer.
TEST_F(ParserTest, RandomRepliesInRandomPiecesBreakNothing)
{
    // A fixed seed makes every run feed the same byte stream and the same request pattern.
    std::mt19937 rng(99);
    const uint8_t heads[][2] = {{0xBB, 0x01}, {0xBB, 0x12}, {0xBB, 0x10}, {0xBB, 0x15}, {0xBC, 0x00},
                                {0xBC, 0x01}, {0xBC, 0x02}, {0xBC, 0x04}, {0xBC, 0x19}, {0xBC, 0x20},
                                {0xBD, 0x00}, {0xBD, 0x01}, {0xBD, 0x02}, {0x00, 0x00}};
    // Sink that hands each assembled frame to the link's parser, ignoring the assembler's flag
    // argument.
    struct Direct : wire::FrameAssembler::Sink {
        CMainFrame* frame;
        void OnFrame(const uint8_t* f, bool) override { frame->Link().OnInstrumentFrame(f, wire::kFrameSize); }
    } sink;
    sink.frame = frame.get();
    wire::FrameAssembler assembler;
    std::vector<uint8_t> stream;
    for (int i = 0; i < 20000; ++i) {
        CommandFrame f;
        for (uint8_t& b : f)
            b = uint8_t(rng());
        const auto& head = heads[rng() % std::size(heads)];
        f[0] = head[0];
        f[1] = head[1];
        // Parameters 2 and 3 are mostly 0 to 3, so they hit the parser's block and step ranges;
        // one time in six they take any byte.
        f[2] = uint8_t(rng() % 6 == 0 ? rng() : rng() % 4);
        f[3] = uint8_t(rng() % 6 == 0 ? rng() : rng() % 4);
        // Two frames in three are rebuilt through BuildFrame over their random body; the rest stay
        // fully random after the head.
        if (rng() % 3)
            f = wire::BuildFrame(f[0], f[1], f[2], f[3], f[4], f[5], f.data() + 6, 52);
        stream.insert(stream.end(), f.begin(), f.end());
        // About one frame in fifty is followed by cutting up to 59 bytes off the stream's end, so
        // later frames start out of alignment.
        if (rng() % 50 == 0)
            stream.resize(stream.size() - rng() % 60);  // a piece lost on the way
    }
    for (size_t pos = 0; pos < stream.size();) {
        // Pieces of 1 to 300 bytes, so frames are split across pushes and several frames share one
        // push.
        const size_t n = std::min<size_t>(stream.size() - pos, 1 + rng() % 300);
        // Requests made, resent, given up, at random between the pieces.
        switch (rng() % 8) {
        case 0: frame->SendMeasureBC(int(rng() % 2)); break;
        case 1: frame->SendMeasureBB(int(rng() % 2)); break;
        case 2: frame->SendMeasureBD(int(rng() % 2)); break;
        case 3: frame->SendHazeCalibrationBC(int(rng() % 2)); break;
        case 4: LineTimeOut(); break;
        case 5: GiveUpEverything(frame->Link()); break;
        default: break;
        }
        frame->SetMeasureStandard(rng() % 2);
        assembler.Push(stream.data() + pos, n, sink);
        pos += n;
        // Clears the samples filed by chance once there are more than 30, so the document stays
        // small over the 20000 frames.
        if (doc->m_listSamples.size() > 30)
            doc->DeleteAllSamples();
    }
    // Flushes whatever partial frame the assembler still holds, so its handling runs too.
    assembler.Expire(sink);
    QCoreApplication::processEvents();
    // Most of the 20000 frames must still come out whole; the cut pieces and the frames they break
    // cost fewer than 1000.
    EXPECT_GT(assembler.GetStats().frames, 19000u);
}

// The bounded form of the fuzz target's served line: readings of the BC and
// BB families block by block in random order, blocks lost, random frames and
// cut pieces between them, a reading always awaited. Whatever is filed holds
// served spectra only, never one pieced together from other replies.
TEST_F(ParserTest, ARandomLineFilesOnlyServedSpectra)
{
    // Turns off the link's info logging for the 300 rounds and turns it back on at the end.
    QLoggingCategory::setFilterRules(QStringLiteral("orvela.link.info=false"));
    SetType(1281);
    doc->m_nHazeStandard = 0;
    doc->m_nHazeMode = 0;
    doc->m_nTestMode = 2;
    const linkstream::Served served;
    // The color standard is set from the first served pair, so samples can be filed against it.
    doc->SetColorStandard(served.first[0].data(), served.second[0].data(), 0, 0);
    struct Direct : wire::FrameAssembler::Sink {
        CMainFrame* frame;
        void OnFrame(const uint8_t* f, bool) override { frame->Link().OnInstrumentFrame(f, wire::kFrameSize); }
    } sink;
    sink.frame = frame.get();
    std::mt19937 rng(2024);
    int filed = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> ops(size_t(20 + rng() % 40));
        for (uint8_t& op : ops) {
            const unsigned r = rng() % 16;
            // Op bytes in three bands: 11 in 16 fall below 0xA0, 4 in 16 in 0xA0 to 0xEF, and 1 in
            // 16 in 0xF0 to 0xFF.
            op = r < 11 ? uint8_t(rng() % 0xA0) : r < 15 ? uint8_t(0xA0 + rng() % 0x50) : uint8_t(0xF0 + rng() % 16);
        }
        const auto line = linkstream::MakeLine(ops.data(), ops.size(), [&rng] { return uint8_t(rng()); });
        // About one round in four measures a standard instead of samples.
        frame->SetMeasureStandard(rng() % 4 == 0);
        // A new assembler each round, so a piece cut at the end of one round cannot join the next
        // round's bytes.
        wire::FrameAssembler assembler;
        for (const linkstream::Segment& s : line) {
            // Makes the segment's request before its bytes are pushed, so a reading is waiting
            // when its replies arrive.
            if (s.request)
                linkstream::Request(*frame, s);
            for (size_t pos = 0; pos < s.bytes.size();) {
                const size_t n = std::min<size_t>(s.bytes.size() - pos, 1 + rng() % 200);
                assembler.Push(s.bytes.data() + pos, n, sink);
                pos += n;
            }
        }
        assembler.Expire(sink);
        // Checked after every round, before the samples are cleared, so a pieced-together spectrum
        // is caught in the round it was filed.
        ASSERT_TRUE(linkstream::AllFiledServed(*doc, served)) << "round " << round;
        filed += int(doc->m_listSamples.size());
        doc->DeleteAllSamples();
        // Gives up every request, so the next round starts with nothing outstanding.
        GiveUpEverything(frame->Link());
        prompts.calls.clear();
    }
    // Across 300 rounds more than 100 samples must be filed, so the check above is not passing
    // just because nothing was filed.
    EXPECT_GT(filed, 100);
    QLoggingCategory::setFilterRules(QString());
}

// --- measure commands ----------------------------------------------------------------

class MeasureCommandTest : public ParserTest
{
protected:
    // Adds to the parser fixture ASTM haze (0) and a haze calibration marked as taken, keeping the
    // zero calibration's result, so the measure commands pass their calibration guard until a test
    // clears it.
    void SetUp() override
    {
        ParserTest::SetUp();
        frame->UpdateCommandUI();
        doc->m_nHazeStandard = 0;
        frame->Link().TakeCalibrationResults(frame->Link().BlackCalDone(), 1);
    }
    void QueueName(const QString& name, bool autoName = false) { QueueRecordName(prompts, name, autoName); }
    // Counts modal dialogs only, leaving out message boxes.
    size_t ModalCount() const
    {
        return size_t(std::count_if(prompts.calls.begin(), prompts.calls.end(),
                                    [](const auto& c) { return c.kind == ScriptedPrompts::Kind::Modal; }));
    }
};

// Each guard is checked in turn: a busy frame does nothing, a sample without a standard shows
// IDS_MEASURE_STANDARD_FIRST, a cancelled name dialog sends nothing, and a missing haze
// calibration opens the calibration dialog.
TEST_F(MeasureCommandTest, GuardsStopTheCommandBeforeAnythingIsSent)
{
    // Busy (a reading waits for its reply): nothing at all.
    ASSERT_TRUE(frame->SendMeasureBC(0));
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_STANDARD));
    EXPECT_TRUE(prompts.calls.empty());
    // Drops the live press so the next commands find the frame free.
    frame->Link().GiveUpPress();

    // A sample without a standard: 41183.
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
    EXPECT_EQ(MessageCount(IDS_MEASURE_STANDARD_FIRST), 1);
    EXPECT_FALSE(frame->IsMeasureStandard());

    // Name dialog cancelled: nothing sent.
    prompts.QueueModal([](QDialog&) { return IDCANCEL; });
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_STANDARD));
    EXPECT_EQ(ModalCount(), 1u);
    EXPECT_TRUE(frame->IsMeasureStandard());
    EXPECT_FALSE(frame->IsBusy());
    EXPECT_FALSE(frame->Link().HasLiveReading());
    EXPECT_FALSE(frame->m_bNameDialogOpen);

    // No haze calibration under ASTM: the calibration comes first, and
    // without it nothing is measured.
    frame->Link().TakeCalibrationResults(frame->Link().BlackCalDone(), 0);
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_STANDARD));
    EXPECT_EQ(ModalCount(), 2u);
    EXPECT_EQ(prompts.calls.back().dialogClass, QStringLiteral("CWhiteCalibrationDlg"));
    EXPECT_FALSE(frame->IsBusy());
    // Under ISO a spectral type needs none here.
    doc->m_nHazeStandard = 1;
    prompts.QueueModal([](QDialog&) { return IDCANCEL; });
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_STANDARD));
    EXPECT_EQ(ModalCount(), 3u);
    EXPECT_EQ(prompts.calls.back().dialogClass, QStringLiteral("CRECName"));
}

// Blanks are kept as the name. With automatic naming chosen in the first sample's dialog, the next
// sample asks nothing, and the names get a three-digit counter: Batch001, Batch002.
TEST_F(MeasureCommandTest, TheNameGoesToTheRecordAndAutomaticNamingSkipsTheDialog)
{
    QueueName(QStringLiteral("  "));  // blanks are a name
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_STANDARD));
    EXPECT_EQ(frame->m_strStandardName, QStringLiteral("  "));
    EXPECT_TRUE(frame->Link().HasLiveReading());
    EXPECT_TRUE(frame->IsBusy());
    Feed(sim::WordBlocks(0xBC, 0x02, 0, std::vector<uint16_t>(31, 4000), 2));
    Feed(sim::WordBlocks(0xBC, 0x02, 1, std::vector<uint16_t>(31, 3000), 2));
    ASSERT_NE(doc->m_pStandard, nullptr);
    EXPECT_EQ(doc->m_pStandard->m_strName, QStringLiteral("  "));
    // The view is refreshed exactly once, when the standard is filed.
    EXPECT_EQ(view.refreshes, 1);

    QueueName(QStringLiteral("Batch"), true);
    for (int i = 1; i <= 2; ++i) {
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
        Feed(sim::WordBlocks(0xBC, 0x02, 0, std::vector<uint16_t>(31, 4000), 2));
        Feed(sim::WordBlocks(0xBC, 0x02, 1, std::vector<uint16_t>(31, 3000), 2));
    }
    EXPECT_EQ(ModalCount(), 2u);  // the second sample asked nothing
    ASSERT_EQ(doc->m_listSamples.size(), 2);
    EXPECT_EQ(doc->m_listSamples[0]->m_strName, QStringLiteral("Batch001"));
    EXPECT_EQ(doc->m_listSamples[1]->m_strName, QStringLiteral("Batch002"));
}

// For type 1286 the haze-port prompt appears only in the first case: " Clarity " with blanks, as
// column 4. Lowercase "clarity" there, or "Clarity" as column 2, shows no prompt.
TEST_F(MeasureCommandTest, HazePortPromptOnlyForAClarityColumnOfType1286)
{
    SetType(1286);
    const struct {
        QStringList captions;
        int prompts;
    } cases[] = {
        {{"No.", "Name", "a", "b", " Clarity "}, 1},
        {{"No.", "Name", "a", "b", "clarity"}, 0},
        {{"No.", "Name", "Clarity", "b"}, 0},  // before column 4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.captions.join(u',').toStdString());
        view.SetCaptions(c.captions);
        const int before = MessageCount(IDS_HAZE_PORT_PROMPT);
        // The name dialog is cancelled each time; the prompt is counted because it comes before
        // the name dialog.
        prompts.QueueModal([](QDialog&) { return IDCANCEL; });
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_STANDARD));
        EXPECT_EQ(MessageCount(IDS_HAZE_PORT_PROMPT) - before, c.prompts);
    }
}

// The same frame is fed twice: while the name dialog is flagged open it opens nothing; once the
// flag is cleared it opens the name dialog, and for F5 since no standard exists yet.
TEST_F(MeasureCommandTest, MeasureKeyIsIgnoredWhileTheNameIsAsked)
{
    CommandFrame key{};
    frame->m_bNameDialogOpen = true;
    Feed(key);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompts.calls.empty());
    frame->m_bNameDialogOpen = false;
    prompts.QueueModal([](QDialog&) { return IDCANCEL; });
    Feed(key);
    QCoreApplication::processEvents();
    EXPECT_EQ(ModalCount(), 1u);
    EXPECT_TRUE(frame->IsMeasureStandard());  // no standard yet: F5
}

// With the link unplugged, each of the four commands is disabled, and triggering it or executing
// it does nothing; neither do the function keys or the instrument's key frame.
TEST_F(MeasureCommandTest, F3ToF6DoNothingWhileTheLinkIsDown)
{
    link->Unplug();
    frame->UpdateCommandUI();
    frame->show();
    for (unsigned id : {ID_CMD_BLACK_CAL, ID_CMD_WHITE_CAL, ID_CMD_MEASURE_STANDARD, ID_CMD_MEASURE_SAMPLE}) {
        SCOPED_TRACE(id);
        // Triggering the disabled action must not reach the command either, so no prompt is
        // recorded.
        commands().Action(id)->trigger();
        EXPECT_FALSE(commands().Action(id)->isEnabled());
        EXPECT_FALSE(frame->ExecuteCommand(id));
    }
    for (Qt::Key key : {Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6})
        QTest::keyClick(frame.get(), key);
    // The instrument's key posts the measure command, which is refused.
    Feed(CommandFrame{});
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompts.calls.empty());
    EXPECT_FALSE(frame->IsBusy());
}

// Switching from average to single clears average mode and moves the check mark, so only one of
// the two actions is checked.
TEST_F(MeasureCommandTest, SingleAndAverageTestKeepOneCheckMark)
{
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_AVERAGE_TEST));
    EXPECT_TRUE(frame->IsAverageMode());
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_SINGLE_TEST));
    EXPECT_FALSE(frame->IsAverageMode());
    EXPECT_TRUE(commands().Action(ID_CMD_SINGLE_TEST)->isChecked());
    EXPECT_FALSE(commands().Action(ID_CMD_AVERAGE_TEST)->isChecked());
}

// --- the name dialog ---------------------------------------------------------------------

TEST(RecordNameDialogTest, EmptyNameIsRefusedAndNamesChangeOnlyOnOK)
{
    // No frame here; the prompt service only records the message the dialog shows for an empty
    // name.
    testsupport::EnsureApplication();
    ScriptedPrompts prompts;
    ScopedPromptService scope(&prompts);
    QString standard = QStringLiteral("Target"), sample = QStringLiteral("Sample");
    bool autoName = false;

    // With the last argument 2 the dialog edits the standard's name and hides the automatic-naming
    // box; with 0 it edits the sample's name.
    CRECName forStandard(standard, sample, autoName, 2);
    EXPECT_EQ(forStandard.NameEdit()->text(), QStringLiteral("Target"));
    EXPECT_TRUE(forStandard.AutoNameBox()->isHidden());
    EXPECT_EQ(forStandard.NameEdit()->maxLength(), 30);
    forStandard.NameEdit()->setText(QString());
    // An empty name is refused with one message, and the field goes back to the name it had.
    EXPECT_FALSE(forStandard.OnOK());
    EXPECT_EQ(prompts.MessageTexts().size(), 1u);
    EXPECT_EQ(forStandard.NameEdit()->text(), QStringLiteral("Target"));  // restored
    forStandard.NameEdit()->setText(QStringLiteral("New std"));
    forStandard.AutoNameBox()->setChecked(true);
    EXPECT_TRUE(forStandard.OnOK());
    EXPECT_EQ(standard, QStringLiteral("New std"));
    // Checking the hidden box while naming a standard leaves autoName false.
    EXPECT_FALSE(autoName);  // a standard never changes automatic naming

    CRECName forSample(standard, sample, autoName, 0);
    EXPECT_EQ(forSample.NameEdit()->text(), QStringLiteral("Sample"));
    EXPECT_FALSE(forSample.AutoNameBox()->isHidden());
    EXPECT_FALSE(forSample.AutoNameBox()->isChecked());
    forSample.NameEdit()->setText(QStringLiteral("Lot"));
    forSample.AutoNameBox()->setChecked(true);
    // Rejecting the dialog writes nothing back; only OnOK stores the name and the automatic-naming
    // choice.
    forSample.reject();
    EXPECT_EQ(sample, QStringLiteral("Sample"));
    EXPECT_FALSE(autoName);
    EXPECT_TRUE(forSample.OnOK());
    EXPECT_EQ(sample, QStringLiteral("Lot"));
    EXPECT_TRUE(autoName);
}

} // namespace
} // namespace linktest
