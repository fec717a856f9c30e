#include "RequestLine.h"

#include "LinkLog.h"

#include <algorithm>
#include <cstring>

using wire::ReplyKind;

namespace {

bool isReading(const LinkRequest& r)
{
    return (r.family == wire::kFamilyBB && r.command == 0x01) || r.command == 0x02
           || (r.family == wire::kFamilyBC && r.command == 0x04);
}

// The clarity of a reading (BC 04).
bool isClarity(const LinkRequest& r)
{
    return r.family == wire::kFamilyBC && r.command == 0x04;
}

// A calibration's request (BC 00, 01, 03; BD 00, 01).
bool isCalibration(const LinkRequest& r)
{
    return r.family != wire::kFamilyBB
           && (r.command == 0x00 || r.command == 0x01 || (r.family == wire::kFamilyBC && r.command == 0x03));
}

// The time-out of a reading (a resend, then it fails) or of the clarity of
// one (it fails).
int readingTimeoutMs(const LinkRequest& r, const CRequestLine::Timings& t)
{
    if (r.family == wire::kFamilyBB && r.command == 0x01)
        return std::max(t.measureBBTimeoutMs, 0);
    if (r.command == 0x02)
        return std::max(t.measureTimeoutMs, 0);
    return std::max(t.calTimeoutMs, 0);
}

// Made and not sent: nothing on the line answers it.
bool isUnsent(const LinkRequest& r)
{
    return r.state == LinkRequest::State::Resync || r.state == LinkRequest::State::AwaitingFamily
           || r.state == LinkRequest::State::AwaitingHandshake;
}

bool isOutstanding(const LinkRequest& r)
{
    return r.state == LinkRequest::State::Live || isUnsent(r);
}

// Replies that answer a calibration or measurement request.
bool answersRequest(ReplyKind kind)
{
    switch (kind) {
    case ReplyKind::BBMeasureError:
    case ReplyKind::BBReading:
    case ReplyKind::BCMeasure:
    case ReplyKind::BDMeasure:
    case ReplyKind::BCClarityMeasure:
    case ReplyKind::BCZeroCal:
    case ReplyKind::BDZeroCal:
    case ReplyKind::BCHazeCal:
    case ReplyKind::BDHazeCal:
    case ReplyKind::BCClarityCal:
        return true;
    default:
        return false;
    }
}

// The device-information piece to ask for to put the line back in step,
// never unlike: a piece not out, else one not behind a request (neither the
// last answered where another will do). When every piece is out, its answer
// may come right behind an earlier one of its number, or be taken for an
// older piece behind a request: neither puts the line in step, and another
// is asked.
template <class Probes>
int freePiece(const Probes& probes, int lastAnswered, int unlike)
{
    const auto behind = [&probes](int piece) {
        return std::any_of(probes.begin(), probes.end(),
                           [piece](const auto& p) { return p.behind && p.piece == piece; });
    };
    const auto out = [&probes](int piece) {
        return std::any_of(probes.begin(), probes.end(), [piece](const auto& p) { return p.piece == piece; });
    };
    const auto first = [unlike](auto&& usable) {
        for (int piece = 0; piece < wire::kDeviceInfoPieces; ++piece)
            if (piece != unlike && usable(piece))
                return piece;
        return -1;
    };
    for (int piece : {first([&](int p) { return !out(p) && p != lastAnswered; }),
                      first([&](int p) { return !out(p); }),
                      first([&](int p) { return !behind(p) && p != lastAnswered; }),
                      first([&](int p) { return !behind(p); }), first([](int) { return true; })})
        if (piece >= 0)
            return piece;
    return 0;
}

} // namespace

CRequestLine::CRequestLine(Owner& owner, Clock& clock, const Timings& timings)
    : m_owner(owner), m_clock(&clock), m_timings(timings)
{
}

void CRequestLine::SetClock(Clock& clock)
{
    m_clock->WakeAt(-1);
    m_clock = &clock;
    m_armed = -1;
    rearm();
}

// --- asking ---------------------------------------------------------------------------------

