// Renaming records from the result list: its context menu and the rename
// command.

#include "KestrelView.h"

#include "ChangeDataCaption.h"
#include "KestrelDoc.h"
#include "Prompt.h"
#include "StringTable.h"

#include <QMenu>
#include <QTableView>

namespace {

constexpr unsigned ID_CMD_RENAME_ROWS = 32910;   // "重命名"

// The result list as the rename dialog reads and writes it.
class ResultRows : public IResultRows
{
public:
    explicit ResultRows(CKestrelView& view) : m_view(view) {}

    int RowCount() const override { return m_view.ResultRowCount(); }
    QList<int> SelectedRows() const override
    {
        const std::vector<int> rows = m_view.SelectedResultRows();
        return QList<int>(rows.begin(), rows.end());
    }
    QString RowText(int row, int column) const override { return m_view.ResultCellText(row, column); }
    CSourceColor* RowRecord(int row) const override { return m_view.ResultRowRecord(row); }
    // The name column shows the record's name: the rows only need painting.
    void SetRowName(int, const QString&) override { m_view.m_listResult->viewport()->update(); }

private:
    CKestrelView& m_view;
};

} // namespace

QMenu* CKestrelView::CreateResultContextMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menu226"));
    QAction* rename = menu->addAction(LoadResString(ID_CMD_RENAME_ROWS));
    rename->setData(ID_CMD_RENAME_ROWS);
    connect(rename, &QAction::triggered, this, &CKestrelView::OnRenameRows);
    return menu;
}

bool CKestrelView::OnRClickResultList(const QPoint& pos)
{
    if (!m_listResult->indexAt(pos).isValid())
        return false;
    QMenu* menu = CreateResultContextMenu();
    menu->exec(m_listResult->viewport()->mapToGlobal(pos));
    delete menu;
    return true;
}

void CKestrelView::OnRenameRows()
{
    if (!m_pDoc)
        return;
    ResultRows rows(*this);
    CChangeDataCaption dlg(rows, *m_pDoc, this);
    m_pRenameDlg = &dlg;
    const int result = Prompts().RunModal(dlg);
    m_pRenameDlg = nullptr;
    if (result == IDOK)
        RefreshDisplays();
}
