#include "DialogButtons.h"

#include "Prompt.h"
#include "StringTable.h"

#include <QDialog>
#include <QDialogButtonBox>

QDialogButtonBox* MakeOkCancelButtons(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(LoadResString(IDS_BUTTON_OK), QDialogButtonBox::AcceptRole);
    buttons->addButton(LoadResString(IDS_BUTTON_CANCEL), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}
