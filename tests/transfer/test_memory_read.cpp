// The memory read over the pseudo-terminal: block by block into the image,
// decoded and listed once, and every way a read can go wrong.

#include "transfer_fixture.h"
#include "../port_wakeups.h"

#include "CpxWriter.h"
#include "NewStandDlg.h"
#include "WriteStrings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTableWidget>
#include <QFileInfo>
#include <QTest>
#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <limits>
#include <tuple>

using namespace transfertest;
using sim::InstrumentSimulator;
using sim::MemoryRecord;

namespace {

sim::Spectrum ramp(float base, float step)
{
    sim::Spectrum s{};
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = base + step * float(i);
    return s;
}

// Every slot used: standard k with 200 samples, each with spectra of its own.
std::vector<uint8_t> fullImage()
{
    std::vector<uint8_t> image(size_t(sim::kMemoryImageSize), 0);
    for (int k = 0; k < 100; ++k) {
        MemoryRecord r;
        r.name = QStringLiteral("S%1-standard").arg(k, 2, 10, QLatin1Char('0'));
        r.first = ramp(10.0f + float(k) * 0.5f, 0.25f);
        r.second = ramp(1.0f, 0.01f);
        r.time = 1700000000 + k;
        sim::PutRecord(image, k, -1, r);
        for (int j = 0; j < 200; ++j) {
            MemoryRecord s = r;
            s.name = QStringLiteral("s%1.%2").arg(k).arg(j);
            s.mode = int8_t(j % 3);
            s.first = ramp(20.0f + float(j) * 0.1f, 0.2f);
            sim::PutRecord(image, k, j, s);
        }
    }
    return image;
}

QString cell(const QTableWidget* t, int row, int column)
{
    const QTableWidgetItem* item = t->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

// The read's watchdog keeps the test's time: its wait runs out only when
// the line is quiet (ReadUntil), so that a block is asked for again only
// when its reply was lost or is held, however slowly the machine runs.
class MemoryReadTest : public TransferTest
{
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        StartInstrument(1281);
        Connect(1281);
        UseDialog();
        link->Clocks().Hold(linktest::TestClocks::Memory);
        link->Timings().memoryRead.watchdogMs = 40;
        // The handshake's requests have all reached the instrument.
        ASSERT_EQ(link->FramesWritten(), instrument->received.size());
    }
    bool ReadStopped() const { return !frame->IsMemoryReadRunning(); }

    // Runs the event loop until done() holds; whenever the line is quiet
    // meanwhile, the watchdog's wait runs out. However long a busy machine
    // takes over the whole read, the test gives up only when nothing has
    // moved for stillMs.
    bool ReadUntil(const std::function<bool()>& done, int stillMs = 60000)
    {
        const auto moved = [this] {
            return std::tuple(link->MemoryRead().BlocksReceived(), instrument->received.size(), link->FramesRejected());
        };
        auto mark = moved();
        QElapsedTimer still;
        still.start();
        return WaitRunningOutHeld([&] {
            if (moved() != mark) {
                mark = moved();
                still.restart();
            }
            return done() || still.hasExpired(stillMs);
        }, {linktest::TestClocks::Memory}, std::numeric_limits<int>::max()) && done();
    }
    // The requests the instrument took for a memory block.
    int RequestsFor(int block) const
    {
        return int(std::count_if(instrument->received.begin(), instrument->received.end(), [block](const CommandFrame& f) {
            return f[0] == 0xBB && f[1] == 0x03 && (f[2] << 16 | f[3] << 8 | f[4]) == block;
        }));
    }
};

TEST_F(MemoryReadTest, AFullReadListsEveryStandardOnceWithValuesFromTheImageBytes)
{
    instrument->memory = fullImage();
    const std::vector<uint8_t>& image = instrument->memory;
    RunWith(ID_CMD_GET_INSTRUMENT_DATA, [&](ThGetFileDlg& dlg) {
        EXPECT_TRUE(ReadUntil([&] { return dlg.m_listStandards->count() == 100; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.m_progress->value(), 9895);
        EXPECT_EQ(dlg.m_arrStandards.size(), 100u);
        EXPECT_EQ(dlg.m_arrSamples.size(), 20000u);
        for (int k = 0; k < 100; ++k) {
            const QString text = dlg.m_listStandards->item(k)->text();
            EXPECT_EQ(text, QStringLiteral("S%1-sta").arg(k, 2, 10, QLatin1Char('0')));
            EXPECT_EQ(dlg.m_arrStandards[size_t(k)]->m_nSampleCount, 200);
        }
        // The third standard: its row and its samples' rows, 400 nm from the
        // words of the image (slot 4 of the first spectrum).
        dlg.m_listStandards->setCurrentRow(2);
        EXPECT_EQ(dlg.m_listRecords->rowCount(), 201);
        const size_t stdAt = size_t(sim::RecordOffset(2, -1));
        EXPECT_EQ(cell(dlg.m_listRecords, 0, 0), QStringLiteral("S02-standard"));
        EXPECT_EQ(cell(dlg.m_listRecords, 0, 2), QStringLiteral("ASTM"));
        EXPECT_EQ(cell(dlg.m_listRecords, 0, 4), QString::asprintf("%1.2f", sim::WordAt(image, stdAt + 84 + 8) / 100.0));
        // 405 nm reads 400 nm too.
        EXPECT_EQ(cell(dlg.m_listRecords, 0, 5), cell(dlg.m_listRecords, 0, 4));
        for (int j : {0, 57, 199}) {
            const size_t at = size_t(sim::RecordOffset(2, j));
            EXPECT_EQ(cell(dlg.m_listRecords, 1 + j, 0), QStringLiteral("s2.%1").arg(j));
            EXPECT_EQ(cell(dlg.m_listRecords, 1 + j, 4), QString::asprintf("%1.2f", sim::WordAt(image, at + 84 + 8) / 100.0));
            const CSourceColor* s = dlg.m_arrSamples[size_t(2 * 200 + j)].get();
            EXPECT_EQ(s->m_nTestMode, j % 3);
            EXPECT_FLOAT_EQ(s->m_fSce[0], sim::WordAt(image, at + 166) / 100.0f);
            // Words 41 and 42 of the first run are the first two of the second.
            EXPECT_FLOAT_EQ(s->m_fSci[41], s->m_fSce[0]);
        }
        return IDCANCEL;
    });
    EXPECT_EQ(dones, 1);
    // Every byte, the last 44 from the padded block 98,953.
    EXPECT_EQ(frame->Link().MemoryRead().BytesReceived(), 5145600);
    EXPECT_EQ(instrument->memoryBlocksAnswered, 98954);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), frame->Link().MemoryRead().Image().begin()));
    EXPECT_EQ(StopRequests(), 1);
    EXPECT_TRUE(ReadStopped());
    EXPECT_EQ(link->Clocks().WakeOf(linktest::TestClocks::Memory), -1);
}

