#pragma once
// Reflectance values of a standard typed into a two-column list (wavelength,
// value), edited in place: Cuildstanarddlg renames a standard about to be
// sent to the instrument and lets its 43 values be edited; CBuildEmptyWhite
// is its sibling under a fixed name, whose list has no rows.
//
// The cell editor takes digits and one decimal point. A value still in the
// editor when "确认" is pressed is taken, as if the editor had been left.

#include <QDialog>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableWidget>

class CSourceColor;
class QLineEdit;
class QRadioButton;

// The list with its cell editor.
class CSpectralList : public QTableWidget
{
    Q_OBJECT
public:
    explicit CSpectralList(QWidget* parent = nullptr);
    // The editor open on a cell, if any.
    QLineEdit* OpenEditor() const;
    // Writes the open editor's text into its cell and closes it.
    void CommitOpenEditor();
    // Column 1 of row i read as a number (leading numeric part, else 0).
    float Value(int row) const;

private:
    class Delegate;
    Delegate* m_delegate = nullptr;
};

// The common part of the two dialogs: name edit 1000, radios 1039 "SCI" and
// 1040 "SCE", list 1165, the confirm button.
class CSpectralEntryBase : public QDialog
{
    Q_OBJECT
public:
    QLineEdit* NameEdit() const { return m_name; }
    QRadioButton* RadioSci() const { return m_radioSci; }
    QRadioButton* RadioSce() const { return m_radioSce; }
    CSpectralList* List() const { return m_list; }

    int m_nTestMode = 0;
    float m_fValues[43] = {};

protected:
    CSpectralEntryBase(int confirmId, QWidget* parent);
    virtual void OnConfirm() = 0;
    // Reads the 43 values (rows the list does not have give 0).
    void readValues();

    QLineEdit* m_name = nullptr;
    QRadioButton* m_radioSci = nullptr;
    QRadioButton* m_radioSce = nullptr;
    CSpectralList* m_list = nullptr;
};

class Cuildstanarddlg : public CSpectralEntryBase
{
    Q_OBJECT
public:
    static constexpr int IDC_CONFIRM = 1055;
    static constexpr int kMaxNameLength = 12;

    explicit Cuildstanarddlg(QWidget* parent = nullptr);
    // Fills the name and values from m_pSource (set before the run).
    void showEvent(QShowEvent* event) override;
    void OnInitDialog();
    // Name over 12 characters: message 382, stays open; else closes with
    // 1055.
    void OnConfirm() override;

    const CSourceColor* m_pSource = nullptr;
    QString m_strName = QStringLiteral("Target");

private:
    bool m_bInitialised = false;
};

class CBuildEmptyWhite : public CSpectralEntryBase
{
    Q_OBJECT
public:
    static constexpr int IDC_CONFIRM = 1097;
    explicit CBuildEmptyWhite(QWidget* parent = nullptr);
    void OnConfirm() override;
    QString m_strName = QStringLiteral("EmptyWhite");
};
