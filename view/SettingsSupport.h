#pragma once
// Small pieces shared by the settings dialogs.

#include <QString>
#include <utility>
#include <vector>

class ProfileFile;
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

// Writes keys of one section of setup.ini in one go (the other lines of the
// file stay as they are); true when the file holds them. A file that cannot
// be written (a program folder the user may not write) is left whole: the
// keys are kept for the run instead, so that what the user chose is in force
// until the program ends (start-up has said that settings are not kept), and
// the failure is noted in the program's warnings.
bool WriteSetupKeys(const QString& section, const std::vector<std::pair<QString, QString>>& keys);

// The settings file at path as the program uses it: the file, with the keys
// that this run chose but could not store there (WriteSetupKeys) over it.
ProfileFile LoadSetupIni(const QString& path);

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
