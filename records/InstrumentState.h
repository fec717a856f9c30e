#pragma once
// What the records read of the instrument link: the references of the last
// haze calibration and readings, and whether the link is up.
//
// The link keeps these as its own state and hands copies on by a signal;
// one owner above it (the main frame's) keeps what it was handed and asks
// the link itself whether it is up, and installs itself in the records'
// context (RecordContext::m_pInstrument), where the records read it at the
// moment of the call.

// The references the haze computation and the records' reference spectra
// come from.
struct HazeReferences
{
    // (Y of the first spectrum, Y of the second) pairs; 0..2 without
    // specimen (T1, T3), 3..5 with specimen (T2, T4), each for A, C, D65:
    // from the calibrations, the reference data and the readings of the
    // haze-only types.
    float m_arrHazeCalData[6][2] = {};
    // The two reference spectra of the last haze calibration (43 used).
    float m_arrCalSpectrum1[50] = {};
    float m_arrCalSpectrum2[50] = {};
    // The zero reading of the last 0 % calibration.
    float m_fZeroCalValue = 0.0f;
    // The instrument computed haze itself (set by such a reading, never
    // cleared).
    bool m_bHazeFromInstrument = false;
};

class IInstrumentState
{
public:
    virtual ~IInstrumentState() = default;
    // The link is up: the instrument is connected.
    virtual bool IsLinkUp() const = 0;
    virtual const HazeReferences& References() const = 0;
};
