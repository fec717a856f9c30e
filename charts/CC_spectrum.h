#pragma once
// A spectral-curve panel that draws the curves itself, double buffered: a
// value scale that follows the largest reflectance, up to four curves, a
// legend, a title and a read-out of the value under the pointer.

#include "ChartPanel.h"
#include "GdiTypes.h"

#include <QString>

class QPainter;

class CC_spectrum : public CChartPanel
{
    Q_OBJECT
public:
    explicit CC_spectrum(QWidget* parent = nullptr);

    // The picture into dc (the paint event passes its off-screen image).
    void OnPaint(QPainter& dc);
    void DrawSpectrumAxes(QPainter& dc);
    void LoadSpectraAndScale(QPainter& dc);
    void DrawStdSciCurve(QPainter& dc);
    void DrawStdSceCurve(QPainter& dc);
    void DrawSmpSciCurve(QPainter& dc);
    void DrawSmpSceCurve(QPainter& dc);
    void DrawLegend(QPainter& dc);
    void DrawReadout(QPainter& dc);
    void DrawArrowHead(QPainter& dc, QPoint a, QPoint b, QPoint c, COLORREF color);

    // Text of scale label k (0 at the top .. 4).
    QString ScaleLabel(int k) const;
    int WavelengthToX(int offset) const;
    int ValueToY(float value) const;
    float XToWavelength(int x) const;
    float YToValue(int y) const;

    // Mouse handling at a client point.
    void OnMouseMove(QPoint point);

    // Scroll codes and state of the panel's own scroll bars.
    enum ScrollCode { SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3,
                      SB_THUMBTRACK = 5, SB_TOP = 6 };
    struct ScrollState { int minimum = 0, maximum = 0, page = 0, pos = 0; };
    void OnHScroll(int code, int newPos);
    void OnVScroll(int code, int newPos);
    ScrollState m_hScroll, m_vScroll;

    float m_fMaxValue = 0.0f;
    float m_fSpectra[4][43] = {};
    QString m_strReadout;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void drawCurve(QPainter& dc, int row, COLORREF color);
    void scroll(ScrollState& s, int code, int newPos, bool vertical);
};
