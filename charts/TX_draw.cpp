/*
 * Builds two charts of one chosen difference against the standard: the visible trend chart,
 * showing a window of m_nWindowSize rows, and a hidden print chart given an explicit row range.
 * Replot recounts the document's result rows, puts the window on the last rows and refills the
 * trend chart. The previous and next moves only shift the window and the axis, without refilling.
 * Both charts are filled by addRows, which rebuilds each sample as a colour with differences
 * against the document's standard and turns its test mode into one or two points.
 */
#include "TX_draw.h"

#include "CTChart.h"
#include "Color.h"
#include "KestrelDoc.h"
#include "NumberFormat.h"

#include <cmath>

namespace {

// Indexed by m_nQuantity: 0..14 are colour differences read through quantityOf, while 15 and 16
// are the haze and total transmittance values that addRows reads directly.
const char* const kCaptions[17] = {"DE*ab:", "DL*:", "Da*:", "Db*:", "DX:", "DY:", "DZ:",
                                   "Dc*:", "DH*:", "Dx:", "Dy:", "DE*ch:", "DE*94:",
                                   "DE*00:", "DEcmc:", "DHaze:", "DT:"};

// Index 14 and anything above it fall to the CMC difference; addRows calls this only for 0..14.
float quantityOf(const CColorResult& r, int q)
{
    switch (q) {
    case 0: return r.m_fDEab;
    case 1: return r.m_fDL;
    case 2: return r.m_fDa;
    case 3: return r.m_fDb;
    case 4: return r.m_fDX;
    case 5: return r.m_fDY;
    case 6: return r.m_fDZ;
    case 7: return r.m_fDC;
    case 8: return r.m_fDH;
    case 9: return r.m_fDx;
    case 10: return r.m_fDy;
    case 11: return r.m_fDEch;
    case 12: return r.m_fDE94;
    case 13: return r.m_fDE00;
    default: return r.m_fDEcmc;
    }
}

// "%0.2f" read back as a number.
double roundedTwoDecimals(double v)
{
    // Non-finite values skip the text round trip and are returned as they are.
    if (!std::isfinite(v))
        return v;
    // For example, 1.236 becomes 1.24, so the plotted point carries the rounded value.
    return FormatFixed(v, 2).toDouble();
}

} // namespace

QString TX_draw::QuantityCaption(int index)
{
    // Indices outside 0..16 give an empty caption instead of reading past the table.
    return index >= 0 && index < 17 ? QString::fromLatin1(kCaptions[index]) : QString();
}

TX_draw::TX_draw(QWidget* parent)
    : CChartPanel(parent)
{
    // The two charts as the panel's layout gives them (383 x 176 units).
    m_chartTrend = new CTChart(1, this);
    m_chartTrend->setAttribute(Qt::WA_OpaquePaintEvent);
    m_chartTrend->setGeometry(0, 6, 566, 128);
    CChartModel& trend = m_chartTrend->Model();
    trend.Series(0).m_crColor = RGB(255, 0, 0);
    trend.Series(0).m_bMarksVisible = true;
    trend.m_margins = {5, 5, 10, 0};
    // Its texts in the panel's font, as the view's other texts.
    trend.m_font = font();
    trend.m_printMargins = {15, 40, 15, 40};
    trend.SetAnnotationText(QStringLiteral("项目"));

    m_chartPrint = new CTChart(1, this);
    m_chartPrint->setAttribute(Qt::WA_OpaquePaintEvent);
    m_chartPrint->setGeometry(0, 162, 766, 150);
    m_chartPrint->hide();
    CChartModel& print = m_chartPrint->Model();
    print.Series(0).m_crColor = RGB(255, 0, 0);
    print.Series(0).m_bFastLine = true;
    print.Series(0).m_bMarksVisible = true;
    print.m_margins = {5, 5, 5, 0};
    print.m_printMargins = {15, 29, 15, 29};
    print.SetAnnotationText(QStringLiteral("项目"));

    OnInitDialog();
}

bool TX_draw::OnInitDialog()
{
    m_chartTrend->SetPanelColor(0xFFFFFF);
    m_chartTrend->GetBottomAxis().SetMinMax(0, m_nWindowSize);
    m_chartPrint->GetBottomAxis().SetMinMax(0, m_nWindowSize);
    m_chartTrend->SetAnnotationText(QStringLiteral("DHaze:"));
    // Quantity 15 is the starting choice, matching the caption set just above.
    m_nQuantity = 15;
    return true;
}

void TX_draw::Replot()
{
    m_chartTrend->Series(0).SetValueFormat(QStringLiteral("0.00"));
    const CKestrelDoc* doc = Document();
    // Without a document the count is 0, which puts the window at -10..0; SetAxisWindow then shows
    // 0..10.
    m_nSampleCount = doc ? doc->CountResultRows() : 0;
    ResetWindowAndTitles();
    FillSeries();
}

