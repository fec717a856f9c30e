#pragma once
// The record list of the standard-database dialog: a table in report style,
// whole rows selected, several at once, no editing. Each row's first cell
// carries its record (RecordOf); the list owns no record.

#include <QTableWidget>

class CColor;

// Gives a column of a list the width in pixels, or more when its heading
// needs more to show whole (a longer caption in another language).
void SetColumnWidthForHeading(QTableWidget& list, int column, int width);

class CMyListCtrl : public QTableWidget
{
    Q_OBJECT
public:
    explicit CMyListCtrl(QWidget* parent = nullptr);

    // Appends a row of texts whose item data is the record.
    int AppendRow(const QStringList& cells, CColor* record);
    CColor* RecordOf(int row) const;
    // Empties the rows (the columns stay).
    void DeleteAllItems();
    // Rows selected now, in list order.
    QList<int> SelectedRowsInOrder() const;
};
