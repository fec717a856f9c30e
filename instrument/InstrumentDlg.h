#pragma once
// The instrument information shown after the link has read the device
// information: model, serial number and the haze calibration (for the
// haze-only instruments their one calibration) with its status icon. The
// dialog closes by itself once the instrument is calibrated; "跳过" ends it
// with 1077. Like the calibration dialogs it sends through the link and
// waits for the link to report the calibration finished.

#include "CalibrationDlg.h"

class CInstrumentDlg : public CInstrumentDialog
{
    Q_OBJECT
public:
    static constexpr int IDD = 32886;
    static constexpr int IDC_SKIP = 1077;

    explicit CInstrumentDlg(CInstrumentFrame& frame, QWidget* parent = nullptr);

    QString m_strModel = QStringLiteral("Unknow");
    int m_nBlackResult = 1;
    int m_nWhiteResult = 0;
    bool m_bHazeCalRunning = false;
    QString m_strSerial = QStringLiteral("Unknow");

    // Runs when the dialog is first shown, after the opener has filled the
    // members above.
    void OnInitDialog() override;
    // Button 1080: the haze calibration.
    void OnHazeCalibration();
    // Button 1077: ends the dialog with 1077.
    void OnSkip();
    void OnCalibrationFinished(CInstrumentLink::Calibration kind, CInstrumentLink::CalResult result) override;

    bool StatusIconDone() const { return m_bIconDone; }
    QLabel* ModelLabel() const { return m_pModelLabel; }
    QLabel* ModelText() const { return m_pModel; }
    QLabel* SerialText() const { return m_pSerial; }
    QLabel* CalibrationLabel() const { return m_pCalLabel; }
    QLabel* Hint() const { return m_pHint; }
    QPushButton* CalibrationButton() const { return m_pCalButton; }
    QPushButton* SkipButton() const { return m_pSkip; }

private:
    void setStatusIcon(bool done);

    QLabel* m_pModelLabel = nullptr;
    QLabel* m_pModel = nullptr;
    QLabel* m_pSerial = nullptr;
    QLabel* m_pCalLabel = nullptr;
    QPushButton* m_pCalButton = nullptr;
    QLabel* m_pStatus = nullptr;
    QLabel* m_pHint = nullptr;
    QPushButton* m_pSkip = nullptr;
    QLabel* m_pBlackStatus = nullptr;
    bool m_bIconDone = false;
};
