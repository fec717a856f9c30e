#pragma once
// The tolerance dialog: the difference formula, the tolerances of the three
// colour components with their three verdict texts each, the tolerance of
// the chosen total difference with its pass and fail texts, and the CMC
// factors l and c. OK writes everything into the document's tolerance record
// and CMC factors, one audit line per value changed, and saves the
// print-settings file that keeps the record. The window keeps its size in
// data/newnormdlg.def (two int32: width, height).

#include <QDialog>
#include <QString>
#include <map>

class CArchive;
class CKestrelDoc;
class CNorm;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

class CNewNormDlg : public QDialog
{
    Q_OBJECT
public:
    // Control ids: the grid's edits 1000 .. 1019 (row r, column c at
    // 1000 + 5 (r - 1) + c; c 0 lower limit, 1 upper limit, 2 to 4 the
    // verdict texts below, between and above), the CMC edits 1020 and 1021,
    // the formula list 1034, the row labels 1176 .. 1179.
    static constexpr int IDC_FORMULA = 1034;
    static constexpr int IDC_CMC_L = 1020;
    static constexpr int IDC_CMC_C = 1021;
    static constexpr int IDC_ROW_LABEL_1 = 1176;

    explicit CNewNormDlg(CKestrelDoc& doc, QWidget* parent = nullptr);
    // Stores the window size in the size file (however the dialog ended).
    ~CNewNormDlg() override;

    // The size file: width, then height.
    void Serialize(CArchive& ar);
    static QString SizeFilePath();

    // The lower-limit text for an upper-limit text: "0.00" for a value
    // within 0.001 of 0, the value with two decimals when it is negative,
    // else "-" and the text as typed.
    static QString LowerLimitText(const QString& upperText);

    // Controls (tests and screenshots).
    QLineEdit* Edit(int id) const;
    QLabel* RowLabel(int id) const;
    QComboBox* FormulaCombo() const { return m_pFormula; }
    QGroupBox* CmcGroup() const { return m_pCmcGroup; }

    // Handlers.
    void OnSelchangeFormula();
    void FillGrid();
    void OnChangeUpperL();
    void OnChangeUpperA();
    void OnChangeUpperB();
    void OnOK();
    void ShowComponentRows(bool show);

    int m_nWidth = 550;
    int m_nHeight = 450;
    int m_nFormula = 0;
    CNorm* m_pNorm = nullptr;

private:
    void OnInitDialog();
    void fillComponentRows();
    void onChangeUpper(int row);
    bool colourLabels() const;

    CKestrelDoc& m_doc;
    QComboBox* m_pFormula = nullptr;
    QGroupBox* m_pCmcGroup = nullptr;
    std::map<int, QLineEdit*> m_edits;
    std::map<int, QLabel*> m_labels;
};
