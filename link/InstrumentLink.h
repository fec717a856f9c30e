#pragma once
// The conversation with the instrument as one object. It knows no window and
// no document: what it needs of the document it asks through a callback
// (DocumentState), and what it learns it tells by signals. The main frame
// files the readings it hands over and shows what the user is told; the
// dialogs connect to its signals.
//
// The link keeps the port and its life cycle (plug, unplug), the decoding of
// the bytes into frames and the dispatch of each reply (its reply parser,
// ReplyParsers.cpp, computes a reading from what its press was asked
// with). What it asks,
// except the fitting tables' frames (which it writes to the port itself),
// goes through parts of their own, each waiting on a clock of its own
// (LinkClock.h): the calibration and measurement requests through the
// request line (RequestLine.h: their records, the way back into step, their
// time-outs, busy), and beside it three conversations: the handshake
// (Handshake.h), the memory read (MemoryRead.h) and the new standards
// (NewStandardTransfer.h). The calibration results and the references of the
// haze computation are the link's; the references are handed on by a
// signal to the one owner the records read (InstrumentState.h). Every
// reading asked (a measurement or the clarity of one) is a press (Press.h),
// made when it is asked and ended exactly once, however it ends; the link
// tells every end by pressFinished. Nothing is asked while the link is down:
// a press that comes then ends at once (failed), a calibration timed out, a
// new standard not acknowledged.

#include "DeviceRecords.h"
#include "Handshake.h"
#include "InstrumentState.h"
#include "LinkClock.h"
#include "LinkProtocol.h"
#include "MemoryRead.h"
#include "NewStandardTransfer.h"
#include "Press.h"
#include "RequestLine.h"
#include "SerialPort.h"
#include "TestStandard.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class QTimer;

// Every interval of the link, beside what each times (tests shorten them).
struct LinkTimings {
    CRequestLine::Timings line;
    CHandshake::Timings handshake;
    CMemoryRead::Timings memoryRead;
    CNewStandardTransfer::Timings newStandard;
    int partialFrameMs = 200;      // a frame split by a pause of the line waits this long
    int arrivalMs = 100;
    int removalMs = 1;
    // The look for ports coming and going where the system tells nothing:
    // at the ORVELA_PORT path, or at the folder of the ports.
    int portPollMs = 1000;
};

class CInstrumentLink : public QObject
{
    Q_OBJECT
public:
    // What the link reads of the document at the moment it needs it.
    struct DocumentState {
        bool present = false;
        int modelCode = 0;
        bool hazeModel = false;        // the haze-only types (BD family)
        TestStandard hazeStandard = TestStandard::ASTM;
        int measureMethod = 0;         // 1 transmission
        int hazeMode = 0;
        int testMode = 0;
        int hazeCaliber = 0;
        const CalibrationParameterBlock* calParams = nullptr;
        // Readings go to the averaging dialog (it runs, in averaged mode).
        bool averaging = false;
    };
    void SetDocumentState(std::function<DocumentState()> state);
    // The time stamp a reading takes when its last block arrives.
    void SetTimestamp(std::function<int()> timestamp);

    // A reading the instrument delivered whole.
    using Reading = CPress::Reading;

    using Calibration = CRequestLine::Calibration;
    using CalResult = CRequestLine::CalResult;
    using CalWait = CRequestLine::CalWait;

    explicit CInstrumentLink(QObject* parent = nullptr);
    ~CInstrumentLink() override;

    // --- life cycle ------------------------------------------------------------------
    // Finds and opens the instrument's port, then watches ports coming and
    // going.
    void OpenInstrumentLink();
    bool IsUp() const { return m_bLinkUp; }
    int LinkKind() const { return m_nLinkKind; }
    // Seams for tests and benchmarks, which look at the port, the frame
    // reassembly and the frames it rejected; the program reads none of them.
    CSerialPort* Port() const { return m_pPort; }
    const wire::FrameAssembler& Assembler() const { return m_assembler; }
    uint64_t FramesRejected() const { return m_nFramesRejected; }
    // The handshake: stage 0 none, 1 device information, 2 calibration
    // parameters, 3 reference data (a seam for tests).
    int HandshakeStage() const { return m_handshake.Stage(); }

