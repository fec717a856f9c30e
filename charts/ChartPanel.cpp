/*
 * Gives every panel its document, from the source it was given when set, otherwise from the main
 * frame.
 */
#include "ChartPanel.h"

#include "FrameContext.h"

CChartPanel::CChartPanel(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CKestrelDoc* CChartPanel::Document() const
{
    if (m_source)
        return m_source();
    CFrameContext* frame = AfxGetFrameContext();
    return frame ? frame->m_pDoc : nullptr;
}

void CChartPanel::Refresh()
{
    update();
}
