#pragma once
// The trend panel under the result list: one chosen difference against the
// standard for every sample row, ten rows in view at a time. A second,
// hidden chart takes the rows of a printed trend page.

#include "ChartPanel.h"

class CTChart;
class CColor;

class TX_draw : public CChartPanel
{
    Q_OBJECT
public:
    explicit TX_draw(QWidget* parent = nullptr);

    bool OnInitDialog();
    // Recounts the rows, puts the window on the last ten and refills the chart.
    void Replot();
    // Applies m_nWindowFirst .. m_nWindowLast to the bottom axis.
    void SetAxisWindow();
    void ResetWindowAndTitles();
    void FillSeries();
    // Fills the print chart with the rows m_nPrintFirst .. m_nPrintLast.
    void FillPrintChart();
    // Stretches the trend chart over the client area.
    void FitChartToClient();
    // The view's previous and next buttons: move the window one row when it
    // is not at the start, or not past nRows (the rows counted now). False
    // when it did not move.
    bool MoveWindowPrev();
    bool MoveWindowNext(int nRows);

    // Captions of the 17 quantities ("DE*ab:" ...), index 0..16.
    static QString QuantityCaption(int index);

    int m_nQuantity = 0;
    CTChart* m_chartTrend = nullptr;
    CTChart* m_chartPrint = nullptr;
    int m_nPrintFirst = 0;
    int m_nPrintLast = 0;
    int m_nWindowSize = 10;
    int m_nWindowFirst = 0;
    int m_nWindowLast = 0;
    int m_nSampleCount = 0;

private:
    // Adds the points of every sample row to series 0 of chart.
    void addRows(CTChart& chart, bool bPrint);
};
