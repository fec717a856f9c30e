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
    // (origin at the diagram's top-left corner, 200 pixels a unit): one line
    // per slot, each below the one before, ending at the panel's right edge,
    // over the empty corner above the spectral locus, so that no label
    // leaves the panel, crosses the diagram's top edge or lies on another.
    // A label wider than the room is given the room.
    static QRect LabelRect(int slot, const QSize& text, int panelWidth);
    // The diagram's top-left corner in the panel, and the room kept around
    // a label.
    static constexpr int kDiagramLeft = 30, kDiagramTop = 10, kLabelGap = 2;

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
