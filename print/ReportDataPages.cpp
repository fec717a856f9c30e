// Data pages of the graphics-and-text report: the heads of the standard and
// sample tables, the standard's rows and the sample rows.

#include "KestrelView.h"
#include "ReportDC.h"

#include "KestrelDoc.h"
#include "PrintIds.h"
#include "ReportCommon.h"
#include "StringTable.h"

#include <cstdlib>
#include <tuple>

namespace {

// Print columns on every data page: the first centred at 305, 75 apart
// while the columns in use fit the printable width, else closer together.
constexpr int kFirstColumnX = 305;
constexpr int kColumnPitch = 75;

int columnPitch()
{
    const int count = qMin(int(report::PrintColumns().size()), 8);
    if (count <= 1 || kFirstColumnX + kColumnPitch * (2 * count - 1) / 2 <= report::kPrintableRight)
        return kColumnPitch;
    return 2 * (report::kPrintableRight - kFirstColumnX) / (2 * count - 1);
}

int columnX(int k, int pitch)
{
    return kFirstColumnX + pitch * k;
}

// Left edge of the first print column.
int columnsLeft(int pitch)
{
    return kFirstColumnX - pitch / 2;
}

// A text centred in print column k.
void columnText(CReportDC& dc, int k, int pitch, int y, const QString& text)
{
    const int x = columnX(k, pitch);
    report::TextOutIn(dc, x, y, text, x - pitch / 2 + 2, x + pitch / 2 - 2);
}

struct RowPlace
{
    int nameDx;          // name x relative to x
    int line;            // text line relative to the row's y
    int labelDx;
    int standardDx;      // test standard x; 0 none
    int sciLine, sceLine;  // value lines (one of them for one geometry)
};

// Standard table: [geometry][set].
constexpr RowPlace kStandardRows[3][3] = {
    {{-8, -10, 73, 146, -10, 0}, {-10, -45, 78, 156, -45, 0}, {-10, -80, 78, 156, -80, 0}},
    {{-8, -10, 78, 0, 0, -10}, {0, -45, 78, 0, 0, -45}, {0, -80, 78, 0, 0, -75}},
    {{-8, -10, 70, 0, -2, -19}, {-8, -45, 70, 0, -37, -54}, {-8, -80, 70, 0, -72, -89}},
};
// Sample rows: [geometry][set].
constexpr RowPlace kSampleRows[3][3] = {
    {{0, -10, 82, 164, -10, 0}, {0, -35, 78, 156, -35, 0}, {0, -60, 78, 156, -60, 0}},
    {{0, -10, 78, 0, 0, -10}, {0, -40, 78, 0, 0, -40}, {0, -70, 78, 0, 0, -70}},
    {{0, -10, 78, 0, 0, -15}, {0, -40, 78, 0, -30, -45}, {0, -70, 78, 0, -60, -75}},
};

// The name cell: centred on x, from left (past the colour square) to as far
// right of x, and as high as room (the distance to the next name line). A
// name of 15 widths of "A" or more is split in two halves, one above the
// other, around the line; a name whose halves (or whole) do not fit the
// cell is broken to its width in a lower font and cut after two lines.
void drawNameCell(CReportDC& dc, const QString& name, int x, int line, int widthA, int width, int room)
{
    const QSize sz = dc.GetTextExtent(name);
    const int n = int(name.size());
    const bool split = sz.width() >= 15 * widthA;
    if (!split && sz.width() <= width) {
        dc.TextOut(x, line, name);
        return;
    }
    if (split && 2 * sz.height() <= room && dc.GetTextExtent(name.left(n / 2)).width() <= width &&
        dc.GetTextExtent(name.mid(n / 2)).width() <= width) {
        dc.TextOut(x, line + sz.height() / 2, name.left(n / 2));
        dc.TextOut(x, line - sz.height() / 2, name.mid(n / 2));
        return;
    }
    const LOGFONTW selected = dc.Font();
    const report::FittedLines fit = report::FitLines(dc, name, width, room >= 2 * (3 * sz.height() + 3) / 4 ? 2 : 1,
                                                     room / 2);
    dc.SelectFont(fit.font);
    const int drop = (sz.height() - fit.height) / 2;
    if (fit.lines.size() == 1) {
        dc.TextOut(x, line - drop, fit.lines[0]);
    } else {
        dc.TextOut(x, line - drop + fit.height / 2, fit.lines[0]);
        dc.TextOut(x, line - drop - fit.height / 2, fit.lines[1]);
    }
    dc.SelectFont(selected);
}

void drawValues(CReportDC& dc, const report::Texts& texts, const CSourceColor& record, int geometry, int line)
{
    const QStringList columns = report::PrintColumns();
    const int count = qMin(int(columns.size()), 8);
    const int pitch = columnPitch();
    for (int k = 0; k < count; ++k)
        columnText(dc, k, pitch, line,
                   report::CellText(columns[k], report::CellRule::TrimmedCutColon, texts, record, geometry));
}

// One row of a record under one set, placed by the table of its geometry;
// nameLeft is where its name cell starts, room the height of that cell.
void drawSetRow(CReportDC& dc, const CKestrelDoc& doc, CColor& color, const RowPlace& place, int x, int y,
                int widthA, int nameLeft, int room)
{
    report::Texts texts;
    report::FormatTexts(doc, color, texts);
    const int line = y + place.line;
    const int labelX = x + place.labelDx;
    const int nameX = x + place.nameDx;
    drawNameCell(dc, color.m_strName, nameX, line, widthA, 2 * qMin(nameX - nameLeft, labelX - 32 - nameX), room);
    dc.TextOut(labelX, line, color.GetIlluminantLabel());
    if (place.standardDx != 0) {
        const int sx = x + place.standardDx;
        const int right = columnsLeft(columnPitch()) - 2;
        report::TextOutIn(dc, sx, line, color.m_strTestStandard, sx - (right - sx), right);
    }
    if (report::HasSci(color.m_nTestMode))
        drawValues(dc, texts, color, 0, y + place.sciLine);
    if (report::HasSce(color.m_nTestMode))
        drawValues(dc, texts, color, 1, y + place.sceLine);
}

} // namespace

