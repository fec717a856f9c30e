#pragma once
// The 0 % calibration (CBlackCalibrationDlg) and the haze calibration
// (CWhiteCalibrationDlg), which for the haze-only instruments is their one
// calibration. Neither dialog reads the port: "校正" sends through the
// frame's builders, then waits for the link to say how the calibration
// ended: its result, its wait over (20 s from the press, timed on the link
// also for a press it could not send while busy), or the link lost.
//
// Also what the instrument dialogs share: CInstrumentDialog.

#include "InstrumentLink.h"

#include <QDialog>

class QKeyEvent;
class QShowEvent;

class CInstrumentFrame;
class QLabel;
class QPushButton;

namespace instrumentdlg {

// A haze-only instrument in the one-step flow.
bool IsOneStepFlow(const CInstrumentFrame& frame);
bool IsHazeModel(const CInstrumentFrame& frame);
// The status icon: calibrated (icon 186) or not (icon 185), 32 × 32.
void SetStatusIcon(QLabel* label, bool done);

} // namespace instrumentdlg

// An instrument dialog: OnInitDialog runs when it is first shown (after the
// opener has filled its members); a calibration wait ends when the link
// reports the calibration finished; a dialog closed during its wait gives up
// its calibration, and nothing else (CInstrumentFrame::GiveUpCalibration).
class CInstrumentDialog : public QDialog
{
    Q_OBJECT
public:
    virtual void OnInitDialog() = 0;
    // The link finished a calibration (any; the dialog picks its own).
    virtual void OnCalibrationFinished(CInstrumentLink::Calibration kind, CInstrumentLink::CalResult result)
    {
        (void)kind;
        (void)result;
    }
    bool IsWaiting() const { return m_bWaiting; }

protected:
    CInstrumentDialog(CInstrumentFrame& frame, QWidget* parent);
    void showEvent(QShowEvent* event) override;
    // Dialogs without an OK button: Enter with no button focused is the
    // framework's OK.
    void keyPressEvent(QKeyEvent* event) override;
    void done(int r) override;
    // A wait for a calibration of this kind starts: the link says when it
    // ends (its result, its wait over, the link lost), also for a press it
    // did not send while it was busy. waitEnds answers whether one was on
    // and ends it.
    void startWait(CInstrumentLink::Calibration kind);
    bool waitEnds();

    CInstrumentFrame& m_frame;
    bool m_bEnterIsOk = false;

private:
    bool m_bWaiting = false;
    CInstrumentLink::Calibration m_waitKind = CInstrumentLink::Calibration::Zero;
    bool m_bInitialised = false;
};

class CCalibrationDlgBase : public CInstrumentDialog
{
    Q_OBJECT
public:
    static constexpr int IDC_PROMPT = 1228;

    // Calibration result shown by the status icon, non-zero = done; the
    // opener may preset it; the dialog replaces it with the link's flag
    // when its wait ends.
    int m_nResult = 0;

    // "校正": sends the calibration and starts the wait.
    virtual void OnOK() = 0;
    void OnCalibrationFinished(CInstrumentLink::Calibration kind, CInstrumentLink::CalResult result) override;

    bool StatusIconDone() const { return m_bIconDone; }
    QLabel* Prompt() const { return m_pPrompt; }
    QPushButton* CalibrateButton() const { return m_pCalibrate; }
    QPushButton* ExitButton() const { return m_pExit; }

protected:
    CCalibrationDlgBase(CInstrumentFrame& frame, unsigned captionId, int decorativeImage, int statusId,
                        QWidget* parent);
    // Base initialisation of the dialog: the status icon by m_nResult.
    void initDialog();
    void setStatusIcon(bool done);
    // Caption of a new wait for the dialog's calibration.
    void startWait(const QString& runningText);
    // The calibration the dialog runs.
    virtual CInstrumentLink::Calibration calibration() const = 0;
    // The calibrations the dialog waits for: its own, and the instrument's
    // report of that kind.
    bool isMine(CInstrumentLink::Calibration kind) const;
    // The link's flag the dialog shows when its wait ends, and the outcome
    // texts.
    virtual int calibrationFlag() const = 0;
    virtual QString outcomeText(bool timedOut, bool done) const = 0;
    // A successful wait ended (before the dialog closes with IDOK).
    virtual void onSucceeded() {}

private:
    QLabel* m_pStatus = nullptr;
    QLabel* m_pPrompt = nullptr;
    QPushButton* m_pCalibrate = nullptr;
    QPushButton* m_pExit = nullptr;
    bool m_bIconDone = false;
};

class CBlackCalibrationDlg : public CCalibrationDlgBase
{
    Q_OBJECT
public:
    static constexpr int IDD = 187;
    explicit CBlackCalibrationDlg(CInstrumentFrame& frame, QWidget* parent = nullptr);
    void OnInitDialog() override;
    void OnOK() override;

protected:
    CInstrumentLink::Calibration calibration() const override { return CInstrumentLink::Calibration::Zero; }
    int calibrationFlag() const override;
    QString outcomeText(bool timedOut, bool done) const override;
    void onSucceeded() override;
};

class CWhiteCalibrationDlg : public CCalibrationDlgBase
{
    Q_OBJECT
public:
    static constexpr int IDD = 193;
    explicit CWhiteCalibrationDlg(CInstrumentFrame& frame, QWidget* parent = nullptr);
    void OnInitDialog() override;
    void OnOK() override;

protected:
    CInstrumentLink::Calibration calibration() const override { return CInstrumentLink::Calibration::Haze; }
    int calibrationFlag() const override;
    QString outcomeText(bool timedOut, bool done) const override;
};
