/*
 * Implements IStdDbViewAccess by forwarding each call to the CKestrelView it was built with. Only
 * CollectSelectedRows does work of its own: it turns the view's selected result rows into
 * m_arrSelectedRows, one entry per run of rows sharing a record, and clears the selection.
 * SelectedRows then returns that list by value.
 */
#include "ViewStdDbAccess.h"

#include "KestrelView.h"

#include <QItemSelectionModel>
#include <QTableView>

QStringList CViewStdDbAccess::ResultColumnCaptions() const
{
    QStringList captions;
    // Captions start at column 4, the first value column that RowCells fills; with 7 columns this
    // gives the captions of columns 4, 5 and 6.
    for (int c = 4; c < m_pView->ResultColumnCount(); ++c)
        captions << m_pView->ResultColumnCaption(c);
    return captions;
}

bool CViewStdDbAccess::CollectSelectedRows()
{
    const std::vector<int> rows = m_pView->SelectedResultRows();
    // An empty selection keeps the previous m_arrSelectedRows and leaves the view's selection
    // alone.
    if (rows.empty())
        return false;
    m_pView->m_arrSelectedRows.clear();
    const CSourceColor* last = nullptr;
    for (int row : rows) {
        const CSourceColor* record = m_pView->ResultRowRecord(row);
        // A row is kept only when its record differs from that of the row before it. Rows 3 and 4
        // of one record followed by row 5 of another give 3 and 5.
        if (m_pView->m_arrSelectedRows.empty() || record != last)
            m_pView->m_arrSelectedRows.push_back(unsigned(row));
        last = record;
    }
    if (QItemSelectionModel* selection = m_pView->m_listResult->selectionModel())
        selection->clearSelection();
    return true;
}

std::vector<unsigned> CViewStdDbAccess::SelectedRows() const
{
    return m_pView->m_arrSelectedRows;
}

CColor* CViewStdDbAccess::GetRowColor(int row, int& flag)
{
    return m_pView->GetRowColor(row, &flag);
}

void CViewStdDbAccess::SetStdFromLibrary()
{
    m_pView->m_bStdFromLibrary = 1;
}

void CViewStdDbAccess::RebuildResultList()
{
    m_pView->RebuildResultList();
}

void CViewStdDbAccess::RefreshDisplays()
{
    m_pView->RefreshDisplays();
}
