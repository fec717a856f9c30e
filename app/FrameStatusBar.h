#pragma once
// The main window's status bar: four panes side by side.
//
// Pane 0 is the message pane (the prompt of the menu item or toolbar button
// under the pointer), pane 1 is empty, pane 2 the brand text and pane 3 the
// link state. The frame sets the pane widths on every resize.

#include <QStatusBar>
#include <array>

class QLabel;

class CFrameStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    static constexpr int kPaneCount = 4;

    explicit CFrameStatusBar(QWidget* parent = nullptr);

    void SetPaneText(int pane, const QString& text);
    QString PaneText(int pane) const;

    // Gives every pane the same width (its frame and the gap to the next
    // pane included); panes are laid out from the left.
    void SetPaneWidth(int width);
    int PaneWidth(int pane) const;
    // Where a pane is drawn.
    QRect PaneRect(int pane) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutPanes();

    std::array<QLabel*, kPaneCount> m_panes{};
    int m_paneWidth = 0;
};

// The status bar of the main window (the link writes pane 3 through it);
// null while there is no main window.
extern CFrameStatusBar* g_hwndStatusBar;
