/*
 * A table widget whose cells and heading strip are drawn by hand. A delegate paints each cell,
 * taking its background and text colours from four lists of colour entries, and the replacement
 * header paints a vertical gradient with aligned captions. The header's alignment string holds one
 * character per column ('0' left, '2' right, anything else centred) and is read both by the header
 * and by the cell delegate. InsertColumn keeps that string and the caption list in step with the
 * columns. Colours are COLORREF values converted on use, and the font, colour and gradient setters
 * only store values that are read at the next paint.
 */
#include "ListCtrlCl.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

const QString& listFontFace()
{
    static const QString face = QStringLiteral("AR PL UMing CN");
    return face;
}

QFont sizedFont(int height, int width)
{
    QFont f(listFontFace());
    // The height is in pixels and is at least 1. A positive width becomes a stretch percentage:
    // height 16 and width 8 give 8 * 200 / 16 = 100, the normal width.
    f.setPixelSize(std::max(1, height));
    if (width > 0)
        f.setStretch(std::clamp(width * 200 / std::max(1, height), 1, 4000));
    return f;
}

const CListCtrlCl::ColorEntry* firstMatch(const std::vector<CListCtrlCl::ColorEntry>& list, int row,
                                          int column)
{
    // The first entry added for the column wins, and a negative row ignores the row. A later entry
    // for the same cell is never reached while an earlier one exists.
    for (const auto& e : list)
        if (e.column == column && (row < 0 || e.row == row))
            return &e;
    return nullptr;
}

// Paints the rows of a CListCtrlCl.
class CellPainter : public QStyledItemDelegate
{
public:
    explicit CellPainter(CListCtrlCl* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = index.row(), column = index.column();
        const QRect r = option.rect;
        const bool selected = m_list->selectionModel()
                              && m_list->selectionModel()->isRowSelected(row, index.parent());
        // A selected row is painted gray in place of any cell colour; its text colour does not
        // change.
        p->fillRect(r, selected ? QColor(200, 200, 200) : m_list->CellBackground(row, column));
        p->save();
        // The font is rebuilt on every paint from the list's current settings.
        p->setFont(sizedFont(m_list->m_nFontHeight, m_list->m_nFontWidth));
        p->setPen(m_list->CellTextColor(row, column));
        const Qt::Alignment h = m_list->m_header->ColumnAlignment(column);
        p->drawText(r, int(h | Qt::AlignVCenter | Qt::TextSingleLine), index.data().toString());
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // A positive row height overrides the style's height.
        if (m_list->m_nRowHeight > 0)
            s.setHeight(m_list->m_nRowHeight);
        return s;
    }

private:
    CListCtrlCl* m_list;
};

} // namespace

QColor ColorFromRef(COLORREF c)
{
    // The low byte is red, then green, then blue: 0x000000FF gives (255, 0, 0).
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// --- header ------------------------------------------------------------------------

CHeaderCtrlCl::CHeaderCtrlCl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(false);
    setHighlightSections(false);
}

Qt::Alignment CHeaderCtrlCl::ColumnAlignment(int column) const
{
    // A missing or out-of-range character centres the column.
    const QChar ch = column >= 0 && column < m_strAlignment.size() ? m_strAlignment[column] : QChar();
    if (ch == u'0')
        return Qt::AlignLeft;
    if (ch == u'2')
        return Qt::AlignRight;
    return Qt::AlignHCenter;
}

QColor CHeaderCtrlCl::GradientLine(int k) const
{
    return QColor(std::max(0, m_nStartRed - k * m_nGradientStep),
                  std::max(0, m_nStartGreen - k * m_nGradientStep),
                  std::max(0, m_nStartBlue - k * m_nGradientStep));
}

QSize CHeaderCtrlCl::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // Only the height is scaled, by the factor set through SetHeaderHeightScale.
    s.setHeight(int(float(s.height()) * m_fHeightScale));
    return s;
}

QSize CHeaderCtrlCl::minimumSizeHint() const
{
    QSize s = QHeaderView::minimumSizeHint();
    // The minimum is kept no larger than the scaled hint, so a factor below 1 can shrink the
    // header.
    s.setHeight(std::min(s.height(), sizeHint().height()));
    return s;
}

// Line k of the rectangle, from its top edge to its bottom edge inclusive,
// from one pixel right of its left edge to its right edge.
void CHeaderCtrlCl::paintGradient(QPainter* painter, const QRect& rect) const
{
    // One fill per pixel row.
    for (int y = rect.top(), k = 0; y <= rect.bottom(); ++y, ++k)
        painter->fillRect(QRect(QPoint(rect.left() + 1, y), QPoint(rect.right(), y)), GradientLine(k));
}

void CHeaderCtrlCl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    paintGradient(painter, rect);
    const QFont font = sizedFont(m_nFontHeight, m_nFontWidth);
    painter->setFont(font);
    painter->setPen(ColorFromRef(m_crText));
    QRect textRect = rect;
    const Qt::Alignment h = ColumnAlignment(logicalIndex);
    // A 3-pixel inset on the aligned side.
    if (h == Qt::AlignLeft)
        textRect.setLeft(textRect.left() + 3);
    else if (h == Qt::AlignRight)
        textRect.setRight(textRect.right() - 3);
    // The caption is centred vertically by hand and drawn top-aligned: a 30-pixel section with an
    // 18-pixel font line moves it 6 pixels down. The caption text comes from m_arrCaptions, and an
    // out-of-range index draws an empty string.
    textRect.translate(0, (rect.height() - QFontMetrics(font).height()) / 2);
    painter->drawText(textRect, int(h | Qt::AlignTop | Qt::TextSingleLine),
                      m_arrCaptions.value(logicalIndex));
    painter->restore();
}

