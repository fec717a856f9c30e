#pragma once
// The illuminant and observer dialog: up to three illuminant/observer sets
// under which every record is evaluated and listed (set 1 always, set 2 and
// set 3 when switched on, set 3 only with set 2). OK writes the eight values
// to section "setup" of setup.ini and into the document.

#include <QDialog>

class CKestrelDoc;
class QCheckBox;
class QComboBox;
class QLabel;

class CLIGHTDEGREESET : public QDialog
{
    Q_OBJECT
public:
    // Control ids.
    static constexpr int IDC_SET1 = 1087;
    static constexpr int IDC_SET2 = 1088;
    static constexpr int IDC_SET3 = 1089;
    static constexpr int IDC_ILLUMINANT1 = 1034;  // observer 1035, set 2: 1036/1037, set 3: 1038/1039

    explicit CLIGHTDEGREESET(CKestrelDoc& doc, QWidget* parent = nullptr);

    void FillHazeIlluminants();
    // The eight keys of section "setup" (with those chosen this run that
    // setup.ini could not take); a missing key gives the document's value
    // in effect.
    void LoadSettings();
    // Writes the eight values and puts them in force in the document; true
    // when setup.ini holds them.
    bool SaveSettings();
    void OnOK();
    void reject() override;
    void OnClickSet2();
    void OnClickSet3();

    // The list of a control id 1034 .. 1039 and the check boxes.
    QComboBox* List(int id) const;
    QCheckBox* Set2() const { return m_pSet2; }
    QCheckBox* Set3() const { return m_pSet3; }

    int m_nDegreeMode = 0;
    int m_nGyType = 1;
    int m_nDataStyle2 = 0;
    int m_nGyType2 = 0;
    int m_nDegreeMode2 = 0;
    int m_nDataStyle3 = 0;
    int m_nGyType3 = 0;
    int m_nDegreeMode3 = 0;

private:
    void OnInitDialog();
    void enableSets23(bool enable);
    void onSelchange(int id);

    CKestrelDoc& m_doc;
    QCheckBox* m_pSet1 = nullptr;
    QCheckBox* m_pSet2 = nullptr;
    QCheckBox* m_pSet3 = nullptr;
    QLabel* m_pObserverHead = nullptr;
    QComboBox* m_lists[6] = {};
};
