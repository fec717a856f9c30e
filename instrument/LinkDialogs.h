#pragma once
// What the reply parser calls on the dialogs that take readings while they
// run: the averaging dialog and the haze-test wizard. The frame points to
// them (m_pAvgDlg, m_pHazeDlg) exactly while they run modally.

#include "HazeDlg.h"

class CAverageDlg
{
public:
    virtual ~CAverageDlg() = default;
    // A colour reading: both spectra (43 values), test mode, time stamp;
    // under ISO the specimen's own pass at the compensation port (else
    // null).
    virtual void AddMeasurement(const float* pFirst, const float* pSecond, int nTestMode, int nTime,
                                const float* pCompPort) = 0;
    // A haze-only reading.
    virtual void AddHazeMeasurement(float fHaze, float fTrans, int nTime) = 0;
};
