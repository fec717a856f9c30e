#pragma once
// The conversation with the instrument as one object: the port and its life
// cycle (plug, unplug), the handshake, the guarded requests with their
// time-outs and resends, and the reply parser. It knows no window and no
// document: what it needs of the document it asks through a callback
// (DocumentState), and what it learns it tells by signals. The main frame
// files the readings it hands over and shows what the user is told; the
// dialogs connect to its signals.
//
// Every calibration and measurement request gets a record (LinkRequest), kept
// in the order sent until its reply came whole. The instrument answers in
// order, so a reply belongs to the oldest unanswered request of its kind
// (family, command and step). A request is live, superseded by its resend,
// or given up (failed, cancelled, link lost); a reply to one that is not live
// is logged and dropped. The blocks of a multi-block reply are gathered for
// the one request they answer. One calibration or measurement is live at a
// time: the link is busy while it waits for something (a request live or
// held for the line, a calibration between its steps), which follows from
// its records alone; nothing outside the link makes it free, the frame asks
// it to give up what waits.
//
// A request that ended without its whole reply puts the line out of step:
// its reply may still come, or never. Before the next calibration or
// measurement (a resend too) the link asks for a device-information piece,
// drops every reply to a guarded request that comes before that piece, and
// only then sends the request, which waits meanwhile (State::Resync). The
// request's own time-out covers the way back into step. A clean line never
// sees the extra request.

#include "DeviceRecords.h"
#include "LinkProtocol.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

class CSerialPort;
class CPortWatcher;
class QTimer;

// One calibration or measurement request as sent.
struct LinkRequest
{
    // Resync: not sent yet, waiting for the line to come back in step.
    enum class State { Live, Superseded, GivenUp, Resync };
    uint8_t family = 0;
    uint8_t command = 0;
    int step = 0;              // BC 01 / BC 02: b2; BB 01: the step bit
    State state = State::Live;
    int resends = 0;           // resends before this one in its chain
    uint32_t blocks = 0;       // a bit for every block of its reply gathered
    uint8_t params[4] = {};    // b2..b5 as sent (a resend repeats them)
    bool referencePass = false;   // BC 02 of the haze test's reference pass
    // Its reply came broken (a block lost): it waits for no reply, only for
    // its time-out to send it again.
    bool replied = false;
    uint64_t sequence = 0;        // its place among the link's sends and receipts
    // BC 02 step 1 sent by the link for the first step it holds: only such
    // a second step completes a reading.
    bool firstStepHeld = false;
};

class CInstrumentLink : public QObject
{
    Q_OBJECT
public:
    // Timer ids of the link.
    static constexpr int IDT_CAL_TIMEOUT = 4;        // a calibration reply
    static constexpr int IDT_MEASURE_TIMEOUT = 5;    // a reading: one resend, then failure
    static constexpr int IDT_TRANSFER_WATCHDOG = 8;  // the memory read
    static constexpr int IDT_HANDSHAKE_TIMEOUT = 9;  // a handshake request got no answer
    static constexpr int IDT_PARTIAL_FRAME = 10;     // a partial frame is left alone
    static constexpr int IDT_CAL_STEP = 11;          // pause between the haze calibration's steps
    static constexpr int IDT_CAL_WAIT = 12;          // a calibration's whole wait (its dialog's)
    static constexpr int IDT_STD_ACK = 13;           // a new-standard block's acknowledgement
    static constexpr int IDT_DEVICE_ARRIVAL = 200;
    static constexpr int IDT_DEVICE_REMOVAL = 201;

    // Every interval of the link (tests shorten them).
    struct Timings {
        int calTimeoutMs = 15000;
        int calWaitMs = 20000;         // the calibration dialogs' wait
        int infoCalWaitMs = 25000;     // the instrument information's wait
        int measureBBTimeoutMs = 5000;
        int measureTimeoutMs = 8000;
        int handshakeTimeoutMs = 3000;
        int handshakeTries = 3;        // requests of one handshake piece before giving up
        int partialFrameMs = 200;      // a frame split by a pause of the line waits this long
        int calStepMs = 1000;
        int arrivalMs = 100;
        int removalMs = 1;
        int portPollMs = 1000;         // comparison of the port list
        int transferWatchdogMs = 500;
        int standardAckMs = 5000;      // an unacknowledged new-standard block ends the transfer
    };

