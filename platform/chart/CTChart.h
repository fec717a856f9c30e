#pragma once
// The chart as a child widget: a CChartModel painted over the whole client
// area. The panels reach the chart's operations through it.

#include "ChartModel.h"

#include <QWidget>
#include <functional>

class CTChart : public QWidget
{
    Q_OBJECT
public:
    explicit CTChart(int nSeries, QWidget* parent = nullptr);

    CChartModel& Model() { return m_model; }
    const CChartModel& Model() const { return m_model; }

    CChartSeries& Series(int index) { return m_model.Series(index); }
    CChartAxis& GetBottomAxis() { return m_model.BottomAxis(); }
    CChartAxis& GetLeftAxis() { return m_model.LeftAxis(); }
    void SetPanelColor(COLORREF color) { m_model.SetPanelColor(color); }
    void SetAnnotationText(const QString& text) { m_model.SetAnnotationText(text); }
    void PrintChart(QPainter& painter, const QRect& rect) const { m_model.PrintChart(painter, rect); }

    // Called at the start of every paint of the chart; what it changes in
    // the model is painted at once and schedules no further paint (an owner
    // that refills the chart whenever it is shown sets it).
    std::function<void()> m_beforePaint;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CChartModel m_model;
};
