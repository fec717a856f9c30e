// The link half of the main window: the instrument's port and its life
// cycle, the receive path, the command frames, the reply parser, the link
// timers and the measure commands F5 and F6.
//
// One calibration or measurement is outstanding at a time: a guarded
// builder clears the ready flag and starts a time-out; the reply or the
// time-out sets it again.

#include "MainFrm.h"

#include "AnsiCodec.h"
#include "AuditLog.h"
#include "Color.h"
#include "CommandIds.h"
#include "CommandRegistry.h"
#include "Haze.h"
#include "CommandTable.h"
#include "Language.h"
#include "KestrelDoc.h"
#include "LinkDialogs.h"
#include "LinkStrings.h"
#include "WriteStrings.h"
#include "Prompt.h"
#include "RECNameDlg.h"
#include "SerialPort.h"
#include "SourceColor.h"
#include "StringTable.h"

#include <QAbstractItemModel>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <cstring>

Q_LOGGING_CATEGORY(lcLink, "orvela.link")

using wire::ReplyKind;

int g_nLinkKind = 0;
QString g_strPort;
int g_nMeasureRetry = 0;
int g_nRefRetry = 0;

namespace {

// Pieces of the device information and the calibration parameters: piece p
// at 50 × p.
uint8_t g_byInfoBuffer[4000];
constexpr int kInfoPieceSize = 50;
constexpr int kDeviceInfoPieces = 4;
constexpr int kCalibrationPieces = 54;
constexpr int kReferenceBlocks = 4;

// Illuminant codes of the three haze slots: A, C, D65.
constexpr int kHazeSlotIlluminants[3] = {0, 1, 4};

} // namespace

// Hands every whole frame to the parser through the event loop, so that
// replies keep being parsed while a message box of the parser is open.
class CMainFrame::FrameQueue : public wire::FrameAssembler::Sink
{
public:
    explicit FrameQueue(CMainFrame* frame) : m_frame(frame) {}
    void OnFrame(const uint8_t* bytes, bool trailerOk) override
    {
        if (!trailerOk)
            qCInfo(lcLink) << "frame with a wrong trailer:" << QByteArray(reinterpret_cast<const char*>(bytes), 6).toHex(' ');
        CommandFrame frame;
        std::memcpy(frame.data(), bytes, frame.size());
        CMainFrame* f = m_frame;
        QMetaObject::invokeMethod(
            f, [f, frame] { f->OnInstrumentFrame(frame.data(), int(frame.size())); }, Qt::QueuedConnection);
    }
    void OnDropped(size_t count, bool partial) override
    {
        qCInfo(lcLink) << (partial ? "partial frame dropped:" : "stray bytes dropped:") << count << "bytes";
    }

private:
    CMainFrame* m_frame;
};

// --- set-up ------------------------------------------------------------------------

void CMainFrame::createLinkTimers()
{
    for (int id : {IDT_CAL_TIMEOUT, IDT_MEASURE_TIMEOUT, IDT_TRANSFER_WATCHDOG, IDT_HANDSHAKE_TIMEOUT,
                   IDT_PARTIAL_FRAME, IDT_CAL_STEP}) {
        auto* t = new QTimer(this);
        t->setSingleShot(true);
        connect(t, &QTimer::timeout, this, [this, id] { OnTimer(id); });
        m_linkTimers[size_t(id)] = t;
    }
    m_pArrivalTimer = new QTimer(this);
    m_pArrivalTimer->setSingleShot(true);
    connect(m_pArrivalTimer, &QTimer::timeout, this, [this] { OnTimer(IDT_DEVICE_ARRIVAL); });
    m_pRemovalTimer = new QTimer(this);
    m_pRemovalTimer->setSingleShot(true);
    connect(m_pRemovalTimer, &QTimer::timeout, this, [this] { OnTimer(IDT_DEVICE_REMOVAL); });

    m_pPort = new CSerialPort(this);
    connect(m_pPort, &CSerialPort::DataWaiting, this, &CMainFrame::OnPortData);
    connect(m_pPort, &CSerialPort::DeviceLost, this, [this] {
        // The first failure is the loss: the port is closed at once, which
        // drops what is queued for it, so that no write is tried again on a
        // device that is gone; the link then goes down once.
        if (m_bPortLost)
            return;
        m_bPortLost = true;
        qCWarning(lcLink) << "port" << g_strPort << "lost";
        ClosePort();
        startLinkTimer(IDT_DEVICE_REMOVAL, m_linkTimings.removalMs);
    });
    m_pPortWatcher = new CPortWatcher(this);
    connect(m_pPortWatcher, &CPortWatcher::DeviceArrived, this,
            [this] { startLinkTimer(IDT_DEVICE_ARRIVAL, m_linkTimings.arrivalMs); });
    connect(m_pPortWatcher, &CPortWatcher::DeviceRemoved, this,
            [this] { startLinkTimer(IDT_DEVICE_REMOVAL, m_linkTimings.removalMs); });
}

void CMainFrame::wireLinkHandlers()
{
    CCommandRegistry& c = Commands();
    c.SetHandler(ID_CMD_MEASURE_STANDARD, [this] { OnMeasureStandard(); });
    c.SetHandler(ID_CMD_MEASURE_SAMPLE, [this] { OnMeasureSample(); });
    c.SetHandler(ID_CMD_SINGLE_TEST, [this] { OnSingleTest(); });
    c.SetHandler(ID_CMD_AVERAGE_TEST, [this] { OnAverageTest(); });
}

void CMainFrame::startLinkTimer(int id, int ms)
{
    QTimer* t = id == IDT_DEVICE_ARRIVAL   ? m_pArrivalTimer
                : id == IDT_DEVICE_REMOVAL ? m_pRemovalTimer
                : (id >= 0 && id < int(m_linkTimers.size())) ? m_linkTimers[size_t(id)]
                                                              : nullptr;
    if (t)
        t->start(std::max(ms, 0));
}