    // What the link reads of the document at the moment it needs it.
    struct DocumentState {
        bool present = false;
        int modelCode = 0;
        bool hazeModel = false;        // the haze-only types (BD family)
        int hazeStandard = 0;          // 0 ASTM, 1 ISO
        int measureMethod = 0;         // 1 transmission
        int hazeMode = 0;
        int testMode = 0;
        int hazeCaliber = 0;
        const CalibrationParameterBlock* calParams = nullptr;
        // Readings go to the averaging dialog (it runs, in averaged mode).
        bool averaging = false;
    };
    std::function<DocumentState()> m_fnDocumentState;
    // The time stamp a reading takes when its last block arrives.
    std::function<int()> m_fnTimestamp;

    // A reading the instrument delivered whole.
    struct Reading {
        enum class Kind { Colour, Haze };
        enum class Source {
            BBOneGeometry,  // BB 01, one geometry (or the two-step air/sample reading)
            BBBoth,         // BB 01, both geometries
            BBTwoStep,      // BB 01 two-step reading complete
            BCTwoStep,      // BC 02 step 1 (both steps of one reading)
            BCReference,    // BC 02 reference pass of the haze test: nothing filed
            BD,             // BD 02, haze from the calibration pairs
            BDInstrument,   // BD 02, haze computed by the instrument
        };
        Kind kind = Kind::Colour;
        Source source = Source::BBOneGeometry;
        float first[43] = {};
        float second[43] = {};
        int testMode = 0;
        int time = 0;
        float haze = 0.0f;
        float transmittance = 0.0f;
        // The clarity that a BC 04 measurement added (percent).
        bool hasClarity = false;
        float clarity = 0.0f;
    };

    enum class Calibration { Zero, Haze, Clarity, BBZero, BBHaze, BBClarity };
    enum class CalResult { Done, Failed, TimedOut, LinkLost };
    // Whose wait a calibration runs under: the calibration dialogs' (and the
    // wizard's, the toolbar's) or the instrument information's.
    enum class CalWait { Calibration, Information };
    int CalibrationWaitMs(CalWait wait) const
    {
        return wait == CalWait::Information ? m_timings.infoCalWaitMs : m_timings.calWaitMs;
    }

    explicit CInstrumentLink(QObject* parent = nullptr);
    ~CInstrumentLink() override;

    Timings m_timings;

    // --- life cycle ------------------------------------------------------------------
    // Finds and opens the instrument's port, then watches ports coming and
    // going.
    void OpenInstrumentLink();
    bool IsUp() const { return m_bLinkUp; }
    // Sets the state alone, as an open or a lost port would, with no signal
    // and nothing else changed: for tests and benches that have no port.
    void SetUpForTesting(bool up) { setUp(up); }
    int LinkKind() const { return m_nLinkKind; }
    QString PortPath() const { return m_strPort; }
    CSerialPort* Port() const { return m_pPort; }
    CPortWatcher* PortWatcher() const { return m_pPortWatcher; }
    const wire::FrameAssembler& Assembler() const { return m_assembler; }
    uint64_t FramesRejected() const { return m_nFramesRejected; }
    // The handshake: stage 0 none, 1 device information, 2 calibration
    // parameters, 3 reference data.
    int HandshakeStage() const { return m_nHandshakeStage; }