CRequestLine::Asked CRequestLine::Ask(uint8_t family, uint8_t command, const uint8_t (&params)[4],
                                      const AskedWith& with, int resends, bool referencePass, bool firstStepHeld,
                                      bool awaitHandshake)
{
    if (!m_owner.LineIsUp())
        return Asked::LinkDown;
    if (IsBusy())
        return Asked::Busy;
    LinkRequest r;
    r.family = family;
    r.command = command;
    r.step = (family == wire::kFamilyBB && command == 0x01) ? (params[2] & 1) : params[0];
    r.resends = resends;
    std::copy_n(params, 4, r.params);
    r.referencePass = referencePass;
    r.firstStepHeld = firstStepHeld;
    r.with = with;
    if (awaitHandshake)
        return make(r, -1, LinkRequest::State::AwaitingHandshake);
    return make(r, now() + readingTimeoutMs(r, m_timings));
}

CRequestLine::Asked CRequestLine::AskCalibration(Calibration kind, CalWait wait, bool newRun, uint8_t family,
                                                 uint8_t command, const uint8_t (&params)[4], bool awaitFamily)
{
    if (!m_owner.LineIsUp())
        return Asked::LinkDown;
    if (IsBusy()) {
        if (wait != CalWait::None) {
            m_refused.push_back({kind, now() + std::max(WaitMs(wait), 0)});
            rearm();
        }
        return Asked::Busy;
    }
    if (newRun || !CalibrationRunning(kind))
        m_run = Run{true, kind, now() + std::max(WaitMs(wait), 0), -1};
    LinkRequest r;
    r.family = family;
    r.command = command;
    r.step = params[0];
    std::copy_n(params, 4, r.params);
    // Its reply is answerable for as long as the user waits for the
    // calibration: its time-out is the end of that wait.
    return make(r, m_run.waitDue, awaitFamily ? LinkRequest::State::AwaitingFamily : LinkRequest::State::Live);
}

void CRequestLine::FamilyKnown(uint8_t family)
{
    const auto it = std::find_if(m_requests.begin(), m_requests.end(),
                                 [](const LinkRequest& r) { return r.state == LinkRequest::State::AwaitingFamily; });
    if (it == m_requests.end())
        return;
    LinkRequest r = *it;
    m_requests.erase(it);
    r.family = family;
    r.state = LinkRequest::State::Live;
    qCInfo(lcLink) << "the instrument's type known:" << FrameHead(&r.family, 1) << FrameHead(&r.command, 1)
                   << "asked in its family";
    make(r, r.due);
}

int CRequestLine::WaitMs(CalWait wait) const
{
    switch (wait) {
    case CalWait::Information: return m_timings.infoCalWaitMs;
    case CalWait::None: return m_timings.calTimeoutMs;
    case CalWait::Calibration: break;
    }
    return m_timings.calWaitMs;
}

CRequestLine::Asked CRequestLine::make(LinkRequest r, int64_t due, LinkRequest::State waits)
{
    r.id = ++m_nextId;
    r.due = due;
    if (waits != LinkRequest::State::Live) {
        // Built once the instrument's type is known: the family is its.
        // Sent once the handshake is over: what it brings is in force.
        if (waits == LinkRequest::State::AwaitingFamily)
            qCInfo(lcLink) << "instrument's type not known yet:" << FrameHead(&r.command, 1)
                           << "waits for its device information";
        else
            qCInfo(lcLink) << "handshake on its way:" << FrameHead(&r.family, 1) << FrameHead(&r.command, 1)
                           << "waits for it";
        r.state = waits;
        m_requests.push_back(r);
        rearm();
        return Asked::Sent;
    }
    if (!m_bOutOfStep) {
        sendRequest(r);
        rearm();
        return Asked::Sent;
    }
    // Whatever comes before the answer to this piece answers something
    // sent before it; the request goes out once it came.
    qCInfo(lcLink) << "line out of step: device information asked before" << FrameHead(&r.family, 1)
                   << FrameHead(&r.command, 1) << "step" << r.step;
    r.state = LinkRequest::State::Resync;
    m_requests.push_back(r);
    sendProbe();
    rearm();
    return Asked::Sent;
}

void CRequestLine::sendRequest(LinkRequest r)
{
    // The pieces still out come before it: their answers are no sign of the
    // line being in step for it (a piece whose wait ended before a handshake
    // put the line in step, say).
    for (Probe& p : m_probes)
        p.behind = true;
    r.state = LinkRequest::State::Live;
    r.sequence = ++m_nSequence;
    // What it goes out with is what is in force on its link now: a reading
    // that waited for the handshake takes what the handshake brought.
    if (isReading(r))
        r.correction = m_owner.CorrectionNow(r.with.standard);
    m_requests.push_back(r);
    m_owner.WriteFrame(wire::BuildFrame(r.family, r.command, r.params[0], r.params[1], r.params[2], r.params[3]));
}

