#pragma once
// A report list that paints its rows itself, with background and text
// colours per column and per cell, a chosen row height and font, and a header
// whose headings lie on a vertical colour gradient and which can be made
// taller. Colours are 0x00BBGGRR values, as RGB() makes them.

#include <QHeaderView>
#include <QStringList>
#include <QTableWidget>
#include <cstdint>
#include <vector>

using COLORREF = uint32_t;
constexpr COLORREF RGB(int r, int g, int b)
{
    return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}
QColor ColorFromRef(COLORREF c);

class CHeaderCtrlCl : public QHeaderView
{
    Q_OBJECT
public:
    explicit CHeaderCtrlCl(QWidget* parent = nullptr);

    // Alignment of a column from its character: '0' left, '2' right,
    // anything else (or none) centred.
    Qt::Alignment ColumnAlignment(int column) const;

    QStringList m_arrCaptions;
    QString m_strAlignment;
    int m_nStartRed = 171, m_nStartGreen = 199, m_nStartBlue = 235;
    int m_nGradientStep = 8;
    float m_fHeightScale = 1.0f;
    int m_nFontHeight = 15, m_nFontWidth = 0;
    COLORREF m_crText = 0;

    // The colour of gradient line k.
    QColor GradientLine(int k) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    void paintGradient(QPainter* painter, const QRect& rect) const;
};

class CListCtrlCl : public QTableWidget
{
    Q_OBJECT
public:
    explicit CListCtrlCl(QWidget* parent = nullptr);

    // Format 0 left, 1 right, 2 centred (anything else centred).
    int InsertColumn(int column, const QString& heading, int format = 0, int width = -1);
    // A row with its first text; the other cells are set with SetItemText.
    int InsertItem(int row, const QString& text);
    void SetItemText(int row, int column, const QString& text);

    void SetColumnBkColor(int column, COLORREF color);
    void SetColumnTextColor(int column, COLORREF color);
    void SetCellBkColor(int column, int row, COLORREF color);
    void SetCellTextColor(int column, int row, COLORREF color);
    void RemoveAllCellBkColors();
    void RemoveCellBkColor(int index);
    bool SetTextColor(COLORREF color);
    void SetItemFont(int height, int width);
    void SetHeaderBkColor(int red, int green, int blue, int step);
    void SetHeaderFont(int height, int width);
    void SetHeaderHeightScale(float factor);
    void SetHeaderTextColor(COLORREF color);
    void SetRowHeight(int height);

    // The colours a cell is painted with (first setting of a column or
    // cell wins; the cell's own over the column's).
    QColor CellBackground(int row, int column) const;
    QColor CellTextColor(int row, int column) const;

    CHeaderCtrlCl* m_header = nullptr;
    int m_nRowHeight = 0;
    COLORREF m_crText = 0;
    int m_nFontHeight = 12, m_nFontWidth = 0;

    struct ColorEntry
    {
        int row = -1;
        int column = 0;
        COLORREF color = 0;
    };
    std::vector<ColorEntry> m_listColumnBkColors;
    std::vector<ColorEntry> m_listCellBkColors;
    std::vector<ColorEntry> m_listColumnTextColors;
    std::vector<ColorEntry> m_listCellTextColors;
};
