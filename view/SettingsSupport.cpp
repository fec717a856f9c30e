/*
 * Implements the settings dialogs' shared helpers: texts and audit lines are looked up by string
 * id in the active language, controls get their object names from their ids, and the OK and Cancel
 * buttons are built together in one box.
 */
#include "SettingsSupport.h"

#include "AuditLog.h"
#include "Prompt.h"
#include "StringTable.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QWidget>

namespace settings {

QString Text(unsigned id)
{
    return LoadResString(id);
}

void Log(unsigned id, const QString& tail)
{
    LogInfo(LoadResString(id) + tail);
}

void SetControlId(QWidget* widget, int id)
{
    // For the control id 1065 the name is "IDC_1065".
    widget->setObjectName(QStringLiteral("IDC_%1").arg(id));
}

OkCancel MakeOkCancel(QDialog* dialog)
{
    // Parented to the dialog, so the dialog owns the box and both buttons; the caller still places
    // the box in a layout.
    auto* box = new QDialogButtonBox(dialog);
    QPushButton* ok = box->addButton(LoadResString(IDS_BUTTON_OK), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("IDOK"));
    ok->setDefault(true);
    QPushButton* cancel = box->addButton(LoadResString(IDS_BUTTON_CANCEL), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("IDCANCEL"));
    return {box, ok, cancel};
}

} // namespace settings
