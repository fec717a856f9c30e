// The memory read over the pseudo-terminal: block by block into the image,
// decoded and listed once, and every way a read can go wrong.

#include "transfer_fixture.h"

#include <QListWidget>
#include <QProgressBar>
#include <QTableWidget>
#include <QTest>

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

class MemoryReadTest : public TransferTest
{
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        StartInstrument(1281);
        Connect(1281);
        UseDialog();
        frame->m_nTransferWatchdogMs = 40;
    }
    bool ReadStopped() const { return !frame->IsMemoryReadRunning(); }
};

TEST_F(MemoryReadTest, AFullReadListsEveryStandardOnceWithValuesFromTheImageBytes)
{
    instrument->memory = fullImage();
    // No block is asked for twice here, however slow the machine.
    frame->m_nTransferWatchdogMs = 10000;
    const std::vector<uint8_t>& image = instrument->memory;
    RunWith(ID_CMD_GET_INSTRUMENT_DATA, [&](ThGetFileDlg& dlg) {
        EXPECT_TRUE(WaitFor([&] { return dlg.m_listStandards->count() == 100; }, 120000));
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
    EXPECT_EQ(frame->m_nBytesReceived, 98953 * 52);
    EXPECT_EQ(instrument->memoryBlocksAnswered, 98953);
    EXPECT_EQ(StopRequests(), 1);
    EXPECT_TRUE(ReadStopped());
    EXPECT_FALSE(frame->IsLinkTimerRunning(CMainFrame::IDT_TRANSFER_WATCHDOG));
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
    // The last 44 bytes are never read.
    std::fill(image.end() - 44, image.end(), uint8_t(0x77));
    return image;
}

} // namespace

TEST_F(MemoryReadTest, DroppedLateAndStrayRepliesEndWithTheSameImageAndOneListing)
{
    instrument->memory = fewRecords();
    instrument->lateMs = 70;   // after the watchdog has asked again
    // Block 0 lost, block 700 late (so answered twice), block 98,952 first
    // answered under a number out of range.
    instrument->memoryFaults = {{0, InstrumentSimulator::Fault::Drop}, {700, InstrumentSimulator::Fault::Late}};
    instrument->memoryOutOfRange = {98952};
    RunWith(ID_CMD_GET_INSTRUMENT_DATA, [&](ThGetFileDlg& dlg) {
        EXPECT_TRUE(WaitFor([&] { return dlg.m_listStandards->count() == 2; }, 60000));
        // Replies still on their way change nothing.
        QTest::qWait(120);
        EXPECT_EQ(dlg.m_listStandards->count(), 2);
        EXPECT_EQ(dlg.m_arrSamples.size(), 1u);
        return IDOK;
    });
    EXPECT_EQ(dones, 1);
    EXPECT_EQ(frame->m_nBlocksReceived, 98953);
    EXPECT_TRUE(instrument->memoryFaults.empty() && instrument->memoryOutOfRange.empty());
    // Asked again at least for blocks 0, 700 and 98,952 (a busy machine may
    // make the watchdog ask for more), and one stop request.
    EXPECT_GE(instrument->CountReceived(0xBB, 0x03), 98953 + 3 + 1);
    const std::vector<uint8_t>& mem = frame->m_bufInstrumentMemory;
    EXPECT_TRUE(std::equal(mem.begin(), mem.begin() + 5145556, instrument->memory.begin()));
    EXPECT_TRUE(std::all_of(mem.begin() + 5145556, mem.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(MemoryReadTest, EscAndEnterEndTheReadWithTheStopRequest)
{
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Enter, Qt::Key_Return}) {
        SCOPED_TRACE(int(key));
        const int stopsBefore = StopRequests();
        RunWith(ID_CMD_GET_INSTRUMENT_DATA, [&](ThGetFileDlg& dlg) {
            EXPECT_TRUE(WaitFor([&] { return frame->m_nBlocksReceived > 200; }));
            dlg.show();
            QTest::keyClick(&dlg, key);
            return dlg.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
        EXPECT_TRUE(ReadStopped());
        EXPECT_TRUE(WaitFor([&] { return StopRequests() == stopsBefore + 1; }));
        EXPECT_FALSE(frame->IsLinkTimerRunning(CMainFrame::IDT_TRANSFER_WATCHDOG));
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
        EXPECT_TRUE(WaitFor([&] { return MessageCount(371) == 1; }));
        EXPECT_TRUE(ReadStopped());
        EXPECT_EQ(dlg.m_listStandards->count(), 0);
        return IDCANCEL;
    });
    EXPECT_EQ(frame->m_nTransferStalls, 5);
    EXPECT_EQ(instrument->CountReceived(0xBB, 0x03), 5);

    // One lost reply in the next read is one stall of that read only (an
    // interval that a busy machine's round trips stay well inside).
    frame->m_nTransferWatchdogMs = 300;
    instrument->memory = fewRecords();
    instrument->InjectFaultFor(0xBB, 0x03, InstrumentSimulator::Fault::Drop, 1);
    RunWith(ID_CMD_GET_INSTRUMENT_DATA, [&](ThGetFileDlg& dlg) {
        EXPECT_TRUE(WaitFor([&] { return dlg.m_listStandards->count() == 2; }, 60000));
        return IDCANCEL;
    });
    EXPECT_EQ(frame->m_nTransferStalls, 1);
    EXPECT_EQ(MessageCount(371), 1);
}

TEST_F(MemoryReadTest, AVanishedPortEndsTheReadWithTheFailureMessage)
{
    RunWith(ID_CMD_GET_INSTRUMENT_DATA, [&](ThGetFileDlg& dlg) {
        EXPECT_TRUE(WaitFor([&] { return frame->m_nBlocksReceived > 500; }));
        instrument->Vanish();
        EXPECT_TRUE(WaitFor([&] { return MessageCount(371) == 1; }));
        EXPECT_EQ(frame->m_nTransferStalls, 5);
        EXPECT_EQ(dlg.m_listStandards->count(), 0);
        return IDCANCEL;
    });
    EXPECT_TRUE(ReadStopped());
    EXPECT_EQ(dones, 0);
}