void CMainFrame::killLinkTimer(int id)
{
    QTimer* t = id == IDT_DEVICE_ARRIVAL   ? m_pArrivalTimer
                : id == IDT_DEVICE_REMOVAL ? m_pRemovalTimer
                : (id >= 0 && id < int(m_linkTimers.size())) ? m_linkTimers[size_t(id)]
                                                              : nullptr;
    if (t)
        t->stop();
}

bool CMainFrame::IsLinkTimerRunning(int id) const
{
    const QTimer* t = id == IDT_DEVICE_ARRIVAL   ? m_pArrivalTimer
                      : id == IDT_DEVICE_REMOVAL ? m_pRemovalTimer
                      : (id >= 0 && id < int(m_linkTimers.size())) ? m_linkTimers[size_t(id)]
                                                                    : nullptr;
    return t && t->isActive();
}

// --- life cycle ----------------------------------------------------------------------

void CMainFrame::setLinkUpFlag(bool up)
{
    g_bLinkUp = up;
    GetRecordContext().m_bLinkUp = up;
    UpdateCommandUI();
}

void CMainFrame::OpenInstrumentLink()
{
    QString port;
    if (FindUsbInstrumentPort(&port) && CheckInstrumentPort(&port)) {
        g_strPort = port;
        openPort(false);
    }
    // In place of the system's device notifications: the port list is
    // compared at an interval.
    m_pPortWatcher->Start(m_linkTimings.portPollMs);
}

bool CMainFrame::openPort(bool sendFailure)
{
    if (m_pPort->Open(g_strPort) != 0) {
        if (sendFailure)
            OnLinkOpenFailed();
        else
            QMetaObject::invokeMethod(this, &CMainFrame::OnLinkOpenFailed, Qt::QueuedConnection);
        setLinkUpFlag(false);
        return false;
    }
    m_pPort->SetLineParameters();
    m_pPort->InstallReceiveNotification();
    m_bPortLost = false;
    m_assembler.Reset();
    g_nLinkKind = 1;
    OnLinkUp(g_nLinkKind);
    setLinkUpFlag(true);
    return true;
}

void CMainFrame::OnLinkUp(int kind)
{
    if (kind != 1)
        return;
    SetPaneText(3, LoadResString(IDS_USB_CONNECTED));
    SetInstrumentReady();
    // Counters start afresh with every link.
    g_nMeasureRetry = 0;
    g_nRefRetry = 0;
    m_nReadingsExpected = 0;
    m_bClarityPending = false;
    m_bSecondStep = false;
    m_lastReferenceFrame = {};
    startHandshakeStep(1, 0);
}

void CMainFrame::OnLinkDown(int code)
{
    if (code != 0)
        return;
    ClosePort();
    // Every request outstanding ends with the link: nothing is expected any
    // more and nothing is resent on the next link.
    const bool calibrationWaiting = IsLinkTimerRunning(IDT_CAL_TIMEOUT) || IsLinkTimerRunning(IDT_CAL_STEP);
    const bool readingWaiting = m_nReadingsExpected > 0 || IsLinkTimerRunning(IDT_MEASURE_TIMEOUT);
    const bool readRunning = m_bMemoryReadRunning;
    for (int id : {IDT_CAL_TIMEOUT, IDT_MEASURE_TIMEOUT, IDT_CAL_STEP, IDT_TRANSFER_WATCHDOG})
        killLinkTimer(id);
    m_nReadingsExpected = 0;
    m_nAwaitedStep = -1;
    m_bSecondStep = false;
    m_bClarityPending = false;
    g_nMeasureRetry = 0;
    m_nReplyKey = 0;
    m_nReplyBlocks = 0;
    m_bMemoryReadRunning = false;
    m_bAwaitingLastBlock = false;
    SetInstrumentReady();
    // A waiting calibration dialog reads the reply flag with both results
    // cleared below: it shows its failure at its next look.
    if (calibrationWaiting)
        m_bCalReplyArrived = 1;
    SetPaneText(3, LoadResString(IDS_NOT_CONNECTED));
    if (CKestrelDoc* doc = document()) {
        doc->SetModel(LoadResString(IDS_LINK_DISCONNECTED));
        doc->SetSerial(LoadResString(IDS_LINK_DISCONNECTED));
    }
    m_nBlackCalDone = 0;
    m_nWhiteCalDone = 0;
    m_nHandshakeStage = 0;
    killLinkTimer(IDT_HANDSHAKE_TIMEOUT);
    killLinkTimer(IDT_PARTIAL_FRAME);
    m_assembler.Reset();
    // The failures are told once the link is down (not from inside it).
    if (readingWaiting && m_pAvgDlg)
        QMetaObject::invokeMethod(
            this,
            [] {
                Prompts().MessageBox(LoadResString(IDS_MEASURE_FAILED), LoadResString(IDS_CAPTION_PROMPT),
                                     MB_OK | MB_ICONEXCLAMATION);
            },
            Qt::QueuedConnection);
    if (readRunning) {
        qCWarning(lcLink) << "memory read ended by the loss of the link at block"
                          << m_nBytesReceived / kMemoryBlockSize;
        QMetaObject::invokeMethod(
            this,
            [] { Prompts().MessageBox(LoadResString(IDS_TRANSFER_FAILED), LoadResString(IDS_CAPTION_PROMPT), MB_OK); },
            Qt::QueuedConnection);
    }
}

void CMainFrame::OnLinkOpenFailed()
{
    Prompts().MessageBox(LoadResString(IDS_NOT_CONNECTED), QString(), MB_OK | MB_ICONEXCLAMATION);
}

void CMainFrame::ClosePort()
{
    m_pPort->Close();
}

// --- receive path --------------------------------------------------------------------

void CMainFrame::OnPortData()
{
    uint8_t buffer[CSerialPort::kReadCapacity];
    FrameQueue queue(this);
    for (;;) {
        const int n = m_pPort->Read(buffer, int(sizeof buffer));
        if (n <= 0)
            break;
        m_assembler.Push(buffer, size_t(n), queue);
    }
    if (m_assembler.Pending() > 0)
        startLinkTimer(IDT_PARTIAL_FRAME, m_linkTimings.partialFrameMs);
    else
        killLinkTimer(IDT_PARTIAL_FRAME);
}