void TX_draw::ResetWindowAndTitles()
{
    // With 25 rows the window becomes 15..25. With 3 rows it becomes -7..3, which SetAxisWindow
    // replaces by 0..m_nWindowSize while the count does not exceed the window.
    m_nWindowFirst = m_nSampleCount - m_nWindowSize;
    m_nWindowLast = m_nSampleCount;
    if (m_nQuantity >= 0 && m_nQuantity < 17)
        m_chartTrend->SetAnnotationText(QuantityCaption(m_nQuantity));
}

void TX_draw::SetAxisWindow()
{
    if (m_nSampleCount > m_nWindowSize)
        m_chartTrend->GetBottomAxis().SetMinMax(m_nWindowFirst, m_nWindowLast);
    else
        m_chartTrend->GetBottomAxis().SetMinMax(0, m_nWindowSize);
}

void TX_draw::FillSeries()
{
    // Clearing first stops points from an earlier fill from doubling up.
    m_chartTrend->Series(0).Clear();
    SetAxisWindow();
    addRows(*m_chartTrend, false);
}

void TX_draw::FillPrintChart()
{
    m_chartPrint->Series(0).Clear();
    // The print chart's axis takes the given range directly, with no window logic.
    m_chartPrint->GetBottomAxis().SetMinMax(m_nPrintFirst, m_nPrintLast);
    addRows(*m_chartPrint, true);
}

void TX_draw::addRows(CTChart& chart, bool bPrint)
{
    const CKestrelDoc* doc = Document();
    if (!doc)
        return;
    CChartSeries& series = chart.Series(0);
    const int q = m_nQuantity;
    const bool colourQuantity = q >= 0 && q <= 14;
    // Haze and transmittance are plotted only on the trend chart; on the print chart, quantities
    // 15 and 16 add no points.
    const bool hazeQuantity = !bPrint && (q == 15 || q == 16);
    double x = 0;
    auto add = [&](const CColor& c, int geometry) {
        double v = quantityOf(c.Result(geometry), q);
        // Only DE*ab on screen is rounded; the print chart keeps full values.
        if (q == 0 && !bPrint)
            v = roundedTwoDecimals(v);
        series.AddXY(x, v, c.m_strName + (geometry == 0 ? QStringLiteral(":SCI") : QStringLiteral(":SCE")),
                     RGB(255, 0, 0));
    };
    for (const CSourceColor* rec : doc->m_listSamples) {
        const int mode = rec->m_nTestMode;
        // Rows with a mode outside 0..2 are skipped without advancing x, so they leave no gap.
        if (mode < 0 || mode > 2)
            continue;
        // Only the differences the rows read: the geometries of the test
        // mode, dE*00 only when shown, no index (values as a full colour's).
        const CColor c(*rec, doc->m_nDegreeMode[0], doc->m_nGyType[0], doc->m_pStandardColor,
                       CColor::DifferencesOnly(colourQuantity && mode != 1, colourQuantity && mode != 0,
                                               q == 13));
        // x advances one slot per geometry whether or not a point was added, so a row whose
        // quantity does not apply leaves a gap. Mode 2 takes two slots, with SCI at x and SCE at
        // x+1.
        if (mode == 0) {
            if (colourQuantity) {
                add(c, 0);
            } else if (hazeQuantity && rec->m_bHaze) {
                const int ill = c.m_nIlluminant;
                // Only illuminants A, C and D65 index the haze arrays (0, 1, 2); any other leaves
                // k at -1 and adds no point.
                const int k = ill == IllA ? 0 : ill == IllC ? 1 : ill == IllD65 ? 2 : -1;
                if (k >= 0)
                    series.AddXY(x, q == 15 ? c.m_fDHaze[k] : c.m_fDTotalTrans[k], c.m_strName,
                                 RGB(255, 0, 0));
            }
            x += 1;
        } else if (mode == 1) {
            if (colourQuantity)
                add(c, 1);
            x += 1;
        } else {
            if (colourQuantity)
                add(c, 0);
            x += 1;
            if (colourQuantity)
                add(c, 1);
            x += 1;
        }
    }
}

void TX_draw::FitChartToClient()
{
    // The trend chart's own repaint is scheduled because the covered panel's repaint would not
    // reach it.
    m_chartTrend->setGeometry(0, 0, width(), height());
    m_chartTrend->update();
}

bool TX_draw::MoveWindowPrev()
{
    // At a first row of 0 the window is already at the start.
    if (m_nWindowFirst < 1)
        return false;
    --m_nWindowFirst;
    --m_nWindowLast;
    SetAxisWindow();
    return true;
}

bool TX_draw::MoveWindowNext(int nRows)
{
    // Compared as unsigned numbers: a negative window end counts as large.
    if (!(unsigned(m_nWindowLast) < unsigned(nRows)))
        return false;
    // Both ends move together, so the window keeps its width.
    ++m_nWindowFirst;
    ++m_nWindowLast;
    SetAxisWindow();
    return true;
}