    // --- requests ----------------------------------------------------------------------
    // The link waits for something: a request live or held for the line to
    // come back in step, or a calibration between its two steps.
    bool IsBusy() const { return m_line.IsBusy(); }
    // A measurement (not a clarity) is on its way: asked, and not ended.
    bool IsReadingOnItsWay() const { return m_pPress && !m_pPress->IsClarity(); }
    // Guarded builders: false and nothing sent while the instrument is busy
    // or the link is down. A reading sent is a press on its way, whose end
    // pressFinished tells. Asked while the link is down, the press ends at
    // once, told once the caller has returned: a reading (its clarity too)
    // failed with the measurement failure, a calibration timed out. A
    // calibration asked while the link is busy ends when its dialog's wait is
    // over (timed out), or with the next result of its kind.
    bool SendMeasureBB(int arg);
    // secondSamplePass: the haze test's second pass (under ISO the first
    // pass is its reference pass).
    bool SendMeasureBC(int step, bool secondSamplePass = false);
    bool SendMeasureBD(int standard);
    // A 0 % or haze calibration asked while the instrument's type is not
    // known yet (the handshake lacks the device information, late or given
    // up) waits for it, the link busy, and goes out once it came, in the
    // family of that type (BD for the haze-only types), whichever family it
    // was asked in; its dialog's wait runs from the press all the same.
    bool SendZeroCalibrationBC();
    bool SendHazeCalibrationBC(int step, CalWait wait = CalWait::Calibration);
    bool SendClarityCalibrationBC();
    bool SendZeroCalibrationBD();
    bool SendHazeCalibrationBD(CalWait wait = CalWait::Calibration);
    // The clarity of a reading filed before (BC 04): the press that brings
    // it, which the record of that reading awaits; null when the link was
    // busy and nothing was asked. Asked while the link is down, the press
    // fails once the caller has returned.
    std::shared_ptr<CPress> SendClarityMeasureBC();
    // Give-ups, each of what one waiter asked, silently: its reply, should
    // it still come, is dropped (the line is put back in step before the
    // next request), and the link is free of it.
    // The measurement on its way (not a clarity): the averaging dialog or
    // the haze-test wizard that asked it closed.
    void GiveUpReading();
    // A calibration of this kind, its run or the wait of one not sent: the
    // dialog that waits for it closed.
    void GiveUpCalibration(Calibration kind);
    // The press on its way, a measurement or a clarity: the document it was
    // asked for was emptied or is about to be replaced (New, Open, a memory
    // read).
    void GiveUpPress();
    // Seams for tests, down to ResyncPiece; the program asks none of them.
    // Requests in flight, oldest first (live, superseded, given up, and the
    // one waiting for the line to come back in step).
    const std::deque<LinkRequest>& Requests() const { return m_line.Requests(); }
    // A reading asked for (or waiting to be asked for) and not yet answered.
    bool HasLiveReading() const { return m_line.HasLiveReading(); }
    // A request ended without its whole reply, and the line has not been
    // put back in step since.
    bool IsOutOfStep() const { return m_line.IsOutOfStep(); }
    // The device-information piece that puts the line back in step is out,
    // and a request waits for its reply.
    bool IsResyncing() const { return m_line.IsResyncing(); }
    // The device-information piece asked for last to put the line back in
    // step (-1: none out).
    int ResyncPiece() const { return m_line.ResyncPiece(); }

