#pragma once
// The rename dialog of the result list's context menu: one line per
// selected row with its row number and name; names are edited in place. OK
// writes each name into the record (and into the document's standard colour
// for the standard) and into every row of that record.

#include <QDialog>
#include <QList>
#include <QString>

class CKestrelDoc;
class CSourceColor;
class QLineEdit;
class QTableWidget;

// What the dialog reads and writes of the result list.
class IResultRows
{
public:
    virtual ~IResultRows() = default;
    virtual int RowCount() const = 0;
    // The selected rows, ascending.
    virtual QList<int> SelectedRows() const = 0;
    // The text of a cell (column 0 the row number, column 1 the name).
    virtual QString RowText(int row, int column) const = 0;
    // The record a row shows (null for none).
    virtual CSourceColor* RowRecord(int row) const = 0;
    // Shows a new name in a row's name column.
    virtual void SetRowName(int row, const QString& name) = 0;
};

class CChangeDataCaption : public QDialog
{
    Q_OBJECT
public:
    static constexpr int IDC_LIST = 1030;
    static constexpr int IDC_EDIT = 61450;

    CChangeDataCaption(IResultRows& rows, CKestrelDoc& doc, QWidget* parent = nullptr);

    QTableWidget* List() const { return m_list; }
    // The in-place editor (null until a cell was opened).
    QLineEdit* Editor() const { return m_edit; }

    // A click at a point of the list's viewport, as the mouse gives it.
    void OnClickList(const QPoint& pos);
    // Writes the editor's text into its cell.
    void CommitEdit();
    void OnOK();

    int m_nEditColumn = 0;
    int m_nEditRow = 0;
    int m_nRowCount = 0;
    int m_bEditing = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    void openEditor(int row, int column);

    IResultRows& m_rows;
    CKestrelDoc& m_doc;
    QTableWidget* m_list = nullptr;
    QLineEdit* m_edit = nullptr;
};