    // --- requests ----------------------------------------------------------------------
    // The link waits for something: a request live or held for the line to
    // come back in step, or a calibration between its two steps.
    bool IsBusy() const;
    // Guarded builders: false and nothing sent while the instrument is busy.
    bool SendMeasureBB(int arg);
    // secondSamplePass: the haze test's second pass (under ISO the first
    // pass is its reference pass).
    bool SendMeasureBC(int step, bool secondSamplePass = false);
    bool SendMeasureBD(int standard);
    bool SendZeroCalibrationBC();
    bool SendHazeCalibrationBC(int step, CalWait wait = CalWait::Calibration);
    bool SendClarityCalibrationBC();
    bool SendZeroCalibrationBD();
    bool SendHazeCalibrationBD(CalWait wait = CalWait::Calibration);
    // The clarity of a reading that waits for it: the reading is handed
    // over again, with its clarity, when the BC 04 reply comes.
    bool SendClarityMeasureBC(const Reading& reading);
    // What waits is given up: the user left the dialog that waits, or the
    // document was emptied or is about to be replaced (New, Open, a memory
    // read). A live request's reply will be dropped (the line is put back
    // in step before the next request), a calibration ends, and the link is
    // free.
    void AbandonOutstandingRequest();
    // Requests in flight, oldest first (live, superseded, given up, and the
    // one waiting for the line to come back in step).
    const std::deque<LinkRequest>& Requests() const { return m_requests; }
    // A reading asked for (or waiting to be asked for) and not yet answered.
    bool HasLiveReading() const;
    // A request ended without its whole reply, and the line has not been
    // put back in step since.
    bool IsOutOfStep() const { return m_bOutOfStep; }
    // The device-information piece that puts the line back in step is out,
    // and a request waits for its reply.
    bool IsResyncing() const;
    // The device-information piece asked for last to put the line back in
    // step (-1: none out).
    int ResyncPiece() const { return m_probes.empty() ? -1 : m_probes.back().piece; }

    // --- memory read -------------------------------------------------------------------
    // The read asks for one block at a time. Each reply is stored at the
    // block number it carries; only the awaited block moves the read on, so
    // a late reply and the watchdog's repeated request never count one
    // block twice.
    static constexpr int kMemoryBufferSize = 8388608;
    static constexpr int kLastMemoryBlock = 98952;
    static constexpr int kMemoryBlockSize = 52;
    // Every read starts afresh: counters, stalls and the image.
    void ClearMemoryImage();
    // Asks for block 0 and starts the watchdog (timer 8).
    void StartMemoryRead();
    // Ends a running read: the stop request goes out, no timer is left.
    void StopMemoryRead();
    bool IsMemoryReadRunning() const { return m_bMemoryReadRunning; }
    // The memory image (allocated by ClearMemoryImage) and the read's counters.
    std::vector<uint8_t> m_bufInstrumentMemory;
    int m_nBlocksReceived = 0;
    int m_nBytesReceived = 0;
    int m_nTransferStalls = 0;
    int m_nLastBytesSeen = 0;

    // --- new standards (BB 06) ------------------------------------------------------------
    // Sends a record (256 bytes) to the instrument in five blocks, each
    // after the instrument acknowledged the one before.
    void SendNewStandard(const uint8_t* record, size_t size);
    bool SendNewStandardBlock(int block);
    // The block sent last and not yet acknowledged; -1: no transfer.
    int StdBlockPending() const { return m_nStdBlockPending; }
    // The outgoing record (256 bytes + 4 zero bytes), apart from the reply
    // blocks of m_arrBlockBuffer.
    uint8_t m_arrOutgoingRecord[260] = {};

    // Unguarded frames: the handshake, the memory read, the writes. Every
    // frame the link sends goes through here.
    virtual void WriteFrame(const CommandFrame& frame);
    bool Flush();
    void RequestDeviceInfo(int piece);
    void RequestCalibrationTable(int piece);
    void RequestReferenceData();

    // --- calibration state ----------------------------------------------------------------
    // The results of the last calibrations, non-zero = done: set by the
    // calibration replies; the frame and the dialogs read them and ask for
    // changes through the two calls below.
    int m_nBlackCalDone = 0;
    int m_nWhiteCalDone = 0;
    // The calibrations no longer hold (the aperture or the haze test
    // standard changed).
    void ForgetCalibrations();
    // The results the instrument information hands back when the user takes
    // or skips it: those it last read, or those it was given.
    void TakeCalibrationResults(int black, int white);
    // One-step calibration flow of the haze-only family.
    const bool m_bNewFamilyFlow = true;

    // --- reading data ------------------------------------------------------------------------
    uint8_t m_arrBlockBuffer[260] = {};
    float m_arrSpectrumSCI[43] = {};
    float m_arrSpectrumSCE[43] = {};
    float m_arrSavedSpectra[100] = {};
    bool m_bSecondStep = false;
    float m_fInstrumentHaze = 0.0f;
    float m_fInstrumentTransmittance = 0.0f;

    // Timer handler (tests run the timers this way too).
    void OnTimer(int id);
    bool IsTimerRunning(int id) const;

    // The receive path: reads what waits and queues every whole frame.
    void OnPortData();
    // The reply parser: one 60-byte frame.
    void OnInstrumentFrame(const uint8_t* bytes, int count);

