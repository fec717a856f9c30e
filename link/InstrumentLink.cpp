#include "InstrumentLink.h"

#include "Color.h"
#include "Haze.h"
#include "LinkLog.h"
#include "SerialPort.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

using wire::ReplyKind;

namespace {

// Illuminant codes of the three haze slots: A, C, D65.
constexpr int kHazeSlotIlluminants[3] = {0, 1, 4};

constexpr unsigned IDS_MEASURE_ERROR = 141;
constexpr unsigned IDS_LENS_APERTURE_MISMATCH = 142;
constexpr unsigned IDS_CAL_MEASURE_MISMATCH = 143;
constexpr unsigned IDS_MEASURE_FAILED = 376;

} // namespace

// Hands every whole frame to the parser through the event loop, so that
// replies keep being parsed while a message box is open.
class CInstrumentLink::FrameQueue : public wire::FrameAssembler::Sink
{
public:
    explicit FrameQueue(CInstrumentLink* link) : m_link(link) {}
    void OnFrame(const uint8_t* bytes, bool trailerOk) override
    {
        if (!trailerOk)
            qCInfo(lcLink) << "frame with a wrong trailer:" << FrameHead(bytes, 6);
        CommandFrame frame;
        std::memcpy(frame.data(), bytes, frame.size());
        CInstrumentLink* l = m_link;
        // A frame read on a link that is lost meanwhile answers nothing on
        // the next one: it is dropped.
        const uint64_t generation = l->m_nLinkGeneration;
        QMetaObject::invokeMethod(
            l,
            [l, frame, generation] {
                if (generation != l->m_nLinkGeneration) {
                    qCInfo(lcLink) << "frame read before the link was lost dropped:" << FrameHead(frame.data(), 6);
                    return;
                }
                l->OnInstrumentFrame(frame.data(), int(frame.size()));
            },
            Qt::QueuedConnection);
    }
    void OnDropped(size_t count, bool partial) override
    {
        qCInfo(lcLink) << (partial ? "partial frame dropped:" : "stray bytes dropped:") << count << "bytes";
    }

private:
    CInstrumentLink* m_link;
};

// What the request line asks of the link.
class CInstrumentLink::LineOwner final : public CRequestLine::Owner
{
public:
    explicit LineOwner(CInstrumentLink& link) : m_link(link) {}
    bool LineIsUp() const override { return m_link.IsUp(); }
    void WriteFrame(const CommandFrame& frame) override { m_link.WriteFrame(frame); }
    void ReadingFailed() override
    {
        m_link.m_bSecondStep = false;
        m_link.pressFailed(IDS_MEASURE_FAILED);
    }
    void CalibrationFinished(Calibration kind, CalResult result) override
    {
        emit m_link.calibrationFinished(kind, result);
    }

private:
    CInstrumentLink& m_link;
};

// What a new standard on its way asks of the link, and tells it.
class CInstrumentLink::StandardsOwner final : public CNewStandardTransfer::Owner
{
public:
    explicit StandardsOwner(CInstrumentLink& link) : m_link(link) {}
    bool LineIsUp() const override { return m_link.IsUp(); }
    void WriteFrame(const CommandFrame& frame) override { m_link.WriteFrame(frame); }
    void Stored() override { emit m_link.newStandardStored(); }
    void Refused(int reason) override { emit m_link.newStandardRefused(reason); }
    void NotAcknowledged() override { emit m_link.newStandardNotAcknowledged(false); }

private:
    CInstrumentLink& m_link;
};

// What the handshake asks of the link, and tells it.
class CInstrumentLink::HandshakeOwner final : public CHandshake::Owner
{
public:
    explicit HandshakeOwner(CInstrumentLink& link) : m_link(link) {}
    void WriteFrame(const CommandFrame& frame) override { m_link.WriteFrame(frame); }
    void DeviceInfoPieceAsked(int piece) override { m_link.m_line.HandshakePieceAsked(piece); }
    void ReferenceDataAsked() override { m_link.m_line.ReferenceDataAsked(); }
    void DeviceInfoArrived(const DeviceInfoRecord& info) override
    {
        emit m_link.deviceInfoArrived(info);
        // A calibration that waited for the instrument's type goes out in
        // its family.
        const bool hazeOnly = info.m_nTypeCode >= kModelHazeFirst && info.m_nTypeCode <= kModelHazeLast;
        m_link.m_line.FamilyKnown(hazeOnly ? wire::kFamilyBD : wire::kFamilyBC);
    }
    void CalibrationParametersArrived(const CalibrationParameterBlock& params) override
    {
        emit m_link.calibrationParametersArrived(params);
    }
    void ReferenceDataArrived(const uint8_t* blocks) override { m_link.takeReferenceData(blocks); }
    void Ended() override
    {
        m_link.m_line.HandshakeEnded();
        emit m_link.handshakeEnded();
    }
    void Failed() override { emit m_link.handshakeFailed(); }
    void CalibrateAgain() override { emit m_link.calibrateAgain(); }

private:
    CInstrumentLink& m_link;
};