    // --- memory read -------------------------------------------------------------------
    // The read of the instrument's memory, a block at a time (MemoryRead.h).
    // Every read starts afresh: counters, stalls and the image.
    void ClearMemoryImage() { m_memory.Clear(); }
    // Asks for block 0 and starts the watchdog; while a reading, a clarity,
    // a calibration or the handshake is on its way, the read waits for it to
    // end (memoryReadWaits) and starts then.
    void StartMemoryRead() { m_memory.Start(); }
    // Ends a running read: the stop request goes out, nothing waits; a read
    // that waits ends with nothing asked.
    void StopMemoryRead() { m_memory.Stop(); }
    // It runs, or waits for the line to start.
    bool IsMemoryReadRunning() const { return m_memory.IsRunning(); }
    bool IsMemoryReadWaiting() const { return m_memory.IsWaiting(); }
    // The image and the read's counters.
    const CMemoryRead& MemoryRead() const { return m_memory; }

    // --- new standards (BB 06) ------------------------------------------------------------
    // Sends a record (256 bytes) to the instrument in five blocks, each
    // after the instrument acknowledged the one before
    // (NewStandardTransfer.h). On a link that is down nothing is sent, and
    // it is told not acknowledged at once, once the caller has returned.
    void SendNewStandard(const uint8_t* record, size_t size);
    // The block sent last and not yet acknowledged; -1: no transfer.
    int StdBlockPending() const { return m_standards.PendingBlock(); }

    // One frame of the fitting tables written and handed to the device at
    // once; the bytes written (0 or less: nothing was written, the port is
    // closed or the write failed).
    int WriteFittingFrame(const CommandFrame& frame);

    // --- references -----------------------------------------------------------------------
    // The references of the haze computation as the calibrations, the
    // reference data and the readings left them: the link's own, handed on
    // by hazeReferencesChanged whenever they change.
    const HazeReferences& References() const { return m_refs; }

    // --- calibration state ----------------------------------------------------------------
    // The results of the last 0 % and haze calibrations, non-zero = done:
    // set by the calibration replies, cleared by a link loss; the frame and
    // the dialogs read them and ask for changes through the two calls below.
    int BlackCalDone() const { return m_nBlackCalDone; }
    int WhiteCalDone() const { return m_nWhiteCalDone; }
    // The calibrations no longer hold (the aperture or the haze test
    // standard changed).
    void ForgetCalibrations();
    // The results the instrument information hands back when the user takes
    // or skips it: those it last read, or those it was given.
    void TakeCalibrationResults(int black, int white);

    // The reply parser: one 60-byte frame (the receive path hands it every
    // whole frame it reads).
    void OnInstrumentFrame(const uint8_t* bytes, int count);

signals:
    void linkUp();
    // A press on its way ends failed, told after this.
    void linkDown();
    void linkOpenFailed();
    void handshakeFailed();
    // The handshake is done, also when answers that came after it gave up
    // completed it.
    void handshakeEnded();
    // A press waits for the handshake on its way (true) before its request
    // goes out, its reading to be computed with what the handshake brings;
    // false once no press waits for it (the handshake ended or gave up and
    // the request went out, the press was given up, the link was lost).
    void pressWaitsForHandshake(bool waits);
    void measureKeyPressed();
    void deviceInfoArrived(const DeviceInfoRecord& info);
    void calibrationParametersArrived(const CalibrationParameterBlock& params);
    // The references changed (before what follows from them is told: the
    // reading or the calibration result).
    void hazeReferencesChanged(const HazeReferences& references);
    // Reference data doubled for the third time.
    void calibrateAgain();
    // A press ended (Press.h: it came, failed or was given up); the press
    // told its own finished() just before.
    void pressFinished(const std::shared_ptr<CPress>& press);
    void calibrationFinished(CInstrumentLink::Calibration kind, CInstrumentLink::CalResult result);
    // The memory read: its bar moved (in tens of blocks), the image is
    // complete (once per read), the read ended without it (five stalls, or
    // the link lost while it ran or waited).
    void memoryReadProgress(int position);
    void memoryReadDone();
    void memoryReadFailed(bool linkLost);
    // The read waits for what is on the line (true), or waits no more
    // (false: it started, it was stopped, or the link was lost, which
    // memoryReadFailed tells next).
    void memoryReadWaits(bool waits);
    // A new standard: stored whole; refused (1 a standard of that name
    // exists, 2 the memory is full); a block not acknowledged in time, or
    // the link lost while it waited.
    void newStandardStored();
    void newStandardRefused(int reason);
    void newStandardNotAcknowledged(bool linkLost);

protected:
    // Seams for tests. What the program's own paths do, and the tests drive: every frame the
    // link's parts send goes through WriteFrame (the fitting tables' frames,
    // WriteFittingFrame, go to the port without it); a port opened (linkOpened: the
    // link is up, counters and requests start afresh and the handshake
    // begins) or lost (OnLinkDown: every request ends); the bytes read from
    // the port (receive: through the frame reassembly, every whole frame is
    // queued for the parser). Only tests call portWatcher (its Poll is the
    // look at the ports that its interval or a device event runs) and useClocks (the waits'
    // clocks: the program's, timers of the event loop, are made by the
    // constructor; the tests give their own, whose time passes as they say).
    // Tests without a port call these.
    virtual void WriteFrame(const CommandFrame& frame);
    void linkOpened();
    void OnLinkDown();
    void receive(const uint8_t* bytes, size_t count);
    CPortWatcher* portWatcher() const { return m_pPortWatcher; }
    void useClocks(LinkClock::Source& source);
    // The intervals, read when a wait starts.
    LinkTimings m_timings;

private:
    class FrameQueue;
    friend class FrameQueue;

