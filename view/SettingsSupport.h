#pragma once
// Small pieces shared by the settings dialogs.

#include <QString>
#include <utility>
#include <vector>

class QDialog;
class QDialogButtonBox;
class QPushButton;
class QWidget;

namespace settings {

// The text of a string id in the active language.
QString Text(unsigned id);
// Writes the text of a string id as one audit line, optionally followed by
// more text.
void Log(unsigned id, const QString& tail = QString());

// Writes keys of one section of setup.ini in one go (the other lines of the
// file stay as they are). A file that cannot be written is left whole and
// the failure only noted in the program's warnings, as for every other
// setup.ini writer.
bool WriteSetupKeys(const QString& section, const std::vector<std::pair<QString, QString>>& keys);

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