void CRequestLine::GiveUpReading()
{
    if (giveUp(isReading))
        qCInfo(lcLink) << "reading given up: its reply will be dropped";
    rearm();
}

void CRequestLine::GiveUpCalibration(Calibration kind)
{
    endCalibration(kind, "calibration given up: its reply will be dropped");
}

void CRequestLine::Reset()
{
    m_requests.clear();
    m_run = Run{};
    m_refused.clear();
    m_bOutOfStep = false;
    m_stepWait = StepWait{};
    m_probes.clear();
    m_nLastProbeAnswer = -1;
    m_nLastAnsweredPiece = -1;
    m_lastSpectralFrames.clear();
    m_nReferenceAsked = 0;
    rearm();
}

// --- state -----------------------------------------------------------------------------------

bool CRequestLine::IsBusy() const
{
    return std::any_of(m_requests.begin(), m_requests.end(), isOutstanding)
           || (m_run.running && m_run.kind == Calibration::Haze && m_run.pauseDue >= 0);
}

bool CRequestLine::HasLiveReading() const
{
    return std::any_of(m_requests.begin(), m_requests.end(),
                       [](const LinkRequest& r) { return isOutstanding(r) && isReading(r); });
}

bool CRequestLine::AwaitsHandshake() const
{
    return std::any_of(m_requests.begin(), m_requests.end(),
                       [](const LinkRequest& r) { return r.state == LinkRequest::State::AwaitingHandshake; });
}

bool CRequestLine::IsResyncing() const
{
    return m_stepWait.due >= 0 || std::any_of(m_requests.begin(), m_requests.end(), [](const LinkRequest& r) {
               return r.state == LinkRequest::State::Resync;
           });
}

bool CRequestLine::AwaitStep()
{
    if (!m_bOutOfStep)
        return false;
    // A request of the line's own that waits puts the line back in step
    // itself.
    if (m_stepWait.due >= 0 || IsBusy())
        return true;
    qCInfo(lcLink) << "line out of step: device information asked before the memory read";
    m_stepWait = StepWait{now() + std::max(m_timings.measureTimeoutMs, 0), false};
    sendProbe();
    rearm();
    return true;
}

// --- time ------------------------------------------------------------------------------------

void CRequestLine::Wake()
{
    // The call asked for has come and is over.
    m_armed = -1;
    runDue();
}

CRequestLine::Due CRequestLine::nextDue() const
{
    // At the same time a request's before the calibration's wait, the wait
    // before the pause.
    Due next;
    const auto take = [&next](Due::What what, int64_t when, uint64_t id = 0) {
        if (when >= 0 && (next.what == Due::None || when < next.when))
            next = {what, when, id};
    };
    for (const LinkRequest& r : m_requests)
        take(Due::Request, r.due, r.id);
    take(Due::RunWait, m_run.waitDue);
    take(Due::Pause, m_run.pauseDue);
    take(Due::StepWait, m_stepWait.due);
    for (size_t i = 0; i < m_refused.size(); ++i)
        take(Due::RefusedWait, m_refused[i].due, i);
    return next;
}

void CRequestLine::runDue()
{
    for (;;) {
        const Due next = nextDue();
        if (next.what == Due::None || next.when > now())
            break;
        // Each handler ends or moves the time-out it ran; what it tells may
        // run an event loop that changes the line, which is looked at anew.
        switch (next.what) {
        case Due::Request: requestTimedOut(next.id); break;
        case Due::RunWait: runWaitOver(); break;
        case Due::Pause: pauseOver(); break;
        case Due::RefusedWait: refusedWaitOver(size_t(next.id)); break;
        case Due::StepWait: stepWaitOver(); break;
        case Due::None: break;
        }
    }
    rearm();
}

void CRequestLine::rearm()
{
    const int64_t next = nextDue().when;
    if (next != m_armed) {
        m_armed = next;
        m_clock->WakeAt(next);
    }
}

