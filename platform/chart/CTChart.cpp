/*
 * Shows the chart model in a widget: model changes request one repaint, and an optional hook
 * refills the model silently before each paint.
 */
#include "CTChart.h"

#include <QPainter>

CTChart::CTChart(int nSeries, QWidget* parent)
    : QWidget(parent), m_model(nSeries)
{
    m_model.m_onChange = [this] { update(); };
}

void CTChart::paintEvent(QPaintEvent*)
{
    if (m_beforePaint) {
        m_model.SuppressChangeNotices();
        m_beforePaint();
    }
    m_model.AcknowledgeChanges();
    QPainter painter(this);
    m_model.render(painter, rect());
}
