// The instrument memory read (BB 03, timer 8) and the record list dialog
// that shows it, and the Open command that shows a file in the same dialog.
//
// The read asks for one block at a time. Each reply is stored at the block
// number it carries; only the awaited block moves the read on, so a late
// reply and the watchdog's repeated request never count one block twice.

#include "MainFrm.h"

#include "AuditLog.h"
#include "CommandIds.h"
#include "CommandRegistry.h"
#include "CommandTable.h"
#include "KestrelDoc.h"
#include "Language.h"
#include "Prompt.h"
#include "RecordListBase.h"
#include "WriteStrings.h"
#include "SerialPort.h"
#include "StringTable.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>

#include <algorithm>
#include <cstring>

namespace {

Q_LOGGING_CATEGORY(lcMemory, "orvela.link.memory")

constexpr unsigned IDS_LOG_OPEN_GET_DATA = 207;
constexpr unsigned IDS_LOG_CLOSE_GET_DATA = 208;
constexpr unsigned IDS_OPEN_FILTER = 32875;       // "色差文件(*.cpx)|*.cpx|(*.lus)|*.lus|"
constexpr int kStopBlock = 0xFFFFFF;
// What the dialog's Esc sets: the next request is the stop request.
constexpr int kBlocksWhenStopped = 2000000;
// 100 slots of 51,456 bytes. The blocks 0 to 98,952 hold all but the last 44
// bytes; block 98,953 holds those 44 and padding.
constexpr int kMemoryImageBytes = 100 * 51456;
constexpr int kPaddedBlock = CMainFrame::kLastMemoryBlock + 1;

} // namespace

void CMainFrame::wireMemoryHandlers()
{
    CCommandRegistry& c = Commands();
    c.SetHandler(ID_CMD_GET_INSTRUMENT_DATA, [this] { OnGetInstrumentData(); });
    c.SetHandler(ID_CMD_OPEN, [this] { OnOpen(); });
}

void CMainFrame::RequestMemoryBlock()
{
    const int block = m_bAwaitingLastBlock                       ? kPaddedBlock
                      : m_nBlocksReceived > kLastMemoryBlock ? kStopBlock
                                                             : m_nBytesReceived / kMemoryBlockSize;
    m_pLink->WriteFrame(
        wire::BuildFrame(wire::kFamilyBB, 0x03, uint8_t(block >> 16), uint8_t(block >> 8), uint8_t(block)));
    // The read is paced by the round trip: the request leaves at once.
    m_pLink->Flush();
}

void CMainFrame::OnGetInstrumentData()
{
    LogInfo(LoadResString(IDS_LOG_OPEN_GET_DATA));
    // Every read starts afresh: counters, stalls and the image.
    m_nBlocksReceived = 0;
    m_nBytesReceived = 0;
    m_nTransferStalls = 0;
    m_nLastBytesSeen = 0;
    m_bTransferDonePosted = false;
    m_bAwaitingLastBlock = false;
    m_bufInstrumentMemory.assign(size_t(kMemoryBufferSize), 0);
    // Records read from the instrument come from no file.
    if (CKestrelDoc* doc = document())
        doc->m_strOpenPath.clear();

    runRecordList(true, {});
    LogInfo(LoadResString(IDS_LOG_CLOSE_GET_DATA));
}

void CMainFrame::runRecordList(bool memoryRead, const std::function<bool(CRecordListBase&)>& load)
{
    std::unique_ptr<CRecordListBase> dlg = m_fnCreateRecordList ? m_fnCreateRecordList() : nullptr;
    if (!dlg)
        return;
    if (load && !load(*dlg))
        return;
    if (memoryRead) {
        dlg->m_pImage = m_bufInstrumentMemory.data();
        dlg->m_fnStopRead = [this] { StopMemoryRead(); };
    }
    dlg->OnInitDialog();
    m_pGetFileDlg = dlg.get();
    if (memoryRead) {
        m_bMemoryReadRunning = true;
        m_lastBlockClock.invalidate();
        RequestMemoryBlock();
        // The watchdog runs from the first request: a lost block 0 is asked
        // for again like any other.
        m_pLink->startLinkTimer(CInstrumentLink::IDT_TRANSFER_WATCHDOG, m_pLink->m_timings.transferWatchdogMs);
    }
    Prompts().RunModal(*dlg);
    m_pGetFileDlg = nullptr;
    // However the dialog ended, a read still running ends here.
    if (memoryRead)
        StopMemoryRead();
}

