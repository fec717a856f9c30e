#pragma once
// Dialog 218 "修改L*a*b*": the modified L*, a*, b* of a stored record (its
// measured SCI values minus its offsets) and whether samples are evaluated
// against them. OK checks the ranges (L* 0..200, a* and b* -200..200) and
// ends with the result 218.

#include <QDialog>

class CColor;
class QCheckBox;
class QLineEdit;

class CStandardLab : public QDialog
{
    Q_OBJECT
public:
    static constexpr int IDD = 218;

    explicit CStandardLab(QWidget* parent = nullptr);

    // Fills the edits and the check box from m_pRecord (empty without one).
    void OnInitDialog();
    // The OK button: reads and checks the edits; the dialog stays open after
    // a message.
    void OnConfirm();

    QLineEdit* Edit(int index) const { return m_edit[index]; }
    QCheckBox* CheckBox() const { return m_check; }

    CColor* m_pRecord = nullptr;  // not owned
    float m_fL = 0;
    float m_fA = 0;
    float m_fB = 0;
    int m_bUseAsStandard = 0;

private:
    QLineEdit* m_edit[3] = {};
    QCheckBox* m_check = nullptr;
};

// The text as a decimal number, read as far as it is one ("12.5x" gives
// 12.5, "x" gives 0), never after the user's locale.
double ParseLeadingNumber(const QString& text);
