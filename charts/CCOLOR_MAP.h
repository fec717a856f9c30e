#pragma once
// The chromaticity diagram panel: the CIE 1931 x,y diagram filled with the
// display colour of each chromaticity, a grid, axes and the chromaticity
// points of the current colour and its standard.

#include "ChartPanel.h"
#include "GdiTypes.h"

#include <QImage>

class QPainter;

// The finished diagram (160 x 180 pixels), built at the first paint of the
// process and copied afterwards.
extern QImage g_byDiagramCache;
extern int g_bDiagramCached;
// 1 draws the CIE 1960 u,v diagram instead (nothing in the program sets it).
extern unsigned char g_bChromaUV;

// The diagram image of the x,y (bUv false) or u,v plane, built afresh.
QImage BuildChromaticityImage(bool bUv);

class CCOLOR_MAP : public CChartPanel
{
    Q_OBJECT
public:
    explicit CCOLOR_MAP(QWidget* parent = nullptr);

    void OnPaint(QPainter& dc);
    void DrawChromaticityDiagram(QPainter& dc);

    COLORREF m_crBackground = 0xEFF4F5;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawMarks(QPainter& dc);
};