    DocumentState documentState() const;
    bool openPort(bool sendFailure);
    // Hands what was written to the device now; false when it cannot.
    bool Flush();
    // The port list changed: a device came, or one went.
    void onDeviceArrival();
    void onDeviceRemoval();
    // The receive path: reads what waits and queues every whole frame.
    void onPortData();
    // The line paused within a frame for longer than a frame takes.
    void partialFrameOver();

    // What each part asks of the link, and the event loop's clocks.
    class LineOwner;
    class HandshakeOwner;
    class MemoryOwner;
    class StandardsOwner;
    class LoopClocks;
    friend class LineOwner;
    friend class HandshakeOwner;
    friend class MemoryOwner;
    friend class StandardsOwner;
    // One clock for each wait, made in this order.
    struct Clocks {
        std::unique_ptr<LinkClock> line, handshake, memory, standards, partialFrame;
    };
    Clocks makeClocks(LinkClock::Source& source);
    // A new press asks its first request of the line: it is on its way once
    // the request is sent (or held for the line to come back in step, or for
    // the handshake it asked again); null when the line is busy; asked while
    // the link is down, it fails at once (told once the caller returned).
    std::shared_ptr<CPress> startPress(CPress::Kind kind, uint8_t family, uint8_t command,
                                       const uint8_t (&params)[4], bool referencePass = false);
    // What a press asked now is asked with: the document's settings.
    AskedWith askedNow() const;
    // The instrument's correction of haze under a test standard that a
    // reading sent now goes out with: that of the calibration table this
    // link's handshake brought, or, when none came on it (the handshake gave
    // up before it), the one the document holds.
    HazeCorrection correctionNow(TestStandard standard) const;
    // Tells pressWaitsForHandshake when whether a press waits for the
    // handshake has changed.
    void tellHandshakeWait();
    // A new press or calibration on a link whose handshake gave up: the
    // piece the handshake lacks is asked again first (Handshake.h).
    void handshakeAgainIfGivenUp();
    // The press on its way asks its next request (the second step of the
    // reading whose first step answered first), asked with what that was;
    // it fails when the request cannot be sent.
    void askNextStep(const LinkRequest& first, uint8_t family, uint8_t command, const uint8_t (&params)[4],
                     int resends, bool firstStepHeld);
    // The parameters of a BB 01 reading.
    void measureBBParams(int arg, uint8_t (&params)[4]) const;
    // The press on its way ends: its reading or its clarity came, it
    // failed, or it was given up; pressFinished tells.
    void pressCame(const Reading& reading);
    void pressFailed(unsigned textId, bool linkLost = false);
    void endPress(const std::function<bool(CPress&)>& end);
    bool askCalibration(Calibration kind, CalWait wait, bool newRun, uint8_t family, uint8_t command,
                        const uint8_t (&params)[4]);
    int timestamp() const;

