#pragma once
// The request line: the calibration and measurement requests on their way
// to the instrument and back, and whether the link waits for one.
//
// Every calibration and measurement request gets a record (LinkRequest), kept
// in the order sent until its reply came whole. The instrument answers in
// order, so a reply belongs to the oldest unanswered request of its kind
// (family, command and step). A request is live, superseded by its resend,
// or given up (failed, left by its waiter, its calibration over); a reply to
// one that is not live is dropped. The blocks of a multi-block reply are
// gathered for the one request they answer. One request is live at a time:
// the line is busy while it waits for something (a request live or held for
// the line to come back in step, a haze calibration between its two steps).
//
// A request that ended without its whole reply puts the line out of step:
// its reply may still come, or never. Before the next request (a resend too)
// the line asks for a device-information piece of that request's own, drops
// every reply to a request that comes before that piece's answer, and only
// then sends the request, which waits meanwhile (State::Resync). A clean
// line never sees the extra request. A reading asked while its link's
// handshake is on its way (the first after the link came up, or one asked
// again after it gave up) waits for it too, the line busy, but with no
// time-out of its own: the handshake's waits end it, and it goes out once the
// handshake ended or gave up, its time-out running from then
// (State::AwaitingHandshake).
//
// A conversation beside the line (the memory read) asks nothing of it, but
// the instrument answers in order: a reply still owed comes before what that
// conversation asks. While the line is out of step with nothing of its own
// waiting, it is put back in step for it (AwaitStep): a device-information
// piece is asked, and once it is answered every reply owed before it has
// come or never will. Unanswered within a reading's time-out, another piece
// is asked, as a reading is sent again; when that one too is not answered in
// time, the owner is told (LineStaysOutOfStep).
//
// A request's time-out is its own: it is a field of its record, set when the
// request is made and gone when it ends, so that a time-out can only ever
// end the request it was set for. A reading waits its measurement time-out
// (one resend, then it fails); a calibration waits as long as the user waits
// for it (its dialog's wait, from the press), the calibration's wait ending
// with it, or, when no dialog waits for it, the calibration time-out; the
// clarity of a reading waits the calibration time-out. A calibration that a
// dialog asks for while the line is busy is not sent, but the dialog's wait
// runs all the same, on the line's clock: it ends timed out, unless a
// calibration of its kind ends first (whose result answers it). Nothing
// is asked while the link is down, and a lost or new link starts the line
// afresh: no time-out outlives it.
//
// The line keeps no timer of its own: it reads the time from a clock and
// asks that clock to wake it when its next time-out is due. The link gives
// it a clock of the event loop; the tests give it theirs.

#include "AskedWith.h"
#include "Haze.h"
#include "LinkClock.h"
#include "LinkProtocol.h"

#include <cstdint>
#include <deque>
#include <map>
#include <utility>
#include <vector>

// One calibration or measurement request as sent.
struct LinkRequest
{
    // Resync: not sent yet, waiting for the line to come back in step.
    // AwaitingFamily: a calibration not sent yet, waiting for the
    // instrument's type, whose family it goes out in. AwaitingHandshake: a
    // reading not sent yet, waiting for the handshake on its way to end or
    // give up (no time-out runs meanwhile: the handshake's own waits end it).
    enum class State { Live, Superseded, GivenUp, Resync, AwaitingFamily, AwaitingHandshake };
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
    // When its time-out comes, on the line's clock; -1 while it waits for
    // nothing (superseded, given up).
    int64_t due = -1;
    uint64_t id = 0;              // who it is, whatever becomes of it
    // What the reading it asks for was asked with (its press's settings):
    // its reply is computed from them. A resend and a second step carry
    // them on.
    AskedWith with;
    // The instrument's correction of haze that a reading goes out with, for
    // the test standard it was asked under: its own link's, taken from the
    // owner as the request is sent (Owner::CorrectionNow). Its reply is
    // computed with it, whatever the document holds when the reply comes.
    HazeCorrection correction;
};

