#include "ModifyRemarksAndName.h"

#include "Color.h"
#include "Prompt.h"
#include "StdRecordStore.h"
#include "StringTable.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
constexpr unsigned IDS_PROMPT_CAPTION = 41111;
constexpr unsigned IDS_NAME_CLASH = 32829;
constexpr unsigned IDS_DLG_MODIFY = 16023;
constexpr unsigned IDS_NAME_LABEL = 16024;
constexpr unsigned IDS_REMARK_LABEL = 16025;
constexpr unsigned IDS_NAME_CUE = 16026;
constexpr unsigned IDS_REMARK_CUE = 16027;
constexpr unsigned IDS_OK = 16021;

QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}
} // namespace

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
    m_strName = trimBlanks(m_strName);
    if (m_pRecord)
        m_pRecord->m_strName = trimBlanks(m_pRecord->m_strName);
    const QString old = m_pRecord ? m_pRecord->m_strName : QString();
    if (m_strName != old && m_pStore) {
        int found = 0;
        m_pStore->FindByName(found, m_strName);
        if (found) {
            Prompts().MessageBox(LoadResString(IDS_NAME_CLASH), LoadResString(IDS_PROMPT_CAPTION), MB_OK);
            return;
        }
    }
    done(IDD);
}
