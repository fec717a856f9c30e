#pragma once
// A standard typed in instead of measured: name, geometry and either haze
// and total transmittance, L*a*b*, XYZ or reflectance spectra (400..780 nm).
// The last entry is remembered in data/entertargetdlg.def (replaced through
// a temporary file), read at opening and written however the dialog ends.
// The spectral layouts show exactly the 39 cells that are filled and read.
// A layout change that grows the dialog keeps it on its screen: it moves
// back inside the available area, and grids wider or taller than the screen
// scroll inside a dialog that fits.

#include <QDialog>
#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollArea;

class CEnterTargetDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 30;
    static constexpr int kCells = 39;   // 400, 410, ..., 780 nm

    explicit CEnterTargetDlg(int modelCode, QWidget* parent = nullptr);
    ~CEnterTargetDlg() override;

    // The remembered entry: path, and its bytes as written.
    static QString RememberedEntryPath();
    QByteArray Serialize() const;
    bool Deserialize(const QByteArray& bytes);

    void OnRadioSci();
    void OnRadioSce();
    void OnRadioSciSce();
    void OnSelchangeDataType();
    // Takes the entry; a haze outside 0..100 shows 379 and keeps the dialog
    // open (false).
    bool OnOK();
    void accept() override { OnOK(); }
    void done(int result) override;

    QString m_strName;
    int m_nTestMode = 0;
    int m_nDataType = 3;
    float m_fValues[8] = {};
    float m_fSpectrumSci[kCells] = {};
    float m_fSpectrumSce[kCells] = {};

    QLineEdit* NameEdit() const { return m_name; }
    QComboBox* DataTypeCombo() const { return m_combo; }
    QRadioButton* Radio(int mode) const { return m_radio[mode]; }
    QLineEdit* ValueEdit(int i) const { return m_valueEdits[i]; }
    QLabel* ValueLabel(int i) const { return m_valueLabels[i]; }
    QGroupBox* Grid(int g) const { return m_grid[g]; }
    QGroupBox* TestModeGroup() const { return m_modeGroup; }
    QLineEdit* Cell(int grid, int i) const { return m_cells[grid][i]; }

private:
    void ArrangeLayout();
    // Sizes the grids' scroll area to what the screen leaves for it.
    void fitGridArea();
    // Moves the window back inside its screen's available area.
    void keepOnScreen();
    void ReadSpectra();
    void writeRemembered();

    QLineEdit* m_name = nullptr;
    QComboBox* m_combo = nullptr;
    QGroupBox* m_modeGroup = nullptr;
    QRadioButton* m_radio[3] = {};
    QGroupBox* m_valueGroup[2] = {};
    QLabel* m_valueLabels[6] = {};
    QLineEdit* m_valueEdits[6] = {};
    QGroupBox* m_grid[2] = {};
    QScrollArea* m_gridArea = nullptr;
    QWidget* m_gridBox = nullptr;
    QLineEdit* m_cells[2][kCells] = {};
    bool m_bWritten = false;
};