class CRequestLine
{
public:
    // The line's waits (tests shorten them).
    struct Timings {
        int calTimeoutMs = 15000;      // the clarity of a reading, a calibration no dialog waits for
        int calWaitMs = 20000;         // the calibration dialogs' wait
        int infoCalWaitMs = 25000;     // the instrument information's wait
        int measureBBTimeoutMs = 5000; // a BB 01 reading
        int measureTimeoutMs = 8000;   // a BC 02 or BD 02 reading
        int calStepMs = 1000;          // the pause between the haze calibration's steps
    };

    enum class Calibration { Zero, Haze, Clarity, BBZero, BBHaze, BBClarity };
    enum class CalResult { Done, Failed, TimedOut, LinkLost };
    // Whose wait a calibration runs under: the calibration dialogs' (and the
    // wizard's), the instrument information's, or nobody's (the clarity
    // calibration has no dialog: the calibration time-out ends it).
    enum class CalWait { Calibration, Information, None };

    // The time and the line's wake-up call.
    using Clock = LinkClock;

    // What the line asks of the link it belongs to.
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual bool LineIsUp() const = 0;
        // The instrument's correction of haze under a test standard that a
        // reading sent now goes out with.
        virtual HazeCorrection CorrectionNow(TestStandard standard) const = 0;
        // A request or a device-information piece goes out.
        virtual void WriteFrame(const CommandFrame& frame) = 0;
        // A reading ended without its reading: no reply after its resend,
        // no clarity within its time-out, or the line not back in step in
        // time (the link ends the press on its way with it).
        virtual void ReadingFailed() = 0;
        // A calibration ended (its result, or its wait ran out).
        virtual void CalibrationFinished(Calibration kind, CalResult result) = 0;
        // The line was to come back in step for a conversation beside it
        // (AwaitStep), and did not: no piece asked for it was answered.
        virtual void LineStaysOutOfStep() = 0;
    };

    enum class Asked { Sent, Busy, LinkDown };

    CRequestLine(Owner& owner, Clock& clock, const Timings& timings);
    CRequestLine(const CRequestLine&) = delete;
    CRequestLine& operator=(const CRequestLine&) = delete;

    // Another clock from now on (the tests keep their own).
    void SetClock(Clock& clock);

    // --- asking ----------------------------------------------------------------------
    // A measurement request (or the clarity of a reading): sent at once on a
    // line in step, else once the line is back in step. Nothing while the
    // line is busy or the link is down. awaitHandshake: the link's handshake
    // is on its way; the request is made and waits for it (the line is
    // busy), and goes out once HandshakeOver tells it ended or gave up.
    Asked Ask(uint8_t family, uint8_t command, const uint8_t (&params)[4], const AskedWith& with,
              int resends = 0, bool referencePass = false, bool firstStepHeld = false,
              bool awaitHandshake = false);
    // A calibration's request; a new run of that calibration starts with it
    // (its wait, counted from now) unless it is the next step of the one
    // running. Busy: nothing is sent, and a wait that a dialog runs (not
    // CalWait::None) still runs its time. awaitFamily: the instrument's type
    // is not known yet; the request is made and waits for it (the line is
    // busy), and goes out once FamilyKnown tells its family.
    Asked AskCalibration(Calibration kind, CalWait wait, bool newRun, uint8_t family, uint8_t command,
                         const uint8_t (&params)[4], bool awaitFamily = false);
    // The instrument's type is known: the calibration that waited for it
    // goes out in the family of that type (as a request held for the line
    // when the line is out of step).
    void FamilyKnown(uint8_t family);
    // The reading asked (a measurement or a clarity, and its steps) is given
    // up: a live request's reply will be dropped (the line is out of step),
    // one held for the line is dropped. Nothing is told.
    void GiveUpReading();
    // The calibration of this kind is given up, its run or the wait of one
    // not sent, without a word: its dialog closed. Nothing else is.
    void GiveUpCalibration(Calibration kind);
    // The link was lost or opened: nothing of the line before is left.
    void Reset();
    // A conversation beside the line waits for it to be free of every reply
    // owed: false when it is in step; else true, and the line, unless it
    // waits for a request of its own (busy) or already for this, is put back
    // in step. Asked again, it changes nothing.
    bool AwaitStep();

    // --- state -----------------------------------------------------------------------
    bool IsBusy() const;
    // A reading asked for (or waiting to be asked for) and not yet answered.
    bool HasLiveReading() const;
    // A reading waits for the handshake before it goes out.
    bool AwaitsHandshake() const;
    bool IsOutOfStep() const { return m_bOutOfStep; }
    // A request waits for the line to come back in step, or the line comes
    // back in step for a conversation beside it.
    bool IsResyncing() const;
    int ResyncPiece() const { return m_probes.empty() ? -1 : m_probes.back().piece; }
    const std::deque<LinkRequest>& Requests() const { return m_requests; }
    // A calibration run of this kind is on (its wait runs).
    bool CalibrationRunning(Calibration kind) const { return m_run.running && m_run.kind == kind; }
    // The calibrations that the user waits for: the one running, and those
    // asked while the line was busy whose wait runs.
    std::vector<Calibration> WaitingCalibrations() const;

    // --- time --------------------------------------------------------------------------
    // The clock's call: every time-out due by now runs, in the order due.
    void Wake();

    // --- replies -------------------------------------------------------------------------
    // A frame about to be parsed. True when the line took it, and the parser
    // does nothing more with it: a device-information answer but the piece
    // the handshake waits for (handshakePiece), which the handshake takes
    // after the line counted it, or a reply to a request that comes before
    // the line is back in step.
    bool Screen(wire::ReplyKind kind, const uint8_t* b, bool handshakePiece);
    // Matches a reply to its request and gathers its block into gather
    // (block n at 52 × n); true when the reply completes a request it may
    // answer (copied to answered), else false after logging why.
    bool Match(const uint8_t* b, int step, int lastBlock, uint8_t* gather, LinkRequest* answered);
    // BB 01 answered with an error: true when it ended a live reading.
    bool TakeErrorReply(const uint8_t* b);
    // The haze calibration's first step came: its second is asked after the
    // instrument's pause.
    void PauseBeforeSecondStep();
    // A calibration ended: what it still has outstanding is given up, and
    // the owner is told.
    void FinishCalibration(Calibration kind, CalResult result);

    // --- the handshake's device-information pieces ---------------------------------------
    // They are out on the line too, and their answers count as the line's:
    // one settles the pieces asked before it, and puts the line back in
    // step as well (it comes after every reply to a request sent before it).
    void HandshakePieceAsked(int piece);
    // The handshake asked for the reference data, its last stage.
    void ReferenceDataAsked();
    // The handshake ended, every request of it answered in turn: every
    // request sent before its first reference-data request has had its
    // reply or never will. The line is in step unless a request given up or
    // sent again after that may still have its reply to come.
    void HandshakeEnded();
    // The handshake ended or gave up: a reading that waited for it goes out
    // (as a request held for the line when the line is out of step), its
    // time-out running from now.
    void HandshakeOver();