// What the memory read asks of the link, and tells it.
class CInstrumentLink::MemoryOwner final : public CMemoryRead::Owner
{
public:
    explicit MemoryOwner(CInstrumentLink& link) : m_link(link) {}
    void WriteFrame(const CommandFrame& frame) override { m_link.WriteFrame(frame); }
    void Flush() override { m_link.Flush(); }
    void Progress(int position) override { emit m_link.memoryReadProgress(position); }
    void Done() override { emit m_link.memoryReadDone(); }
    void Stalled() override { emit m_link.memoryReadFailed(false); }

private:
    CInstrumentLink& m_link;
};

// The event loop's time: one clock reads it for every wait of the link, and
// each wait's wake-up call is a timer of its own.
class CInstrumentLink::LoopClocks final : public LinkClock::Source
{
public:
    explicit LoopClocks(QObject* context) : m_context(context) { m_elapsed.start(); }
    std::unique_ptr<LinkClock> Make(std::function<void()> wake) override
    {
        return std::make_unique<Clock>(m_elapsed, m_context, std::move(wake));
    }

private:
    class Clock final : public LinkClock
    {
    public:
        Clock(const QElapsedTimer& elapsed, QObject* context, std::function<void()> wake) : m_elapsed(elapsed)
        {
            m_timer.setSingleShot(true);
            m_timer.setTimerType(Qt::PreciseTimer);
            QObject::connect(&m_timer, &QTimer::timeout, context, std::move(wake));
        }
        int64_t Now() const override { return m_elapsed.elapsed(); }
        void WakeAt(int64_t when) override
        {
            if (when < 0)
                m_timer.stop();
            else
                m_timer.start(int(std::clamp<int64_t>(when - Now(), 0, std::numeric_limits<int>::max())));
        }

    private:
        const QElapsedTimer& m_elapsed;
        QTimer m_timer;
    };
    QElapsedTimer m_elapsed;
    QObject* m_context;
};

CInstrumentLink::Clocks CInstrumentLink::makeClocks(LinkClock::Source& source)
{
    Clocks c;
    c.line = source.Make([this] { m_line.Wake(); });
    c.handshake = source.Make([this] { m_handshake.Wake(); });
    c.memory = source.Make([this] { m_memory.Wake(); });
    c.standards = source.Make([this] { m_standards.Wake(); });
    c.partialFrame = source.Make([this] { partialFrameOver(); });
    return c;
}

void CInstrumentLink::useClocks(LinkClock::Source& source)
{
    Clocks c = makeClocks(source);
    m_line.SetClock(*c.line);
    m_handshake.SetClock(*c.handshake);
    m_memory.SetClock(*c.memory);
    m_standards.SetClock(*c.standards);
    m_partialFrame.SetClock(*c.partialFrame);
    m_clocks = std::move(c);
}

CInstrumentLink::CInstrumentLink(QObject* parent)
    : QObject(parent), m_pLoopClocks(std::make_unique<LoopClocks>(this)), m_clocks(makeClocks(*m_pLoopClocks)),
      m_partialFrame(*m_clocks.partialFrame), m_pLineOwner(std::make_unique<LineOwner>(*this)),
      m_line(*m_pLineOwner, *m_clocks.line, m_timings.line),
      m_pHandshakeOwner(std::make_unique<HandshakeOwner>(*this)),
      m_handshake(*m_pHandshakeOwner, *m_clocks.handshake, m_timings.handshake),
      m_pMemoryOwner(std::make_unique<MemoryOwner>(*this)),
      m_memory(*m_pMemoryOwner, *m_clocks.memory, m_timings.memoryRead),
      m_pStandardsOwner(std::make_unique<StandardsOwner>(*this)),
      m_standards(*m_pStandardsOwner, *m_clocks.standards, m_timings.newStandard)
{
    // A device came, or one went: looked at after a moment (several
    // arrivals in a row give one look).
    m_pArrivalTimer = new QTimer(this);
    m_pArrivalTimer->setSingleShot(true);
    connect(m_pArrivalTimer, &QTimer::timeout, this, &CInstrumentLink::onDeviceArrival);
    m_pRemovalTimer = new QTimer(this);
    m_pRemovalTimer->setSingleShot(true);
    connect(m_pRemovalTimer, &QTimer::timeout, this, &CInstrumentLink::onDeviceRemoval);

    m_pPort = new CSerialPort(this);
    connect(m_pPort, &CSerialPort::DataWaiting, this, &CInstrumentLink::onPortData);
    connect(m_pPort, &CSerialPort::DeviceLost, this, [this] {
        // The first failure is the loss: the port is closed at once, which
        // drops what is queued for it, so that no write is tried again on a
        // device that is gone; the link then goes down once.
        if (m_bPortLost)
            return;
        m_bPortLost = true;
        qCWarning(lcLink) << "port" << m_strPort << "lost";
        m_pPort->Close();
        m_pRemovalTimer->start(std::max(m_timings.removalMs, 0));
    });
    m_pPortWatcher = new CPortWatcher(this);
    connect(m_pPortWatcher, &CPortWatcher::DeviceArrived, this,
            [this] { m_pArrivalTimer->start(std::max(m_timings.arrivalMs, 0)); });
    connect(m_pPortWatcher, &CPortWatcher::DeviceRemoved, this,
            [this] { m_pRemovalTimer->start(std::max(m_timings.removalMs, 0)); });
}

