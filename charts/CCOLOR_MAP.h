#pragma once
// The chromaticity diagram panel: the CIE 1931 x,y diagram filled with the
// display colour of each chromaticity, a grid, axes and the chromaticity
// points of the current colour and its standard.

#include "ChartPanel.h"
#include "GdiTypes.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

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

    // Where the label of slot 1..4 stands, in the diagram's coordinates
    // (origin at the diagram's top-left corner, 200 pixels a unit): left
    // ends at 25, 35, 55 and 65, slot 1 on the panel's top line and each
    // further slot a line below the one before, so that the labels stand
    // whole and apart. The mark's leader starts at the label's anchor, 10
    // pixels below the label's top.
    static QRect LabelRect(int slot, const QSize& text, int lineSpacing);
    static QPoint LabelAnchor(const QRect& label) { return label.topLeft() + QPoint(0, 10); }
    // The diagram's top-left corner in the panel.
    static constexpr int kDiagramLeft = 30, kDiagramTop = 10;

    // The labels of the last paint, in the panel's coordinates.
    struct DrawnLabel
    {
        int slot;
        QRect rect;
        QString text;
    };
    std::vector<DrawnLabel> m_drawnLabels;

    COLORREF m_crBackground = 0xEFF4F5;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawMarks(QPainter& dc);
};
