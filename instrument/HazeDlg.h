#pragma once
// The haze-test wizard of the spectral instruments: 0 % calibration, haze
// calibration, then the sample at the compensation port and at the haze
// port (ISO). One action button and one instruction line change with the
// step; the button sends the step's command, and the reply parser moves the
// wizard on (m_nStep, then UpdateStep) while the main frame's m_pHazeDlg points
// to it. Step 5, and step 4 under ASTM, close it with OK.

#include "CalibrationDlg.h"

class CHazeDlg : public CInstrumentDialog
{
    Q_OBJECT
public:
    static constexpr int IDD = 223;
    static constexpr int IDC_ACTION = 1168;
    static constexpr int IDC_REPEAT = 1169;
    static constexpr int IDC_PROMPT = 1070;

    explicit CHazeDlg(CInstrumentFrame& frame, QWidget* parent = nullptr);

    QPushButton* m_btnAction = nullptr;
    QPushButton* m_btnRepeat = nullptr;
    QLabel* m_stPrompt = nullptr;
    // Step 0 to 5.
    signed char m_nStep = 0;

    // Starts at step 3 when both calibrations are done, else at step 0.
    void OnInitDialog() override;
    // Shows the current step (closes the wizard at its end).
    void UpdateStep();
    // Button 1168: the step's action; nothing while the link is busy.
    void OnStepAction();

    // Esc and the close box.
    void reject() override;
};
