#pragma once
// The dialogs that lead to a printed report: the print selection dialog
// (report kind, then the preview), the print content dialog (the pages of
// the graphics-and-text report) and the print header dialog (the five texts
// the report headers print).

#include <QDialog>
#include <QString>

class CKestrelDoc;
class CKestrelView;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class Cprint_selections : public QDialog
{
    Q_OBJECT
public:
    // Sets the view's report kind to 0; the initialisation makes it 1.
    Cprint_selections(CKestrelView& view, QWidget* parent = nullptr);
    bool OnInitDialog();
    void OnRadioCurrent();
    void OnRadioAll();
    void OnRadioGraphics();
    // Button 1003: stamps the print time and starts the preview (for kind 2
    // by the instrument type, through the content dialog).
    void OnOK();

    QRadioButton* m_radioCurrent = nullptr;    // 1039, hidden
    QRadioButton* m_radioAll = nullptr;        // 1040
    QRadioButton* m_radioGraphics = nullptr;   // 1056
    QPushButton* m_btnConfirm = nullptr;       // 1003

private:
    CKestrelView& m_view;
};

class CCPrintPT : public QDialog
{
    Q_OBJECT
public:
    explicit CCPrintPT(CKestrelView& view, QWidget* parent = nullptr);
    bool OnInitDialog();
    void OnOK();
    void OnSelchangeLabSize();
    void OnSelchangeSpectrumSize();
    void OnSelchangeDataMode();

    QComboBox* m_comboLabSize = nullptr;        // 1133, hidden
    QComboBox* m_comboSpectrumSize = nullptr;   // 1134, hidden
    QComboBox* m_comboDataMode = nullptr;       // 1135, hidden
    QCheckBox* m_checkLab = nullptr;            // 1257
    QCheckBox* m_checkSpectrum = nullptr;       // 1258
    QCheckBox* m_checkChroma = nullptr;         // 1259
    QCheckBox* m_checkData = nullptr;           // 1260
    QCheckBox* m_checkDeltaLab = nullptr;       // 1087, hidden
    QCheckBox* m_checkDeltaE = nullptr;         // 1088, hidden
    QCheckBox* m_checkDEcmc = nullptr;          // 1089, hidden
    QCheckBox* m_checkCmc21 = nullptr;          // 1090, hidden
    QPushButton* m_btnOk = nullptr;             // 1005
    QPushButton* m_btnCancel = nullptr;         // 1004

private:
    CKestrelView& m_view;
};

class CRemarksDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CRemarksDlg(CKestrelDoc& doc, QWidget* parent = nullptr);
    bool OnInitDialog();
    // Stores the five texts in the document and writes the print-settings
    // file, also when nothing was changed.
    void OnOK();

    QString m_strCompany;      // 1000
    QString m_strTester;       // 1004
    QString m_strSampleName;   // 1002
    QString m_strDepartment;   // 1003
    QString m_strTitle;        // 1001
    QLineEdit* m_editCompany = nullptr;
    QLineEdit* m_editTitle = nullptr;
    QLineEdit* m_editSampleName = nullptr;
    QLineEdit* m_editDepartment = nullptr;
    QLineEdit* m_editTester = nullptr;

private:
    CKestrelDoc& m_doc;
};

class CFrameContext;
// Commands 32776 (the selection dialog) and 32777 (the header dialog).
void RegisterPrintCommands(CFrameContext& frame, CKestrelView& view);
// Runs the print selection dialog (command 32776).
void OnPrintReport(CKestrelView& view);
// Runs the print header dialog (command 32777).
void OnPrintHeaderSetup(CKestrelDoc& doc);