    // The reply parser's branches (ReplyParsers.cpp): each computes what its
    // reply brings from what its request was asked with.
    void dispatchFrame(const uint8_t* bytes, int count);
    void parseBBReading(const uint8_t* b);
    void parseBCMeasure(const uint8_t* b);
    void parseBDMeasure(const uint8_t* b);
    void parseBCClarity(const uint8_t* b);
    void parseCalibration(const uint8_t* b, wire::ReplyKind kind);
    void takeReferenceData(const uint8_t* blocks);
    void handOnReferences();
    void colourPairs(float (&pairs)[6][2], int firstPair, int element, const float* pFirst,
                     const float* pSecond, int nTime, bool bothGeometries);

    // The texts a press's failure tells (string ids).
    static constexpr unsigned IDS_MEASURE_ERROR = 141;
    static constexpr unsigned IDS_LENS_APERTURE_MISMATCH = 142;
    static constexpr unsigned IDS_CAL_MEASURE_MISMATCH = 143;
    static constexpr unsigned IDS_MEASURE_FAILED = 376;

    CSerialPort* m_pPort = nullptr;
    CPortWatcher* m_pPortWatcher = nullptr;
    QTimer* m_pArrivalTimer = nullptr;
    QTimer* m_pRemovalTimer = nullptr;
    wire::FrameAssembler m_assembler;
    QString m_strPort;
    CInstrumentPortFinder m_portFinder;
    int m_nLinkKind = 0;
    bool m_bLinkUp = false;
    bool m_bPortLost = false;
    // Counts the links: a frame read on an earlier one is not handled.
    uint64_t m_nLinkGeneration = 0;
    uint64_t m_nFramesRejected = 0;

    std::function<DocumentState()> m_fnDocumentState;
    std::function<int()> m_fnTimestamp;

    std::unique_ptr<LoopClocks> m_pLoopClocks;
    Clocks m_clocks;
    LinkAlarm m_partialFrame;
    std::unique_ptr<LineOwner> m_pLineOwner;
    CRequestLine m_line;
    std::unique_ptr<HandshakeOwner> m_pHandshakeOwner;
    CHandshake m_handshake;
    std::unique_ptr<MemoryOwner> m_pMemoryOwner;
    CMemoryRead m_memory;
    std::unique_ptr<StandardsOwner> m_pStandardsOwner;
    CNewStandardTransfer m_standards;
    HazeReferences m_refs;
    // The calibration results.
    int m_nBlackCalDone = 0;
    int m_nWhiteCalDone = 0;
    // The blocks of the reply being gathered (block n at 52 × n), the
    // spectra of the last reading, the first step of a two-step reading
    // (both spectra), and its second step asked for.
    uint8_t m_arrBlockBuffer[5 * wire::kPayloadSize] = {};
    float m_arrSpectrumSCI[43] = {};
    float m_arrSpectrumSCE[43] = {};
    float m_arrSavedSpectra[100] = {};
    bool m_bSecondStep = false;
    // The haze test's pass at the compensation port (under ISO), held for
    // the reading of the same specimen at the haze port; given up by the
    // next press of another reading.
    float m_arrCompPortPass[43] = {};
    bool m_bCompPortPassHeld = false;
    // The correction of the calibration table this link's handshake
    // brought (ASTM, ISO), once it came.
    HazeCorrection m_arrTableCorrection[2] = {};
    bool m_bTableCame = false;
    // The haze calibration's first step, held until the second came.
    float m_arrCalStep0[43] = {};
    float m_arrCalStep0Pairs[3] = {};
    // The haze pairs are those of a haze calibration done on this link: the
    // reference data that comes after it (a handshake that ended late)
    // replaces none of them.
    bool m_bPairsCalibrated = false;
    // The press on its way (null when none is): it ends before another
    // starts, the line being busy until then.
    std::shared_ptr<CPress> m_pPress;
    // pressWaitsForHandshake told true last.
    bool m_bPressWaitsForHandshake = false;
};
