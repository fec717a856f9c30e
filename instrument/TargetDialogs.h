#pragma once
// Two small dialogs of standard entry that the program carries but nothing
// opens: CTargetSelect asks whether a standard is entered as reflectance or
// as L*a*b*/XYZ values; CNEW_COLOR_LAB_XYZ takes three L*a*b* or XYZ values
// and a name. Their results go to the main frame's members.

#include <QDialog>

class CInstrumentFrame;
class QLabel;
class QLineEdit;
class QRadioButton;

class CTargetSelect : public QDialog
{
    Q_OBJECT
public:
    explicit CTargetSelect(CInstrumentFrame& frame, QWidget* parent = nullptr);
    QRadioButton* RadioReflectance() const { return m_radio[0]; }
    QRadioButton* RadioValues() const { return m_radio[1]; }

private:
    QRadioButton* m_radio[2] = {};
};

class CNEW_COLOR_LAB_XYZ : public QDialog
{
    Q_OBJECT
public:
    explicit CNEW_COLOR_LAB_XYZ(CInstrumentFrame& frame, QWidget* parent = nullptr);
    void OnOK();
    void accept() override { OnOK(); }
    // Relabels the value rows for the ticked radio.
    void OnRadio();

    QRadioButton* RadioLab() const { return m_lab; }
    QLineEdit* ValueEdit(int i) const { return m_edits[i]; }
    QLabel* ValueLabel(int i) const { return m_labels[i]; }
    QLineEdit* NameEdit() const { return m_name; }

private:
    CInstrumentFrame& m_frame;
    QRadioButton* m_xyz = nullptr;
    QRadioButton* m_lab = nullptr;
    QLabel* m_labels[3] = {};
    QLineEdit* m_edits[3] = {};
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_name = nullptr;
};
