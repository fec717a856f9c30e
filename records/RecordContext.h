#pragma once
// What the measurement and colour records read from the rest of the program.
//
// The records never reach into the document, the main frame or the link
// directly. The document copies its current values into the one
// process-wide RecordContext whenever it changes them; what the link hands
// on has an owner of its own, which the context points to
// (InstrumentState.h). The records read both at the moment of the call.
// Tests set the fields directly.
//
// The colour engine is single-threaded and not re-entrant: the context and the
// reference white are read and written on the user-interface thread only.
//
// New fields are added at the end of the struct, each with its default.

#include <QString>
#include "DeviceRecords.h"
#include "InstrumentState.h"

#include <array>

class CNorm;

// One reference colour of the document's table (name and L*, a*, b*).
struct RefColorEntry
{
    QString m_strName;
    float m_fL = 0.0f;
    float m_fA = 0.0f;
    float m_fB = 0.0f;
};

constexpr int kRefColorCount = 66;

struct RecordContext
{
    // --- document ---------------------------------------------------------
    int m_nMeasureMethod = 0;    // 1 transmission, 0 reflection
    int m_nHazeMode = 0;         // non-zero: haze is measured
    int m_nHazeStandard = 0;     // 0 ASTM, 1 ISO
    int m_nModelCode = 1286;     // instrument type code
    float m_fCmcL = 1.0f;        // CMC lightness factor l
    float m_fCmcC = 1.0f;        // CMC chroma factor c
    CNorm* m_pNorm = nullptr;    // the document's tolerance record (not owned)
    std::array<RefColorEntry, kRefColorCount> m_arrRefColors{};

    // Haze-only instrument types 1283 to 1285.
    bool IsHazeModel() const { return m_nModelCode >= 1283 && m_nModelCode <= 1285; }

    // Further fields (device and calibration records for the haze
    // computation) are appended below this line.

    // --- haze computation -------------------------------------------------
    // Document: the calibration parameters as the instrument sent them. The
    // haze computation sorts the fitting tables in place.
    CalibrationParameterBlock m_calParams{};

    // --- reference colours --------------------------------------------------
    // Document: how many entries of m_arrRefColors were loaded; the
    // nearest-colour search looks at these only.
    int m_nRefColorCount = kRefColorCount;

    // --- instrument ---------------------------------------------------------
    // The owner of what the link hands on (not owned). None installed: the
    // link is down and every reference is zero.
    const IInstrumentState* m_pInstrument = nullptr;
    bool IsLinkUp() const { return m_pInstrument && m_pInstrument->IsLinkUp(); }
    const HazeReferences& References() const;
};

// The process-wide context.
RecordContext& GetRecordContext();