namespace {

std::vector<uint8_t> fewRecords()
{
    std::vector<uint8_t> image(size_t(sim::kMemoryImageSize), 0);
    MemoryRecord r;
    r.name = QStringLiteral("A");
    r.first = ramp(30.0f, 0.5f);
    sim::PutRecord(image, 0, -1, r);
    r.name = QStringLiteral("a1");
    sim::PutRecord(image, 0, 3, r);
    r.name = QStringLiteral("B");
    sim::PutRecord(image, 99, -1, r);
    // The last 44 bytes (sample 199 of slot 99 from byte 212 on).
    std::fill(image.end() - 44, image.end(), uint8_t(0x77));
    return image;
}

} // namespace

TEST_F(MemoryReadTest, DroppedLateAndStrayRepliesEndWithTheSameImageAndOneListing)
{
    instrument->memory = fewRecords();
    // Block 0 lost, block 700 held until the watchdog has asked for it
    // again (so answered twice, the second reply stray), blocks 1000, 5000
    // and the padded one damaged on the line (asked again, never stored),
    // block 98,952 first answered under a number out of range.
    using F = InstrumentSimulator::Fault;
    instrument->memoryFaults = {{0, F::Drop},          {700, F::Hold},       {1000, F::Corrupt},
                                {5000, F::BadTrailer}, {98953, F::CorruptSum}};
    instrument->memoryOutOfRange = {98952};
    RunWith(ID_CMD_GET_INSTRUMENT_DATA, [&](ThGetFileDlg& dlg) {
        bool released = false;
        EXPECT_TRUE(ReadUntil([&] {
            if (!released && frame->Link().MemoryRead().BlocksReceived() == 700 && RequestsFor(700) == 2) {
                instrument->Release();
                released = true;
            }
            return dlg.m_listStandards->count() == 2;
        }));
        // Replies still on their way change nothing.
        EXPECT_TRUE(WaitFor([&] { return LineQuiet(); }));
        EXPECT_EQ(dlg.m_listStandards->count(), 2);
        EXPECT_EQ(dlg.m_arrSamples.size(), 1u);
        return IDOK;
    });
    EXPECT_EQ(dones, 1);
    EXPECT_EQ(frame->Link().MemoryRead().BlocksReceived(), 98954);
    EXPECT_TRUE(instrument->memoryFaults.empty() && instrument->memoryOutOfRange.empty());
    // Asked again for blocks 0, 700, 1000, 5000, 98,952 and 98,953, and one
    // stop request; block 0 was the one stall.
    EXPECT_EQ(instrument->CountReceived(0xBB, 0x03), 98954 + 6 + 1);
    EXPECT_EQ(frame->Link().MemoryRead().Stalls(), 1);
    EXPECT_EQ(StopRequests(), 1);
    EXPECT_GE(frame->Link().FramesRejected(), 3u);
    const std::vector<uint8_t>& mem = frame->Link().MemoryRead().Image();
    EXPECT_TRUE(std::equal(mem.begin(), mem.begin() + 5145600, instrument->memory.begin()));
    EXPECT_TRUE(std::all_of(mem.begin() + 5145600, mem.end(), [](uint8_t b) { return b == 0; }));
}

