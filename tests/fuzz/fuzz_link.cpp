// The receive path of the instrument link: bytes in any pieces through the
// frame reassembly into the reply parser of a main window with a document.
// The first input byte says how many readings are outstanding, so that the
// reading branches run too.
#include "FuzzMain.h"

#include "KestrelDoc.h"
#include "LinkProtocol.h"
#include "MainFrm.h"
#include "Prompt.h"

#include <QApplication>
#include <memory>

namespace {

struct Harness {
    std::unique_ptr<CKestrelDoc> doc;
    std::unique_ptr<CMainFrame> frame;
    ScriptedPrompts prompts;  // every message box answered at once
};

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
        h->frame = std::make_unique<CMainFrame>();
        h->frame->SetActiveDocument(h->doc.get());
        h->frame->OnTimer(CMainFrame::IDT_LINK_START);
        return h;
    }();
    return *h;
}

struct Direct : wire::FrameAssembler::Sink {
    CMainFrame* frame;
    void OnFrame(const uint8_t* f, bool) override { frame->OnInstrumentFrame(f, wire::kFrameSize); }
};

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
    fuzz::WriteSeedsIfAsked(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Harness& h = harness();
    CMainFrame& frame = *h.frame;
    frame.m_nReadingsExpected = data[0] % 4;
    frame.m_bClarityPending = data[0] & 0x10;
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
    frame.SetInstrumentReady();
    h.prompts.calls.clear();
    if (h.doc->m_listSamples.size() > 50)
        h.doc->DeleteAllSamples();
    return 0;
}