// --- timers ----------------------------------------------------------------------------

void CMainFrame::onLinkTimer(int id)
{
    switch (id) {
    case IDT_CAL_TIMEOUT:
        killLinkTimer(id);
        SetInstrumentReady();
        break;
    case IDT_MEASURE_TIMEOUT: {
        killLinkTimer(id);
        ++g_nMeasureRetry;
        if (g_nMeasureRetry < 2) {
            SetInstrumentReady();
            // The resend asks again for the same reading: whichever reply
            // comes whole first is filed, the other is dropped.
            const int expected = std::max(m_nReadingsExpected, 1);
            CKestrelDoc* doc = document();
            if (doc && doc->IsHazeModel())
                SendMeasureBD(doc->m_nHazeStandard);
            else
                SendMeasureBC(0);
            m_nReadingsExpected = expected;
        } else {
            g_nMeasureRetry = 0;
            m_nReadingsExpected = 0;
            m_nAwaitedStep = -1;
            m_bSecondStep = false;
            SetInstrumentReady();
            Prompts().MessageBox(LoadResString(IDS_MEASURE_FAILED), LoadResString(IDS_CAPTION_PROMPT),
                                 MB_OK | MB_ICONEXCLAMATION);
        }
        break;
    }
    case IDT_HANDSHAKE_TIMEOUT:
        killLinkTimer(id);
        if (m_nHandshakeStage == 0)
            break;
        if (m_nHandshakeTries < m_linkTimings.handshakeTries) {
            qCInfo(lcLink) << "handshake stage" << m_nHandshakeStage << "piece" << m_nHandshakePiece
                           << "unanswered, asking again";
            startHandshakeStep(m_nHandshakeStage, m_nHandshakePiece);
        } else {
            qCWarning(lcLink) << "handshake stage" << m_nHandshakeStage << "piece" << m_nHandshakePiece
                              << "unanswered, giving up";
            m_nHandshakeStage = 0;
            SetPaneText(3, LoadResString(IDS_HANDSHAKE_FAILED));
        }
        break;
    case IDT_PARTIAL_FRAME: {
        killLinkTimer(id);
        FrameQueue queue(this);
        m_assembler.Expire(queue);
        break;
    }
    case IDT_CAL_STEP:
        killLinkTimer(id);
        SendHazeCalibrationBC(1);
        break;
    case IDT_TRANSFER_WATCHDOG: OnTransferWatchdog(); break;
    case IDT_DEVICE_ARRIVAL:
        killLinkTimer(id);
        if (FindUsbInstrumentPort(&g_strPort) && CheckInstrumentPort(&g_strPort)) {
            if (g_bLinkUp)
                return;
            openPort(true);
        }
        break;
    case IDT_DEVICE_REMOVAL: {
        killLinkTimer(id);
        QString known;
        QString current = g_strPort;
        const bool gone = FindUsbInstrumentPort(&known) && !CheckInstrumentPort(&current);
        // The port's own device went away under it (also when a port of
        // the same name came back in the meantime).
        if (g_bLinkUp && (gone || m_bPortLost)) {
            g_nLinkKind = 0;
            OnLinkDown(0);
            setLinkUpFlag(false);
            m_pPortWatcher->Forget();
        }
        break;
    }
    default:
        break;
    }
}

// --- command frames ----------------------------------------------------------------------

void CMainFrame::writeFrame(const CommandFrame& frame)
{
    if (m_pPort->IsOpen())
        m_pPort->Write(frame.data(), int(frame.size()));
}

bool CMainFrame::sendGuarded(const CommandFrame& frame, int timerId, int ms)
{
    if (IsBusy())
        return false;
    ClearInstrumentReady();
    // The blocks of a reply count from this request on.
    m_nReplyKey = 0;
    m_nReplyBlocks = 0;
    writeFrame(frame);
    startLinkTimer(timerId, ms);
    return true;
}

namespace {

uint8_t modeByte(const CKestrelDoc* doc, bool secondStep)
{
    const int method = doc ? doc->m_nMeasureMethod : 0;
    return uint8_t(method * 2 + (secondStep ? 1 : 0));
}

} // namespace

bool CMainFrame::SendMeasureBB(int arg)
{
    const CKestrelDoc* doc = document();
    const int testMode = doc ? std::min(std::max(doc->m_nTestMode, 0), 2) : 0;
    const int method = doc ? doc->m_nMeasureMethod : 0;
    const uint8_t p3 = (doc && doc->m_nHazeMode == 1) ? modeByte(doc, m_bSecondStep) : uint8_t(method * 2 + 1);
    const bool continuation = m_bSecondStep;
    if (!sendGuarded(wire::BuildFrame(wire::kFamilyBB, 0x01, uint8_t(testMode), uint8_t(arg), p3),
                     IDT_MEASURE_TIMEOUT, m_linkTimings.measureBBTimeoutMs))
        return false;
    // The instrument echoes the step bit.
    m_nAwaitedStep = p3 & 1;
    m_nAwaitedFamily = wire::kFamilyBB;
    if (!continuation)
        ++m_nReadingsExpected;
    return true;
}

bool CMainFrame::SendMeasureBC(int step)
{
    if (!sendGuarded(wire::BuildFrame(wire::kFamilyBC, 0x02, uint8_t(step)), IDT_MEASURE_TIMEOUT,
                     m_linkTimings.measureTimeoutMs))
        return false;
    m_nAwaitedStep = step;
    m_nAwaitedFamily = wire::kFamilyBC;
    if (step == 0) {
        m_bFirstStepHeld = false;
        ++m_nReadingsExpected;
    }
    return true;
}