// A read into a document with unsaved measurements asks first, as New and
// Open do: Cancel asks nothing of the instrument and shows no list; No runs
// the read; Yes saves the measurements, then runs the read.
TEST_F(MemoryReadTest, UnsavedMeasurementsAreAskedForBeforeTheRead)
{
    instrument->memory = fewRecords();
    float sci[50], sce[50];
    std::fill_n(sci, 50, 40.0f);
    std::fill_n(sce, 50, 38.0f);
    doc->SetColorStandard(sci, sce, 0, 1700000000);
    doc->AddColorSample(sci, sce, 0, 1700000001);
    ASSERT_TRUE(doc->IsDirty());
    const CSourceColor* standard = doc->m_pStandard;
    const QString saved = home.path() + QStringLiteral("/kept.lus");

    struct Case {
        int answer;
        bool reads;
        bool saves;
    } cases[] = {{IDCANCEL, false, false}, {IDNO, true, false}, {IDYES, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        prompts.calls.clear();
        prompts.QueueAnswer(c.answer);
        prompts.QueuePath(saved);
        bool savedBeforeRead = false;
        prompts.QueueModal([&](QDialog&) {
            savedBeforeRead = QFileInfo::exists(saved);
            return IDCANCEL;
        });
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_GET_INSTRUMENT_DATA));
        ASSERT_FALSE(prompts.calls.empty());
        EXPECT_EQ(prompts.calls[0].kind, ScriptedPrompts::Kind::MessageBox);
        EXPECT_EQ(prompts.calls[0].text, LoadResString(IDS_ASK_SAVE_CHANGES));
        EXPECT_EQ(prompts.calls[0].type, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
        const bool listed = std::any_of(prompts.calls.begin(), prompts.calls.end(), [](const auto& call) {
            return call.kind == ScriptedPrompts::Kind::Modal;
        });
        EXPECT_EQ(listed, c.reads);
        EXPECT_EQ(frame->Link().MemoryRead().Image().empty(), !c.reads) << "the read started";
        EXPECT_EQ(savedBeforeRead, c.saves);
        // The measurements stay until a load from the list replaces them.
        EXPECT_EQ(doc->m_pStandard, standard);
        EXPECT_EQ(doc->IsDirty(), !c.saves);
        prompts.modals.clear();
        prompts.paths.clear();
    }
    // Saved: the next read asks nothing.
    prompts.calls.clear();
    prompts.QueueModal([](QDialog&) { return IDCANCEL; });
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_GET_INSTRUMENT_DATA));
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].kind, ScriptedPrompts::Kind::Modal);
}

// An instrument that refuses the padded block, or does not answer it within
// one watchdog interval: the read ends as complete without its 44 bytes.
TEST_F(MemoryReadTest, AnInstrumentRefusingThePaddedBlockLosesNothingElse)
{
    for (bool answersWithAnError : {true, false}) {
        SCOPED_TRACE(answersWithAnError);
        dones = 0;
        instrument->memory = fewRecords();
        if (answersWithAnError)
            instrument->memoryRefused = {98953};
        else
            instrument->memoryFaults = {{98953, InstrumentSimulator::Fault::Drop}};
        const int stops = StopRequests();
        RunWith(ID_CMD_GET_INSTRUMENT_DATA, [&](ThGetFileDlg& dlg) {
            EXPECT_TRUE(ReadUntil([&] { return dlg.m_listStandards->count() == 2; }));
            return IDCANCEL;
        });
        EXPECT_EQ(dones, 1);
        EXPECT_EQ(StopRequests(), stops + 1);
        EXPECT_EQ(MessageCount(371), 0);
        const std::vector<uint8_t>& mem = frame->Link().MemoryRead().Image();
        EXPECT_TRUE(std::equal(mem.begin(), mem.begin() + 5145556, instrument->memory.begin()));
        EXPECT_TRUE(std::all_of(mem.begin() + 5145556, mem.end(), [](uint8_t b) { return b == 0; }));
        instrument->memoryRefused.clear();
    }
}

