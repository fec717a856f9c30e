#pragma once
// A haze-only instrument (type 1285) whose calibration table corrects haze
// and comes slowly, for the desktop tests of a reading asked while its
// link's handshake still gathers that table. One specimen throughout: the
// simulator's first haze-only reading (T2 88, T4 1.6).

#include "Haze.h"
#include "InstrumentSimulator.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace e2e {

// Each piece of the table comes this long after it was asked: the 54 of it
// take some 11 s, several times what the user's steps take on a quiet
// machine, and well inside the handshake's 3 s wait for one piece.
constexpr int kPieceMs = 200;
constexpr int kTablePieces = 54;
constexpr float kThrough = 88.0f, kScattered = 1.6f;

// Below a haze of 35 the instrument's correction multiplies the haze by a1,
// under both standards.
inline void CorrectHazeBy(sim::InstrumentSimulator& instrument, float a1)
{
    for (int standard : {0, 1}) {
        instrument.calParams.m_fK[standard] = 1.0f;
        instrument.calParams.m_fA1[standard] = a1;
    }
    instrument.bdReadings = {{kThrough, kScattered}};
}

// Every piece of the table the instrument is asked for next comes late.
inline void SlowTable(sim::InstrumentSimulator& instrument)
{
    for (int piece = 0; piece < kTablePieces; ++piece)
        instrument.DelayReplyTo(0xBC, 0x20, kPieceMs);
}

// The specimen's haze as a haze-only record holds it (illuminant C),
// computed with a1 (0: no correction), and as the result list shows it
// (illuminant A, the list's first).
inline float HazeWith(const sim::InstrumentSimulator& instrument, float a1)
{
    CalibrationParameterBlock table{};
    table.m_fK[0] = a1 == 0.0f ? 0.0f : 1.0f;
    table.m_fA1[0] = a1;
    return HazeFromReadings(1, instrument.bdCalA, kThrough, instrument.bdCalT, kScattered,
                            HazeCorrectionFor(table, 0), true);
}
inline QString ListedWith(const sim::InstrumentSimulator& instrument, float a1)
{
    return QString::asprintf("%.2f", 0.98 * double(HazeWith(instrument, a1)));
}

// The index of the first request of a family and command in received, -1
// when there is none; the last one with last.
inline int IndexOf(const std::vector<CommandFrame>& received, uint8_t family, uint8_t command, bool last = false)
{
    int found = -1;
    for (size_t i = 0; i < received.size(); ++i) {
        if (received[i][0] == family && received[i][1] == command) {
            found = int(i);
            if (!last)
                break;
        }
    }
    return found;
}

} // namespace e2e
