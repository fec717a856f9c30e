/*
 * Collects a typed haze standard: name, illuminant (A, C, D65), test standard (ASTM, ISO), haze
 * and transmittance. On OK it packs the entries into m_record, the 256-byte instrument record.
 * Each failed check calls RefuseEntry with the field and its message and returns, leaving the
 * dialog open. Only a fully valid entry fills m_record and ends the dialog with IDOK.
 */
#include "NewStandDlg.h"

#include "DialogButtons.h"
#include "AuditLog.h"
#include "LinkStrings.h"
#include "NumberFormat.h"
#include "Prompt.h"
#include "StringTable.h"
#include "WriteStrings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

NewStandDlg::NewStandDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(LoadResString(32868));  // "新建标样到仪器", the command's text
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("1088"));
    m_pComboIlluminant = new QComboBox(this);
    m_pComboIlluminant->setObjectName(QStringLiteral("1241"));
    // The index becomes the illuminant byte: A 0, C 1, D65 2.
    m_pComboIlluminant->addItems({QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D65")});
    m_pComboIlluminant->setCurrentIndex(0);
    m_pComboStandard = new QComboBox(this);
    m_pComboStandard->setObjectName(QStringLiteral("1242"));
    // ASTM 0 and ISO 1 become the test-standard byte.
    m_pComboStandard->addItems({QStringLiteral("ASTM"), QStringLiteral("ISO")});
    m_pComboStandard->setCurrentIndex(0);
    m_haze = new QLineEdit(this);
    m_haze->setObjectName(QStringLiteral("1239"));
    m_trans = new QLineEdit(this);
    m_trans->setObjectName(QStringLiteral("1240"));
    form->addRow(LoadResString(IDS_NEWSTD_NAME), m_name);
    form->addRow(LoadResString(IDS_NEWSTD_ILLUMINANT), m_pComboIlluminant);
    form->addRow(LoadResString(IDS_NEWSTD_STANDARD), m_pComboStandard);
    form->addRow(LoadResString(IDS_HAZE), m_haze);
    form->addRow(LoadResString(IDS_TRANSMITTANCE), m_trans);
    layout->addLayout(form);
    layout->addWidget(MakeOkCancelButtons(this));
    // Its fields alone would leave it too narrow for its title.
    setMinimumWidth(TitleBarWidth(*this));
}

void NewStandDlg::OnClickedOk()
{
    using namespace instrumentrecord;
    float haze = 0.0f, trans = 0.0f;
    // A name of only spaces is refused, but NewRecord is given the untrimmed text.
    if (m_name->text().trimmed().isEmpty())
        return RefuseEntry(m_name, LoadResString(IDS_ENTER_NAME));
    // Haze must parse and lie within 0 to 100 inclusive; for example, "100" passes and "100.5" is
    // refused.
    if (!ParseTypedFloat(m_haze->text(), &haze) || haze < 0.0f || haze > 100.0f)
        return RefuseEntry(m_haze, LoadResString(IDS_HAZE_RANGE));
    QString refusal;
    // The transmittance check and its message both come from ReadTransmittanceEntry.
    if (!ReadTransmittanceEntry(m_trans->text(), &trans, &refusal))
        return RefuseEntry(m_trans, refusal);
    // Mode 2 and the current local time stamp; NewRecord cuts the name to 17 bytes.
    m_record = NewRecord(m_name->text(), 2, GetLocalTimestamp());
    m_record[kConstant] = 2;
    // std::max turns a -1 index (no selection) into 0 instead of letting the cast make it 255.
    m_record[kTestStandard] = uint8_t(std::max(m_pComboStandard->currentIndex(), 0));
    m_record[kIlluminant] = uint8_t(std::max(m_pComboIlluminant->currentIndex(), 0));
    // Haze and transmittance are stored as float bit patterns, low byte first, at offsets 76 and
    // 80; the spectrum words stay 0.
    PutFloat(m_record, kHaze, haze);
    PutFloat(m_record, kTransmittance, trans);
    done(IDOK);
}
