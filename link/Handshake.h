#pragma once
// The handshake after every link-up: the device information (BB 12, four
// pieces), then the calibration table (BC 20, 54 pieces), then the reference
// data (BC 19, four blocks), each piece asked for when the one before came.
// A piece not answered within the handshake's wait is asked for again, up
// to its tries; then the handshake gives up asking, not waiting: the
// instrument may only be slow, so the piece it lacks is still taken whenever
// its answer comes, and the handshake goes on from there as if it had come
// in time. The next measurement or calibration sent on a link whose
// handshake gave up (one the busy link refuses sends nothing) asks the
// piece it lacks again first, whichever stage it is of, the reference data
// too (the answer may be lost for good). A measurement asked while the
// handshake is on its way, the link's first or one asked again, waits until
// it has ended or given up (the request line holds it), so that its reading
// is computed with what this link's instrument brings. Only the piece the
// handshake lacks now is taken, so that a stray piece never completes a
// record from pieces of something else.
//
// The reference data is also taken when it comes outside the handshake. The
// instrument sometimes sends a block of it twice: the handshake then asks
// for the data again (once it has ended, the copy is dropped), and the third
// time the user is asked to calibrate again.
//
// The handshake keeps no timer: it reads the time from its clock and asks it
// for a wake-up call when its wait is due (LinkClock.h).

#include "DeviceRecords.h"
#include "LinkClock.h"
#include "LinkProtocol.h"

#include <cstdint>

class CHandshake
{
public:
    struct Timings {
        int timeoutMs = 3000;   // a piece not answered within it is asked again
        int tries = 3;          // requests of one piece before giving up
    };

    // What the handshake asks of the link it belongs to, and tells it.
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void WriteFrame(const CommandFrame& frame) = 0;
        // A device-information piece goes out: it is out on the line too
        // (the request line counts it).
        virtual void DeviceInfoPieceAsked(int piece) = 0;
        // The reference data is asked for (it ends the handshake).
        virtual void ReferenceDataAsked() = 0;
        virtual void DeviceInfoArrived(const DeviceInfoRecord& info) = 0;
        virtual void CalibrationParametersArrived(const CalibrationParameterBlock& params) = 0;
        // The reference data whole: its four blocks (52 bytes each).
        virtual void ReferenceDataArrived(const uint8_t* blocks) = 0;
        // The handshake's last stage is done: every request of it was
        // answered in turn (also when the answer came after it gave up).
        virtual void Ended() = 0;
        // A piece was not answered after its tries: nothing more is asked,
        // but its answer is still taken should it come.
        virtual void Failed() = 0;
        // The reference data came doubled the third time.
        virtual void CalibrateAgain() = 0;
    };

    // 0 none, 1 device information, 2 calibration table, 3 reference data.
    enum Stage { None = 0, DeviceInfo = 1, CalibrationTable = 2, ReferenceData = 3 };

    CHandshake(Owner& owner, LinkClock& clock, const Timings& timings);
    CHandshake(const CHandshake&) = delete;
    CHandshake& operator=(const CHandshake&) = delete;

    void SetClock(LinkClock& clock) { m_wait.SetClock(clock); }

    // A new link: its counters start afresh and the first piece is asked.
    void Start();
    // The link was lost: the handshake ends where it is.
    void Abort();
    // The handshake's wait is over (the clock's call).
    void Wake();
    // A press on the link: the piece the handshake gave up on is asked
    // again, with its tries afresh, whichever stage it is of. Nothing
    // otherwise.
    void AskAgainIfGivenUp();

    // Its replies.
    void OnDeviceInfo(const uint8_t* b);
    void OnCalibrationTable(const uint8_t* b);
    void OnReferenceData(const uint8_t* b);

    // None also once it gave up.
    int Stage() const { return m_bGivenUp ? None : m_nStage; }
    // It is on its way: it asks for a piece (the link's first handshake, or
    // one asked again, or taken up again by a late answer) and has neither
    // ended nor given up since.
    bool Runs() const { return m_nStage != None && !m_bGivenUp; }
    // The handshake waits for this very device-information piece, asking
    // for it or having given up asking.
    bool WaitsForDeviceInfoPiece(int piece) const { return m_nStage == DeviceInfo && piece == m_nPiece; }
    // The device information has not come yet on this link (the handshake
    // asks for it, or gave up asking): the instrument's type is not known.
    bool LacksDeviceInfo() const { return m_nStage == DeviceInfo; }

private:
    void ask(int stage, int piece);
    // Stores the piece the handshake lacks; true when it completed its
    // record (the next piece is asked otherwise).
    bool gather(const uint8_t* b, int pieceCount, int stage);
    // Stores a reference block; true when the reply is whole.
    bool storeReferenceBlock(const uint8_t* b);

    Owner& m_owner;
    const Timings& m_timings;
    LinkAlarm m_wait;
    // The stage and piece the handshake lacks; given up: it asks no more.
    int m_nStage = None;
    int m_nPiece = 0;
    int m_nTries = 0;
    bool m_bGivenUp = false;
    uint8_t m_byInfoBuffer[4000] = {};
    // The reference data: its blocks as they come, a bit for each, the last
    // frame (a copy of it is the doubled reply) and how many were doubled.
    uint8_t m_arrReference[wire::kReferenceBlocks * wire::kPayloadSize] = {};
    uint32_t m_nRefBlocks = 0;
    CommandFrame m_lastReferenceFrame{};
    int m_nRefRetry = 0;
};