void CRequestLine::requestTimedOut(uint64_t id)
{
    LinkRequest* r = byId(id);
    if (!r)
        return;
    if (r->state == LinkRequest::State::AwaitingFamily) {
        // The device information did not come within the calibration's
        // wait: nothing was sent.
        forget(r);
        qCInfo(lcLink) << "no device information within the calibration's wait: the calibration not sent";
        rearm();
        if (m_run.running)
            FinishCalibration(m_run.kind, CalResult::TimedOut);
        return;
    }
    if (r->state == LinkRequest::State::Resync) {
        // The line did not come back in step within the waiting request's
        // time-out.
        const LinkRequest waiting = *r;
        forget(r);
        // The pieces out may be lost: the next request asks a new one.
        for (Probe& p : m_probes)
            p.spent = true;
        qCInfo(lcLink) << "line not back in step in time:" << FrameHead(&waiting.family, 1)
                       << FrameHead(&waiting.command, 1) << "not sent";
        rearm();
        if (isReading(waiting))
            m_owner.ReadingFailed();
        else if (m_run.running)
            FinishCalibration(m_run.kind, CalResult::TimedOut);
        return;
    }
    if (isCalibration(*r)) {
        // Its wait is over: the calibration has timed out, the first step
        // of a haze calibration is not taken, the one before stays in force.
        qCInfo(lcLink) << "no reply to" << FrameHead(&r->family, 1) << FrameHead(&r->command, 1) << "step" << r->step
                       << "within the calibration's wait";
        if (m_run.running) {
            FinishCalibration(m_run.kind, CalResult::TimedOut);
        } else {
            r->state = LinkRequest::State::GivenUp;
            r->due = -1;
            m_bOutOfStep = true;
            rearm();
        }
        return;
    }
    if (isClarity(*r) || r->resends >= 1) {
        // The reading filed before its clarity keeps none (0, not
        // measured); a reading whose resend got no reply has failed.
        qCInfo(lcLink) << (isClarity(*r) ? "no clarity reply: the reading keeps no clarity"
                                         : "no reply to the resend: measurement given up");
        giveUpAll();
        rearm();
        m_owner.ReadingFailed();
        return;
    }
    // The resend repeats the request it replaces; the replaced one's reply,
    // should it still come, is dropped.
    r->state = LinkRequest::State::Superseded;
    r->due = -1;
    m_bOutOfStep = true;
    const LinkRequest was = *r;
    qCInfo(lcLink) << "no reply to" << FrameHead(&was.family, 1) << FrameHead(&was.command, 1) << "step" << was.step
                   << "- sending it again";
    uint8_t params[4] = {was.params[0], was.params[1], was.params[2], was.params[3]};
    // A two-step reading starts again from its first step: the second step
    // alone would answer the reading the first step took, which timed out.
    if (was.family == wire::kFamilyBC && was.command == 0x02)
        params[0] = 0;
    if (Ask(was.family, was.command, params, was.with, was.resends + 1, was.referencePass) != Asked::Sent) {
        giveUpAll();
        rearm();
        m_owner.ReadingFailed();
    }
}

void CRequestLine::runWaitOver()
{
    FinishCalibration(m_run.kind, CalResult::TimedOut);
}

void CRequestLine::refusedWaitOver(size_t index)
{
    const Calibration kind = m_refused[index].kind;
    m_refused.erase(m_refused.begin() + std::ptrdiff_t(index));
    qCInfo(lcLink) << "the wait of a calibration asked while the line was busy is over";
    rearm();
    m_owner.CalibrationFinished(kind, CalResult::TimedOut);
}

void CRequestLine::stepWaitOver()
{
    // The pieces out may be lost.
    for (Probe& p : m_probes)
        p.spent = true;
    if (!m_stepWait.askedAgain) {
        qCInfo(lcLink) << "no device information within a reading's time-out: asked again for the memory read";
        m_stepWait = StepWait{now() + std::max(m_timings.measureTimeoutMs, 0), true};
        sendProbe();
        rearm();
        return;
    }
    qCInfo(lcLink) << "line not back in step in time for the memory read";
    m_stepWait = StepWait{};
    rearm();
    m_owner.LineStaysOutOfStep();
}

void CRequestLine::pauseOver()
{
    m_run.pauseDue = -1;
    rearm();
    // The haze calibration's second step, when its first is still the
    // calibration being run.
    if (!CalibrationRunning(Calibration::Haze))
        return;
    if (AskCalibration(Calibration::Haze, CalWait::Calibration, false, wire::kFamilyBC, 0x01, {1, 0, 0, 0})
        != Asked::Sent)
        FinishCalibration(Calibration::Haze, CalResult::Failed);
}