// Before any haze calibration the reference spectra are zero: the records
// read show the haze and transmittance the instrument stored with them, and
// so do the records taken into the document.
TEST_F(MemoryReadTest, RecordsReadWithoutAReferenceShowTheInstrumentsHaze)
{
    doc->m_nMeasureMethod = 1;
    doc->m_nHazeMode = 1;
    doc->SyncRecordContext();
    std::vector<uint8_t> image(size_t(sim::kMemoryImageSize), 0);
    MemoryRecord r;
    r.name = QStringLiteral("Film");
    r.illuminant = 1;
    r.haze = 79.58f;
    r.transmittance = 20.29f;
    r.first = ramp(20.0f, 0.5f);
    r.second = ramp(2.0f, 0.1f);
    sim::PutRecord(image, 0, -1, r);
    sim::PutRecord(image, 0, 0, r);
    instrument->memory = image;
    RunWith(ID_CMD_GET_INSTRUMENT_DATA, [&](ThGetFileDlg& dlg) {
        EXPECT_TRUE(ReadUntil([&] { return dlg.m_listStandards->count() == 1; }));
        for (const auto* list : {&dlg.m_arrStandards, &dlg.m_arrSamples}) {
            for (const auto& rec : *list) {
                EXPECT_FLOAT_EQ(rec->m_fHaze[1], 79.58f);
                EXPECT_FLOAT_EQ(rec->m_fTotalTrans[1], 20.29f);
            }
        }
        dlg.m_listStandards->setCurrentRow(0);
        dlg.OnLoadAll();
        return IDCANCEL;
    });
    ASSERT_TRUE(doc->m_pStandard);
    EXPECT_FLOAT_EQ(doc->m_pStandard->m_fHaze[1], 79.58f);
    EXPECT_FLOAT_EQ(doc->m_pStandardColor->m_fTotalTrans[1], 20.29f);
    ASSERT_EQ(doc->m_listSamples.size(), 1);
    EXPECT_FLOAT_EQ(doc->m_listSamples[0]->m_fHaze[1], 79.58f);
}