namespace {

// Two lines of a head row: the first line's top and the line height. The
// lines lie around the row (the first half a line above it) where they fit
// between top and bottom; else they move to fit, and lower fonts take them
// when the room is less than two lines.
std::pair<int, int> twoLines(int row, int h, int top, int bottom)
{
    int first = row + h / 2;
    if (first > top)
        first = top;
    if (first - 2 * h < bottom)
        first = qMin(top, bottom + 2 * h);
    if (first - 2 * h < bottom)
        return {top, (top - bottom) / 2};
    return {first, h};
}

// The heads of the first three columns (name, illuminant, test standard)
// on the two head rows. Each column's head is centred on its column; where
// the heads of a row fit there side by side in the head font (as the Chinese
// ones do), that is how they are drawn. Longer heads (the English ones) are
// never cut and never reach into each other:
// - the space between two columns is parted in the middle of the gap (or of
//   the overlap) between their heads, a blank apart;
// - a head wider than its space takes two lines, split at the blank nearest
//   its middle, placed in the room of its row as the split print-column
//   captions are;
// - a column whose head is still too wide gets a lower font, the same on
//   both rows.
// A head row and the room its heads may take when they need two lines.
struct HeadRoom
{
    int row, top, bottom;
};

class HeadColumns
{
public:
    HeadColumns(CReportDC& dc, const int (&centres)[3], const QString (&texts)[2][3], int lo, int hi)
        : m_dc(dc), m_head(dc.Font()), m_lo(lo), m_hi(hi)
    {
        for (int c = 0; c < 3; ++c) {
            m_x[c] = centres[c];
            for (int r = 0; r < 2; ++r)
                m_lines[r][c] = QStringList{texts[r][c]};
        }
        place();
        bool split = false;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c) {
                const QString& text = texts[r][c];
                const int blank = middleBlank(text);
                if (blank > 0 && width(m_lines[r][c]) > m_right[c] - m_left[c]) {
                    m_lines[r][c] = QStringList{text.left(blank), text.mid(blank + 1)};
                    split = true;
                }
            }
        if (split)
            place();
        for (int c = 0; c < 3; ++c) {
            m_font[c] = m_head;
            while (m_font[c].lfHeight > 1 && widest(c) > m_right[c] - m_left[c])
                --m_font[c].lfHeight;
        }
        m_dc.SelectFont(m_head);
    }

