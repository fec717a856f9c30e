#pragma once
// The "确定" and "取消" buttons of a dialog, wired to its accept() and
// reject() (an override of either is what runs).

class QDialog;
class QDialogButtonBox;

QDialogButtonBox* MakeOkCancelButtons(QDialog* dialog);
