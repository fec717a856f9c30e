/*
 * A QTableWidget set up for read-only selection of whole rows. Each row carries a record pointer
 * in its first cell's user data: AppendRow writes it and RecordOf reads it back.
 * SelectedRowsInOrder gives the selected rows sorted.
 */
#include "MyListCtrl.h"

#include <QHeaderView>
#include <algorithm>

CMyListCtrl::CMyListCtrl(QWidget* parent) : QTableWidget(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
}

int CMyListCtrl::AppendRow(const QStringList& cells, CColor* record)
{
    const int row = rowCount();
    insertRow(row);
    for (int c = 0; c < columnCount(); ++c) {
        // Missing texts give empty cells, so every column gets an item. Columns from 4 on are
        // centred, and only column 0 holds the record, stored as an integer.
        auto* item = new QTableWidgetItem(c < cells.size() ? cells[c] : QString());
        if (c >= 4)
            item->setTextAlignment(Qt::AlignCenter);
        if (c == 0)
            item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(record)));
        setItem(row, c, item);
    }
    return row;
}

CColor* CMyListCtrl::RecordOf(int row) const
{
    // An out-of-range row, -1 included, or a row without a first item gives null.
    const QTableWidgetItem* it = row >= 0 && row < rowCount() ? item(row, 0) : nullptr;
    return it ? reinterpret_cast<CColor*>(it->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

void CMyListCtrl::DeleteAllItems()
{
    clearSelection();
    setRowCount(0);
}

QList<int> CMyListCtrl::SelectedRowsInOrder() const
{
    QList<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows << i.row();
    // selectedRows lists rows in the order they were selected; sorting turns this into list order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void SetColumnWidthForHeading(QTableWidget& list, int column, int width)
{
    // For example, width 80 with a heading that needs 95 pixels gives 95.
    list.setColumnWidth(column, std::max(width, list.horizontalHeader()->sectionSizeHint(column)));
}