CInstrumentLink::~CInstrumentLink() = default;

CInstrumentLink::DocumentState CInstrumentLink::documentState() const
{
    return m_fnDocumentState ? m_fnDocumentState() : DocumentState{};
}

void CInstrumentLink::SetDocumentState(std::function<DocumentState()> state)
{
    m_fnDocumentState = std::move(state);
}

void CInstrumentLink::SetTimestamp(std::function<int()> timestamp)
{
    m_fnTimestamp = std::move(timestamp);
}

// --- life cycle ---------------------------------------------------------------------------

void CInstrumentLink::OpenInstrumentLink()
{
    QString port;
    if (m_portFinder.FindUsbInstrumentPort(&port) && m_portFinder.CheckInstrumentPort(&port)) {
        m_strPort = port;
        openPort(false);
    }
    // In place of the system's device notifications: the port list is
    // compared at an interval.
    m_pPortWatcher->Start(m_timings.portPollMs);
}

void CInstrumentLink::onDeviceArrival()
{
    if (m_portFinder.FindUsbInstrumentPort(&m_strPort) && m_portFinder.CheckInstrumentPort(&m_strPort) && !m_bLinkUp)
        openPort(true);
}

void CInstrumentLink::onDeviceRemoval()
{
    QString known;
    QString current = m_strPort;
    const bool gone = m_portFinder.FindUsbInstrumentPort(&known) && !m_portFinder.CheckInstrumentPort(&current);
    // The port's own device went away under it (also when a port of the
    // same name came back in the meantime).
    if (m_bLinkUp && (gone || m_bPortLost)) {
        m_nLinkKind = 0;
        OnLinkDown();
        m_pPortWatcher->Forget();
    }
}

bool CInstrumentLink::openPort(bool sendFailure)
{
    if (m_pPort->Open(m_strPort) != 0) {
        m_bLinkUp = false;
        if (sendFailure)
            emit linkOpenFailed();
        else
            QMetaObject::invokeMethod(this, [this] { emit linkOpenFailed(); }, Qt::QueuedConnection);
        return false;
    }
    m_pPort->SetLineParameters();
    m_pPort->InstallReceiveNotification();
    m_bPortLost = false;
    m_nLinkKind = 1;
    linkOpened();
    return true;
}

void CInstrumentLink::linkOpened()
{
    m_assembler.Reset();
    // Counters and requests start afresh with every link, and no press of
    // an earlier one is on its way.
    m_line.Reset();
    m_bSecondStep = false;
    m_bPairsCalibrated = false;
    pressFailed(IDS_MEASURE_FAILED, true);
    // No new standard of an earlier link waits for its acknowledgement here.
    const bool standardWaiting = m_standards.Abort();
    // Up before it is told: what the receivers ask of the link sees it up.
    m_bLinkUp = true;
    emit linkUp();
    if (standardWaiting)
        emit newStandardNotAcknowledged(true);
    m_handshake.Start();
}

void CInstrumentLink::OnLinkDown()
{
    m_pPort->Close();
    // Every request outstanding ends with the link: its reply, should it
    // come on a later link, is no answer to anything.
    const bool readRunning = m_memory.Abort();
    const std::vector<Calibration> calibrationsWaiting = m_line.WaitingCalibrations();
    const bool standardWaiting = m_standards.Abort();
    m_handshake.Abort();
    m_partialFrame.Stop();
    // Frames read and not yet handled belong to the line that is gone; the
    // next line starts in step, with no request and no time-out of one.
    ++m_nLinkGeneration;
    m_line.Reset();
    m_bSecondStep = false;
    m_bCompPortPassHeld = false;
    m_nBlackCalDone = 0;
    m_nWhiteCalDone = 0;
    m_assembler.Reset();
    m_bLinkUp = false;
    emit linkDown();
    if (readRunning)
        emit memoryReadFailed(true);
    for (Calibration kind : calibrationsWaiting)
        emit calibrationFinished(kind, CalResult::LinkLost);
    if (standardWaiting) {
        qCWarning(lcLink) << "new standard ended by the loss of the link";
        emit newStandardNotAcknowledged(true);
    }
    // The press on its way, a reading or a clarity, will not come.
    pressFailed(IDS_MEASURE_FAILED, true);
}

// --- receive path ---------------------------------------------------------------------------

void CInstrumentLink::onPortData()
{
    uint8_t buffer[CSerialPort::kReadCapacity];
    for (;;) {
        const int n = m_pPort->Read(buffer, int(sizeof buffer));
        if (n <= 0)
            break;
        receive(buffer, size_t(n));
    }
}

void CInstrumentLink::receive(const uint8_t* bytes, size_t count)
{
    FrameQueue queue(this);
    m_assembler.Push(bytes, count, queue);
    if (m_assembler.Pending() > 0)
        m_partialFrame.After(m_timings.partialFrameMs);
    else
        m_partialFrame.Stop();
}

void CInstrumentLink::partialFrameOver()
{
    m_partialFrame.Rang();
    FrameQueue queue(this);
    m_assembler.Expire(queue);
}

// --- requests ---------------------------------------------------------------------------------

void CInstrumentLink::WriteFrame(const CommandFrame& frame)
{
    if (m_pPort->IsOpen())
        m_pPort->Write(frame.data(), int(frame.size()));
}