// After a haze calibration on a spectral instrument: a standard written with
// 新建标样到仪器 (no spectrum) reads back with the haze and transmittance
// typed in; ISO records have the haze of their spectra under ISO, and they
// (and one whose test-standard byte names none) keep their labels with their
// values when the link is down at the load; Load
// refuses the ISO standard in an ASTM document. The document holds and saves
// what was listed.
TEST_F(MemoryReadTest, WrittenStandardsAndTestStandardsReadBackAsTheInstrumentKeepsThem)
{
    doc->m_nMeasureMethod = 1;
    doc->m_nHazeMode = 1;
    doc->m_nHazeStandard = 0;
    doc->SyncRecordContext();
    // The reference spectra of a haze calibration.
    Calibrate();
    const float* reference = GetRecordContext().References().m_arrCalSpectrum1;
    ASSERT_FALSE(std::all_of(reference, reference + 43, [](float v) { return v == 0.0f; }));
    // The instrument corrects ISO haze by +5 and ASTM haze not at all.
    doc->m_calParams.m_fK[1] = 1.0f;
    doc->m_calParams.m_fB[1] = 5.0f;
    doc->m_calParams.m_fA1[1] = 1.0f;
    doc->m_calParams.m_fA0[1] = 5.0f;
    doc->SyncRecordContext();
    std::vector<uint8_t> image(size_t(sim::kMemoryImageSize), 0);
    MemoryRecord r;
    r.name = QStringLiteral("IsoStd");
    r.testStandard = 1;
    r.illuminant = 1;
    r.haze = 61.25f;
    r.transmittance = 20.5f;
    r.first = ramp(80.0f, 0.1f);
    r.second = ramp(4.0f, 0.05f);
    sim::PutRecord(image, 1, -1, r);
    r.name = QStringLiteral("iso1");
    sim::PutRecord(image, 1, 0, r);
    r.name = QStringLiteral("none1");
    r.testStandard = 7;
    sim::PutRecord(image, 1, 1, r);
    instrument->memory = image;

    // The standard typed in goes into the first free slot, 0.
    prompts.QueueModal([](QDialog& d) {
        auto& dlg = static_cast<NewStandDlg&>(d);
        dlg.NameEdit()->setText(QStringLiteral("Typed"));
        dlg.HazeEdit()->setText(QStringLiteral("12.5"));
        dlg.TransmittanceEdit()->setText(QStringLiteral("88"));
        dlg.OnClickedOk();
        return dlg.result();
    });
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_NEW_STANDARD_TO_INSTRUMENT));
    ASSERT_TRUE(WaitFor([this] { return MessageCount(IDS_DOWNLOAD_DONE) == 1; }));
    ASSERT_EQ(instrument->memory[0], 1);

    const auto typedKept = [](const CSourceColor& c) {
        return c.m_dataType == DataTypeHaze && c.m_fHaze[0] == 12.5f && c.m_fHaze[1] == float(12.5 / 0.98)
               && c.m_fTotalTrans[0] == 88.0f && c.m_fTotalTrans[2] == 88.0f;
    };
    // Label and haze of each record as listed, in document order.
    struct Listed {
        QString name, label;
        float haze;
    };
    std::vector<Listed> listed;
    listView.SetCaptions({QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("光源"),
                          QStringLiteral("测试标准"), QStringLiteral("Haze"), QStringLiteral("Total Tran")});
    RunWith(ID_CMD_GET_INSTRUMENT_DATA, [&](ThGetFileDlg& dlg) {
        EXPECT_TRUE(ReadUntil([&] { return dlg.m_listStandards->count() == 2; }));
        if (dlg.m_listStandards->count() != 2)
            return IDCANCEL;
        const CSourceColor& typed = *dlg.m_arrStandards[0];
        EXPECT_TRUE(typedKept(typed)) << typed.m_fHaze[0] << " " << typed.m_fTotalTrans[0];
        dlg.m_listStandards->setCurrentRow(0);
        EXPECT_EQ(cell(dlg.m_listRecords, 0, 3), QStringLiteral("12.50"));
        EXPECT_EQ(cell(dlg.m_listRecords, 0, 4), QStringLiteral("88.00"));
        const std::vector<const CSourceColor*> order = {dlg.m_arrStandards[0].get(), dlg.m_arrStandards[1].get(),
                                                        dlg.m_arrSamples[0].get(), dlg.m_arrSamples[1].get()};
        for (const CSourceColor* c : order)
            listed.push_back({c->m_strName, c->m_strTestStandard, c->m_fHaze[1]});
        EXPECT_EQ(listed[1].label, QStringLiteral("ISO"));
        // The ISO records' haze is that of their spectra under ISO.
        const auto hazeUnder = [&](const CSourceColor& c, int standard) {
            RecordContext& ctx = GetRecordContext();
            const int document = ctx.m_nHazeStandard;
            ctx.m_nHazeStandard = standard;
            const CSourceColor again(0, c.m_fSci, c.m_fSce, c.m_fRefSci, c.m_fRefSce, 0, c.m_strName);
            ctx.m_nHazeStandard = document;
            return again.m_fHaze[1];
        };
        EXPECT_EQ(listed[1].haze, hazeUnder(*order[1], 1));
        EXPECT_NEAR(listed[1].haze, hazeUnder(*order[1], 0) + 5.0f, 1e-3);
        EXPECT_EQ(listed[2].haze, hazeUnder(*order[2], 1));
        EXPECT_EQ(listed[2].label, QStringLiteral("ISO"));
        EXPECT_EQ(listed[3].label, QString());

        // The instrument is unplugged: copies keep the values they have.
        instrument->Vanish();
        EXPECT_TRUE(WaitFor([&] { return !frame->Link().IsUp(); }));
        prompts.calls.clear();
        dlg.m_listStandards->setCurrentRow(1);
        dlg.OnLoadSelected();
        EXPECT_EQ(MessageCount(168), 1);
        EXPECT_FALSE(doc->m_pStandard);
        dlg.OnLoadAll();
        return IDCANCEL;
    });
    ASSERT_EQ(listed.size(), 4u);
    ASSERT_TRUE(doc->m_pStandard);
    EXPECT_TRUE(typedKept(*doc->m_pStandard));
    EXPECT_TRUE(typedKept(*doc->m_pStandardColor));
    ASSERT_EQ(doc->m_listSamples.size(), 3);
    const auto sameAsListed = [&](const CSourceColor& c, const Listed& l) {
        return c.m_strName == l.name && c.m_strTestStandard == l.label && c.m_fHaze[1] == l.haze;
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(sameAsListed(*doc->m_listSamples[i], listed[size_t(i) + 1]))
            << doc->m_listSamples[i]->m_strName.toStdString() << " "
            << doc->m_listSamples[i]->m_strTestStandard.toStdString() << " " << doc->m_listSamples[i]->m_fHaze[1];

    // Saved and opened again.
    const QString lus = home.path() + QStringLiteral("/memory.lus"), cpx = home.path() + QStringLiteral("/memory.cpx");
    ASSERT_TRUE(SaveAs(lus));
    ASSERT_TRUE(ExportCpx(*doc, cpx));
    ThGetFileDlg fromLus, fromCpx;
    ASSERT_TRUE(fromLus.LoadArchiveFile(lus));
    ASSERT_TRUE(fromCpx.LoadJsonFile(cpx));
    for (ThGetFileDlg* saved : {&fromLus, &fromCpx}) {
        ASSERT_EQ(saved->m_arrSamples.size(), 3u);
        EXPECT_TRUE(typedKept(*saved->m_arrStandards[0]));
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(sameAsListed(*fromLus.m_arrSamples[size_t(i)], listed[size_t(i) + 1])) << i;
}

TEST_F(MemoryReadTest, EscAndEnterEndTheReadWithTheStopRequest)
{
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Enter, Qt::Key_Return}) {
        SCOPED_TRACE(int(key));
        const int stopsBefore = StopRequests();
        RunWith(ID_CMD_GET_INSTRUMENT_DATA, [&](ThGetFileDlg& dlg) {
            EXPECT_TRUE(WaitFor([&] { return frame->Link().MemoryRead().BlocksReceived() > 200; }));
            dlg.show();
            QTest::keyClick(&dlg, key);
            return dlg.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
        EXPECT_TRUE(ReadStopped());
        EXPECT_TRUE(WaitFor([&] { return StopRequests() == stopsBefore + 1; }));
        EXPECT_EQ(link->Clocks().WakeOf(linktest::TestClocks::Memory), -1);
        // Nothing polls the instrument afterwards.
        QTest::qWait(50);
        const size_t requests = instrument->received.size();
        QTest::qWait(150);
        EXPECT_EQ(instrument->received.size(), requests);
        EXPECT_EQ(dones, 0);
    }
}

TEST_F(MemoryReadTest, FiveStallsEndAReadAndTheNextReadStartsWithoutThem)
{
    // Block 0 is lost five times: the watchdog runs from the first request.
    instrument->InjectFaultFor(0xBB, 0x03, InstrumentSimulator::Fault::Drop, 5);
    RunWith(ID_CMD_GET_INSTRUMENT_DATA, [&](ThGetFileDlg& dlg) {
        EXPECT_TRUE(ReadUntil([&] { return MessageCount(371) == 1; }));
        EXPECT_TRUE(ReadStopped());
        EXPECT_EQ(dlg.m_listStandards->count(), 0);
        return IDCANCEL;
    });
    EXPECT_EQ(frame->Link().MemoryRead().Stalls(), 5);
    EXPECT_EQ(instrument->CountReceived(0xBB, 0x03), 5);

    // One lost reply in the next read is one stall of that read only.
    instrument->memory = fewRecords();
    instrument->InjectFaultFor(0xBB, 0x03, InstrumentSimulator::Fault::Drop, 1);
    RunWith(ID_CMD_GET_INSTRUMENT_DATA, [&](ThGetFileDlg& dlg) {
        EXPECT_TRUE(ReadUntil([&] { return dlg.m_listStandards->count() == 2; }));
        return IDCANCEL;
    });
    EXPECT_EQ(frame->Link().MemoryRead().Stalls(), 1);
    EXPECT_EQ(MessageCount(371), 1);
}


// The instrument answers in order: a read asked while something else is on
// its way on the line (a reading whose reply comes late, the handshake of a
// link whose calibration table comes slowly) would get its blocks only after
// that, and its watchdog would give up first. So would a read asked after
// New gave up a reading whose reply is still owed. It waits instead, saying so
// on the record list's bar, asks no block and runs no watchdog meanwhile, and
// reads the memory whole once the line is free; the reading on its way is
// filed when the list is closed, the one given up never. Esc ends the wait with nothing asked, and an
// unplug during the wait ends it with the transfer failure told once.
TEST_F(MemoryReadTest, AReadAskedWhileTheLineIsTakenWaitsForItAndReadsTheWholeMemory)
{
    // GivenUp: the reading on its way given up by New before the read is
    // asked, its reply still owed.
    enum class Taken { Reading, Handshake, GivenUp };
    enum class Then { Read, Esc, Unplug };
    const struct {
        const char* what;
        Taken taken;
        Then then;
    } cases[] = {
        {"a reading whose reply comes late", Taken::Reading, Then::Read},
        {"the handshake of a link whose table comes slowly", Taken::Handshake, Then::Read},
        {"a reading whose reply comes late, Esc during the wait", Taken::Reading, Then::Esc},
        {"the handshake, unplugged during the wait", Taken::Handshake, Then::Unplug},
        {"a reading given up by New, its reply late", Taken::GivenUp, Then::Read},
    };
    doc->m_nHazeStandard = 0;
    Calibrate();
    MeasureStandard(QStringLiteral("STD"));
    for (const auto& k : cases) [&] {
        SCOPED_TRACE(k.what);
        if (!frame->Link().IsUp()) {
            ASSERT_TRUE(instrument->Return());
            ASSERT_TRUE(WaitFor([this] { return HandshakeDone(); }));
        }
        if (frame->Link().WhiteCalDone() == 0)
            Calibrate();
        instrument->memory = fewRecords();
        int samples = int(doc->m_listSamples.size());
        const int failures = MessageCount(371);
        if (k.taken != Taken::Handshake) {
            instrument->InjectFaultFor(0xBC, 0x02, InstrumentSimulator::Fault::Hold, 1, 0);
            const int steps = instrument->CountReceived(0xBC, 0x02);
            QueueName(QStringLiteral("LATE"));
            ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
            ASSERT_TRUE(WaitFor([&] { return instrument->CountReceived(0xBC, 0x02) == steps + 1; }));
            prompts.QueueAnswer(IDNO);   // the reading on its way (or the data) is asked about
            if (k.taken == Taken::GivenUp) {
                ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_NEW));
                ASSERT_FALSE(frame->Link().IsBusy());
                samples = int(doc->m_listSamples.size());
            }
        } else {
            instrument->Vanish();
            ASSERT_TRUE(WaitFor([this] { return !frame->Link().IsUp(); }));
            const int pieces = instrument->CountReceived(0xBC, 0x20);
            instrument->InjectFaultFor(0xBC, 0x20, InstrumentSimulator::Fault::Hold, 1, 10);
            link->Clocks().Hold(linktest::TestClocks::Handshake);
            ASSERT_TRUE(instrument->Return());
            ASSERT_TRUE(WaitFor([&] { return instrument->CountReceived(0xBC, 0x20) == pieces + 11; }));
            ASSERT_TRUE(doc->IsDirty());
            prompts.QueueAnswer(IDNO);
        }
        const int blockRequests = instrument->CountReceived(0xBB, 0x03);
        const int stops = StopRequests();
        const int dones0 = dones;
        RunWith(ID_CMD_GET_INSTRUMENT_DATA, [&](ThGetFileDlg& dlg) {
            EXPECT_TRUE(WaitFor([&] { return dlg.m_progress->isTextVisible(); })) << "the list says nothing";
            EXPECT_EQ(dlg.m_progress->text().toStdString(), LoadResString(21317).toStdString());
            EXPECT_TRUE(frame->IsMemoryReadRunning());
            // As long as the watchdog would have waited for block 0 five
            // times over: nothing asked, nothing given up.
            for (int i = 0; i < 6; ++i)
                link->Clocks().RunOut(linktest::TestClocks::Memory);
            QCoreApplication::processEvents();
            EXPECT_EQ(instrument->CountReceived(0xBB, 0x03), blockRequests) << "a block asked while the line is taken";
            EXPECT_EQ(MessageCount(371), failures) << "the read gave up while it waited";
            switch (k.then) {
            case Then::Read:
                instrument->Release();
                EXPECT_TRUE(ReadUntil([&] { return dlg.m_listStandards->count() == 2; }))
                    << "the memory read stopped at block " << frame->Link().MemoryRead().BlocksReceived();
                EXPECT_FALSE(dlg.m_progress->isTextVisible());
                EXPECT_EQ(frame->Link().MemoryRead().Stalls(), 0);
                EXPECT_EQ(int(doc->m_listSamples.size()), samples) << "filed while the list is open";
                return IDCANCEL;
            case Then::Esc:
                dlg.show();
                QTest::keyClick(&dlg, Qt::Key_Escape);
                return IDCANCEL;
            case Then::Unplug:
                instrument->Vanish();
                EXPECT_TRUE(WaitFor([&] { return MessageCount(371) == failures + 1; })) << "the failure not told";
                EXPECT_FALSE(dlg.m_progress->isTextVisible());
                return IDCANCEL;
            }
            return IDCANCEL;
        });
        EXPECT_TRUE(ReadStopped());
        if (k.then == Then::Read) {
            EXPECT_EQ(dones, dones0 + 1);
            const std::vector<uint8_t>& mem = frame->Link().MemoryRead().Image();
            EXPECT_TRUE(std::equal(mem.begin(), mem.begin() + 5145600, instrument->memory.begin()));
            EXPECT_EQ(StopRequests(), stops + 1);
        } else {
            EXPECT_EQ(dones, dones0);
            if (k.then == Then::Esc)
                instrument->Release();
            // Nothing was asked, so nothing is stopped, and nothing starts
            // once the line is free.
            EXPECT_TRUE(WaitFor([&] { return !frame->IsBusy() || !frame->Link().IsUp(); }));
            QTest::qWait(50);
            EXPECT_EQ(instrument->CountReceived(0xBB, 0x03), blockRequests);
        }
        if (k.taken == Taken::Reading) {
            ASSERT_TRUE(WaitFor([&] { return int(doc->m_listSamples.size()) == samples + 1; })) << "LATE lost";
            EXPECT_EQ(doc->m_listSamples.last()->m_strName, QStringLiteral("LATE"));
        } else if (k.taken == Taken::GivenUp) {
            EXPECT_EQ(int(doc->m_listSamples.size()), samples) << "the reading given up was filed";
        }
        EXPECT_EQ(MessageCount(371), failures + (k.then == Then::Unplug ? 1 : 0));
        EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 0);
    }();
}

