#pragma once
// The name of the record about to be measured: the standard's name (kind 2)
// or the samples' name or name stem with the automatic-naming box (other
// kinds). The dialog edits the frame's names only when it ends with OK.

#include <QDialog>

class QCheckBox;
class QLineEdit;

class CRECName : public QDialog
{
    Q_OBJECT
public:
    static constexpr int IDC_NAME = 1088;
    static constexpr int IDC_AUTO_NAME = 1087;
    static constexpr int kMaxNameLength = 30;

    // The names live in the frame; kind 2 names the standard.
    CRECName(QString& standardName, QString& sampleName, bool& autoNameSamples, int nameKind,
             QWidget* parent = nullptr);

    // Takes the name: an empty edit shows message 377, restores the name and
    // keeps the dialog open (false); otherwise stores it and closes with OK.
    bool OnOK();
    void accept() override { OnOK(); }

    QLineEdit* NameEdit() const { return m_edit; }
    QCheckBox* AutoNameBox() const { return m_check; }

private:
    QString currentName() const;

    QString& m_standardName;
    QString& m_sampleName;
    bool& m_autoName;
    int m_kind;
    QLineEdit* m_edit = nullptr;
    QCheckBox* m_check = nullptr;
};
