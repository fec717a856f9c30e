/*
 * Shared pieces for the hand-entry dialogs: an OK/Cancel button box wired to a dialog, a refusal
 * that warns and then reselects the faulty edit, and a parser for a typed transmittance that
 * returns either the value or the text to refuse it with.
 */
#include "DialogButtons.h"

#include "FrameStrings.h"
#include "NumberFormat.h"
#include "Prompt.h"
#include "StringTable.h"
#include "WriteStrings.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>

QDialogButtonBox* MakeOkCancelButtons(QDialog* dialog)
{
    // The box is a child of the dialog, which owns and deletes it; accepted and rejected call the
    // dialog's virtual accept() and reject().
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(LoadResString(IDS_BUTTON_OK), QDialogButtonBox::AcceptRole);
    buttons->addButton(LoadResString(IDS_BUTTON_CANCEL), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

void RefuseEntry(QLineEdit* edit, const QString& text)
{
    // A null edit gets only the message, with no focus change.
    Prompts().MessageBox(text, LoadResString(IDS_CAPTION_PROMPT), MB_OK | MB_ICONEXCLAMATION);
    if (edit) {
        edit->setFocus();
        edit->selectAll();
    }
}

bool ReadTransmittanceEntry(const QString& text, float* value, QString* refusal)
{
    float v = 0.0f;
    switch (ReadTypedFloat(text, &v)) {
    case TypedNumber::NotANumber:
        // Its text says that it must be a number not below 0.
        *refusal = LoadResString(IDS_TRANS_RANGE);
        return false;
    case TypedNumber::BeyondFloat:
        *refusal = LoadResString(IDS_TRANS_BEYOND_FLOAT).arg(text.trimmed());
        return false;
    case TypedNumber::Ok:
        break;
    }
    // A value below 0 is refused with the same text as a non-number; on any false return *value is
    // left untouched.
    if (v < 0.0f) {
        *refusal = LoadResString(IDS_TRANS_RANGE);
        return false;
    }
    *value = v;
    return true;
}
