#pragma once
// The colour patch panel: the current colour and its standard as flat
// patches in their display colours, SCI on the left half, SCE on the right.

#include "ChartPanel.h"

class QPainter;

class Ccolor_simulation : public CChartPanel
{
    Q_OBJECT
public:
    explicit Ccolor_simulation(QWidget* parent = nullptr);

    void OnPaint(QPainter& dc);

protected:
    void paintEvent(QPaintEvent* event) override;
};