void CMainFrame::StopMemoryRead()
{
    if (!m_bMemoryReadRunning)
        return;
    m_bMemoryReadRunning = false;
    m_bAwaitingLastBlock = false;
    m_pLink->killLinkTimer(CInstrumentLink::IDT_TRANSFER_WATCHDOG);
    m_nBlocksReceived = kBlocksWhenStopped;
    RequestMemoryBlock();
}

void CMainFrame::finishMemoryRead()
{
    m_pLink->killLinkTimer(CInstrumentLink::IDT_TRANSFER_WATCHDOG);
    m_bMemoryReadRunning = false;
    m_bAwaitingLastBlock = false;
    RequestMemoryBlock();   // the stop request
    CRecordListBase* dlg = m_pGetFileDlg;
    if (dlg && !m_bTransferDonePosted) {
        m_bTransferDonePosted = true;
        QMetaObject::invokeMethod(dlg, [dlg] { dlg->OnMemoryReadDone(); }, Qt::QueuedConnection);
    }
}

void CMainFrame::OnDamagedMemoryBlock()
{
    // The block is not stored: the awaited one is asked for again at once.
    if (m_bMemoryReadRunning)
        RequestMemoryBlock();
}

void CMainFrame::OnMemoryBlock(const uint8_t* b)
{
    const int n = b[2] << 16 | b[3] << 8 | b[4];
    if (m_bAwaitingLastBlock && m_bMemoryReadRunning && n > kLastMemoryBlock) {
        // The padded block: its first 44 bytes end the image. Any other
        // answer is the instrument refusing it: the read ends with what it has.
        if (n == kPaddedBlock) {
            const size_t at = size_t(kPaddedBlock) * kMemoryBlockSize;
            std::memcpy(m_bufInstrumentMemory.data() + at, b + wire::kPayloadOffset,
                        size_t(kMemoryImageBytes) - at);
            ++m_nBlocksReceived;
            m_nBytesReceived += kMemoryImageBytes - int(at);
        } else {
            qCInfo(lcMemory) << "padded block refused:" << n;
        }
        finishMemoryRead();
        return;
    }
    if (n == kStopBlock)
        return;
    if (n > kLastMemoryBlock) {
        qCInfo(lcMemory) << "memory block" << n << "out of range ignored";
        return;
    }
    if (m_bufInstrumentMemory.size() < size_t(kMemoryBufferSize))
        return;  // no read was ever started
    std::memcpy(m_bufInstrumentMemory.data() + size_t(n) * kMemoryBlockSize, b + wire::kPayloadOffset,
                size_t(kMemoryBlockSize));
    // Only the awaited block moves the read on; a repeated or stray one is
    // stored where it belongs and asks for nothing.
    if (!m_bMemoryReadRunning || n != m_nBytesReceived / kMemoryBlockSize)
        return;
    ++m_nBlocksReceived;
    m_nBytesReceived += kMemoryBlockSize;
    CRecordListBase* dlg = m_pGetFileDlg;
    if (m_nBlocksReceived > kLastMemoryBlock) {
        // Every whole block is in: the padded one follows, watched by one
        // full watchdog interval.
        m_bAwaitingLastBlock = true;
        m_pLink->killLinkTimer(CInstrumentLink::IDT_TRANSFER_WATCHDOG);
        m_lastBlockClock.start();
        m_pLink->startLinkTimer(CInstrumentLink::IDT_TRANSFER_WATCHDOG, m_pLink->m_timings.transferWatchdogMs);
        RequestMemoryBlock();
        return;
    }
    if (!dlg)
        return;
    // The watchdog counts from this block: instead of restarting its timer
    // for every block, it looks at the time of the last one when it runs.
    m_lastBlockClock.start();
    if (!m_pLink->IsTimerRunning(CInstrumentLink::IDT_TRANSFER_WATCHDOG))
        m_pLink->startLinkTimer(CInstrumentLink::IDT_TRANSFER_WATCHDOG, m_pLink->m_timings.transferWatchdogMs);
    // The bar moves in tens of blocks.
    if (m_nBlocksReceived % 10 == 0) {
        const int position = m_nBlocksReceived / 10;
        QMetaObject::invokeMethod(dlg, [dlg, position] { dlg->OnMemoryReadProgress(position); },
                                  Qt::QueuedConnection);
    }
    RequestMemoryBlock();
}