// --- records -----------------------------------------------------------------------------------

LinkRequest* CRequestLine::requestFor(uint8_t family, uint8_t command, int step)
{
    // A request not sent answers nothing on the line.
    for (LinkRequest& r : m_requests)
        if (!r.replied && !isUnsent(r) && r.family == family && r.command == command && r.step == step)
            return &r;
    return nullptr;
}

LinkRequest* CRequestLine::resyncRequest()
{
    for (LinkRequest& r : m_requests)
        if (r.state == LinkRequest::State::Resync)
            return &r;
    return nullptr;
}

LinkRequest* CRequestLine::byId(uint64_t id)
{
    for (LinkRequest& r : m_requests)
        if (r.id == id)
            return &r;
    return nullptr;
}

void CRequestLine::forget(const LinkRequest* r)
{
    for (auto it = m_requests.begin(); it != m_requests.end(); ++it)
        if (&*it == r) {
            m_requests.erase(it);
            return;
        }
}

bool CRequestLine::giveUp(bool (*which)(const LinkRequest&))
{
    bool live = false;
    for (auto it = m_requests.begin(); it != m_requests.end();) {
        if (which && !which(*it)) {
            ++it;
            continue;
        }
        if (isUnsent(*it)) {
            it = m_requests.erase(it);
            continue;
        }
        if (it->state == LinkRequest::State::Live) {
            it->state = LinkRequest::State::GivenUp;
            m_bOutOfStep = true;
            live = true;
        }
        it->due = -1;
        ++it;
    }
    return live;
}

void CRequestLine::giveUpAll()
{
    giveUp(nullptr);
}

void CRequestLine::PauseBeforeSecondStep()
{
    m_run.pauseDue = now() + std::max(m_timings.calStepMs, 0);
    rearm();
}

void CRequestLine::FinishCalibration(Calibration kind, CalResult result)
{
    endCalibration(kind, "calibration over: its request given up");
    m_owner.CalibrationFinished(kind, result);
}

void CRequestLine::endCalibration(Calibration kind, const char* givenUp)
{
    if (m_run.running && m_run.kind == kind) {
        m_run = Run{};
        if (giveUp(isCalibration))
            qCInfo(lcLink) << givenUp;
    }
    // A wait of a calibration of this kind not sent ends with it.
    m_refused.erase(std::remove_if(m_refused.begin(), m_refused.end(),
                                   [kind](const RefusedWait& w) { return w.kind == kind; }),
                    m_refused.end());
    rearm();
}

std::vector<CRequestLine::Calibration> CRequestLine::WaitingCalibrations() const
{
    std::vector<Calibration> kinds;
    if (m_run.running)
        kinds.push_back(m_run.kind);
    for (const RefusedWait& w : m_refused)
        if (std::find(kinds.begin(), kinds.end(), w.kind) == kinds.end())
            kinds.push_back(w.kind);
    return kinds;
}

// --- putting the line back in step ---------------------------------------------------------------

void CRequestLine::sendProbe()
{
    // A piece of its own, always: one asked for a request given up since may
    // be lost, and would leave this request waiting for nothing. (Should the
    // older one's answer come first, it puts the line back in step all the
    // same: nothing was sent after it.)
    const int piece = freePiece(m_probes, m_nLastAnsweredPiece, -1);
    m_probes.push_back({uint8_t(piece), false, false});
    m_owner.WriteFrame(wire::DeviceInfoRequest(piece));
}

void CRequestLine::onPieceAnswer(int piece, bool mayBeCopy, bool handshakePiece)
{
    const auto it =
        std::find_if(m_probes.begin(), m_probes.end(), [piece](const Probe& p) { return p.piece == piece; });
    if (it == m_probes.end()) {
        if (!handshakePiece)
            qCInfo(lcLink) << "device-information piece" << piece
                           << (mayBeCopy ? "sent twice, the copy dropped" : "asked by nobody, dropped");
        return;
    }
    m_nLastAnsweredPiece = piece;
    if (mayBeCopy) {
        // A copy of the answer before it, or the answer to a piece of its
        // number still out: it settles nothing.
        qCInfo(lcLink) << "device-information piece" << piece
                       << "again: a copy or the answer to a later request of it, not told apart";
        spend(piece);
        tellApart(piece);
        return;
    }
    const bool behind = it->behind;
    m_probes.erase(m_probes.begin(), it + 1);
    // A later piece of its number may be the one it answers.
    spend(piece);
    if (!behind && IsResyncing()) {
        backInStep();
        return;
    }
    if (!handshakePiece)
        qCInfo(lcLink) << "answer to an earlier device-information piece" << piece << "dropped";
    tellApart(piece);
}