bool CInstrumentLink::Flush()
{
    return m_pPort->Flush();
}

int CInstrumentLink::WriteFittingFrame(const CommandFrame& frame)
{
    if (!m_pPort->IsOpen())
        return -1;
    const int written = m_pPort->Write(frame.data(), int(frame.size()));
    if (written > 0)
        Flush();
    return written;
}

std::shared_ptr<CPress> CInstrumentLink::startPress(CPress::Kind kind, uint8_t family, uint8_t command,
                                                    const uint8_t (&params)[4], bool referencePass)
{
    handshakeAgainIfGivenUp();
    auto press = std::make_shared<CPress>(kind, documentState().hazeStandard == 1 ? 1 : 0);
    switch (m_line.Ask(family, command, params, 0, referencePass)) {
    case CRequestLine::Asked::Sent:
        if (m_pPress) {
            // A press on its way keeps the line busy: one left with nothing
            // asked would wait for ever.
            qCWarning(lcLink) << "a press on its way with nothing asked ends failed";
            pressFailed(IDS_MEASURE_FAILED);
        }
        m_pPress = press;
        return press;
    case CRequestLine::Asked::Busy:
        return nullptr;
    case CRequestLine::Asked::LinkDown:
        break;
    }
    qCInfo(lcLink) << "link down:" << FrameHead(&family, 1) << FrameHead(&command, 1) << "not sent, the reading fails";
    QMetaObject::invokeMethod(
        this,
        [this, press] {
            if (press->Failed(IDS_MEASURE_FAILED))
                emit pressFinished(press);
        },
        Qt::QueuedConnection);
    return press;
}

void CInstrumentLink::handshakeAgainIfGivenUp()
{
    // Asked ahead of the request that goes out now, so that its answer comes
    // before that request's reply.
    if (IsUp() && !m_line.IsBusy())
        m_handshake.AskAgainIfGivenUp();
}

void CInstrumentLink::askNextStep(uint8_t family, uint8_t command, const uint8_t (&params)[4], int resends,
                                  bool firstStepHeld)
{
    if (m_line.Ask(family, command, params, resends, false, firstStepHeld) != CRequestLine::Asked::Sent) {
        m_bSecondStep = false;
        pressFailed(IDS_MEASURE_FAILED);
    }
}

void CInstrumentLink::pressCame(const Reading& reading)
{
    endPress([&reading](CPress& press) { return press.Came(reading); });
}

void CInstrumentLink::pressFailed(unsigned textId, bool linkLost)
{
    endPress([textId, linkLost](CPress& press) { return press.Failed(textId, linkLost); });
}

void CInstrumentLink::endPress(const std::function<bool(CPress&)>& end)
{
    // Taken off first: whoever hears of the end may start the next press.
    const std::shared_ptr<CPress> press = std::move(m_pPress);
    if (press && end(*press))
        emit pressFinished(press);
}

bool CInstrumentLink::askCalibration(Calibration kind, CalWait wait, bool newRun, uint8_t family, uint8_t command,
                                     const uint8_t (&params)[4])
{
    handshakeAgainIfGivenUp();
    // Before the instrument's type is known, a calibration of both families
    // waits for it. Busy: nothing is sent; the wait of a dialog that asked
    // runs on the line all the same.
    const bool awaitFamily = m_handshake.LacksDeviceInfo() && (command == 0x00 || command == 0x01);
    switch (m_line.AskCalibration(kind, wait, newRun, family, command, params, awaitFamily)) {
    case CRequestLine::Asked::Sent: return true;
    case CRequestLine::Asked::Busy: return false;
    case CRequestLine::Asked::LinkDown: break;
    }
    // As a calibration that nothing answers: its wait ends, here at once.
    qCInfo(lcLink) << "link down:" << FrameHead(&family, 1) << FrameHead(&command, 1) << "not sent, the calibration times out";
    QMetaObject::invokeMethod(
        this, [this, kind] { emit calibrationFinished(kind, CalResult::TimedOut); }, Qt::QueuedConnection);
    return false;
}

namespace {

uint8_t modeByte(const CInstrumentLink::DocumentState& d, bool secondStep)
{
    return uint8_t(d.measureMethod * 2 + (secondStep ? 1 : 0));
}

} // namespace

void CInstrumentLink::measureBBParams(int arg, uint8_t (&params)[4]) const
{
    const DocumentState d = documentState();
    const int testMode = std::min(std::max(d.testMode, 0), 2);
    const uint8_t p3 = d.hazeMode == 1 ? modeByte(d, m_bSecondStep) : uint8_t(d.measureMethod * 2 + 1);
    params[0] = uint8_t(testMode);
    params[1] = uint8_t(arg);
    params[2] = p3;
    params[3] = 0;
}

bool CInstrumentLink::SendMeasureBB(int arg)
{
    uint8_t params[4];
    measureBBParams(arg, params);
    return startPress(CPress::Kind::Measurement, wire::kFamilyBB, 0x01, params) && IsUp();
}