void CHeaderCtrlCl::paintEvent(QPaintEvent* event)
{
    QHeaderView::paintEvent(event);
    // The strip right of the last heading carries the same gradient.
    const int last = logicalIndex(count() - 1);
    // The right edge of the last visual section; with no sections the whole viewport is filled.
    const int right = count() > 0 ? sectionViewportPosition(last) + sectionSize(last) : 0;
    if (right >= viewport()->width())
        return;
    QPainter p(viewport());
    paintGradient(&p, QRect(right, 0, viewport()->width() - right, viewport()->height()));
}

// --- list --------------------------------------------------------------------------

CListCtrlCl::CListCtrlCl(QWidget* parent) : QTableWidget(parent)
{
    m_header = new CHeaderCtrlCl(this);
    setHorizontalHeader(m_header);
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    // The delegate paints every cell and reads m_header for the column alignment.
    setItemDelegate(new CellPainter(this));
}

int CListCtrlCl::InsertColumn(int column, const QString& heading, int format, int width)
{
    // The column is clamped into the current range. Format 0 aligns left, format 1 aligns right,
    // and any other format centres the column.
    column = std::clamp(column, 0, columnCount());
    m_header->m_arrCaptions.insert(column, heading);
    const QChar align = format == 0 ? u'0' : format == 1 ? u'2' : u'1';
    // The insert position is clamped to the string's length so the insert stays in range.
    m_header->m_strAlignment.insert(std::min<qsizetype>(column, m_header->m_strAlignment.size()), align);
    insertColumn(column);
    setHorizontalHeaderItem(column, new QTableWidgetItem(heading));
    if (width >= 0)
        setColumnWidth(column, width);
    return column;
}

int CListCtrlCl::InsertItem(int row, const QString& text)
{
    // The row is clamped into range, given the fixed height when one is set, and its text goes
    // into column 0.
    row = std::clamp(row, 0, rowCount());
    insertRow(row);
    if (m_nRowHeight > 0)
        setRowHeight(row, m_nRowHeight);
    SetItemText(row, 0, text);
    return row;
}

void CListCtrlCl::SetItemText(int row, int column, const QString& text)
{
    // An existing item is reused, and a new one is created otherwise.
    if (QTableWidgetItem* it = item(row, column))
        it->setText(text);
    else
        setItem(row, column, new QTableWidgetItem(text));
}

void CListCtrlCl::SetColumnBkColor(int column, COLORREF color)
{
    // Column entries carry row -1, and each call appends a new entry.
    m_listColumnBkColors.push_back({-1, column, color});
}

void CListCtrlCl::SetColumnTextColor(int column, COLORREF color)
{
    m_listColumnTextColors.push_back({-1, column, color});
}

void CListCtrlCl::SetCellBkColor(int column, int row, COLORREF color)
{
    // Note the argument order: the column comes before the row.
    m_listCellBkColors.push_back({row, column, color});
}

void CListCtrlCl::SetCellTextColor(int column, int row, COLORREF color)
{
    m_listCellTextColors.push_back({row, column, color});
}

void CListCtrlCl::RemoveAllCellBkColors()
{
    m_listCellBkColors.clear();
}

void CListCtrlCl::RemoveCellBkColor(int index)
{
    // The index counts background entries in the order they were added; an out-of-range index is
    // ignored.
    if (index >= 0 && index < int(m_listCellBkColors.size()))
        m_listCellBkColors.erase(m_listCellBkColors.begin() + index);
}

bool CListCtrlCl::SetTextColor(COLORREF color)
{
    // This is the text colour for cells without an entry; the call always returns true and takes
    // effect at the next repaint.
    m_crText = color;
    return true;
}

void CListCtrlCl::SetItemFont(int height, int width)
{
    m_nFontHeight = height;
    m_nFontWidth = width;
}

void CListCtrlCl::SetHeaderBkColor(int red, int green, int blue, int step)
{
    m_header->m_nStartRed = red;
    m_header->m_nStartGreen = green;
    m_header->m_nStartBlue = blue;
    m_header->m_nGradientStep = step;
}

void CListCtrlCl::SetHeaderFont(int height, int width)
{
    m_header->m_nFontHeight = height;
    m_header->m_nFontWidth = width;
}

void CListCtrlCl::SetHeaderHeightScale(float factor)
{
    m_header->m_fHeightScale = factor;
    // The header's new height only lays out after both geometry updates.
    m_header->updateGeometry();
    updateGeometries();
}

void CListCtrlCl::SetHeaderTextColor(COLORREF color)
{
    m_header->m_crText = color;
}

void CListCtrlCl::SetRowHeight(int height)
{
    m_nRowHeight = height;
    // A non-positive height is stored but leaves the current row heights and resize mode as they
    // are.
    if (height > 0) {
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        verticalHeader()->setDefaultSectionSize(height);
        for (int r = 0; r < rowCount(); ++r)
            setRowHeight(r, height);
    }
}

QColor CListCtrlCl::CellBackground(int row, int column) const
{
    // Lookup order: the cell entry, then the column entry, then the palette's base colour.
    if (const ColorEntry* e = firstMatch(m_listCellBkColors, row, column))
        return ColorFromRef(e->color);
    if (const ColorEntry* e = firstMatch(m_listColumnBkColors, -1, column))
        return ColorFromRef(e->color);
    return palette().color(QPalette::Base);
}

QColor CListCtrlCl::CellTextColor(int row, int column) const
{
    // Lookup order: the cell entry, then the column entry, then m_crText.
    if (const ColorEntry* e = firstMatch(m_listCellTextColors, row, column))
        return ColorFromRef(e->color);
    if (const ColorEntry* e = firstMatch(m_listColumnTextColors, -1, column))
        return ColorFromRef(e->color);
    return ColorFromRef(m_crText);
}