void CRequestLine::spend(int piece)
{
    for (Probe& p : m_probes)
        if (p.piece == piece)
            p.spent = true;
}

void CRequestLine::tellApart(int piece)
{
    // It may as well be the answer to a piece the line waits for: that
    // cannot be told, so another piece is asked, one that can (each such
    // answer settles a piece behind a request or spends one, so that this
    // ends). Not this piece: a copy of its answer may come next. Nothing is
    // asked while a piece of another number, not in doubt, is out for the
    // line: its answer tells.
    if (!IsResyncing()
        || std::none_of(m_probes.begin(), m_probes.end(),
                        [piece](const Probe& p) { return !p.behind && p.piece == piece; }))
        return;
    const Probe& newest = m_probes.back();
    if (!newest.behind && !newest.spent && newest.piece != piece)
        return;
    const int other = freePiece(m_probes, m_nLastAnsweredPiece, piece);
    qCInfo(lcLink) << "device-information piece" << other << "asked to tell the pieces apart";
    m_probes.push_back({uint8_t(other), false, false});
    m_owner.WriteFrame(wire::DeviceInfoRequest(other));
}

void CRequestLine::backInStep()
{
    m_stepWait = StepWait{};
    const LinkRequest* held = resyncRequest();
    if (!held) {
        // Only a conversation beside the line waited: every reply owed has
        // come or never will.
        const size_t before = m_requests.size();
        m_requests.erase(std::remove_if(m_requests.begin(), m_requests.end(),
                                        [](const LinkRequest& r) { return !isOutstanding(r); }),
                         m_requests.end());
        const size_t settled = before - m_requests.size();
        m_bOutOfStep = false;
        qCInfo(lcLink) << "line back in step:" << settled << "request(s) before it forgotten";
        rearm();
        return;
    }
    LinkRequest waiting = *held;
    qCInfo(lcLink) << "line back in step:" << m_requests.size() - 1 << "request(s) before it forgotten";
    // Every request sent before the piece has had its answer or never will;
    // the pieces still out come before the request sent now.
    m_requests.clear();
    m_bOutOfStep = false;
    // A calibration's time-out counts from its press, as its wait does; a
    // reading's (and a clarity's) starts again with its request.
    if (!isCalibration(waiting))
        waiting.due = now() + readingTimeoutMs(waiting, m_timings);
    sendRequest(waiting);
    rearm();
}

void CRequestLine::HandshakeOver()
{
    const auto it = std::find_if(m_requests.begin(), m_requests.end(), [](const LinkRequest& r) {
        return r.state == LinkRequest::State::AwaitingHandshake;
    });
    if (it == m_requests.end())
        return;
    LinkRequest r = *it;
    m_requests.erase(it);
    r.state = LinkRequest::State::Live;
    qCInfo(lcLink) << "handshake over:" << FrameHead(&r.family, 1) << FrameHead(&r.command, 1) << "asked";
    make(r, now() + readingTimeoutMs(r, m_timings));
}

void CRequestLine::HandshakePieceAsked(int piece)
{
    // A request held after it asks a piece of its own.
    m_probes.push_back({uint8_t(piece), false, true});
}

void CRequestLine::ReferenceDataAsked()
{
    if (m_nReferenceAsked == 0)
        m_nReferenceAsked = ++m_nSequence;
}

void CRequestLine::HandshakeEnded()
{
    // A request held for the line is sent once the piece it asked is
    // answered.
    if (IsResyncing())
        return;
    // The answer that ended the handshake answers a reference-data request
    // asked at or after the first, and the instrument answers in order: a
    // request sent before that one has had its reply, or never will. What is
    // left of those given up or sent again is forgotten.
    const auto settled = [this](const LinkRequest& r) {
        return !isOutstanding(r) && r.sequence < m_nReferenceAsked;
    };
    const auto forgotten = std::count_if(m_requests.begin(), m_requests.end(), settled);
    m_requests.erase(std::remove_if(m_requests.begin(), m_requests.end(), settled), m_requests.end());
    if (forgotten > 0)
        qCInfo(lcLink) << "handshake ended:" << forgotten << "request(s) before it forgotten";
    // One given up or sent again after it may still have its reply to come:
    // the line is put back in step before the next request, as after any
    // reply that never came.
    if (std::all_of(m_requests.begin(), m_requests.end(), isOutstanding))
        m_bOutOfStep = false;
    else
        qCInfo(lcLink) << "handshake ended with a reply of a request given up to come: the line stays out of step";
}