// Unplugged during a read: the first loss of the port brings the link down
// once and ends the read with its failure message at once; nothing is
// written any more and the dead port is let go (it woke the program for its
// hang-up, not over and over); the replug handshakes and the next read is
// whole.
TEST_F(MemoryReadTest, UnpluggedDuringAReadTheLinkGoesDownOnceAndComesBack)
{
    RunWith(ID_CMD_GET_INSTRUMENT_DATA, [&](ThGetFileDlg& dlg) {
        EXPECT_TRUE(WaitFor([&] { return frame->Link().MemoryRead().BlocksReceived() > 500; }));
        // The read's blocks wake the program until the cable is out.
        PortWakeups wakeups(frame->Link().Port());
        instrument->Vanish();
        EXPECT_TRUE(WaitFor([&] { return MessageCount(371) == 1 && !frame->Link().IsUp(); }));
        EXPECT_EQ(frame->Link().MemoryRead().Stalls(), 0);   // not the watchdog: the loss itself
        EXPECT_TRUE(ReadStopped());
        EXPECT_EQ(frame->PaneText(3), LoadResString(IDS_NOT_CONNECTED));
        // The second after the loss: no write tried, the port closed and
        // left alone.
        const uint64_t writes = link->FramesWritten();
        WaitFor([] { return false; }, 1000);
        EXPECT_LE(link->FramesWritten() - writes, 3u);
        EXPECT_FALSE(frame->Link().Port()->IsOpen());
        EXPECT_LE(wakeups.Count(), PortWakeups::kOfAHangUp) << "the dead port woke the program " << wakeups.Count() << " times";
        EXPECT_EQ(MessageCount(371), 1);
        EXPECT_EQ(dlg.m_listStandards->count(), 0);
        return IDCANCEL;
    });
    EXPECT_EQ(dones, 0);

    // Plugged in again: a new handshake, and a read that ends whole.
    instrument->received.clear();
    instrument->memory = fewRecords();
    ASSERT_TRUE(instrument->Return());
    ASSERT_TRUE(WaitFor([this] { return HandshakeDone(); }));
    EXPECT_EQ(instrument->CountReceived(0xBB, 0x12), 4);
    RunWith(ID_CMD_GET_INSTRUMENT_DATA, [&](ThGetFileDlg& dlg) {
        EXPECT_TRUE(ReadUntil([&] { return dlg.m_listStandards->count() == 2; }));
        return IDCANCEL;
    });
    EXPECT_EQ(dones, 1);
    EXPECT_TRUE(std::equal(instrument->memory.begin(), instrument->memory.end(), frame->Link().MemoryRead().Image().begin()));
}
