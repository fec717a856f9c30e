#pragma once
// What every chart panel shares: it is a child widget of the view that reads
// the document whenever it paints (it is never given data), and Enter and
// Escape reach it without closing anything.

#include <QWidget>
#include <functional>

class CKestrelDoc;

// Background of the panels: red 245, green 244, blue 239.
inline constexpr unsigned kPanelBackground = 0xEFF4F5;

class CChartPanel : public QWidget
{
    Q_OBJECT
public:
    explicit CChartPanel(QWidget* parent = nullptr);

    // The document the panel reads: the main frame's, unless a source was
    // given (tests give one; null answers "no document").
    CKestrelDoc* Document() const;
    using DocumentSource = std::function<CKestrelDoc*()>;
    void SetDocumentSource(DocumentSource source) { m_source = std::move(source); }

    // Shows the document as it is now. A panel that paints itself schedules
    // its own repaint; a panel covered by a chart refills the chart and
    // schedules the chart's: the window system skips an opaque panel that
    // its opaque children cover, children included, so the panel's own
    // repaint would never reach the chart.
    virtual void Refresh();

private:
    DocumentSource m_source;
};
