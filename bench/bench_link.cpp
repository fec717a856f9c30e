// The link's receive path per reading: the bytes of a reply pushed through
// the frame reassembly into the reply parser, which files the record in the
// document (the colour of a sample against its standard). The view has no
// rows to update here. Budget: 50 µs per reading, on one core.

#include "BenchApplication.h"
#include "KestrelDoc.h"
#include "LinkProtocol.h"
#include "MainFrm.h"
#include "Prompt.h"
#include "SourceColor.h"

#include <QSignalBlocker>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The frame's link, plugged in with no port (its handshake answered): what
// the benchmark feeds its parser is what the instrument would send.
struct BenchLink : CInstrumentLink {
    void PlugIn()
    {
        linkOpened();
        const auto feed = [this](uint8_t family, uint8_t command, int p2, int p3) {
            const CommandFrame f = wire::BuildFrame(family, command, uint8_t(p2), uint8_t(p3));
            OnInstrumentFrame(f.data(), int(f.size()));
        };
        for (int p = 0; p < wire::kDeviceInfoPieces; ++p)
            feed(wire::kFamilyBB, 0x12, p, 0);
        for (int p = 0; p < wire::kCalibrationPieces; ++p)
            feed(wire::kFamilyBC, 0x20, p, 0);
        for (int b = 0; b < wire::kReferenceBlocks; ++b)
            feed(wire::kFamilyBC, 0x19, 0, b);
    }
};

struct Direct : wire::FrameAssembler::Sink {
    CMainFrame* frame = nullptr;
    void OnFrame(const uint8_t* f, bool) override { frame->Link().OnInstrumentFrame(f, wire::kFrameSize); }
};

struct Setup {
    Setup()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qunsetenv("ORVELA_PORT");
        BenchApplication();
        SetPromptService(&prompts);
        doc = std::make_unique<CKestrelDoc>();
        auto link = std::make_unique<BenchLink>();
        BenchLink* bench = link.get();
        frame = std::make_unique<CMainFrame>(nullptr, std::move(link));
        frame->SetActiveDocument(doc.get());
        frame->OnTimer(CMainFrame::IDT_LINK_START);
        {
            // No port: the link is up, its handshake done, and the frame
            // not told (as before it was created).
            const QSignalBlocker quiet(bench);
            bench->PlugIn();
        }
        doc->m_nHazeMode = 0;
        std::vector<float> sci(43), sce(43);
        for (int i = 0; i < 43; ++i) {
            sci[size_t(i)] = 20.0f + i;
            sce[size_t(i)] = 18.0f + i;
        }
        doc->SetColorStandard(sci.data(), sce.data(), 0, 0);
        frame->SetMeasureStandard(false);
        sink.frame = frame.get();
    }
    ScriptedPrompts prompts;
    std::unique_ptr<CKestrelDoc> doc;
    std::unique_ptr<CMainFrame> frame;
    Direct sink;
    wire::FrameAssembler assembler;
};

Setup& setup()
{
    static Setup s;
    return s;
}

// Pushes the bytes of one reading per iteration; the document keeps at most
// 200 samples (emptied outside the timing).
void runReadings(benchmark::State& state, Setup& s, const uint8_t* bytes, size_t size)
{
    for (auto _ : state) {
        // Emptied before a reading, not after it, so that the last reading
        // stays filed for the check after the loop.
        if (s.doc->m_listSamples.size() >= 200) {
            state.PauseTiming();
            s.doc->DeleteAllSamples();
            state.ResumeTiming();
        }
        // The request the reading answers, of its family (BB 01 echoes its
        // step bit 1).
        s.frame->Link().GiveUpPress();
        if (bytes[0] == wire::kFamilyBB)
            s.frame->SendMeasureBB(0);
        else if (bytes[0] == wire::kFamilyBD)
            s.frame->SendMeasureBD(0);
        else
            s.frame->SendMeasureBC(bytes[2]);
        s.assembler.Push(bytes, size, s.sink);
    }
}

