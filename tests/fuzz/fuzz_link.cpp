// The receive path of the instrument link: bytes in any pieces through the
// frame reassembly into the reply parser of a main window with a document.
// The first input byte says how many readings are outstanding, so that the
// reading branches run too.
//
// Inputs whose first byte has bit 7 set are a conversation of the link
// object with an instrument that loses whole replies for good, holds them
// past every time-out, doubles and cuts them, between presses, the
// instrument's key, cancels, calibrations and time-outs
// (../link/link_conversation.h): each reading handed over is one the
// instrument took for that press, no press gets two, a press answered whole
// files its reading, no calibration mixes two calibration runs, no two
// requests are live at once, nothing is sent and no request's time-out runs
// while the link is down (a press asked then ends at once with the
// failure), and at the end, with the line quiet and every timer run out,
// nothing is outstanding and the link is free.
//
// Inputs whose first byte has bit 6 set are read as a line of requests,
// served replies with blocks lost, random frames and cut pieces
// (../link/link_stream.h): every spectrum filed must be a served one.
#include "FuzzMain.h"

#include "../link/link_conversation.h"
#include "../link/link_stream.h"

#include "KestrelDoc.h"
#include "LinkProtocol.h"
#include "MainFrm.h"
#include "Prompt.h"

#include <QApplication>
#include <QSignalBlocker>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

struct Harness {
    std::unique_ptr<CKestrelDoc> doc;
    std::unique_ptr<CMainFrame> frame;
    ScriptedPrompts prompts;  // every message box answered at once
};

const linkstream::Served& served()
{
    static const linkstream::Served s;
    return s;
}

Harness& harness()
{
    static Harness* h = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qunsetenv("ORVELA_PORT");
        static int argc = 1;
        static char name[] = "orvela-fuzz";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        auto* h = new Harness;
        SetPromptService(&h->prompts);
        h->doc = std::make_unique<CKestrelDoc>();
        auto link = std::make_unique<linktest::ProbedLink>();
        linktest::ProbedLink* probed = link.get();
        h->frame = std::make_unique<CMainFrame>(nullptr, std::move(link));
        h->frame->SetActiveDocument(h->doc.get());
        h->frame->OnTimer(CMainFrame::IDT_LINK_START);
        {
            // No port: the link is up, its handshake done, and the frame
            // not told; the inputs are fed to its parser.
            const QSignalBlocker quiet(probed);
            probed->PlugAndShakeHands({});
        }
        // A spectral type of the BC family, ASTM: readings file in two steps.
        DeviceInfoRecord info{};
        info.m_nTypeCode = 1281;
        h->doc->SetDeviceInfo(info);
        h->doc->m_nHazeStandard = 0;
        h->doc->m_nHazeMode = 0;   // BB 01 asks with the step bit set
        h->doc->m_nTestMode = 2;
        // A standard to file samples against (a served reading itself).
        h->doc->SetColorStandard(served().first[0].data(), served().second[0].data(), 0, 0);
        return h;
    }();
    return *h;
}

// Never two requests live (or held for the line) at once.
int outstanding(const CInstrumentLink& link)
{
    return int(std::count_if(link.Requests().begin(), link.Requests().end(), [](const LinkRequest& r) {
        return r.state == LinkRequest::State::Live || r.state == LinkRequest::State::Resync;
    }));
}

struct Direct : wire::FrameAssembler::Sink {
    CMainFrame* frame;
    void OnFrame(const uint8_t* f, bool) override { frame->Link().OnInstrumentFrame(f, wire::kFrameSize); }
};

