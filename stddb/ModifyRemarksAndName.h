#pragma once
// Dialog 167 "修改备注或名称": edits the name and remark of a stored record.
// Its one button 1003 refuses a new name that another stored record has;
// otherwise it ends with the result 167. The close button, Esc and Enter in
// the name edit end it without that result (nothing is stored).

#include <QDialog>
#include <QString>

class CColor;
class CStdRecordStore;
class QLineEdit;
class QPlainTextEdit;

class CModify_remarks_and_name : public QDialog
{
    Q_OBJECT
public:
    static constexpr int IDD = 167;

    // store: the open standard database, for the name-clash test.
    explicit CModify_remarks_and_name(CStdRecordStore* store, QWidget* parent = nullptr);

    // Fills both edits from m_pRecord (when set).
    void OnInitDialog();
    // Button 1003.
    void OnConfirm();

    QLineEdit* NameEdit() const { return m_editName; }
    QPlainTextEdit* RemarkEdit() const { return m_editRemark; }

    QString m_strName;
    QString m_strRemark;
    CColor* m_pRecord = nullptr;  // not owned

private:
    CStdRecordStore* m_pStore;
    QLineEdit* m_editName = nullptr;
    QPlainTextEdit* m_editRemark = nullptr;
};