    // The link went down (also for tests): every request ends.
    void OnLinkDown();

signals:
    void linkUp();
    // measurementOutstanding: a reading (or its clarity) was asked for and
    // will not come.
    void linkDown(bool measurementOutstanding);
    void linkOpenFailed();
    void handshakeFailed();
    void measureKeyPressed();
    void deviceInfoArrived(const DeviceInfoRecord& info);
    void calibrationParametersArrived(const CalibrationParameterBlock& params);
    // Reference data doubled for the third time.
    void calibrateAgain();
    void readingArrived(const CInstrumentLink::Reading& reading);
    // textId: the error the instrument reported (141..143), or the
    // measurement failure (376) after the resend got no reply.
    void measurementFailed(unsigned textId);
    void calibrationFinished(CInstrumentLink::Calibration kind, CInstrumentLink::CalResult result);
    // The memory read: its bar moved (in tens of blocks), the image is
    // complete (once per read), the read ended without it (five stalls, or
    // the link lost while it ran).
    void memoryReadProgress(int position);
    void memoryReadDone();
    void memoryReadFailed(bool linkLost);
    // A new standard: stored whole; refused (1 a standard of that name
    // exists, 2 the memory is full); a block not acknowledged in time, or
    // the link lost while it waited.
    void newStandardStored();
    void newStandardRefused(int reason);
    void newStandardNotAcknowledged(bool linkLost);

protected:
    void setUp(bool up);
    // The link's timers are its own. Starting a timer that runs restarts
    // it. (Virtual for the conversation tests, which keep a clock.)
    virtual void startLinkTimer(int id, int ms);
    void killLinkTimer(int id);
    // The second half of the receive path: bytes read from the port go
    // through the frame reassembly, and every whole frame is queued for the
    // parser (tests without a port feed bytes here).
    void receive(const uint8_t* bytes, size_t count);
    // A port was opened: the link is up, counters and requests start
    // afresh, and the handshake begins (tests without a port call it).
    void linkOpened();

private:
    class FrameQueue;
    friend class FrameQueue;

    DocumentState documentState() const;
    bool openPort(bool sendFailure);
    QTimer* timer(int id) const;
    void startHandshakeStep(int stage, int piece);

    // Requests.
    // A guarded request: sent at once on a line in step, else after the
    // line is back in step.
    bool sendGuarded(uint8_t family, uint8_t command, const uint8_t (&params)[4], int resends = 0,
                     bool referencePass = false, bool firstStepHeld = false);
    // Writes the request and starts its time-out (unless it keeps the one
    // that runs).
    void sendRequest(LinkRequest r, bool startTimeout = true);
    LinkRequest* liveRequest();
    LinkRequest* resyncRequest();
    // The oldest unanswered request of this kind; null when none.
    LinkRequest* requestFor(uint8_t family, uint8_t command, int step);
    void forget(const LinkRequest* r);
    // The requests which picks (every one when null) are given up: a live
    // one's reply may still come (the line is out of step), one waiting for
    // the line is dropped. True when a live one was given up.
    bool giveUp(bool (*which)(const LinkRequest&));
    // Every request given up, and a reading's second step with it.
    void giveUpLive();
    // The line is back in step: what was sent before is over, the waiting
    // request goes out.
    void backInStep();
    // Asks for a device-information piece that is not out yet.
    void sendProbe();
    // The answer to a piece asked for by sendProbe; false for any other.
    bool onProbeAnswer(int piece);
    // The line did not come back in step within the waiting request's
    // time-out; true when a request was waiting.
    bool resyncTimedOut();
    void onMeasureTimeout();
    void onCalTimeout();
    // A calibration's whole wait starts with its request.
    void startCalibration(Calibration kind, CalWait wait);
    // Whatever ends a calibration leaves nothing of it waiting: its request
    // live or held is given up, the pause between its steps is over.
    void finishCalibration(Calibration kind, CalResult result);
    bool betweenCalibrationSteps() const;
    // Matches a reply to its request and stores its block; true when the
    // reply completes a request it may answer (copied to answered), else
    // false after logging why.
    bool match(const uint8_t* b, int step, int lastBlock, LinkRequest* answered);
    int timestamp() const;

