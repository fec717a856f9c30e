#include "InstrumentLink.h"

#include "LinkLog.h"
#include "SerialPort.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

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
    HazeCorrection CorrectionNow(TestStandard standard) const override { return m_link.correctionNow(standard); }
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
    void LineStaysOutOfStep() override { m_link.m_memory.LineNotFreed(); }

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
        // This link's own, in force for what it sends from now on, whatever
        // the document holds meanwhile (the frame hands the table on to it
        // through its hold).
        for (int s = 0; s < 2; ++s)
            m_link.m_arrTableCorrection[s] = HazeCorrectionFor(params, s);
        m_link.m_bTableCame = true;
        emit m_link.calibrationParametersArrived(params);
    }
    void ReferenceDataArrived(const uint8_t* blocks) override { m_link.takeReferenceData(blocks); }
    void Ended() override
    {
        m_link.m_line.HandshakeEnded();
        // A press that waited for it goes out.
        m_link.m_line.HandshakeOver();
        m_link.tellHandshakeWait();
        emit m_link.handshakeEnded();
    }
    void Failed() override
    {
        m_link.m_line.HandshakeOver();
        m_link.tellHandshakeWait();
        emit m_link.handshakeFailed();
    }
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
    // A reading, a clarity or a calibration on its way, the handshake, or a
    // reply still owed to a request given up or sent again: the instrument
    // answers those first.
    bool LineTaken() const override
    {
        return m_link.m_line.IsBusy() || m_link.m_handshake.Runs() || m_link.m_line.IsOutOfStep();
    }
    // Only a reply owed keeps it: the line is put back in step.
    void FreeLine() override
    {
        if (!m_link.m_line.IsBusy() && !m_link.m_handshake.Runs())
            m_link.m_line.AwaitStep();
    }
    void Waits(bool waits) override { emit m_link.memoryReadWaits(waits); }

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
    // What a wait of the line or of the handshake ended may have freed the
    // line for a memory read that waits for it (as may a frame, and a
    // give-up).
    Clocks c;
    c.line = source.Make([this] {
        m_line.Wake();
        m_memory.LineMayBeFree();
    });
    c.handshake = source.Make([this] {
        m_handshake.Wake();
        m_memory.LineMayBeFree();
    });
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
    // From now on ports coming and going are told: by the system's device
    // events where it has them, else by a look at an interval.
    m_pPortWatcher->Start(m_timings.portPollMs);
}

void CInstrumentLink::onDeviceArrival()
{
    if (m_portFinder.FindUsbInstrumentPort(&m_strPort) && m_portFinder.CheckInstrumentPort(&m_strPort) && !m_bLinkUp)
        openPort(true);
}

void CInstrumentLink::onDeviceRemoval()
{
    // Only a link that is up can go down.
    if (!m_bLinkUp)
        return;
    QString known;
    QString current = m_strPort;
    const bool gone = m_portFinder.FindUsbInstrumentPort(&known) && !m_portFinder.CheckInstrumentPort(&current);
    // The port's own device went away under it (also when a port of the
    // same name came back in the meantime).
    if (gone || m_bPortLost) {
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
    m_bTableCame = false;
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
    const bool readWaiting = m_memory.IsWaiting();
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
    m_bTableCame = false;
    m_nBlackCalDone = 0;
    m_nWhiteCalDone = 0;
    m_assembler.Reset();
    m_bLinkUp = false;
    emit linkDown();
    if (readWaiting)
        emit memoryReadWaits(false);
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
    auto press = std::make_shared<CPress>(kind, askedNow());
    // While the link's handshake is on its way (its first on this link, or
    // one asked again after it gave up, by this press or one before it), the
    // press waits for it: its reading is computed with what the handshake
    // brings (this instrument's correction, its reference data), not with
    // what the document holds of an instrument before.
    switch (m_line.Ask(family, command, params, press->Asked(), 0, referencePass, false, m_handshake.Runs())) {
    case CRequestLine::Asked::Sent:
        if (m_pPress) {
            // A press on its way keeps the line busy: one left with nothing
            // asked would wait for ever.
            qCWarning(lcLink) << "a press on its way with nothing asked ends failed";
            pressFailed(IDS_MEASURE_FAILED);
        }
        m_pPress = press;
        tellHandshakeWait();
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

AskedWith CInstrumentLink::askedNow() const
{
    const DocumentState d = documentState();
    AskedWith with;
    with.standard = d.hazeStandard;
    with.hazeModel = d.hazeModel;
    with.measureMethod = d.measureMethod;
    with.hazeMode = d.hazeMode;
    with.averaging = d.averaging;
    return with;
}

HazeCorrection CInstrumentLink::correctionNow(TestStandard standard) const
{
    if (m_bTableCame)
        return m_arrTableCorrection[NumberOf(standard)];
    // No table came on this link (its handshake gave up before it): the
    // one the document holds.
    const CalibrationParameterBlock* kept = documentState().calParams;
    return kept ? HazeCorrectionFor(*kept, NumberOf(standard)) : HazeCorrection{};
}

void CInstrumentLink::handshakeAgainIfGivenUp()
{
    // Asked ahead of the request that goes out now, so that its answer comes
    // before that request's reply.
    if (IsUp() && !m_line.IsBusy())
        m_handshake.AskAgainIfGivenUp();
}

void CInstrumentLink::askNextStep(const LinkRequest& first, uint8_t family, uint8_t command,
                                  const uint8_t (&params)[4], int resends, bool firstStepHeld)
{
    if (m_line.Ask(family, command, params, first.with, resends, false, firstStepHeld)
        != CRequestLine::Asked::Sent) {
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
    tellHandshakeWait();
    if (press && end(*press))
        emit pressFinished(press);
}

void CInstrumentLink::tellHandshakeWait()
{
    const bool waits = m_line.AwaitsHandshake();
    if (waits == m_bPressWaitsForHandshake)
        return;
    m_bPressWaitsForHandshake = waits;
    emit pressWaitsForHandshake(waits);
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
    const bool referencePass = step == 0 && d.hazeStandard == TestStandard::ISO && !secondSamplePass;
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
    m_memory.LineMayBeFree();
}

void CInstrumentLink::GiveUpPress()
{
    // Its requests given up, and a reading's second step with them.
    m_line.GiveUpReading();
    m_bSecondStep = false;
    endPress([](CPress& press) { return press.GiveUp(); });
    m_memory.LineMayBeFree();
}

int CInstrumentLink::timestamp() const
{
    return m_fnTimestamp ? m_fnTimestamp() : 0;
}

// --- new standards ------------------------------------------------------------------------

void CInstrumentLink::SendNewStandard(const uint8_t* record, size_t size)
{
    if (m_standards.Send(record, size) == CNewStandardTransfer::Sent::LinkDown)
        QMetaObject::invokeMethod(
            this, [this] { emit newStandardNotAcknowledged(true); }, Qt::QueuedConnection);
}