bool CInstrumentLink::SendMeasureBC(int step, bool secondSamplePass)
{
    // Under ISO the first sample pass is the haze test's reference pass.
    const DocumentState d = documentState();
    const bool referencePass = step == 0 && d.hazeStandard == 1 && !secondSamplePass;
    // A pass at the compensation port belongs to the specimen's next
    // reading only.
    if (!secondSamplePass)
        m_bCompPortPassHeld = false;
    return startPress(CPress::Kind::Measurement, wire::kFamilyBC, 0x02, {uint8_t(step), 0, 0, 0}, referencePass)
           && IsUp();
}

bool CInstrumentLink::SendMeasureBD(int standard)
{
    const DocumentState d = documentState();
    const uint8_t p2 = (d.modelCode == 0x505 && d.hazeCaliber == 1) ? 1 : 0;
    return startPress(CPress::Kind::Measurement, wire::kFamilyBD, 0x02, {uint8_t(standard), p2, 0, 0}) && IsUp();
}

bool CInstrumentLink::SendZeroCalibrationBC()
{
    return askCalibration(Calibration::Zero, CalWait::Calibration, true, wire::kFamilyBC, 0x00,
                          {0, 0, modeByte(documentState(), m_bSecondStep), 1});
}

bool CInstrumentLink::SendHazeCalibrationBC(int step, CalWait wait)
{
    // The second step belongs to the calibration running; a first step
    // starts a new one.
    return askCalibration(Calibration::Haze, wait, step == 0, wire::kFamilyBC, 0x01, {uint8_t(step), 0, 0, 0});
}

bool CInstrumentLink::SendClarityCalibrationBC()
{
    // No dialog waits for it: the calibration time-out ends it.
    return askCalibration(Calibration::Clarity, CalWait::None, true, wire::kFamilyBC, 0x03, {0, 0, 0, 0});
}

bool CInstrumentLink::SendZeroCalibrationBD()
{
    return askCalibration(Calibration::Zero, CalWait::Calibration, true, wire::kFamilyBD, 0x00,
                          {0, 0, modeByte(documentState(), m_bSecondStep), 1});
}

bool CInstrumentLink::SendHazeCalibrationBD(CalWait wait)
{
    return askCalibration(Calibration::Haze, wait, true, wire::kFamilyBD, 0x01, {0, 0, 0, 0});
}

void CInstrumentLink::ForgetCalibrations()
{
    m_nBlackCalDone = 0;
    m_nWhiteCalDone = 0;
}

void CInstrumentLink::TakeCalibrationResults(int black, int white)
{
    m_nBlackCalDone = black;
    m_nWhiteCalDone = white;
}

std::shared_ptr<CPress> CInstrumentLink::SendClarityMeasureBC()
{
    return startPress(CPress::Kind::Clarity, wire::kFamilyBC, 0x04, {0, 0, 0, 0});
}

void CInstrumentLink::GiveUpReading()
{
    if (m_pPress && !m_pPress->IsClarity())
        GiveUpPress();
}

void CInstrumentLink::GiveUpCalibration(Calibration kind)
{
    m_line.GiveUpCalibration(kind);
}

void CInstrumentLink::GiveUpPress()
{
    // Its requests given up, and a reading's second step with them.
    m_line.GiveUpReading();
    m_bSecondStep = false;
    endPress([](CPress& press) { return press.GiveUp(); });
}

int CInstrumentLink::timestamp() const
{
    return m_fnTimestamp ? m_fnTimestamp() : 0;
}

// --- reply parser ------------------------------------------------------------------------------

void CInstrumentLink::OnInstrumentFrame(const uint8_t* bytes, int count)
{
    // A short reply reads as zeros where it ends.
    uint8_t b[wire::kFrameSize] = {};
    std::memcpy(b, bytes, size_t(std::clamp(count, 0, wire::kFrameSize)));

    const ReplyKind kind = wire::ClassifyReply(b);
    if (kind == ReplyKind::MeasureKey) {
        emit measureKeyPressed();
        return;
    }
    // Only the measure key comes without a trailer. Any other frame that
    // fails its check is lost, whatever it seems to carry: the time-out and
    // resend, the handshake's own time-out or the memory read take over.
    if (count < wire::kFrameSize || !wire::HasValidTrailer(b)) {
        ++m_nFramesRejected;
        qCInfo(lcLink) << "frame failing its check dropped:" << FrameHead(b, 6);
        if (kind == ReplyKind::BBMemoryBlock)
            m_memory.OnBrokenBlock();
        return;
    }

    // The request line takes what is its own: the answer to a piece asked
    // to put it back in step, and replies that come before it is.
    if (m_line.Screen(kind, b, kind == ReplyKind::BBDeviceInfo && m_handshake.WaitsForDeviceInfoPiece(b[2])))
        return;

    switch (kind) {
    case ReplyKind::BBMeasureError: {
        if (!m_line.TakeErrorReply(b))
            return;
        m_bSecondStep = false;
        pressFailed(b[2] == 0xFF   ? IDS_MEASURE_ERROR
                    : b[2] == 0xFE ? IDS_LENS_APERTURE_MISMATCH
                                   : IDS_CAL_MEASURE_MISMATCH);
        break;
    }
    case ReplyKind::BBReading: parseBBReading(b); break;
    case ReplyKind::BCMeasure: parseBCMeasure(b); break;
    case ReplyKind::BDMeasure: parseBDMeasure(b); break;
    case ReplyKind::BCClarityMeasure: parseBCClarity(b); break;
    case ReplyKind::BBDeviceInfo: m_handshake.OnDeviceInfo(b); break;
    case ReplyKind::BCCalibrationTable: m_handshake.OnCalibrationTable(b); break;
    case ReplyKind::BCReferenceData: m_handshake.OnReferenceData(b); break;
    case ReplyKind::BCZeroCal:
    case ReplyKind::BDZeroCal:
    case ReplyKind::BCHazeCal:
    case ReplyKind::BDHazeCal:
    case ReplyKind::BCClarityCal:
    case ReplyKind::BBCalibrationResult: parseCalibration(b, kind); break;
    case ReplyKind::BBNewStandardAck: m_standards.OnAcknowledgement(b); break;
    case ReplyKind::BBMemoryBlock: m_memory.OnBlock(b); break;
    default:
        break;
    }
}