bool CMainFrame::SendMeasureBD(int standard)
{
    const CKestrelDoc* doc = document();
    const uint8_t p2 = (doc && doc->m_nModelCode == 0x505 && doc->m_nHazeCaliber == 1) ? 1 : 0;
    if (!sendGuarded(wire::BuildFrame(wire::kFamilyBD, 0x02, uint8_t(standard), p2), IDT_MEASURE_TIMEOUT,
                     m_linkTimings.measureTimeoutMs))
        return false;
    ++m_nReadingsExpected;
    return true;
}

bool CMainFrame::SendZeroCalibrationBC()
{
    return sendGuarded(wire::BuildFrame(wire::kFamilyBC, 0x00, 0, 0, modeByte(document(), m_bSecondStep), 1),
                       IDT_CAL_TIMEOUT, m_linkTimings.calTimeoutMs);
}

bool CMainFrame::SendHazeCalibrationBC(int step)
{
    return sendGuarded(wire::BuildFrame(wire::kFamilyBC, 0x01, uint8_t(step)), IDT_CAL_TIMEOUT,
                       m_linkTimings.calTimeoutMs);
}

bool CMainFrame::SendClarityCalibrationBC()
{
    return sendGuarded(wire::BuildFrame(wire::kFamilyBC, 0x03), IDT_CAL_TIMEOUT, m_linkTimings.calTimeoutMs);
}

bool CMainFrame::SendClarityMeasureBC()
{
    if (!sendGuarded(wire::BuildFrame(wire::kFamilyBC, 0x04), IDT_CAL_TIMEOUT, m_linkTimings.calTimeoutMs))
        return false;
    m_bClarityPending = true;
    return true;
}

bool CMainFrame::SendZeroCalibrationBD()
{
    return sendGuarded(wire::BuildFrame(wire::kFamilyBD, 0x00, 0, 0, modeByte(document(), m_bSecondStep), 1),
                       IDT_CAL_TIMEOUT, m_linkTimings.calTimeoutMs);
}

bool CMainFrame::SendHazeCalibrationBD()
{
    return sendGuarded(wire::BuildFrame(wire::kFamilyBD, 0x01), IDT_CAL_TIMEOUT, m_linkTimings.calTimeoutMs);
}

void CMainFrame::RequestDeviceInfo(int piece)
{
    writeFrame(wire::BuildFrame(wire::kFamilyBB, 0x12, uint8_t(piece)));
}

void CMainFrame::RequestCalibrationTable(int piece)
{
    writeFrame(wire::BuildFrame(wire::kFamilyBC, 0x20, uint8_t(piece)));
}

void CMainFrame::RequestReferenceData()
{
    writeFrame(wire::BuildFrame(wire::kFamilyBC, 0x19));
}

void CMainFrame::startHandshakeStep(int stage, int piece)
{
    if (stage != m_nHandshakeStage || piece != m_nHandshakePiece)
        m_nHandshakeTries = 0;
    m_nHandshakeStage = stage;
    m_nHandshakePiece = piece;
    ++m_nHandshakeTries;
    switch (stage) {
    case 1: RequestDeviceInfo(piece); break;
    case 2: RequestCalibrationTable(piece); break;
    case 3: RequestReferenceData(); break;
    default: return;
    }
    startLinkTimer(IDT_HANDSHAKE_TIMEOUT, m_linkTimings.handshakeTimeoutMs);
}

// --- reply parser ----------------------------------------------------------------------------

void CMainFrame::OnInstrumentFrame(const uint8_t* bytes, int count)
{
    // A short reply reads as zeros where it ends.
    uint8_t b[wire::kFrameSize] = {};
    std::memcpy(b, bytes, size_t(std::clamp(count, 0, wire::kFrameSize)));

    const ReplyKind kind = wire::ClassifyReply(b);
    if (kind == ReplyKind::MeasureKey) {
        if (m_bNameDialogOpen)
            return;
        const CKestrelDoc* doc = document();
        PostCommand(doc && doc->m_pStandardColor ? ID_CMD_MEASURE_SAMPLE : ID_CMD_MEASURE_STANDARD);
        return;
    }
    // Only the measure key comes without a trailer. Any other frame that
    // fails its check is lost, whatever it seems to carry: the time-out and
    // resend, the handshake's own time-out or the memory read take over.
    if (count < wire::kFrameSize || !wire::HasValidTrailer(b)) {
        ++m_nFramesRejected;
        qCInfo(lcLink) << "frame failing its check dropped:"
                       << QByteArray(reinterpret_cast<const char*>(b), 6).toHex(' ');
        if (kind == ReplyKind::BBMemoryBlock)
            OnDamagedMemoryBlock();
        return;
    }
    // A reading nobody asked for (a stray or doubled reply, line noise) is
    // not filed.
    if (wire::IsMeasurementReply(kind)) {
        const bool expected = kind == ReplyKind::BCClarityMeasure ? m_bClarityPending : m_nReadingsExpected > 0;
        if (!expected) {
            qCInfo(lcLink) << "unasked reading ignored:" << QByteArray(reinterpret_cast<const char*>(b), 6).toHex(' ');
            return;
        }
    }

    switch (kind) {
    case ReplyKind::BBMeasureError: {
        const unsigned text = b[2] == 0xFF ? IDS_MEASURE_ERROR
                              : b[2] == 0xFE ? IDS_LENS_APERTURE_MISMATCH
                                             : IDS_CAL_MEASURE_MISMATCH;
        // The reading is over: no resend follows an answer.
        killLinkTimer(IDT_MEASURE_TIMEOUT);
        m_bSecondStep = false;
        readingDone();
        Prompts().MessageBox(LoadResString(text), LoadResString(IDS_CAPTION_PROMPT), MB_OK | MB_ICONERROR);
        SetInstrumentReady();
        break;
    }
    case ReplyKind::BBReading: parseBBReading(b); break;
    case ReplyKind::BCMeasure: parseBCMeasure(b); break;
    case ReplyKind::BDMeasure: parseBDMeasure(b); break;
    case ReplyKind::BCClarityMeasure: parseBCClarity(b); break;
    case ReplyKind::BBDeviceInfo: parseDeviceInfo(b); break;
    case ReplyKind::BCCalibrationTable: parseCalibrationTable(b); break;
    case ReplyKind::BCReferenceData: parseReferenceData(b); break;
    case ReplyKind::BCZeroCal:
    case ReplyKind::BDZeroCal:
    case ReplyKind::BCHazeCal:
    case ReplyKind::BDHazeCal:
    case ReplyKind::BCClarityCal:
    case ReplyKind::BBCalibrationResult: parseCalibration(b, kind); break;
    case ReplyKind::BBNewStandardAck: OnNewStandardAck(b); break;
    case ReplyKind::BBMemoryBlock: OnMemoryBlock(b); break;
    default:
        break;
    }
}