    // The memory read.
    void requestMemoryBlock();
    void onMemoryBlock(const uint8_t* b);
    void onTransferWatchdog();
    void finishMemoryRead();

    // New standards.
    void onNewStandardAck(const uint8_t* b);
    void endNewStandard();

    // Parser branches.
    void parseBBReading(const uint8_t* b);
    void parseBCMeasure(const uint8_t* b);
    void parseBDMeasure(const uint8_t* b);
    void parseBCClarity(const uint8_t* b);
    void parseCalibration(const uint8_t* b, wire::ReplyKind kind);
    bool gatherHandshakePiece(const uint8_t* b, int pieceCount, int stage);
    void parseDeviceInfo(const uint8_t* b);
    void parseCalibrationTable(const uint8_t* b);
    void parseReferenceData(const uint8_t* b);
    bool storeReferenceBlock(const uint8_t* b);
    void colourPairs(float (&pairs)[6][2], int firstPair, int element, const float* pFirst,
                     const float* pSecond, int nTime, bool bothGeometries);
    void emitReading(Reading& r);

    CSerialPort* m_pPort = nullptr;
    CPortWatcher* m_pPortWatcher = nullptr;
    std::array<QTimer*, 14> m_timers{};
    QTimer* m_pArrivalTimer = nullptr;
    QTimer* m_pRemovalTimer = nullptr;
    wire::FrameAssembler m_assembler;
    QString m_strPort;
    int m_nLinkKind = 0;
    bool m_bLinkUp = false;
    bool m_bPortLost = false;
    // Counts the links: a frame read on an earlier one is not handled.
    uint64_t m_nLinkGeneration = 0;
    bool m_bOutOfStep = false;
    // The device-information pieces asked for to put the line back in step
    // whose answers have not come, oldest first. The line is in order: an
    // answer settles its piece and every piece asked before it (those
    // answers are lost). A piece asked before the last guarded request
    // (behind) is no sign of the line being in step: its answer comes
    // before that request's reply. New pieces differ from those behind, and
    // an answer is taken for the oldest piece of its number, so a doubt
    // never puts the line in step too early.
    struct Probe {
        uint8_t piece = 0;
        bool behind = false;
        bool waitedFor = false;   // a request waited its whole time-out for it
    };
    std::deque<Probe> m_probes;
    // The piece of the last frame when it was such an answer, else -1: the
    // instrument sometimes sends a reply twice, and the copy settles nothing.
    // A new piece differs from the last answered, so that a copy of that
    // answer cannot be taken for its answer.
    int m_nLastProbeAnswer = -1;
    int m_nLastAnsweredPiece = -1;
    uint64_t m_nFramesRejected = 0;

    std::deque<LinkRequest> m_requests;
    // Requests sent and spectral frames received are counted in one
    // sequence, so that it tells which came first.
    uint64_t m_nSequence = 0;
    // The last frame of every block of the spectral replies (by family,
    // command, step and block), with its place in the sequence: the
    // instrument sometimes sends a reply twice, and the copy answers no
    // request.
    std::map<uint32_t, std::pair<uint64_t, CommandFrame>> m_lastSpectralFrames;
    // The calibration being run: its kind, and whether its wait is on.
    Calibration m_calKind = Calibration::Zero;
    bool m_bCalRunning = false;
    // The haze calibration's first step, held until the second came.
    float m_arrCalStep0[43] = {};
    float m_arrCalStep0Pairs[3] = {};
    // The reading waiting for its clarity.
    Reading m_clarityReading;

    int m_nStdBlockPending = -1;

    // The memory read.
    bool m_bMemoryReadRunning = false;
    bool m_bTransferDonePosted = false;
    // The padded block after the last whole one (the last 44 bytes of the
    // memory) is asked for; an error or no answer within one watchdog
    // interval ends the read with what it has.
    bool m_bAwaitingLastBlock = false;
    QElapsedTimer m_lastBlockClock;   // since the last block of the read

    // The handshake.
    uint8_t m_byInfoBuffer[4000] = {};
    int m_nHandshakeStage = 0;
    int m_nHandshakePiece = 0;
    int m_nHandshakeTries = 0;
    int m_nRefRetry = 0;
    uint32_t m_nRefBlocks = 0;
    CommandFrame m_lastReferenceFrame{};
};

Q_DECLARE_METATYPE(CInstrumentLink::Reading)
