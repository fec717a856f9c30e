#pragma once
// The L*a*b* colour-space panel: an L* scale with the current colour's
// lightness and a square plane with its a*, b* differences to the standard,
// SCI in red and SCE in green.

#include "ChartPanel.h"
#include "GdiTypes.h"

#include <QString>

class QPainter;

// Colour word of the last label drawn.
extern QString g_strColorWord;

// HSL conversions of the shade bars (all of hue, saturation and lightness in
// 0..1).
void RgbToHsl(int red, int green, int blue, float& hue, float& saturation, float& lightness);
void HslToRgb(float hue, float saturation, float lightness, int& red, int& green, int& blue);
float HueToRgb(float p, float q, float t);

class CSCTdlg : public CChartPanel
{
    Q_OBJECT
public:
    explicit CSCTdlg(QWidget* parent = nullptr);

    // The whole picture; the paint event draws it on the panel.
    void OnPaint(QPainter& dc);

    void DrawLightnessScale(QPainter& dc);
    void DrawDifferencePlane(QPainter& dc);
    void DrawDifferencePoint(QPainter& dc);
    void DrawLightnessMarkers(QPainter& dc);
    void DrawShadeBar(QPainter& dc, int red, int green, int blue, int left, int top, int right,
                      int bottom, bool bFrame, bool bVertical);
    void DrawTriangle(QPainter& dc, QPoint a, QPoint b, QPoint c, COLORREF color);

    int m_nScale = 0;
    int m_nSize = 150;
    int m_nLeft = 30;
    int m_nTop = 30;
    int m_nTickLen = 6;
    int m_nBarLeft = 215;
    COLORREF m_crBackground = 0xEFF4F5;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The four label bars and texts for the scale.
    void drawLabels(QPainter& dc, int scale);
    // Geometries the current colour shows: SCI, SCE; false when nothing is
    // drawn (no document, haze-only instrument, no colour).
    bool shownGeometries(bool& sci, bool& sce) const;
};