void CInstrumentLink::colourPairs(float (&pairs)[6][2], int firstPair, int element, const float* pFirst,
                                  const float* pSecond, int nTime, bool bothGeometries)
{
    CColor color(pFirst, pSecond, 0, 1, 0, nullptr, nTime);
    for (int k = 0; k < 3; ++k) {
        if (k > 0)
            color.SetIlluminant(kHazeSlotIlluminants[k]);
        if (bothGeometries) {
            pairs[firstPair + k][0] = color.m_resSci.m_fY;
            pairs[firstPair + k][1] = color.m_resSce.m_fY;
        } else {
            pairs[firstPair + k][element] = color.m_resSci.m_fY;
        }
    }
}

void CInstrumentLink::parseBBReading(const uint8_t* b)
{
    const int geometry = b[2];
    const DocumentState d = documentState();
    // Only the air and sample steps of the transmission haze reading are two
    // replies; every other BB reading is whole in one.
    const bool twoStep = !d.averaging && geometry == 0 && d.measureMethod == 1 && d.hazeMode == 1;
    LinkRequest asked;
    if (!m_line.Match(b, b[4] & 1, geometry == 2 ? 3 : 1, m_arrBlockBuffer, &asked))
        return;
    wire::WordsToSpectrum(m_arrBlockBuffer, 0, m_arrSpectrumSCI);
    Reading r;
    r.time = timestamp();
    r.testMode = geometry;

    if (geometry == 2) {
        wire::WordsToSpectrum(m_arrBlockBuffer, 52, m_arrSpectrumSCE);
        r.source = Reading::Source::BBBoth;
        std::copy_n(m_arrSpectrumSCI, 43, r.first);
        std::copy_n(m_arrSpectrumSCE, 43, r.second);
        pressCame(r);
        return;
    }
    if (d.averaging) {
        std::copy_n(m_arrSpectrumSCI, 43, r.first);
        std::copy_n(geometry == 0 ? m_arrSpectrumSCE : m_arrSpectrumSCI, 43, r.second);
        pressCame(r);
        return;
    }
    if (twoStep) {
        if ((b[4] & 1) == 0) {
            // First step: the light through the specimen; the second step
            // follows before anything is handed over.
            colourPairs(m_refs.m_arrHazeCalData, 3, 0, m_arrSpectrumSCI, m_arrSpectrumSCE, r.time, false);
            handOnReferences();
            std::copy_n(m_arrSpectrumSCI, 43, m_arrSavedSpectra);
            std::copy_n(m_arrSpectrumSCE, 43, m_arrSavedSpectra + 43);
            m_bSecondStep = true;
            uint8_t params[4];
            measureBBParams(1, params);
            askNextStep(wire::kFamilyBB, 0x01, params, 0, false);
            return;
        }
        if (!m_bSecondStep) {
            // Its press has no first step to complete: it ends.
            qCInfo(lcLink) << "second step without its first dropped";
            pressFailed(IDS_MEASURE_FAILED);
            return;
        }
        colourPairs(m_refs.m_arrHazeCalData, 3, 1, m_arrSpectrumSCI, m_arrSpectrumSCE, r.time, false);
        handOnReferences();
        m_bSecondStep = false;
        // The first step's spectrum, then the second step's.
        r.source = Reading::Source::BBTwoStep;
        std::copy_n(m_arrSavedSpectra, 43, r.first);
        std::copy_n(m_arrSpectrumSCI, 43, r.second);
        pressCame(r);
        return;
    }
    std::copy_n(m_arrSpectrumSCI, 43, r.first);
    std::copy_n(m_arrSpectrumSCI, 43, r.second);
    pressCame(r);
}