void CMainFrame::readingDone()
{
    m_nReadingsExpected = std::max(0, m_nReadingsExpected - 1);
    g_nMeasureRetry = 0;
}

void CMainFrame::setWizardStep(int step, bool update)
{
    if (!m_pHazeDlg)
        return;
    m_pHazeDlg->m_nStep = uint8_t(step);
    if (update)
        m_pHazeDlg->UpdateStep();
}

void CMainFrame::colourPairs(int firstPair, int element, const float* pFirst, const float* pSecond,
                             int nTime, bool bothGeometries)
{
    CColor color(pFirst, pSecond, 0, 1, 0, nullptr, nTime);
    for (int k = 0; k < 3; ++k) {
        if (k > 0)
            color.SetIlluminant(kHazeSlotIlluminants[k]);
        if (bothGeometries) {
            m_arrHazeCalData[firstPair + k][0] = color.m_resSci.m_fY;
            m_arrHazeCalData[firstPair + k][1] = color.m_resSce.m_fY;
        } else {
            m_arrHazeCalData[firstPair + k][element] = color.m_resSci.m_fY;
        }
    }
}

bool CMainFrame::resultListHasColumn(const QString& caption, bool trimmed) const
{
    IViewServices* v = view();
    const QAbstractItemModel* list = v ? v->ResultListModel() : nullptr;
    if (!list)
        return false;
    for (int i = 4; i < list->columnCount(); ++i) {
        const QString text = list->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        if ((trimmed ? text.trimmed() : text) == caption)
            return true;
    }
    return false;
}

