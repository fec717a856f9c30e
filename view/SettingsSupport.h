#pragma once
// Small pieces shared by the settings dialogs.

#include <QString>

class QDialog;
class QDialogButtonBox;
class QPushButton;
class QWidget;

namespace settings {

// Texts every settings dialog uses.
constexpr unsigned IDS_CAPTION_PROMPT = 41111;   // "提示"
constexpr unsigned IDS_LOG_SAVED = 291;          // the dialog's OK, audit line
constexpr unsigned IDS_LOG_CANCELLED = 292;      // the dialog's Cancel, audit line

// The text of a string id in the active language.
QString Text(unsigned id);
// Writes the text of a string id as one audit line, optionally followed by
// more text.
void Log(unsigned id, const QString& tail = QString());

// Names a control for tests and screenshots: "IDC_<id>".
void SetControlId(QWidget* widget, int id);

// The dialog's "确定" (IDOK, the default button) and "取消" (IDCANCEL)
// buttons in a box; the caller connects them.
struct OkCancel {
    QDialogButtonBox* box;
    QPushButton* ok;
    QPushButton* cancel;
};
OkCancel MakeOkCancel(QDialog* dialog);

} // namespace settings
