#pragma once
// What the reply parser calls on the dialogs that take readings while they
// run: the averaging dialog and the haze-test wizard. The frame points to
// them (m_pAvgDlg, m_pHazeDlg) exactly while they run modally.

#include "HazeDlg.h"

class CAverageDlg
{
public:
    virtual ~CAverageDlg() = default;
    // A colour reading: both spectra (43 values), test mode, time stamp.
    virtual void AddMeasurement(const float* pFirst, const float* pSecond, int nTestMode, int nTime) = 0;
    // A haze-only reading.
    virtual void AddHazeMeasurement(float fHaze, float fTrans, int nTime) = 0;
};