    // The heads of head row r (0 the standard's, 1 the samples'); two lines
    // share the row's room, lineHeight being the head font's line.
    void Draw(int r, const HeadRoom& row, int lineHeight)
    {
        for (int c = 0; c < 3; ++c) {
            const QStringList& lines = m_lines[r][c];
            int first = row.row, lh = m_head.lfHeight;
            if (lines.size() > 1)
                std::tie(first, lh) = twoLines(row.row, lineHeight, row.top, row.bottom);
            LOGFONTW f = m_font[c];
            f.lfHeight = qMin(int(f.lfHeight), lh);
            // A lower font keeps each line's middle where the line's own
            // font puts it.
            const int drop = (qMin(int(m_head.lfHeight), lh) - f.lfHeight) / 2;
            m_dc.SelectFont(f);
            for (int k = 0; k < lines.size(); ++k)
                report::TextOutIn(m_dc, m_x[c], first - k * lh - drop, lines[k], m_left[c], m_right[c]);
        }
        m_dc.SelectFont(m_head);
    }

private:
    static int middleBlank(const QString& text)
    {
        int blank = -1;
        for (int i = 0; i < text.size(); ++i)
            if (text[i] == u' ' && (blank < 0 || std::abs(2 * i - int(text.size())) < std::abs(2 * blank - int(text.size()))))
                blank = i;
        return blank;
    }
    int width(const QStringList& lines) const
    {
        int w = 0;
        for (const QString& line : lines)
            w = qMax(w, m_dc.GetTextExtent(line).width());
        return w;
    }
    // Column c's widest line, in its font.
    int widest(int c) const
    {
        m_dc.SelectFont(m_font[c]);
        return qMax(width(m_lines[0][c]), width(m_lines[1][c]));
    }
    // The spaces: from lo to hi, parted between two columns in the middle of
    // what lies between their heads (centred text starts at x - (w + 1) / 2),
    // a blank of the head font apart.
    void place()
    {
        m_dc.SelectFont(m_head);
        const int gap = qMax(4, m_dc.GetTextExtent(QStringLiteral(" ")).width());
        int start[3], end[3];
        for (int c = 0; c < 3; ++c) {
            const int w = qMax(width(m_lines[0][c]), width(m_lines[1][c]));
            start[c] = m_x[c] - (w + 1) / 2;
            end[c] = start[c] + w;
        }
        m_left[0] = m_lo;
        m_right[2] = m_hi;
        for (int c = 0; c < 2; ++c) {
            const int middle = (end[c] + start[c + 1]) / 2;
            m_right[c] = middle - gap / 2;
            m_left[c + 1] = middle + (gap + 1) / 2;
        }
    }

    CReportDC& m_dc;
    const LOGFONTW m_head;
    const int m_lo, m_hi;
    int m_x[3] = {};
    int m_left[3] = {}, m_right[3] = {};
    QStringList m_lines[2][3];
    LOGFONTW m_font[3];
};

// Topmost and lowest text line of a record's rows (set lines and value
// lines), relative to its y.
int highestLine(const RowPlace& p, int mode)
{
    int top = p.line;
    if (report::HasSci(mode))
        top = qMax(top, p.sciLine);
    if (report::HasSce(mode))
        top = qMax(top, p.sceLine);
    return top;
}
int lowestLine(const RowPlace& p, int mode)
{
    int low = p.line;
    if (report::HasSci(mode))
        low = qMin(low, p.sciLine);
    if (report::HasSce(mode))
        low = qMin(low, p.sceLine);
    return low;
}

} // namespace

