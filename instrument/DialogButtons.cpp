#include "DialogButtons.h"

#include "FrameStrings.h"
#include "Prompt.h"
#include "StringTable.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>

QDialogButtonBox* MakeOkCancelButtons(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(LoadResString(IDS_BUTTON_OK), QDialogButtonBox::AcceptRole);
    buttons->addButton(LoadResString(IDS_BUTTON_CANCEL), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

void RefuseEntry(QLineEdit* edit, const QString& text)
{
    Prompts().MessageBox(text, LoadResString(IDS_CAPTION_PROMPT), MB_OK | MB_ICONEXCLAMATION);
    if (edit) {
        edit->setFocus();
        edit->selectAll();
    }
}
