/*
 * A modal dialog that edits one name: Ask presets m_strName, OnInitDialog puts it into the edit
 * with all of it selected, and OnOK copies the edit's text back before ending the dialog as
 * accepted, while Cancel rejects and leaves the caller's name untouched.
 */
#include "ChangeDataName.h"

#include "Prompt.h"
#include "StdDbStrings.h"
#include "StringTable.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CChangeDataName::CChangeDataName(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(LoadResString(IDS_DLG_CHANGE_NAME));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(LoadResString(IDS_DATA_NAME), this), 0, 0);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edit1000"));
    m_edit->setMinimumWidth(220);
    grid->addWidget(m_edit, 0, 1, 1, 2);
    auto* ok = new QPushButton(LoadResString(IDS_OK), this);
    ok->setObjectName(QStringLiteral("button1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(LoadResString(IDS_CANCEL), this);
    cancel->setObjectName(QStringLiteral("button2"));
    grid->addWidget(ok, 1, 1);
    grid->addWidget(cancel, 1, 2);
    connect(ok, &QPushButton::clicked, this, &CChangeDataName::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CChangeDataName::OnInitDialog()
{
    m_edit->setText(m_strName);
    m_edit->selectAll();
}

bool CChangeDataName::Ask(QString& name, QWidget* parent)
{
    CChangeDataName dlg(parent);
    dlg.m_strName = name;
    // The edit is filled here, before the modal run, because nothing else copies m_strName into
    // it.
    dlg.OnInitDialog();
    if (Prompts().RunModal(dlg) != IDOK)
        return false;
    name = dlg.m_strName;
    return true;
}

void CChangeDataName::OnOK()
{
    // Taken exactly as typed: not trimmed, and possibly empty.
    m_strName = m_edit->text();
    done(QDialog::Accepted);
}
