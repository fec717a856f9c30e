/*
 * Status bar with four label panes that are placed by hand at one shared width; the frame sets
 * that width, and each resize lays the panes out again. The file also defines the global
 * status-bar pointer, which starts out null.
 */
#include "FrameStatusBar.h"

#include <QLabel>

CFrameStatusBar* g_hwndStatusBar = nullptr;

CFrameStatusBar::CFrameStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    for (int i = 0; i < kPaneCount; ++i) {
        // Children placed by hand: the status bar's own layout stays empty,
        // so nothing but the panes shares its width.
        auto* pane = new QLabel(this);
        pane->setObjectName(QStringLiteral("pane%1").arg(i));
        pane->setStyleSheet(QStringLiteral(
            "QLabel { border: 1px solid palette(mid); border-radius: 2px; padding: 0px 4px; }"));
        pane->setTextFormat(Qt::PlainText);
        m_panes[size_t(i)] = pane;
    }
    // Twelve pixels above the font height leave room for the panes, which are four pixels shorter
    // than the bar.
    setMinimumHeight(fontMetrics().height() + 12);
}

void CFrameStatusBar::SetPaneText(int pane, const QString& text)
{
    // An out-of-range pane index is ignored without any message.
    if (pane >= 0 && pane < kPaneCount)
        m_panes[size_t(pane)]->setText(text);
}

QString CFrameStatusBar::PaneText(int pane) const
{
    return pane >= 0 && pane < kPaneCount ? m_panes[size_t(pane)]->text() : QString();
}

void CFrameStatusBar::SetPaneWidth(int width)
{
    // A negative width is clamped to zero.
    m_paneWidth = qMax(0, width);
    layoutPanes();
}

int CFrameStatusBar::PaneWidth(int pane) const
{
    // Every valid pane reports the same width.
    return pane >= 0 && pane < kPaneCount ? m_paneWidth : 0;
}

QRect CFrameStatusBar::PaneRect(int pane) const
{
    return pane >= 0 && pane < kPaneCount ? m_panes[size_t(pane)]->geometry() : QRect();
}

void CFrameStatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    // The base handler runs first, so the relayout uses the new height.
    layoutPanes();
}

// Pane i starts at i × w + 2 and is w − 2 wide. With w = 100 and a bar 24 pixels high, pane 1
// spans x 102 to 200 at y 2 with height 20, and pane 2 starts at 202.
void CFrameStatusBar::layoutPanes()
{
    // Each pane keeps a gap of two pixels to its neighbour.
    const int h = height() - 4;
    for (int i = 0; i < kPaneCount; ++i)
        m_panes[size_t(i)]->setGeometry(i * m_paneWidth + 2, 2, m_paneWidth - 2, h);
}