std::vector<uint8_t> bytesOf(const std::vector<CommandFrame>& frames)
{
    std::vector<uint8_t> b;
    for (const CommandFrame& f : frames)
        b.insert(b.end(), f.begin(), f.end());
    return b;
}

// A colour reading: BB 01 first geometry, two blocks (120 bytes).
void BM_ColourReadingReadToFiled(benchmark::State& state)
{
    Setup& s = setup();
    std::vector<CommandFrame> frames;
    for (uint8_t block = 0; block < 2; ++block) {
        uint8_t payload[52];
        for (int k = 0; k < 26; ++k) {
            const uint16_t w = uint16_t(3000 + 97 * (26 * block + k));
            payload[2 * k] = uint8_t(w);
            payload[2 * k + 1] = uint8_t(w >> 8);
        }
        frames.push_back(wire::BuildFrame(0xBB, 0x01, 0, block, 1, 0, payload, sizeof payload));
    }
    const std::vector<uint8_t> bytes = bytesOf(frames);
    runReadings(state, s, bytes.data(), bytes.size());
    if (s.doc->m_listSamples.isEmpty() || s.doc->m_listSamples.last()->m_fSci[10] == 0.0f)
        state.SkipWithError("no reading was filed");
}
BENCHMARK(BM_ColourReadingReadToFiled)->Unit(benchmark::kMicrosecond);

// A haze-only reading: one BD 02 frame.
void BM_HazeReadingReadToFiled(benchmark::State& state)
{
    Setup& s = setup();
    DeviceInfoRecord info{};
    info.m_nTypeCode = 1283;
    s.doc->SetDeviceInfo(info);
    // A haze calibration first: its pair (100 %, 0.5 %).
    const uint8_t pair[8] = {0x40, 0x42, 0x0F, 0x00, 0x88, 0x13, 0x00, 0x00};
    const CommandFrame cal = wire::BuildFrame(0xBD, 0x01, 0, 0, 0, 1, pair, sizeof pair);
    s.frame->Link().GiveUpCalibration(CInstrumentLink::Calibration::Haze);
    s.frame->SendHazeCalibrationBD();
    s.frame->Link().OnInstrumentFrame(cal.data(), int(cal.size()));
    const uint8_t payload[8] = {0x80, 0x6d, 0x0d, 0x00, 0x80, 0x3e, 0x00, 0x00};
    const CommandFrame f = wire::BuildFrame(0xBD, 0x02, 0, 0, 0, 0, payload, sizeof payload);
    runReadings(state, s, f.data(), f.size());
    if (s.doc->m_listSamples.isEmpty() || s.doc->m_listSamples.last()->m_fTotalTrans[1] == 0.0f)
        state.SkipWithError("no reading was filed");
    info.m_nTypeCode = 1281;
    s.doc->SetDeviceInfo(info);
}
BENCHMARK(BM_HazeReadingReadToFiled)->Unit(benchmark::kMicrosecond);

// The reassembly alone, per 60-byte frame arriving in pieces of 37 bytes.
void BM_ReassemblyPerFrame(benchmark::State& state)
{
    struct Null : wire::FrameAssembler::Sink {
        size_t n = 0;
        void OnFrame(const uint8_t*, bool) override { ++n; }
    } sink;
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 64; ++i) {
        const CommandFrame f = wire::BuildFrame(0xBC, 0x02, 0, uint8_t(i & 1));
        bytes.insert(bytes.end(), f.begin(), f.end());
    }
    wire::FrameAssembler assembler;
    for (auto _ : state) {
        for (size_t pos = 0; pos < bytes.size(); pos += 37)
            assembler.Push(bytes.data() + pos, std::min<size_t>(37, bytes.size() - pos), sink);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 64);
    benchmark::DoNotOptimize(sink.n);
}
BENCHMARK(BM_ReassemblyPerFrame);

} // namespace