void CMainFrame::fileReading(bool rebuildForStandard, const std::function<void(CKestrelDoc&)>& asStandard,
                             const std::function<void(CKestrelDoc&)>& asSample)
{
    CKestrelDoc* doc = document();
    IViewServices* v = view();
    if (doc && IsMeasureStandard()) {
        asStandard(*doc);
        if (v) {
            if (rebuildForStandard)
                v->RebuildResultList();
            else
                v->UpdateResultRows();
            v->RefreshDisplays();
        }
    } else if (doc && doc->m_pStandardColor) {
        asSample(*doc);
        if (v) {
            v->AppendLatestSampleRows();
            v->RefreshDisplays();
        }
    } else {
        readingDone();
        SetInstrumentReady();
        Prompts().MessageBox(LoadResString(IDS_NO_STANDARD), LoadResString(IDS_CAPTION_PROMPT),
                             MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    readingDone();
    SetInstrumentReady();
}

bool CMainFrame::fileColourReading(const float* pFirst, const float* pSecond, int nTestMode, int nTime,
                                   bool rebuildForStandard)
{
    if (IsAverageMode() && m_pAvgDlg) {
        readingDone();
        SetInstrumentReady();
        m_pAvgDlg->AddMeasurement(pFirst, pSecond, nTestMode, nTime);
        return false;
    }
    fileReading(
        rebuildForStandard, [&](CKestrelDoc& d) { d.SetColorStandard(pFirst, pSecond, nTestMode, nTime); },
        [&](CKestrelDoc& d) { d.AddColorSample(pFirst, pSecond, nTestMode, nTime); });
    return true;
}

bool CMainFrame::storeBlock(const uint8_t* b, int lastBlock)
{
    const int block = b[3];
    if (block > lastBlock)
        return false;
    // A reply is whole when every one of its blocks came after its block 0;
    // a block of another reply, or one without its block 0, is dropped.
    const uint32_t key = uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2];
    if (block == 0) {
        m_nReplyKey = key;
        m_nReplyBlocks = 0;
    } else if (key != m_nReplyKey) {
        qCInfo(lcLink) << "block" << block << "without the start of its reply dropped:"
                       << QByteArray(reinterpret_cast<const char*>(b), 4).toHex(' ');
        return false;
    }
    std::memcpy(m_arrBlockBuffer + wire::kPayloadSize * block, b + wire::kPayloadOffset, wire::kPayloadSize);
    m_nReplyBlocks |= 1u << block;
    if (block != lastBlock)
        return false;
    const bool whole = m_nReplyBlocks == (2u << lastBlock) - 1;
    m_nReplyKey = 0;
    m_nReplyBlocks = 0;
    if (!whole)
        qCInfo(lcLink) << "reply" << QByteArray(reinterpret_cast<const char*>(b), 3).toHex(' ')
                       << "lost a block: not used";
    return whole;
}

bool CMainFrame::isAwaitedStep(const uint8_t* b, int step)
{
    if (step == m_nAwaitedStep && b[0] == m_nAwaitedFamily)
        return true;
    qCInfo(lcLink) << "reading of a step not awaited dropped:"
                   << QByteArray(reinterpret_cast<const char*>(b), 6).toHex(' ');
    return false;
}

void CMainFrame::parseBBReading(const uint8_t* b)
{
    const int geometry = b[2];
    if (!isAwaitedStep(b, b[4] & 1) || !storeBlock(b, geometry == 2 ? 3 : 1))
        return;
    m_nAwaitedStep = -1;
    // The reading is complete: its time-out ends here, not on its first block.
    killLinkTimer(IDT_MEASURE_TIMEOUT);
    wire::WordsToSpectrum(m_arrBlockBuffer, 0, m_arrSpectrumSCI);
    const int nTime = GetLocalTimestamp();
    CKestrelDoc* doc = document();

    if (geometry == 2) {
        wire::WordsToSpectrum(m_arrBlockBuffer, 52, m_arrSpectrumSCE);
        fileColourReading(m_arrSpectrumSCI, m_arrSpectrumSCE, 2, nTime, true);
        return;
    }
    if (IsAverageMode() && m_pAvgDlg) {
        fileColourReading(m_arrSpectrumSCI, geometry == 0 ? m_arrSpectrumSCE : m_arrSpectrumSCI, geometry, nTime,
                          false);
        return;
    }
    if (geometry == 0 && doc && doc->m_nMeasureMethod == 1 && doc->m_nHazeMode == 1) {
        if ((b[4] & 1) == 0) {
            // First step: the light through the specimen; the second step
            // follows before anything is filed.
            colourPairs(3, 0, m_arrSpectrumSCI, m_arrSpectrumSCE, nTime, false);
            SetInstrumentReady();
            std::copy_n(m_arrSpectrumSCI, 43, m_arrSavedSpectra);
            std::copy_n(m_arrSpectrumSCE, 43, m_arrSavedSpectra + 43);
            m_bSecondStep = true;
            SendMeasureBB(1);
            return;
        }
        colourPairs(3, 1, m_arrSpectrumSCI, m_arrSpectrumSCE, nTime, false);
        m_bSecondStep = false;
        setWizardStep(4);
        std::copy_n(m_arrSavedSpectra, 43, m_arrSpectrumSCI);
        std::copy_n(m_arrSavedSpectra + 43, 43, m_arrSpectrumSCE);
    }
    fileColourReading(m_arrSpectrumSCI, m_arrSpectrumSCI, geometry, nTime, false);
}

void CMainFrame::parseBCMeasure(const uint8_t* b)
{
    const int step = b[2];
    if (step > 1 || !isAwaitedStep(b, step) || !storeBlock(b, 1))
        return;
    CKestrelDoc* doc = document();
    const bool referencePass = doc && doc->m_nHazeStandard == 1 && !m_bSecondSamplePass;
    if (step == 1 && !referencePass && !m_bFirstStepHeld) {
        // Not a reading of this press: its time-out stays to resend it.
        qCInfo(lcLink) << "second step without the first of its reading dropped";
        return;
    }
    m_nAwaitedStep = -1;
    killLinkTimer(IDT_MEASURE_TIMEOUT);
    wire::WordsToVisibleSpectrum(m_arrBlockBuffer, m_arrSpectrumSCI);
    const int nTime = GetLocalTimestamp();
    if (!doc)
        return;

    if (referencePass) {
        // Reference pass of the haze test.
        std::copy_n(m_arrSpectrumSCI, 43, m_arrCalSpectrum1);
        colourPairs(0, 0, m_arrSpectrumSCI, m_arrSpectrumSCE, nTime, false);
        readingDone();
        SetInstrumentReady();
        setWizardStep(4);
        return;
    }
    if (step == 0) {
        std::copy_n(m_arrSpectrumSCI, 43, m_arrSavedSpectra);
        m_bFirstStepHeld = true;
        SetInstrumentReady();
        SendMeasureBC(1);
        return;
    }
    m_bFirstStepHeld = false;
    std::copy_n(m_arrSpectrumSCI, 43, m_arrSavedSpectra + 43);
    setWizardStep(doc->m_nHazeStandard == 1 ? 5 : 4);
    if (!fileColourReading(m_arrSavedSpectra, m_arrSavedSpectra + 43, 0, nTime, false))
        return;

    // Clarity follows for the type that measures it, when the list shows it.
    if (doc->m_nModelCode == kModelSpectral3 && resultListHasColumn(QStringLiteral("Clarity"), false)) {
        Prompts().MessageBox(LoadResString(IDS_CLARITY_PORT_PROMPT), LoadResString(IDS_CAPTION_PROMPT),
                             MB_OK | MB_ICONINFORMATION);
        SendClarityMeasureBC();
    }
}

void CMainFrame::parseBDMeasure(const uint8_t* b)
{
    killLinkTimer(IDT_MEASURE_TIMEOUT);
    CKestrelDoc* doc = document();
    if (!doc)
        return;
    const float a = float(wire::ReadInt32(b, 6) * 0.0001);
    const float t = float(wire::ReadInt32(b, 10) * 0.0001);
    std::fill_n(m_arrSpectrumSCI, 43, 0.0f);
    std::fill_n(m_arrSpectrumSCE, 43, 0.0f);
    const bool iso = doc->m_nHazeStandard == 1;

    if (b[3] == 0xFB) {
        // The instrument computed haze and total transmittance itself.
        m_bHazeFromInstrument = true;
        m_fInstrumentHaze = float(wire::ReadInt32(b, 6) / 100.0);
        m_fInstrumentTransmittance = float(wire::ReadInt32(b, 10) / 100.0);
    } else {
        for (int k = 3; k < 6; ++k) {
            m_arrHazeCalData[k][0] = a;
            m_arrHazeCalData[k][1] = t;
        }
        // This reading's haze and total transmittance from the pairs (slot
        // C), not those of an earlier reply.
        const float d = doc->IsHazeModel() ? m_fZeroCalValue : 0.0f;
        const float T1 = m_arrHazeCalData[1][0] - d, T3 = m_arrHazeCalData[1][1] - d;
        const float T2 = m_arrHazeCalData[4][0] - d, T4 = m_arrHazeCalData[4][1] - d;
        m_fInstrumentHaze = HazeFromReadings(1, T1, T2, T3, T4, HazeCorrectionFor(doc->m_calParams, iso ? 1 : 0), !iso);
        m_fInstrumentTransmittance = TotalTransFromReadings(T1, T2);
        if (m_pHazeDlg) {
            setWizardStep(iso ? 5 : 4, false);
            if (m_pAvgDlg) {
                SetInstrumentReady();
                if (!iso) {
                    readingDone();
                    return;
                }
            } else {
                m_pHazeDlg->UpdateStep();
            }
        }
    }
    const int nTime = GetLocalTimestamp();
    if (m_pAvgDlg) {
        readingDone();
        SetInstrumentReady();
        m_pAvgDlg->AddHazeMeasurement(m_fInstrumentHaze, m_fInstrumentTransmittance, nTime);
        return;
    }
    fileReading(
        false, [&](CKestrelDoc& d) { d.SetHazeStandard(m_fInstrumentHaze, m_fInstrumentTransmittance, nTime); },
        [&](CKestrelDoc& d) {
            if (IsAverageMode())
                d.AddHazeSample(m_fAvgHaze, m_fAvgTransmittance, nTime);
            else
                d.AddHazeSample(m_fInstrumentHaze, m_fInstrumentTransmittance, nTime);
        });
}

void CMainFrame::parseBCClarity(const uint8_t* b)
{
    killLinkTimer(IDT_CAL_TIMEOUT);
    m_bClarityPending = false;
    const float clarity = float(wire::ReadInt32(b, 13) / 100.0);
    CKestrelDoc* doc = document();
    IViewServices* v = view();
    if (doc) {
        bool changed = false;
        if (doc->m_pCurrentColor == doc->m_pStandardColor && doc->m_pStandard) {
            doc->m_pStandard->m_fClarity = clarity;
            if (doc->m_pCurrentColor)
                doc->m_pCurrentColor->m_fClarity = clarity;
            changed = doc->m_pStandardColor != nullptr;
        } else if (!doc->m_listSamples.isEmpty()) {
            doc->m_listSamples.last()->m_fClarity = clarity;
            changed = true;
        }
        if (changed && v) {
            v->RebuildResultList();
            v->RefreshDisplays();
        }
    }
    SetInstrumentReady();
}

void CMainFrame::parseCalibration(const uint8_t* b, ReplyKind kind)
{
    const auto failed = [] {
        Prompts().MessageBox(LoadResString(IDS_CAL_FAILED), LoadResString(IDS_CAPTION_PROMPT),
                             MB_OK | MB_ICONERROR);
    };
    const auto succeeded = [] {
        Prompts().MessageBox(LoadResString(IDS_CAL_SUCCESS), LoadResString(IDS_CAPTION_PROMPT), MB_OK);
    };
    switch (kind) {
    case ReplyKind::BDZeroCal:
        m_fZeroCalValue = float(wire::ReadInt32(b, 6) * 0.0001);
        [[fallthrough]];
    case ReplyKind::BCZeroCal:
        // Both families end their time-out with the reply.
        killLinkTimer(IDT_CAL_TIMEOUT);
        m_bCalReplyArrived = 1;
        SetInstrumentReady();
        if (b[5] == 1) {
            m_nBlackCalDone = 1;
            setWizardStep(1);
        } else {
            m_nBlackCalDone = 0;
            failed();
        }
        break;
    case ReplyKind::BCHazeCal: {
        const int step = b[2];
        if (step > 1 || !storeBlock(b, 1))
            return;
        killLinkTimer(IDT_CAL_TIMEOUT);
        float spectrum[43];
        wire::WordsToVisibleSpectrum(m_arrBlockBuffer, spectrum);
        std::copy_n(spectrum, 43, m_arrSpectrumSCI);
        colourPairs(0, step, m_arrSpectrumSCI, m_arrSpectrumSCE, GetLocalTimestamp(), false);
        if (step == 0) {
            std::copy_n(spectrum, 43, m_arrCalSpectrum1);
            SetInstrumentReady();
            // The instrument needs a moment before the second step.
            startLinkTimer(IDT_CAL_STEP, m_linkTimings.calStepMs);
        } else {
            std::copy_n(spectrum, 43, m_arrCalSpectrum2);
            m_bCalReplyArrived = 1;
            m_nBlackCalDone = 1;
            m_nWhiteCalDone = 1;
            SetInstrumentReady();
            setWizardStep(3);
        }
        break;
    }
    case ReplyKind::BDHazeCal: {
        killLinkTimer(IDT_CAL_TIMEOUT);
        const float a = float(wire::ReadInt32(b, 6) * 0.0001);
        const float t = float(wire::ReadInt32(b, 10) * 0.0001);
        for (int k = 0; k < 3; ++k) {
            m_arrHazeCalData[k][0] = a;
            m_arrHazeCalData[k][1] = t;
        }
        // A failure is reported as the 0 % calibration reports one: the
        // reply arrived and the calibration is not done.
        m_bCalReplyArrived = 1;
        SetInstrumentReady();
        if (b[5] != 0) {
            m_nWhiteCalDone = 1;
            setWizardStep(3);
        } else {
            m_nWhiteCalDone = 0;
            failed();
        }
        break;
    }
    case ReplyKind::BCClarityCal:
        killLinkTimer(IDT_CAL_TIMEOUT);
        m_bCalReplyArrived = 1;
        succeeded();
        SetInstrumentReady();
        break;
    case ReplyKind::BBCalibrationResult: {
        m_bCalReplyArrived = 1;
        const bool ok = b[6] == 1;
        if (b[1] == 0x15) {
            if (ok) {
                succeeded();
                m_nWhiteCalDone = 1;
            } else {
                failed();
            }
            break;
        }
        int& done = b[1] == 0x10 ? m_nBlackCalDone : m_nWhiteCalDone;
        if (ok) {
            if (m_pHazeDlg)
                setWizardStep(b[1] == 0x10 ? 1 : 2);
            else
                succeeded();
            done = 1;
        } else {
            done = 0;
            failed();
        }
        break;
    }
    default:
        break;
    }
}

bool CMainFrame::gatherHandshakePiece(const uint8_t* b, int pieceCount, int stage)
{
    const int piece = b[2];
    if (piece >= pieceCount)
        return false;
    // Only the piece the handshake asks for now: a stray or late piece would
    // complete a record from a buffer that holds something else.
    if (m_nHandshakeStage != stage || piece != m_nHandshakePiece) {
        qCInfo(lcLink) << "handshake piece" << piece << "of stage" << stage << "not asked for, dropped";
        return false;
    }
    std::memcpy(g_byInfoBuffer + kInfoPieceSize * piece, b + 5, kInfoPieceSize);
    if (piece < pieceCount - 1) {
        startHandshakeStep(stage, piece + 1);
        return false;
    }
    return true;
}

void CMainFrame::parseDeviceInfo(const uint8_t* b)
{
    if (!gatherHandshakePiece(b, kDeviceInfoPieces, 1))
        return;
    if (CKestrelDoc* doc = document()) {
        DeviceInfoRecord info;
        std::memcpy(&info, g_byInfoBuffer, sizeof info);
        doc->SetDeviceInfo(info);
        const auto text = [](const char* s, size_t n) {
            return AnsiDecode(QByteArray(s, qsizetype(strnlen(s, n))));
        };
        doc->SetModel(text(info.m_szModel, sizeof info.m_szModel));
        doc->SetSerial(text(info.m_szSerial, sizeof info.m_szSerial));
    }
    ShowDeviceInfo();
    startHandshakeStep(2, 0);
}

void CMainFrame::parseCalibrationTable(const uint8_t* b)
{
    if (!gatherHandshakePiece(b, kCalibrationPieces, 2))
        return;
    if (CKestrelDoc* doc = document()) {
        CalibrationParameterBlock params;
        std::memcpy(&params, g_byInfoBuffer, sizeof params);
        doc->SetCalibrationParameters(params);
    }
    SetInstrumentReady();
    startHandshakeStep(3, 0);
}

void CMainFrame::parseReferenceData(const uint8_t* b)
{
    const int block = b[3];
    if (block >= kReferenceBlocks)
        return;
    // The instrument sometimes sends a block twice: ask for the data again,
    // and after the third time ask the user to calibrate.
    if (std::memcmp(b, m_lastReferenceFrame.data(), m_lastReferenceFrame.size()) == 0) {
        ++g_nRefRetry;
        if (g_nRefRetry > 2) {
            Prompts().MessageBox(LoadResString(IDS_CALIBRATE_AGAIN), LoadResString(IDS_CALIBRATE_AGAIN_CAPTION),
                                 MB_OK);
            return;
        }
        startHandshakeStep(3, 0);
        return;
    }
    std::memcpy(m_lastReferenceFrame.data(), b, m_lastReferenceFrame.size());
    if (!storeBlock(b, kReferenceBlocks - 1)) {
        if (m_nHandshakeStage == 3)
            startLinkTimer(IDT_HANDSHAKE_TIMEOUT, m_linkTimings.handshakeTimeoutMs);
        return;
    }
    wire::WordsToSpectrum(m_arrBlockBuffer, 0, m_arrSpectrumSCI);
    wire::WordsToSpectrum(m_arrBlockBuffer, 52, m_arrSpectrumSCE);
    colourPairs(0, 0, m_arrSpectrumSCI, m_arrSpectrumSCE, 0, true);
    SetInstrumentReady();
    if (m_nHandshakeStage == 3) {
        m_nHandshakeStage = 0;
        killLinkTimer(IDT_HANDSHAKE_TIMEOUT);
    }
}

// --- measure commands ----------------------------------------------------------------------

void CMainFrame::OnMeasureStandard()
{
    measure(true);
}

void CMainFrame::OnMeasureSample()
{
    measure(false);
}

void CMainFrame::measure(bool standard)
{
    LogInfo(LoadResString(standard ? IDS_LOG_MEASURE_STANDARD : IDS_LOG_MEASURE_SAMPLE));
    if (IsBusy())
        return;
    CKestrelDoc* doc = document();
    if (!doc)
        return;
    if (doc->m_nModelCode == kModelSpectral3 && resultListHasColumn(QStringLiteral("Clarity"), true))
        Prompts().MessageBox(LoadResString(IDS_HAZE_PORT_PROMPT), LoadResString(IDS_CAPTION_PROMPT),
                             MB_OK | MB_ICONINFORMATION);
    // The haze calibration first (the ISO haze test calibrates in its own
    // steps).
    if ((doc->IsHazeModel() || doc->m_nHazeStandard == 0) && m_nWhiteCalDone == 0) {
        RunWhiteCalibrationDialog();
        if (m_nWhiteCalDone == 0)
            return;
    }
    SetMeasureStandard(standard);
    if (!standard && !doc->m_pStandardColor) {
        Prompts().MessageBox(LoadResString(IDS_MEASURE_STANDARD_FIRST), LoadResString(IDS_CAPTION_PROMPT),
                             MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!m_pAvgDlg && (standard || !m_bAutoNameSamples)) {
        m_nNameKind = standard ? 2 : 0;
        m_bNameDialogOpen = true;
        CRECName dialog(m_strStandardName, m_strSampleName, m_bAutoNameSamples, m_nNameKind);
        const int result = Prompts().RunModal(dialog);
        m_bNameDialogOpen = false;
        if (result != IDOK)
            return;
    }
    if (m_bAverageMode)
        RunAveragedMeasurement();
    else if (doc->m_nHazeStandard == 0)
        doc->IsHazeModel() ? SendMeasureBD(0) : SendMeasureBC(0);
    else if (doc->IsHazeModel())
        SendMeasureBD(1);
    else
        RunHazeWizard();
}

void CMainFrame::OnSingleTest()
{
    LogInfo(LoadResString(IDS_LOG_SINGLE_TEST));
    m_bAverageMode = false;
    UpdateCommandUI();
}

void CMainFrame::OnAverageTest()
{
    LogInfo(LoadResString(IDS_LOG_AVERAGE_TEST));
    m_bAverageMode = true;
    UpdateCommandUI();
}
