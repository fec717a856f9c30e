#pragma once
// The chart the trend and spectral panels draw: series of points with labels
// and colours, two axes, a panel colour and one annotation, and a renderer
// that paints it into any rectangle of a QPainter (screen or page).
//
// The panels change it only through the operations below: series by index,
// clear, add a point, title, value format, switch on or off, axis range,
// panel colour, annotation text; a printed page gets the chart painted into
// the rectangle it is given, with the print margins. The configuration a
// chart starts with (series colours, marks, legend, margins) is set once by
// the panel that owns it.

#include "GdiTypes.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

struct CChartPoint
{
    double x = 0;
    double value = 0;
    QString label;
    COLORREF color = 0;
};

class CChartModel;

class CChartSeries
{
public:
    // Removes every point.
    void Clear();
    // Appends a point at (x, value) drawn in colour; the label is what the
    // bottom axis shows at x.
    void AddXY(double x, double value, const QString& label, COLORREF color);
    // Name of the series in the legend.
    void SetTitle(const QString& title);
    // Number pattern of the point marks: "0.00" shows two decimals.
    void SetValueFormat(const QString& format);
    // A series switched off is neither drawn nor listed in the legend.
    void SetActive(bool active);

    const std::vector<CChartPoint>& Points() const { return m_points; }
    int Count() const { return int(m_points.size()); }
    const QString& Title() const { return m_strTitle; }
    const QString& ValueFormat() const { return m_strValueFormat; }
    bool IsActive() const { return m_bActive; }

    // Configuration.
    COLORREF m_crColor = RGB(255, 0, 0);   // colour of the series in the legend
    bool m_bMarksVisible = false;          // point marks showing each value
    bool m_bFastLine = false;              // one line colour, no per-point colours

private:
    friend class CChartModel;
    void changed();

    CChartModel* m_pOwner = nullptr;
    std::vector<CChartPoint> m_points;
    QString m_strTitle;
    QString m_strValueFormat = QStringLiteral("0.###");
    bool m_bActive = true;
};

class CChartAxis
{
public:
    // The axis shows exactly this range until it is set again.
    void SetMinMax(double minimum, double maximum);
    double Minimum() const { return m_fMin; }
    double Maximum() const { return m_fMax; }
    // True until a range was set: the value axis then fits the points in view.
    bool IsAutomatic() const { return m_bAutomatic; }

private:
    friend class CChartModel;
    CChartModel* m_pOwner = nullptr;
    double m_fMin = 0;
    double m_fMax = 10;
    bool m_bAutomatic = true;
};

struct CChartMargins
{
    int left = 0, right = 0, top = 0, bottom = 0;   // percent of the chart's size
};

class CChartModel
{
public:
    explicit CChartModel(int nSeries = 1);
    CChartModel(const CChartModel&) = delete;
    CChartModel& operator=(const CChartModel&) = delete;

    // The series of that index in the configured order. An index outside
    // them answers a detached series that is never drawn.
    CChartSeries& Series(int index);
    const CChartSeries& Series(int index) const;
    int SeriesCount() const { return int(m_series.size()); }

    CChartAxis& BottomAxis() { return m_bottom; }
    CChartAxis& LeftAxis() { return m_left; }
    const CChartAxis& BottomAxis() const { return m_bottom; }
    const CChartAxis& LeftAxis() const { return m_left; }

    void SetPanelColor(COLORREF color);
    // Replaces the text of the chart's (first) annotation.
    void SetAnnotationText(const QString& text);
    const QString& AnnotationText() const { return m_strAnnotation; }

    // Paints the chart into rect. Printing uses the print margins.
    void render(QPainter& painter, const QRect& rect, bool bPrinting = false) const;
    // Prints into rect of a page painter (print margins).
    void PrintChart(QPainter& painter, const QRect& rect) const { render(painter, rect, true); }

    // Configuration.
    // Font of every text of the chart; without one, the chart layer's own
    // small screen face.
    std::optional<QFont> m_font;
    bool m_bLegendVisible = false;
    CChartMargins m_margins;
    CChartMargins m_printMargins;

    // Called once after the first change since the last acknowledgement
    // (the widget schedules one repaint for any number of changes).
    std::function<void()> m_onChange;
    void AcknowledgeChanges() { m_bChanged = false; }
    // Until the next acknowledgement, changes call no one.
    void SuppressChangeNotices() { m_bChanged = true; }

private:
    friend class CChartSeries;
    friend class CChartAxis;
    void changed();

    std::vector<CChartSeries> m_series;
    CChartSeries m_detached;
    CChartAxis m_bottom;
    CChartAxis m_left;
    COLORREF m_crPanel = RGB(255, 255, 255);
    QString m_strAnnotation;
    bool m_bChanged = false;
};

// The value as a pattern such as "0.00" shows it: as many decimals as the
// pattern has after its point ("#" counting as an optional one).
QString FormatChartValue(double value, const QString& pattern);
