/*
 * Builds and runs the dialog that edits a stored record's name and remark. The constructor lays
 * out a name line, a remark box and a confirm button, and OnInitDialog copies m_pRecord's name and
 * remark into them. OnConfirm reads both back into m_strName and m_strRemark, and ends the dialog
 * with IDD only when the trimmed name is unchanged or not found in m_pStore. The caller stores the
 * two strings only after that result.
 */
#include "ModifyRemarksAndName.h"

#include "Color.h"
#include "Prompt.h"
#include "StdRecordStore.h"
#include "StdDbStrings.h"
#include "StringTable.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

CModify_remarks_and_name::CModify_remarks_and_name(CStdRecordStore* store, QWidget* parent)
    : QDialog(parent), m_pStore(store)
{
    setWindowTitle(LoadResString(IDS_DLG_MODIFY));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(LoadResString(IDS_NAME_LABEL), this), 0, 0);
    m_editName = new QLineEdit(this);
    m_editName->setObjectName(QStringLiteral("edit1000"));
    m_editName->setPlaceholderText(LoadResString(IDS_NAME_CUE));
    grid->addWidget(m_editName, 0, 1);
    grid->addWidget(new QLabel(LoadResString(IDS_REMARK_LABEL), this), 1, 0, Qt::AlignTop);
    m_editRemark = new QPlainTextEdit(this);
    m_editRemark->setObjectName(QStringLiteral("edit1001"));
    m_editRemark->setPlaceholderText(LoadResString(IDS_REMARK_CUE));
    m_editRemark->setMinimumSize(260, 90);
    grid->addWidget(m_editRemark, 1, 1);
    auto* confirm = new QPushButton(LoadResString(IDS_OK), this);
    confirm->setObjectName(QStringLiteral("button1003"));
    confirm->setAutoDefault(false);
    grid->addWidget(confirm, 2, 1, Qt::AlignRight);
    connect(confirm, &QPushButton::clicked, this, &CModify_remarks_and_name::OnConfirm);
    // Enter in the name edit ends the dialog as OK, with nothing stored.
    connect(m_editName, &QLineEdit::returnPressed, this, &QDialog::accept);
}

void CModify_remarks_and_name::OnInitDialog()
{
    if (m_pRecord) {
        m_strName = m_pRecord->m_strName;
        m_strRemark = m_pRecord->m_strRemark;
    }
    m_editName->setText(m_strName);
    m_editRemark->setPlainText(m_strRemark);
}

void CModify_remarks_and_name::OnConfirm()
{
    m_strName = m_editName->text();
    m_strRemark = m_editRemark->toPlainText();
    // The name is trimmed on both sides before the comparison, the record's own name in place. A
    // stored " Red" with "Red " typed over it therefore counts as unchanged, and no lookup is made
    // for it.
    m_strName = TrimBlanks(m_strName);
    if (m_pRecord)
        m_pRecord->m_strName = TrimBlanks(m_pRecord->m_strName);
    // Without a record the old name is empty, so any non-empty name is looked up.
    const QString old = m_pRecord ? m_pRecord->m_strName : QString();
    if (m_strName != old && m_pStore) {
        int found = 0;
        // A failed lookup (shown) confirms nothing: the dialog stays open.
        if (!m_pStore->FindByName(found, m_strName))
            return;
        if (found) {
            Prompts().MessageBox(LoadResString(IDS_NAME_CLASH), LoadResString(IDS_PROMPT_CAPTION), MB_OK);
            return;
        }
    }
    // The result is IDD, not QDialog::Accepted, and callers test for IDD. The remark is taken as
    // typed, untrimmed.
    done(IDD);
}
