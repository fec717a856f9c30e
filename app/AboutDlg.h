#pragma once
// The About box: the program's icon, its name and version.

#include <QDialog>

class QLabel;
class QPushButton;

class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    // Control ids of the dialog.
    static constexpr int IDC_VERSION = 1070;
    static constexpr int IDC_COPYRIGHT = 1020;

    explicit CAboutDlg(QWidget* parent = nullptr);

    // Sets the version text and hides the second text line.
    bool OnInitDialog();

    QLabel* Control(int id) const;

    static QString VersionText();

private:
    QLabel* m_icon = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_copyright = nullptr;
    QPushButton* m_ok = nullptr;
};
