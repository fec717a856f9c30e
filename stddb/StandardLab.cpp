/*
 * Parses decimal input and runs the L*a*b* dialog for a record. OnInitDialog shows the record's
 * measured SCI values minus its offsets. OnConfirm parses the three edits, checks each range and
 * ends with IDD. The values are left in m_fL, m_fA and m_fB, and the check box in
 * m_bUseAsStandard, for the caller.
 */
#include "StandardLab.h"

#include "Color.h"
#include "NumberFormat.h"
#include "Prompt.h"
#include "StdDbStrings.h"
#include "StringTable.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <charconv>

double ParseLeadingNumber(const QString& text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    // std::from_chars does not take a leading plus sign, so it is skipped here: "+3.5" gives 3.5.
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0;
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    // from_chars stops at the first character that cannot continue the number, so "12.5x" is read
    // up to the x. Text with no number at all, or a number beyond double's range, gives an error
    // code and so 0.
    return result.ec == std::errc() ? value : 0.0;
}

CStandardLab::CStandardLab(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(LoadResString(IDS_DLG_STANDARD_LAB));
    auto* grid = new QGridLayout(this);
    const char* labels[3] = {"L*", "a*", "b*"};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(labels[i]), this), i, 0);
        m_edit[i] = new QLineEdit(this);
        m_edit[i]->setObjectName(QStringLiteral("edit%1").arg(1000 + i));
        grid->addWidget(m_edit[i], i, 1);
    }
    m_check = new QCheckBox(LoadResString(IDS_USE_MODIFIED_LAB), this);
    m_check->setObjectName(QStringLiteral("check1161"));
    grid->addWidget(m_check, 3, 0, 1, 2);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(LoadResString(IDS_OK), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("buttonOK"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(LoadResString(IDS_CANCEL), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("buttonCancel"));
    grid->addWidget(buttons, 4, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, &CStandardLab::OnConfirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CStandardLab::OnInitDialog()
{
    if (!m_pRecord) {
        for (QLineEdit* e : m_edit)
            e->clear();
        m_check->setChecked(false);
        return;
    }
    // The ranges apply to the modified values, the ones shown and checked
    // by OK.
    const CColorResult& r = m_pRecord->m_resSci;
    const float l = r.m_fL - m_pRecord->m_fOffsetL;
    const float a = r.m_fA - m_pRecord->m_fOffsetA;
    const float b = r.m_fB - m_pRecord->m_fOffsetB;
    // A shown value outside its range becomes 0. For example, measured L* 95 with offset -110
    // gives 205, which is shown as 0.00.
    m_fL = l >= 0.0f && l <= 200.0f ? l : 0.0f;
    m_fA = a >= -200.0f && a <= 200.0f ? a : 0.0f;
    m_fB = b >= -200.0f && b <= 200.0f ? b : 0.0f;
    m_edit[0]->setText(FormatFixed(m_fL, 2));
    m_edit[1]->setText(FormatFixed(m_fA, 2));
    m_edit[2]->setText(FormatFixed(m_fB, 2));
    m_bUseAsStandard = m_pRecord->m_bLabOffset;
    m_check->setChecked(m_bUseAsStandard != 0);
}

void CStandardLab::OnConfirm()
{
    // The check box is read before the ranges, so m_bUseAsStandard changes even when a value is
    // refused.
    m_bUseAsStandard = m_check->isChecked() ? 1 : 0;
    const auto refuse = [](unsigned textId) {
        Prompts().MessageBox(LoadResString(textId), LoadResString(IDS_PROMPT_CAPTION), MB_OK | MB_ICONEXCLAMATION);
    };
    m_fL = float(ParseLeadingNumber(m_edit[0]->text()));
    // The test is a negated range, so a NaN (from_chars reads one from "nan") fails it and is
    // refused. Values are checked L*, a*, b* in turn; a refused one leaves the later members as
    // they were.
    if (!(m_fL >= 0.0f && m_fL <= 200.0f)) {
        refuse(IDS_L_RANGE);
        return;
    }
    m_fA = float(ParseLeadingNumber(m_edit[1]->text()));
    if (!(m_fA >= -200.0f && m_fA <= 200.0f)) {
        refuse(IDS_A_RANGE);
        return;
    }
    m_fB = float(ParseLeadingNumber(m_edit[2]->text()));
    if (!(m_fB >= -200.0f && m_fB <= 200.0f)) {
        refuse(IDS_B_RANGE);
        return;
    }
    // The result is IDD rather than QDialog::Accepted, and the caller compares with IDD.
    done(IDD);
}
