#pragma once
// The main window as the instrument dialogs see it: the link's calibration
// state and readings, the command frames the dialogs send through it, and the
// values of a standard typed in for the instrument. The main frame (app/)
// implements the sending half.

#include "FrameContext.h"
#include "InstrumentLink.h"
#include "LinkProtocol.h"
#include "Prompt.h"
#include "RecordContext.h"

#include <QString>
#include <cstdint>
#include <functional>

class CInstrumentFrame : public CFrameContext
{
public:
    // The conversation with the instrument: requests, replies, calibration
    // state. The dialogs send through it and connect to its signals.
    virtual CInstrumentLink& Link() = 0;
    const CInstrumentLink& Link() const { return const_cast<CInstrumentFrame*>(this)->Link(); }

    // --- the link's command frames --------------------------------------------
    // Guarded builders answer false and send nothing while the instrument is
    // busy.
    bool SendMeasureBB(int arg) { return Link().SendMeasureBB(arg); }
    bool SendMeasureBC(int step, bool secondSamplePass = false) { return Link().SendMeasureBC(step, secondSamplePass); }
    bool SendMeasureBD(int standard) { return Link().SendMeasureBD(standard); }
    bool SendZeroCalibrationBC() { return Link().SendZeroCalibrationBC(); }
    using CalWait = CInstrumentLink::CalWait;
    bool SendHazeCalibrationBC(int step, CalWait wait = CalWait::Calibration)
    {
        return Link().SendHazeCalibrationBC(step, wait);
    }
    bool SendZeroCalibrationBD() { return Link().SendZeroCalibrationBD(); }
    bool SendHazeCalibrationBD(CalWait wait = CalWait::Calibration) { return Link().SendHazeCalibrationBD(wait); }
    // One fitting-table frame written and flushed; the bytes written (0 or
    // less: refused).
    int WriteFitFrame(const CommandFrame& frame) { return Link().WriteFittingFrame(frame); }
    // The instrument is waiting for a reply.
    bool IsBusy() const { return Link().IsBusy(); }
    // A dialog closed while what it asked is unanswered gives that up (its
    // reply will be dropped) and nothing else: the reading of the averaging
    // dialog or the haze-test wizard (never the clarity of a reading filed),
    // a calibration of its kind.
    void GiveUpReading() { Link().GiveUpReading(); }
    void GiveUpCalibration(CInstrumentLink::Calibration kind) { Link().GiveUpCalibration(kind); }
    // The averaged measurement and the haze-test wizard, run modally.
    virtual void RunAveragedMeasurement() = 0;
    virtual void RunHazeWizard() = 0;
    // Opens the instrument information once the event loop runs again.
    virtual void PostShowInstrumentInfo() = 0;

    // The 0% and the haze calibration dialogs, run modally; IDOK when the
    // calibration succeeded. The instrument link installs them in the two
    // members below; until it does, nothing runs and the answer is IDCANCEL.
    int RunBlackCalibration() { return m_fnRunBlackCalibration ? m_fnRunBlackCalibration() : IDCANCEL; }
    int RunWhiteCalibration() { return m_fnRunWhiteCalibration ? m_fnRunWhiteCalibration() : IDCANCEL; }
    std::function<int()> m_fnRunBlackCalibration;
    std::function<int()> m_fnRunWhiteCalibration;

    // --- what the dialogs show ------------------------------------------------------
    bool m_bShowInstrumentInfo = true;
    int m_bChainWhiteCal = 0;

    // --- readings ------------------------------------------------------------------
    // The mean spectra of the averaging dialog (percent, 360..780 nm).
    float m_arrAvgSCI[43] = {};
    float m_arrAvgSCE[43] = {};
    // Under ISO, the mean of the readings' own passes at the compensation
    // port, which the mean spectra are computed against (when set).
    float m_arrAvgCompPort[43] = {};
    bool m_bAvgCompPort = false;
    // The haze pairs, the zero value, the instrument-haze flag and the
    // reference spectra, as the records read them (what the link handed on).
    const HazeReferences& References() const { return GetRecordContext().References(); }

    // --- writes to the instrument ----------------------------------------------------
    // Intervals of the writes (the new standards' acknowledgement time-out
    // is the link's).
    struct WriteTimings {
        int fitPacketGapMs = 50;   // between two fitting-table packets
    };
    WriteTimings m_writeTimings;
    // Only the unconstructed standard-type dialogs read and write these.
    int m_nTargetSelection = 0;
    uint8_t m_nNewStandardType = 0;
    float m_fNewStandardValues[3] = {};
    QString m_strNewStandardName;
};