private:
    struct Probe {
        uint8_t piece = 0;
        // A request was sent after it: its answer comes before that
        // request's reply, and is no sign of the line being in step for it.
        bool behind = false;
        // Its answer is in doubt, and the line does not count on it to tell
        // pieces apart: the handshake asked it, a request waited its whole
        // time-out for it, or an answer of its number came after it was
        // asked (which may have been its own).
        bool spent = false;
    };
    struct Run {
        bool running = false;
        Calibration kind = Calibration::Zero;
        int64_t waitDue = -1;     // its dialog's wait ends
        int64_t pauseDue = -1;    // the haze calibration's second step is asked
    };
    // The wait of a calibration asked while the line was busy.
    struct RefusedWait {
        Calibration kind = Calibration::Zero;
        int64_t due = -1;
    };

    int64_t now() const { return m_clock->Now(); }
    // How long a calibration run under a wait waits.
    int WaitMs(CalWait wait) const;
    // The request is made, with its time-out, and sent; or, made in a state
    // of waiting (for the instrument's type, for the handshake), it waits.
    Asked make(LinkRequest r, int64_t due, LinkRequest::State waits = LinkRequest::State::Live);
    void sendRequest(LinkRequest r);
    LinkRequest* requestFor(uint8_t family, uint8_t command, int step);
    LinkRequest* resyncRequest();
    LinkRequest* byId(uint64_t id);
    void forget(const LinkRequest* r);
    bool giveUp(bool (*which)(const LinkRequest&));
    void giveUpAll();
    void sendProbe();
    // An answer of a device-information piece; mayBeCopy: right behind one
    // of its number.
    void onPieceAnswer(int piece, bool mayBeCopy, bool handshakePiece);
    // The pieces of this number out may have had their answer.
    void spend(int piece);
    // The answer of this piece may be the one the line waits for, and
    // cannot be told apart: another piece is asked, one that can.
    void tellApart(int piece);
    void backInStep();
    // The time-out of one request, or the run's wait, or its pause.
    void requestTimedOut(uint64_t id);
    void runWaitOver();
    void pauseOver();
    void stepWaitOver();
    void refusedWaitOver(size_t index);
    // The calibration of this kind ends: its run (what it has outstanding
    // given up, logged as givenUp) and the waits of one not sent.
    void endCalibration(Calibration kind, const char* givenUp);
    // The time-out due first (None: nothing is due).
    struct Due {
        enum What { None, Request, RunWait, Pause, RefusedWait, StepWait } what = None;
        int64_t when = -1;
        uint64_t id = 0;   // the request's, or the index of a refused wait
    };
    Due nextDue() const;
    // Every time-out due by now runs, in the order due.
    void runDue();
    // The next time-out due goes to the clock.
    void rearm();

    Owner& m_owner;
    Clock* m_clock;
    const Timings& m_timings;
    int64_t m_armed = -1;

    std::deque<LinkRequest> m_requests;
    uint64_t m_nextId = 0;
    Run m_run;
    std::vector<RefusedWait> m_refused;
    bool m_bOutOfStep = false;
    // The line comes back in step for a conversation beside it: when the
    // piece asked for it is due (-1: it does not), and whether that piece is
    // the one asked again.
    struct StepWait {
        int64_t due = -1;
        bool askedAgain = false;
    };
    StepWait m_stepWait;
    // The device-information pieces out (asked to put the line back in step,
    // or by the handshake) whose answers have not come, oldest first. The
    // line is in order: an answer settles its piece and every piece asked
    // before it (those answers are lost). A piece asked before the last
    // request (behind) is no sign of the line being in step: its answer
    // comes before that request's reply. New pieces differ from those out
    // where they can, and an answer is taken for the oldest piece of its
    // number, so a doubt never puts the line in step too early; when the
    // answer may as well be the one the line waits for (the older one's
    // lost), the line asks another piece, one it can tell apart.
    std::deque<Probe> m_probes;
    // The piece of the last frame when it was a device-information answer,
    // else -1. The instrument sometimes sends a reply twice, right behind
    // it; so an answer of the same piece next is a copy of it or the answer
    // to another piece of that number still out, which cannot be told: it
    // settles nothing, and where it could be the answer the line waits for,
    // another piece is asked. With no piece of its number out it is a copy.
    int m_nLastProbeAnswer = -1;
    // A new piece differs from the last answered where it can, so that a
    // copy of that answer is not in doubt with its own.
    int m_nLastAnsweredPiece = -1;
    // Requests sent and spectral frames received are counted in one
    // sequence, so that it tells which came first.
    uint64_t m_nSequence = 0;
    // The place in that sequence of the handshake's first reference-data
    // request on this link (0: none asked).
    uint64_t m_nReferenceAsked = 0;
    // The last frame of every block of the spectral replies (by family,
    // command, step and block), with its place in the sequence: the
    // instrument sometimes sends a reply twice, and the copy answers no
    // request.
    std::map<uint32_t, std::pair<uint64_t, CommandFrame>> m_lastSpectralFrames;
};