void CKestrelView::DrawDataTableHeads(CReportDC& dc, int x, int y, unsigned char reserved)
{
    CKestrelDoc& doc = *m_pDoc;
    const int layout = report::LayoutClass(doc);
    // The height of a row line.
    dc.SelectFont(m_lfReport[19]);
    const int rowHeight = dc.GetTextExtent(QStringLiteral("A")).height();

    dc.SelectFont(m_lfReport[15]);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    const int H = GetStandardTableHeight();
    const int pitch = columnPitch();
    const QString light = LoadResString(IDS_REPORT_LIGHT_HEAD);
    const QString testStandard = LoadResString(IDS_REPORT_TEST_STANDARD);
    const QString standardName = LoadResString(IDS_REPORT_STANDARD_NAME);
    const int h = dc.GetTextExtent(standardName).height();
    const int standardY = int(double(y) - 40.0 - 1.5 * double(h));

    // The room of each head row's captions: the standard's from a blank line
    // under the page header's info line to the standard's first line, the
    // samples' between the standard's last line and the first sample's first
    // line.
    const int standardMode = doc.m_pStandardColor ? doc.m_pStandardColor->m_nTestMode : -1;
    const bool standardRows = standardMode >= 0 && standardMode <= 2;
    const int standardLine = standardY + (standardRows ? highestLine(kStandardRows[standardMode][0], standardMode)
                                                       : -10);
    const int standardBottom = standardRows
                                   ? standardY + lowestLine(kStandardRows[standardMode][layout - 1], standardMode) -
                                         rowHeight
                                   : standardY - 10;
    const int dy = layout == 1 ? 70 : layout == 2 ? 30 : -5;
    const int sampleMode = doc.m_listSamples.isEmpty() ? 0 : doc.m_listSamples.first()->m_nTestMode;
    const RowPlace& firstPlace = kSampleRows[sampleMode >= 0 && sampleMode <= 2 ? sampleMode : 0][0];
    const int firstSample = y - 205 - 2 + dy +
                            qMax(highestLine(firstPlace, sampleMode), firstPlace.line + rowHeight / 2);
    const HeadRoom rooms[2] = {{y - 40, report::DataHeadsTop(dc, m_lfReport), standardLine + 1},
                           {y - H, standardBottom - 1, firstSample + 1}};

    const int lineHeight = dc.GetTextExtent(QStringLiteral("A")).height();

    // The heads of the first three columns, between the colour squares and
    // the first print column. Over the standard's name they keep clear of
    // its upper half too, where a long name takes two lines.
    const QString heads[2][3] = {{standardName, light, testStandard},
                                 {LoadResString(IDS_REPORT_SAMPLE_NAME), light, testStandard}};
    HeadColumns headColumns(dc, {x + 50, x + 128, x + 206}, heads, 22, columnsLeft(pitch) - 2);
    const int standardNameTop =
        standardRows ? standardY + kStandardRows[standardMode][0].line + rowHeight / 2 : standardLine;
    headColumns.Draw(0, {rooms[0].row, rooms[0].top, qMax(rooms[0].bottom, standardNameTop + 1)}, lineHeight);
    headColumns.Draw(1, rooms[1], lineHeight);

    const QStringList columns = report::PrintColumns();
    const LOGFONTW headFont = dc.Font();
    for (int i = 0; i < 8; ++i) {
        const QString c = i < columns.size() ? columns[i] : QString();
        if (c.isEmpty())
            continue;
        const int w = dc.GetTextExtent(c).width();
        QString upper, lower;
        bool split = true;
        if (w < 48) {
            split = false;
        } else if (w <= 84) {
            const int p = c.indexOf(u'(');
            upper = p < 0 ? QString() : c.left(p);
            lower = p < 0 ? c : c.mid(p);
        } else {
            upper = c.left(c.size() / 2);
            lower = c.mid(c.size() / 2);
        }
        for (const HeadRoom& room : rooms) {
            if (!split) {
                columnText(dc, i, pitch, room.row, c);
                continue;
            }
            const auto [top, lh] = twoLines(room.row, lineHeight, room.top, room.bottom);
            LOGFONTW f = headFont;
            f.lfHeight = qMin(int(headFont.lfHeight), lh);
            dc.SelectFont(f);
            columnText(dc, i, pitch, top, upper);
            columnText(dc, i, pitch, top - lh, lower);
            dc.SelectFont(headFont);
        }
    }
    DrawStandardTable(dc, x + 60, standardY, reserved);
}

