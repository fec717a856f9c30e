/*
 * Asks for the name of the record about to be measured and writes it back through references into
 * the frame's strings and flag. The constructor builds the edit, the automatic-naming box and
 * OK/Cancel, then fills the edit from the name of the chosen kind. OnOK, reached through accept,
 * either refuses an empty edit or stores the text and closes. Cancel leaves all three referenced
 * values as they were.
 */
#include "RECNameDlg.h"

#include "FrameStrings.h"
#include "LinkStrings.h"
#include "Prompt.h"
#include "StringTable.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CRECName::CRECName(QString& standardName, QString& sampleName, bool& autoNameSamples, int nameKind,
                   QWidget* parent)
    : QDialog(parent), m_standardName(standardName), m_sampleName(sampleName),
      m_autoName(autoNameSamples), m_kind(nameKind)
{
    setObjectName(QStringLiteral("CRECName"));
    setWindowTitle(LoadResString(IDS_NAME_DIALOG_CAPTION));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(LoadResString(IDS_NAME_DIALOG_LABEL), this));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edit%1").arg(IDC_NAME));
    // Typing stops at 30 characters, and text set from code is cut to that length too, so a stored
    // name is never longer.
    m_edit->setMaxLength(kMaxNameLength);
    row->addWidget(m_edit, 1);
    layout->addLayout(row);
    m_check = new QCheckBox(LoadResString(IDS_NAME_DIALOG_AUTO), this);
    m_check->setObjectName(QStringLiteral("check%1").arg(IDC_AUTO_NAME));
    layout->addWidget(m_check);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(LoadResString(IDS_BUTTON_OK), QDialogButtonBox::AcceptRole);
    buttons->addButton(LoadResString(IDS_BUTTON_CANCEL), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CRECName::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CRECName::reject);
    layout->addWidget(buttons);

    // Opening: the name of the kind; the box only for samples, unticked.
    m_edit->setText(currentName());
    // Kind 2 is the standard, which has no automatic naming, so the box is hidden and OnOK never
    // reads it.
    m_check->setVisible(m_kind != 2);
    m_check->setChecked(false);
}

QString CRECName::currentName() const
{
    return m_kind == 2 ? m_standardName : m_sampleName;
}

bool CRECName::OnOK()
{
    const QString text = m_edit->text();  // taken as typed, blanks included
    if (text.isEmpty()) {
        Prompts().MessageBox(LoadResString(IDS_ENTER_NAME), LoadResString(IDS_CAPTION_PROMPT), MB_OK);
        m_edit->setText(currentName());
        return false;
    }
    if (m_kind == 2) {
        m_standardName = text;
    } else {
        m_sampleName = text;
        // The flag is written only for samples; with kind 2 the frame's flag stays as it was.
        m_autoName = m_check->isChecked();
    }
    done(QDialog::Accepted);
    return true;
}