void CInstrumentLink::parseBCMeasure(const uint8_t* b)
{
    const int step = b[2];
    if (step > 1) {
        qCInfo(lcLink) << "reading of an unknown step dropped:" << FrameHead(b, 6);
        return;
    }
    // Which request it answers decides whether it is a reference pass.
    LinkRequest asked;
    if (!m_line.Match(b, step, 1, m_arrBlockBuffer, &asked))
        return;
    const bool referencePass = asked.referencePass;
    wire::WordsToVisibleSpectrum(m_arrBlockBuffer, m_arrSpectrumSCI);
    Reading r;
    r.time = timestamp();

    if (referencePass) {
        // Reference pass of the haze test: the specimen's incident light,
        // held for its own reading at the haze port. The references handed
        // on stay the haze calibration's: no other record is computed
        // against this specimen.
        std::copy_n(m_arrSpectrumSCI, 43, m_arrCompPortPass);
        m_bCompPortPassHeld = true;
        r.source = Reading::Source::BCReference;
        std::copy_n(m_arrSpectrumSCI, 43, r.first);
        pressCame(r);
        return;
    }
    if (step == 0) {
        // The instrument's second step answers from its newest reading,
        // which is this one: the live request's.
        std::copy_n(m_arrSpectrumSCI, 43, m_arrSavedSpectra);
        // The second step belongs to the same press: a resend of the first
        // counts for it too.
        askNextStep(wire::kFamilyBC, 0x02, {1, 0, 0, 0}, asked.resends, true);
        return;
    }
    if (!asked.firstStepHeld) {
        // A second step asked with no first step of its own: it has no
        // reading to complete, and its press ends.
        qCInfo(lcLink) << "second step of no first step held dropped:" << FrameHead(b, 6);
        pressFailed(IDS_MEASURE_FAILED);
        return;
    }
    std::copy_n(m_arrSpectrumSCI, 43, m_arrSavedSpectra + 43);
    r.source = Reading::Source::BCTwoStep;
    if (m_bCompPortPassHeld) {
        r.hasCompPortPass = true;
        std::copy_n(m_arrCompPortPass, 43, r.compPortPass);
        m_bCompPortPassHeld = false;
    }
    std::copy_n(m_arrSavedSpectra, 43, r.first);
    std::copy_n(m_arrSavedSpectra + 43, 43, r.second);
    pressCame(r);
}

void CInstrumentLink::parseBDMeasure(const uint8_t* b)
{
    LinkRequest asked;
    if (!m_line.Match(b, b[2], 0, m_arrBlockBuffer, &asked))
        return;
    const DocumentState d = documentState();
    const float a = float(wire::ReadInt32(b, 6) * 0.0001);
    const float t = float(wire::ReadInt32(b, 10) * 0.0001);
    std::fill_n(m_arrSpectrumSCI, 43, 0.0f);
    std::fill_n(m_arrSpectrumSCE, 43, 0.0f);
    const bool iso = d.hazeStandard == 1;
    Reading r;
    r.kind = Reading::Kind::Haze;

    // The references are handed on when this reading changed them.
    bool changed = false;
    if (b[3] == 0xFB) {
        // The instrument computed haze and total transmittance itself.
        changed = !m_refs.m_bHazeFromInstrument;
        m_refs.m_bHazeFromInstrument = true;
        r.haze = float(wire::ReadInt32(b, 6) / 100.0);
        r.transmittance = float(wire::ReadInt32(b, 10) / 100.0);
        r.source = Reading::Source::BDInstrument;
    } else {
        for (int k = 3; k < 6; ++k) {
            changed = changed || m_refs.m_arrHazeCalData[k][0] != a || m_refs.m_arrHazeCalData[k][1] != t;
            m_refs.m_arrHazeCalData[k][0] = a;
            m_refs.m_arrHazeCalData[k][1] = t;
        }
        // This reading's haze and total transmittance from the pairs (slot
        // C), not those of an earlier reply.
        const float z = d.hazeModel ? m_refs.m_fZeroCalValue : 0.0f;
        const float T1 = m_refs.m_arrHazeCalData[1][0] - z, T3 = m_refs.m_arrHazeCalData[1][1] - z;
        const float T2 = m_refs.m_arrHazeCalData[4][0] - z, T4 = m_refs.m_arrHazeCalData[4][1] - z;
        const CalibrationParameterBlock none{};
        const CalibrationParameterBlock& params = d.calParams ? *d.calParams : none;
        r.haze = HazeFromReadings(1, T1, T2, T3, T4, HazeCorrectionFor(params, iso ? 1 : 0), !iso);
        r.transmittance = TotalTransFromReadings(T1, T2);
        r.source = Reading::Source::BD;
    }
    if (changed)
        handOnReferences();
    r.time = timestamp();
    pressCame(r);
}

void CInstrumentLink::parseBCClarity(const uint8_t* b)
{
    LinkRequest asked;
    if (!m_line.Match(b, 0, 0, m_arrBlockBuffer, &asked))
        return;
    const float clarity = float(wire::ReadInt32(b, 13) / 100.0);
    endPress([clarity](CPress& press) { return press.CameClarity(clarity); });
}

