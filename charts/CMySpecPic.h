#pragma once
// The spectral curve panel: the current colour's spectrum and, when it was
// compared, its standard's, at 400..700 nm.

#include "ChartPanel.h"

class CTChart;

class CMySpecPic : public CChartPanel
{
    Q_OBJECT
public:
    explicit CMySpecPic(QWidget* parent = nullptr);

    bool OnInitDialog();
    // Refills the chart from the document (every paint does).
    void OnPaint();
    void LoadSpectra();
    void UpdateMaxValue(const float* values);
    // Refills the chart and schedules its repaint.
    void Refresh() override;

    float m_fSpectra[4][43] = {};
    float m_fMaxValue = 0.0f;
    CTChart* m_chartSpectrum = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