void CKestrelView::DrawStandardTable(CReportDC& dc, int x, int y, unsigned char)
{
    const int widthA = dc.GetTextExtent(QStringLiteral("A")).width();
    CKestrelDoc& doc = *m_pDoc;
    if (!doc.m_pStandardColor)
        return;
    dc.SelectFont(m_lfReport[19]);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    const ReportPen oldPen = dc.SelectPen(ReportPen{PS_SOLID, 1, RGB(255, 0, 0)});
    const ReportBrush oldBrush = dc.SelectBrush(ReportBrush{false, RGB(255, 0, 0)});
    const int sets = report::LayoutClass(doc);
    const int mode = doc.m_pStandardColor->m_nTestMode;
    for (int k = 0; k < sets && mode >= 0 && mode <= 2; ++k) {
        std::unique_ptr<CColor> standard = report::StandardCopy(doc, doc.m_nDegreeMode[k], doc.m_nGyType[k]);
        // The set-1 square of an SCE standard lies further right.
        const int nameLeft = k == 0 && mode == 1 ? 32 : 22;
        drawSetRow(dc, doc, *standard, kStandardRows[mode][k], x, y, widthA, nameLeft, sets == 1 ? 30 : 35);
        if (k == 0) {
            if (mode == 1)
                dc.Rectangle(20, y - 13, 30, y - 23);
            else
                dc.Rectangle(10, y - 13, 20, y - 23);
        }
    }
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
}

void CKestrelView::DrawSampleRows(CReportDC& dc, int x, int y, unsigned char count, int first)
{
    const int widthA = dc.GetTextExtent(QStringLiteral("A")).width();
    dc.SelectFont(m_lfReport[19]);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    CKestrelDoc& doc = *m_pDoc;
    if (!doc.m_pStandardColor)
        return;
    const int layout = report::LayoutClass(doc);
    const int pitch = layout == 1 ? 40 : layout == 2 ? 65 : 97;
    const int dy = layout == 1 ? 70 : layout == 2 ? 30 : -5;
    const int n = int(doc.m_listSamples.size());
    int base = y - 2;
    for (int i = qMax(0, first); i < first + int(count) && i < n; ++i) {
        const COLORREF c = report::SampleColor(i);
        const ReportPen oldPen = dc.SelectPen(ReportPen{PS_SOLID, 1, c});
        const ReportBrush oldBrush = dc.SelectBrush(ReportBrush{false, c});
        std::unique_ptr<CColor> standard = report::StandardCopy(doc, doc.m_nDegreeMode[0], doc.m_nGyType[0]);
        std::unique_ptr<CColor> sample = report::SampleColorOf(doc, *doc.m_listSamples[i], standard.get());
        const int mode = sample->m_nTestMode;
        const int r = base + dy;
        // A name has the height between its set lines (the pitch with one set).
        const int room = layout == 1 ? pitch : mode == 0 ? 25 : 30;
        for (int k = 0; k < layout && mode >= 0 && mode <= 2; ++k) {
            if (k > 0) {
                sample->SetObserverIlluminant(doc.m_nDegreeMode[k], doc.m_nGyType[k]);
                sample->CompareWithStandard(standard.get());
            }
            drawSetRow(dc, doc, *sample, kSampleRows[mode][k], x, r, widthA, 22, room);
            if (k == 0)
                dc.Rectangle(10, r - 13, 20, r - 23);
        }
        dc.SelectPen(oldPen);
        dc.SelectBrush(oldBrush);
        base -= pitch;
    }
}