// --- replies ---------------------------------------------------------------------------------------

bool CRequestLine::Screen(ReplyKind kind, const uint8_t* b, bool handshakePiece)
{
    const int lastPiece = m_nLastProbeAnswer;
    m_nLastProbeAnswer = -1;
    if (kind == ReplyKind::BBDeviceInfo) {
        // Every device-information answer settles the pieces out before it,
        // the handshake's and the line's alike. The handshake takes the piece
        // it waits for all the same (the line may have asked that piece too:
        // the two answers are alike); any other answer is the line's.
        const int piece = b[2];
        m_nLastProbeAnswer = piece;
        onPieceAnswer(piece, piece == lastPiece, handshakePiece);
        return !handshakePiece;
    }
    if (IsResyncing() && answersRequest(kind)) {
        qCInfo(lcLink) << "reply before the line is back in step dropped:" << FrameHead(b, 6);
        return true;
    }
    return false;
}

bool CRequestLine::Match(const uint8_t* b, int step, int lastBlock, uint8_t* gather, LinkRequest* answered)
{
    const int block = lastBlock > 0 ? b[3] : 0;
    if (block > lastBlock)
        return false;
    LinkRequest* r = requestFor(b[0], b[1], step);
    // A block carrying a spectrum that is the same to the byte as the last
    // one of its place, which came after the request it would answer was
    // sent, is that reply sent twice: no two readings give the same words.
    // (Replies without a spectrum, a calibration's result say, are alike by
    // nature and are not compared.)
    if (lastBlock > 0) {
        const uint32_t key = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(step) << 8 | uint32_t(block);
        auto& [seen, frame] = m_lastSpectralFrames[key];
        const bool copy = seen > 0 && r && seen > r->sequence && std::memcmp(frame.data(), b, frame.size()) == 0;
        seen = ++m_nSequence;
        std::memcpy(frame.data(), b, frame.size());
        if (copy) {
            qCInfo(lcLink) << "reply sent twice, the copy dropped:" << FrameHead(b, 6);
            return false;
        }
    }
    if (!r) {
        qCInfo(lcLink) << "reply to no request dropped:" << FrameHead(b, 6);
        return false;
    }
    const bool takes = r->state == LinkRequest::State::Live;
    if (block == 0)
        r->blocks = 0;
    if (takes && lastBlock > 0)
        std::memcpy(gather + wire::kPayloadSize * block, b + wire::kPayloadOffset, wire::kPayloadSize);
    r->blocks |= 1u << block;
    if (block != lastBlock)
        return false;
    // The last block answers the request, whole or not.
    const bool complete = r->blocks == (2u << lastBlock) - 1;
    *answered = *r;
    forget(r);
    if (!takes) {
        qCInfo(lcLink) << "reply to a request"
                       << (answered->state == LinkRequest::State::Superseded ? "sent again" : "given up")
                       << "dropped:" << FrameHead(b, 6);
        rearm();
        return false;
    }
    if (!complete) {
        qCInfo(lcLink) << "reply" << FrameHead(b, 3) << "lost a block: not used";
        // The request stays unanswered, with its time-out, for that
        // time-out to send it again.
        LinkRequest again = *answered;
        again.replied = true;
        m_requests.push_back(again);
        return false;
    }
    rearm();
    return true;
}

bool CRequestLine::TakeErrorReply(const uint8_t* b)
{
    // An answer to the oldest BB 01 request: the reading is over, no resend
    // follows.
    LinkRequest* r = requestFor(wire::kFamilyBB, 0x01, 0);
    if (!r)
        r = requestFor(wire::kFamilyBB, 0x01, 1);
    const bool live = r && r->state == LinkRequest::State::Live;
    if (!live)
        qCInfo(lcLink) << "error reply to no live request dropped:" << FrameHead(b, 6);
    if (r)
        forget(r);
    rearm();
    return live;
}
