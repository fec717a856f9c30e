#pragma once
// Dialog 230 "修改数据名称": asks for a new name for a record whose name is
// already stored. m_strName is preset by the caller and shown; OK takes the
// text as typed (it may be empty).

#include <QDialog>
#include <QString>

class QLineEdit;

class CChangeDataName : public QDialog
{
    Q_OBJECT
public:
    explicit CChangeDataName(QWidget* parent = nullptr);

    // Shows m_strName in the edit (the data exchange on opening).
    void OnInitDialog();
    // Presets the name, runs the dialog through Prompts() and, on OK, gives
    // the name entered. False when the dialog ended otherwise.
    static bool Ask(QString& name, QWidget* parent = nullptr);
    // Button OK: m_strName = the edit's text, then ends with IDOK.
    void OnOK();

    QLineEdit* NameEdit() const { return m_edit; }

    QString m_strName;

private:
    QLineEdit* m_edit = nullptr;
};
