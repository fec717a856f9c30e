#pragma once
// The test standard dialog: ASTM (0) or ISO (1) for haze measurements. A
// change of standard makes the instrument count as uncalibrated and offers
// to calibrate again at once. Its hidden controls for the measuring method,
// the geometry and haze measurement are fixed on opening to transmission,
// SCI and the document's haze mode.

#include <QDialog>

class CKestrelDoc;
class CInstrumentFrame;
class QCheckBox;
class QGroupBox;
class QRadioButton;

class Csettestmode : public QDialog
{
    Q_OBJECT
public:
    static constexpr int IDC_ASTM = 1065;
    static constexpr int IDC_ISO = 1066;

    Csettestmode(CKestrelDoc& doc, CInstrumentFrame& frame, QWidget* parent = nullptr);

    void OnASTM();
    void OnISO();
    void OnTransmission();
    void OnReflection();
    void OnSCI();
    void OnSCE();
    void OnSCIandSCE();
    void OnHazeCheck();
    void OnOK();

    QRadioButton* Astm() const { return m_pAstm; }
    QRadioButton* Iso() const { return m_pIso; }

    int m_nTestMode = 0;
    int m_nMeasureMethod = 0;
    int m_nHazeMode = 0;
    int m_nHazeStandard = 0;

private:
    void OnInitDialog();
    bool oneStepFlow() const;

    CKestrelDoc& m_doc;
    CInstrumentFrame& m_frame;
    QRadioButton* m_pAstm = nullptr;
    QRadioButton* m_pIso = nullptr;
    QRadioButton* m_pTransmission = nullptr;
    QRadioButton* m_pReflection = nullptr;
    QRadioButton* m_pSci = nullptr;
    QRadioButton* m_pSce = nullptr;
    QRadioButton* m_pSciSce = nullptr;
    QCheckBox* m_pHaze = nullptr;
};
