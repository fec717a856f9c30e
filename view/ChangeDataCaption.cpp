/*
 * Lets the user rename the selected result rows in a two-column table and writes the names back on
 * OK. The constructor fills one line per selected row from IResultRows. A mouse press on the
 * list's viewport, caught by the event filter, opens a single QLineEdit laid over the clicked name
 * cell. The editor's text goes back into its cell when another cell is clicked, the list scrolls
 * or the editor loses focus. OnOK reads only the cells, never the editor.
 */
#include "ChangeDataCaption.h"

#include "Color.h"
#include "KestrelDoc.h"
#include "Prompt.h"
#include "SettingsSupport.h"
#include "SourceColor.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

using settings::Text;

namespace {

constexpr unsigned IDS_CAPTION = 23080;
constexpr unsigned IDS_HEAD_NUMBER = 41180;
constexpr unsigned IDS_HEAD_NAME = 145;

} // namespace

CChangeDataCaption::CChangeDataCaption(IResultRows& rows, CKestrelDoc& doc, QWidget* parent)
    : QDialog(parent), m_rows(rows), m_doc(doc)
{
    setObjectName(QStringLiteral("CChangeDataCaption"));
    setWindowTitle(Text(IDS_CAPTION));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_list = new QTableWidget(0, 2, this);
    settings::SetControlId(m_list, IDC_LIST);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->verticalHeader()->hide();
    auto* number = new QTableWidgetItem(Text(IDS_HEAD_NUMBER));
    number->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->setHorizontalHeaderItem(0, number);
    m_list->setHorizontalHeaderItem(1, new QTableWidgetItem(Text(IDS_HEAD_NAME)));
    m_list->setColumnWidth(0, 60);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->viewport()->installEventFilter(this);
    // Scrolling commits an open edit.
    const auto commitAndHide = [this] {
        CommitEdit();
        if (m_edit)
            m_edit->hide();
    };
    // The editor sits at a fixed viewport position, so after a scroll it would cover another cell;
    // it is committed and hidden instead.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, commitAndHide);
    connect(m_list->horizontalScrollBar(), &QScrollBar::valueChanged, this, commitAndHide);

    const settings::OkCancel buttons = settings::MakeOkCancel(this);
    connect(buttons.ok, &QPushButton::clicked, this, &CChangeDataCaption::OnOK);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons.box);
    resize(300, 400);

    OnInitDialog();
}

void CChangeDataCaption::OnInitDialog()
{
    for (int row : m_rows.SelectedRows()) {
        const int line = m_list->rowCount();
        m_list->insertRow(line);
        auto* number = new QTableWidgetItem(m_rows.RowText(row, 0));
        number->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_list->setItem(line, 0, number);
        auto* name = new QTableWidgetItem(m_rows.RowText(row, 1));
        name->setTextAlignment(Qt::AlignCenter);
        m_list->setItem(line, 1, name);
    }
}

bool CChangeDataCaption::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress)
        OnClickList(static_cast<QMouseEvent*>(event)->position().toPoint());
    // Focus leaving the editor commits its text before the editor hides.
    if (watched == m_edit && event->type() == QEvent::FocusOut) {
        CommitEdit();
        m_edit->hide();
    }
    // The press still reaches the list, so the clicked row gets selected as usual.
    return QDialog::eventFilter(watched, event);
}

void CChangeDataCaption::CommitEdit()
{
    // Only an opened editor has a target cell; m_nEditRow and m_nEditColumn name the cell it was
    // last opened on.
    if (m_bEditing != 1 || !m_edit)
        return;
    if (QTableWidgetItem* item = m_list->item(m_nEditRow, m_nEditColumn))
        item->setText(m_edit->text());
}

void CChangeDataCaption::OnClickList(const QPoint& pos)
{
    m_nRowCount = m_list->rowCount();
    // The commit runs before the edit target changes, so the old text lands in the old cell rather
    // than in the clicked one.
    CommitEdit();
    const QModelIndex hit = m_list->indexAt(pos);
    if (!hit.isValid())
        return;  // beside the lines: the editor keeps its cell
    if (hit.column() == 1)
        openEditor(hit.row(), hit.column());
    else if (m_edit)
        m_edit->hide();
}

void CChangeDataCaption::openEditor(int row, int column)
{
    m_nEditRow = row;
    m_nEditColumn = column;
    m_bEditing = 1;
    if (!m_edit) {
        // The editor is made once, as a child of the viewport, so that visualRect, given in
        // viewport coordinates, places it exactly over the cell. Later clicks move and refill the
        // same editor.
        m_edit = new QLineEdit(m_list->viewport());
        settings::SetControlId(m_edit, IDC_EDIT);
        m_edit->setFont(font());
        m_edit->installEventFilter(this);
    }
    m_edit->setGeometry(m_list->visualRect(m_list->model()->index(row, column)));
    m_edit->setText(m_list->item(row, column)->text());
    m_edit->show();
    m_edit->setFocus();
    m_edit->selectAll();
}

void CChangeDataCaption::OnOK()
{
    bool renamed = false;
    const int rowCount = m_rows.RowCount();
    for (int line = 0; line < m_list->rowCount(); ++line) {
        bool ok = false;
        // Column 0 holds the 1-based row number, so "3" addresses row 2. Text that is not a
        // number, or is out of range, skips the line.
        const int r = m_list->item(line, 0)->text().toInt(&ok) - 1;
        if (!ok || r < 0 || r >= rowCount)
            continue;
        const QString name = m_list->item(line, 1)->text();
        CSourceColor* rec = m_rows.RowRecord(r);
        // The row shows the new name even when it has no record.
        m_rows.SetRowName(r, name);
        if (!rec)
            continue;
        // The comparison comes before the assignment below, so renamed is true only when some name
        // really differs.
        if (rec->m_strName != name)
            renamed = true;
        // For the standard, the name is also copied into the document's standard colour when one
        // exists.
        if (rec == m_doc.m_pStandard) {
            rec->m_strName = name;
            if (m_doc.m_pStandardColor)
                m_doc.m_pStandardColor->m_strName = name;
        } else {
            rec->m_strName = name;
        }
        // The rows of the record's other sets and geometries.
        for (int other = 0; other < rowCount; ++other) {
            if (m_rows.RowRecord(other) == rec)
                m_rows.SetRowName(other, name);
        }
    }
    // A new name is a change of the document: New and Open ask to save it.
    if (renamed)
        m_doc.SetDirty();
    accept();
}