void CMainFrame::OnTransferWatchdog()
{
    m_pLink->killLinkTimer(CInstrumentLink::IDT_TRANSFER_WATCHDOG);
    if (!m_bMemoryReadRunning)
        return;
    // Not yet the full interval after the last block: wait for the rest.
    if (m_lastBlockClock.isValid()) {
        const qint64 since = m_lastBlockClock.elapsed();
        if (since < m_pLink->m_timings.transferWatchdogMs) {
            m_pLink->startLinkTimer(CInstrumentLink::IDT_TRANSFER_WATCHDOG, int(m_pLink->m_timings.transferWatchdogMs - since));
            return;
        }
    }
    if (m_bAwaitingLastBlock) {
        qCInfo(lcMemory) << "padded block not answered: the read ends without it";
        finishMemoryRead();
        return;
    }
    if (m_nLastBytesSeen == m_nBytesReceived)
        ++m_nTransferStalls;
    if (m_nTransferStalls > 4) {
        qCWarning(lcMemory) << "memory read stalled at block" << m_nBytesReceived / kMemoryBlockSize;
        m_bMemoryReadRunning = false;
        Prompts().MessageBox(LoadResString(IDS_TRANSFER_FAILED), LoadResString(IDS_CAPTION_PROMPT), MB_OK);
        return;
    }
    RequestMemoryBlock();
    m_nLastBytesSeen = m_nBytesReceived;
    m_pLink->startLinkTimer(CInstrumentLink::IDT_TRANSFER_WATCHDOG, m_pLink->m_timings.transferWatchdogMs);
}

// --- files ----------------------------------------------------------------------------

void CMainFrame::OnOpen()
{
    CKestrelDoc* doc = document();
    if (doc && doc->IsDirty()) {
        const int answer = Prompts().MessageBox(LoadResString(IDS_ASK_SAVE_CHANGES), LoadResString(IDS_CAPTION_PROMPT),
                                                MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return;
        if (answer == IDYES && !doc->SaveAs(true))
            return;
    }
    const QString path = Prompts().GetOpenFileName(QString(), QString(), LoadResString(IDS_OPEN_FILTER));
    if (path.isEmpty())
        return;
    OpenRecordFile(path);
}

void CMainFrame::OpenRecordFile(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    const bool archive = ext == QLatin1String("lus");
    if (!archive && ext != QLatin1String("cpx")) {
        // No reader takes it: said as for a damaged file, and nothing opens.
        AfxMessageBox(LoadResString(IDS_FILE_DAMAGED).arg(QDir::toNativeSeparators(path)),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CKestrelDoc* doc = document();
    runRecordList(false, [doc, &path, archive](CRecordListBase& dlg) {
        if (!(archive ? dlg.LoadArchiveFile(path) : dlg.LoadJsonFile(path)))
            return false;
        if (doc)
            doc->m_strOpenPath = path;
        return true;
    });
}