void CInstrumentLink::parseCalibration(const uint8_t* b, ReplyKind kind)
{
    LinkRequest asked;
    switch (kind) {
    case ReplyKind::BDZeroCal:
    case ReplyKind::BCZeroCal: {
        if (!m_line.Match(b, 0, 0, m_arrBlockBuffer, &asked))
            return;
        // The zero is taken only from a calibration that succeeded.
        if (kind == ReplyKind::BDZeroCal && b[5] == 1) {
            m_refs.m_fZeroCalValue = float(wire::ReadInt32(b, 6) * 0.0001);
            handOnReferences();
        }
        m_nBlackCalDone = b[5] == 1 ? 1 : 0;
        m_line.FinishCalibration(Calibration::Zero, b[5] == 1 ? CalResult::Done : CalResult::Failed);
        break;
    }
    case ReplyKind::BCHazeCal: {
        const int step = b[2];
        if (step > 1 || !m_line.Match(b, step, 1, m_arrBlockBuffer, &asked))
            return;
        float spectrum[43];
        wire::WordsToVisibleSpectrum(m_arrBlockBuffer, spectrum);
        std::copy_n(spectrum, 43, m_arrSpectrumSCI);
        if (step == 0) {
            if (!m_line.CalibrationRunning(Calibration::Haze)) {
                qCInfo(lcLink) << "first calibration step of no calibration dropped";
                return;
            }
            // Held until the second step came: a calibration takes effect
            // whole or not at all.
            std::copy_n(spectrum, 43, m_arrCalStep0);
            float pairs[6][2] = {};
            colourPairs(pairs, 0, 0, spectrum, m_arrSpectrumSCE, timestamp(), false);
            for (int k = 0; k < 3; ++k)
                m_arrCalStep0Pairs[k] = pairs[k][0];
            // The instrument needs a moment before the second step; the link
            // is busy until it is sent.
            m_line.PauseBeforeSecondStep();
            return;
        }
        if (!m_line.CalibrationRunning(Calibration::Haze)) {
            qCInfo(lcLink) << "second calibration step of no calibration dropped";
            return;
        }
        std::copy_n(m_arrCalStep0, 43, m_refs.m_arrCalSpectrum1);
        std::copy_n(spectrum, 43, m_refs.m_arrCalSpectrum2);
        for (int k = 0; k < 3; ++k)
            m_refs.m_arrHazeCalData[k][0] = m_arrCalStep0Pairs[k];
        colourPairs(m_refs.m_arrHazeCalData, 0, 1, spectrum, m_arrSpectrumSCE, timestamp(), false);
        m_bPairsCalibrated = true;
        handOnReferences();
        m_nBlackCalDone = 1;
        m_nWhiteCalDone = 1;
        m_line.FinishCalibration(Calibration::Haze, CalResult::Done);
        break;
    }
    case ReplyKind::BDHazeCal: {
        if (!m_line.Match(b, 0, 0, m_arrBlockBuffer, &asked))
            return;
        const float a = float(wire::ReadInt32(b, 6) * 0.0001);
        const float t = float(wire::ReadInt32(b, 10) * 0.0001);
        if (b[5] != 0) {
            for (int k = 0; k < 3; ++k) {
                m_refs.m_arrHazeCalData[k][0] = a;
                m_refs.m_arrHazeCalData[k][1] = t;
            }
            m_bPairsCalibrated = true;
            handOnReferences();
            m_nWhiteCalDone = 1;
            m_line.FinishCalibration(Calibration::Haze, CalResult::Done);
        } else {
            // A failed calibration leaves the previous one whole.
            m_nWhiteCalDone = 0;
            m_line.FinishCalibration(Calibration::Haze, CalResult::Failed);
        }
        break;
    }
    case ReplyKind::BCClarityCal:
        if (!m_line.Match(b, 0, 0, m_arrBlockBuffer, &asked))
            return;
        // The result byte as for the other calibrations: 0 failed.
        m_line.FinishCalibration(Calibration::Clarity, b[5] != 0 ? CalResult::Done : CalResult::Failed);
        break;
    case ReplyKind::BBCalibrationResult: {
        // Sent by the instrument of its own accord.
        const bool ok = b[6] == 1;
        if (b[1] == 0x15) {
            if (ok)
                m_nWhiteCalDone = 1;
            emit calibrationFinished(Calibration::BBClarity, ok ? CalResult::Done : CalResult::Failed);
            break;
        }
        int& done = b[1] == 0x10 ? m_nBlackCalDone : m_nWhiteCalDone;
        done = ok ? 1 : 0;
        emit calibrationFinished(b[1] == 0x10 ? Calibration::BBZero : Calibration::BBHaze,
                                 ok ? CalResult::Done : CalResult::Failed);
        break;
    }
    default:
        break;
    }
}

void CInstrumentLink::takeReferenceData(const uint8_t* blocks)
{
    // What a calibration measured is not replaced by reference data that
    // came after it.
    if (m_bPairsCalibrated) {
        qCInfo(lcLink) << "reference data after a haze calibration: the calibration's pairs kept";
        return;
    }
    wire::WordsToSpectrum(blocks, 0, m_arrSpectrumSCI);
    wire::WordsToSpectrum(blocks, 52, m_arrSpectrumSCE);
    colourPairs(m_refs.m_arrHazeCalData, 0, 0, m_arrSpectrumSCI, m_arrSpectrumSCE, 0, true);
    handOnReferences();
}

void CInstrumentLink::handOnReferences()
{
    emit hazeReferencesChanged(m_refs);
}

// --- new standards ------------------------------------------------------------------------

void CInstrumentLink::SendNewStandard(const uint8_t* record, size_t size)
{
    if (m_standards.Send(record, size) == CNewStandardTransfer::Sent::LinkDown)
        QMetaObject::invokeMethod(
            this, [this] { emit newStandardNotAcknowledged(true); }, Qt::QueuedConnection);
}
