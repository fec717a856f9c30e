#pragma once
// The "确定" and "取消" buttons of a dialog, wired to its accept() and
// reject() (an override of either is what runs).

class QDialog;
class QDialogButtonBox;
class QLineEdit;
class QString;

QDialogButtonBox* MakeOkCancelButtons(QDialog* dialog);

// A typed entry that cannot be taken: shows the text (caption "提示",
// exclamation icon) and puts the focus on the edit with its text selected,
// for the user to correct.
void RefuseEntry(QLineEdit* edit, const QString& text);

// A typed total transmittance: a number not below 0 (above 100 is taken).
// False, with what to show in *refusal, for a text that is no number, a
// number beyond a float or one below 0.
bool ReadTransmittanceEntry(const QString& text, float* value, QString* refusal);