// Served readings and random frames: nothing but served spectra is filed.
void servedLine(Harness& h, const uint8_t* data, size_t size)
{
    CMainFrame& frame = *h.frame;
    CKestrelDoc& doc = *h.doc;
    // Inputs of the other kind may have filed a standard of random words.
    doc.DeleteAllSamples();
    doc.SetColorStandard(served().first[0].data(), served().second[0].data(), 0, 0);
    frame.SetMeasureStandard(data[0] & 0x20);
    uint32_t seed = 0x9E3779B9u ^ uint32_t(size);
    const auto line = linkstream::MakeLine(data + 1, size - 1, [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return uint8_t(seed);
    });
    wire::FrameAssembler assembler;
    Direct sink;
    sink.frame = &frame;
    size_t piece = 1 + (data[0] & 0x0F) * 9;
    for (const linkstream::Segment& s : line) {
        if (s.request)
            linkstream::Request(frame, s);
        fuzz::Check(outstanding(frame.Link()) <= 1);
        for (size_t pos = 0; pos < s.bytes.size();) {
            const size_t n = std::min(s.bytes.size() - pos, piece);
            assembler.Push(s.bytes.data() + pos, n, sink);
            pos += n;
            piece = piece * 7 % 131 + 1;
        }
    }
    assembler.Expire(sink);
    fuzz::Check(linkstream::AllFiledServed(doc, served()));
    fuzz::Check(outstanding(frame.Link()) <= 1);
    frame.Link().GiveUpPress();
    fuzz::Check(!frame.Link().IsBusy());
    h.prompts.calls.clear();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::vector<QByteArray> seeds;
    for (uint8_t family : {0xBB, 0xBC, 0xBD}) {
        for (uint8_t command : {0x00, 0x01, 0x02, 0x04, 0x12, 0x19, 0x20}) {
            QByteArray seed(1, '\x03');
            for (uint8_t block = 0; block < 4; ++block) {
                const CommandFrame f = wire::BuildFrame(family, command, 0, block, 0, 1);
                seed += QByteArray(reinterpret_cast<const char*>(f.data()), 60).left(block == 1 ? 37 : 60);
            }
            seeds.push_back(seed);
        }
    }
    // Served lines: readings whole, then with blocks lost and frames between.
    for (const std::vector<uint8_t>& ops : std::vector<std::vector<uint8_t>>{
             {0x00, 0x08, 0x01, 0x09},
             {0x04, 0x05, 0x06},
             {0x40, 0x08, 0xA5, 0x01, 0x59, 0xA7, 0x02, 0xF3, 0x0A},
             {0x44, 0xB1, 0x65, 0x06, 0xF1, 0x07}}) {
        QByteArray seed(1, '\x40');
        seed.append(reinterpret_cast<const char*>(ops.data()), qsizetype(ops.size()));
        seeds.push_back(seed);
    }
    // Conversations: a clean reading, a late first step after its resend, a
    // calibration whole and one losing its second step, a reply lost for
    // good and one held past every time-out with a press after the failure,
    // the key in the middle of a reading.
    for (const std::vector<uint8_t>& ops : std::vector<std::vector<uint8_t>>{
             {0x80, 0, 1, 1},
             {0x80, 0, 5, 1, 1, 1},
             {0x80, 6, 1, 21, 1},
             {0x80, 6, 1, 21, 2, 13},
             {0x80, 0, 2, 5, 2, 5, 0, 1, 1, 1},
             {0x80, 0, 5, 5, 0, 1, 1, 1, 1, 1},
             {0x80, 7, 1, 7, 1},
             // A calibration timing out between its steps (its first step
             // answered 19.6 s after the press), New with a reply on its way,
             // a loss and a plug, the key read before a loss.
             {0x80, 6, 125, 125, 125, 93, 1, 5, 0, 1, 1},
             {0x80, 0, 14, 0, 1, 1, 1, 1},
             {0x80, 0, 205, 213, 1, 1, 1, 1, 0, 1, 1},
             {0x80, 237, 205, 0, 213},
             // A press and a calibration asked while the link is down, then
             // the plug and a press during the handshake.
             {0x80, 205, 0, 6, 213, 0, 1, 1, 1, 1, 5, 1, 1},
             // Every device-information piece out, their answers lost, then
             // two answers of piece 0 in a row, the second the one a press
             // waits for.
             {0x80, 0, 2, 5, 2, 5, 0, 2, 5, 0, 2, 5, 0, 2, 5, 0, 5, 0, 14, 1, 0}})
        seeds.push_back(QByteArray(reinterpret_cast<const char*>(ops.data()), qsizetype(ops.size())));
    fuzz::WriteSeedsIfAsked(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Harness& h = harness();
    if (data[0] & 0x80) {
        conversation::Conversation c;
        c.Run(data + 1, size - 1);
        if (!c.fault.empty())
            fprintf(stderr, "conversation fault: %s\n", c.fault.c_str());
        fuzz::Check(c.fault.empty());
        return 0;
    }
    if (data[0] & 0x40) {
        servedLine(h, data, size);
        return 0;
    }
    CMainFrame& frame = *h.frame;
    // A request outstanding, or none.
    switch (data[0] & 3) {
    case 1: frame.SendMeasureBC((data[0] >> 2) & 1); break;
    case 2: frame.SendMeasureBB(0); break;
    case 3: frame.SendMeasureBD(0); break;
    default: break;
    }
    frame.SetMeasureStandard(data[0] & 0x20);
    wire::FrameAssembler assembler;
    Direct sink;
    sink.frame = &frame;
    // Pieces of varying length, as reads deliver them.
    size_t pos = 1;
    size_t piece = 1;
    while (pos < size) {
        const size_t n = std::min(size - pos, piece);
        assembler.Push(data + pos, n, sink);
        fuzz::Check(assembler.Pending() < 120);
        pos += n;
        piece = piece * 7 % 131 + 1;
    }
    assembler.Expire(sink);
    fuzz::Check(outstanding(frame.Link()) <= 1);
    frame.Link().GiveUpPress();
    fuzz::Check(!frame.Link().IsBusy());
    h.prompts.calls.clear();
    if (h.doc->m_listSamples.size() > 50)
        h.doc->DeleteAllSamples();
    return 0;
}
