#include "ChartModel.h"

#include "PixelMath.h"
#include "ScreenFont.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

// --- series and axes -----------------------------------------------------

void CChartSeries::changed()
{
    if (m_pOwner)
        m_pOwner->changed();
}

void CChartSeries::Clear()
{
    m_points.clear();
    changed();
}

void CChartSeries::AddXY(double x, double value, const QString& label, COLORREF color)
{
    m_points.push_back(CChartPoint{x, value, label, color});
    changed();
}

void CChartSeries::SetTitle(const QString& title)
{
    m_strTitle = title;
    changed();
}

void CChartSeries::SetValueFormat(const QString& format)
{
    m_strValueFormat = format;
    changed();
}

void CChartSeries::SetActive(bool active)
{
    m_bActive = active;
    changed();
}

void CChartAxis::SetMinMax(double minimum, double maximum)
{
    m_fMin = minimum;
    m_fMax = maximum;
    m_bAutomatic = false;
    if (m_pOwner)
        m_pOwner->changed();
}

CChartModel::CChartModel(int nSeries)
    : m_series(std::size_t(std::max(nSeries, 0)))
{
    for (CChartSeries& s : m_series)
        s.m_pOwner = this;
    m_bottom.m_pOwner = this;
    m_left.m_pOwner = this;
}

CChartSeries& CChartModel::Series(int index)
{
    if (index >= 0 && index < int(m_series.size()))
        return m_series[std::size_t(index)];
    m_detached.m_points.clear();
    return m_detached;
}

const CChartSeries& CChartModel::Series(int index) const
{
    if (index >= 0 && index < int(m_series.size()))
        return m_series[std::size_t(index)];
    return m_detached;
}

void CChartModel::SetPanelColor(COLORREF color)
{
    m_crPanel = color;
    changed();
}

void CChartModel::SetAnnotationText(const QString& text)
{
    m_strAnnotation = text;
    changed();
}

void CChartModel::changed()
{
    if (m_bChanged)
        return;
    m_bChanged = true;
    if (m_onChange)
        m_onChange();
}

QString FormatChartValue(double value, const QString& pattern)
{
    const qsizetype dot = pattern.indexOf(u'.');
    int decimals = 0;
    bool optional = false;
    if (dot >= 0) {
        for (qsizetype i = dot + 1; i < pattern.size(); ++i) {
            if (pattern[i] == u'0' || pattern[i] == u'#') {
                ++decimals;
                optional = optional || pattern[i] == u'#';
            }
        }
    }
    if (!std::isfinite(value))
        return QString::number(value);
    QString text = QString::number(value, 'f', decimals);
    if (optional && text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    if (text == QStringLiteral("-0") || (text.startsWith(QStringLiteral("-0.")) &&
                                          text.count(u'0') == text.size() - 2))
        text.remove(0, 1);   // no "-0.00" for a tiny negative value
    return text;
}

// --- renderer --------------------------------------------------------------

namespace {

// A value scale: the range and a tick step of 1, 2 or 5 times a power of ten.
struct Scale
{
    double lo = 0, hi = 1, step = 0.2;
};

double niceStep(double span, int ticks)
{
    if (!(span > 0) || !std::isfinite(span))
        return 1;
    const double raw = span / ticks;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / mag;
    return (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * mag;
}

bool inView(double x, double lo, double hi)
{
    return x >= std::min(lo, hi) && x <= std::max(lo, hi);
}

Scale valueScale(const CChartModel& m, double xl, double xh, int ticks)
{
    Scale s;
    const CChartAxis& axis = m.LeftAxis();
    if (!axis.IsAutomatic()) {
        s.lo = axis.Minimum();
        s.hi = axis.Maximum();
    } else {
        bool any = false;
        double lo = 0, hi = 0;
        for (int k = 0; k < m.SeriesCount(); ++k) {
            const CChartSeries& series = m.Series(k);
            if (!series.IsActive())
                continue;
            for (const CChartPoint& p : series.Points()) {
                if (!std::isfinite(p.value) || !inView(p.x, xl, xh))
                    continue;
                lo = any ? std::min(lo, p.value) : p.value;
                hi = any ? std::max(hi, p.value) : p.value;
                any = true;
            }
        }
        if (!any) {
            lo = 0;
            hi = 1;
        } else if (hi - lo < 1e-9 * std::max(1.0, std::abs(hi))) {
            const double pad = std::max(1.0, std::abs(hi) * 0.1);
            lo -= pad;
            hi += pad;
        } else {
            const double pad = (hi - lo) * 0.1;
            lo -= pad;
            hi += pad;
        }
        s.lo = lo;
        s.hi = hi;
    }
    s.step = niceStep(s.hi - s.lo, ticks);
    return s;
}

// Room between a point mark's frame and its text, and between the value
// axis and the mark of a point on it.
constexpr int kMarkPadding = 4;

// A point mark: its box of one text line and the stem below it.
constexpr int kMarkHeight(int lineHeight)
{
    return lineHeight + 7;
}

int mapX(double x, double lo, double hi, const QRect& plot)
{
    if (hi == lo)
        return plot.left();
    return plot.left() + PixelTrunc((x - lo) / (hi - lo) * plot.width());
}

int mapY(double v, const Scale& s, const QRect& plot)
{
    if (s.hi == s.lo)
        return plot.bottom();
    return plot.bottom() - PixelTrunc((v - s.lo) / (s.hi - s.lo) * plot.height());
}

} // namespace

void CChartModel::render(QPainter& painter, const QRect& rect, bool bPrinting) const
{
    painter.save();
    painter.setClipRect(rect);
    painter.fillRect(rect, ToQColor(m_crPanel));
    const QFont font = m_font ? *m_font : ScreenFont(QString(), 11);
    painter.setFont(font);
    const QFontMetrics fm(font, painter.device());
    const int th = fm.height();

    const CChartMargins& mg = bPrinting ? m_printMargins : m_margins;
    double xl = m_bottom.Minimum(), xh = m_bottom.Maximum();
    if (m_bottom.IsAutomatic()) {
        // No range set: the points of the series that are on.
        bool any = false;
        for (const CChartSeries& s : m_series) {
            if (!s.IsActive())
                continue;
            for (const CChartPoint& p : s.Points()) {
                if (!std::isfinite(p.x))
                    continue;
                xl = any ? std::min(xl, p.x) : p.x;
                xh = any ? std::max(xh, p.x) : p.x;
                any = true;
            }
        }
        if (!any || xh == xl) {
            xl = any ? xl - 1 : 0;
            xh = any ? xh + 1 : 10;
        }
    }

    // The values' band: the plot's height less, when points show their
    // marks, the height of a mark, so that the mark of the highest point
    // stays inside the plot, clear of the annotation above it. Its labels
    // stand a line apart: at most five steps, fewer on a low band.
    const bool marks = std::any_of(m_series.begin(), m_series.end(),
                                   [](const CChartSeries& s) { return s.IsActive() && s.m_bMarksVisible; });
    const int plotTop = rect.top() + rect.height() * mg.top / 100 + th + 4;
    const int plotBottom = rect.bottom() - (rect.height() * mg.bottom / 100 + th + 6);
    const int markRoom = marks && plotBottom - plotTop > kMarkHeight(th) + 4 ? kMarkHeight(th) : 0;
    const int ticks = std::clamp((plotBottom - plotTop - markRoom) / (th + 2), 1, 5);
    const Scale scale = valueScale(*this, xl, xh, ticks);

    // Value labels decide the room on the left.
    const int valueDecimals = std::max(0, -int(std::floor(std::log10(scale.step) + 1e-9)));
    std::vector<std::pair<double, QString>> valueTicks;
    if (std::isfinite(scale.lo) && std::isfinite(scale.hi) && scale.hi > scale.lo) {
        const double first = std::ceil(scale.lo / scale.step - 1e-9) * scale.step;
        for (int i = 0; i < 50; ++i) {
            const double v = first + i * scale.step;
            if (v > scale.hi + scale.step * 1e-9)
                break;
            valueTicks.emplace_back(v, FormatChartValue(std::abs(v) < scale.step * 1e-9 ? 0.0 : v,
                                                        valueDecimals > 0
                                                            ? QStringLiteral("0.") + QString(valueDecimals, u'0')
                                                            : QStringLiteral("0")));
        }
    }
    int labelWidth = 0;
    for (const auto& t : valueTicks)
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(t.second));

    int legendWidth = 0;
    if (m_bLegendVisible) {
        for (const CChartSeries& s : m_series)
            if (s.IsActive())
                legendWidth = std::max(legendWidth, fm.horizontalAdvance(s.Title()) + 18);
    }

    QRect plot = rect.adjusted(rect.width() * mg.left / 100 + labelWidth + 6,
                               rect.height() * mg.top / 100 + th + 4,
                               -(rect.width() * mg.right / 100 + legendWidth + (legendWidth ? 6 : 0)),
                               -(rect.height() * mg.bottom / 100 + th + 6));
    if (plot.width() < 4 || plot.height() < 4) {
        painter.restore();
        return;
    }
    QRect values = plot;
    values.setTop(plot.top() + markRoom);

    // Grid and value axis labels.
    painter.setPen(QPen(QColor(200, 200, 200), 0, Qt::DotLine));
    for (const auto& t : valueTicks) {
        const int y = mapY(t.first, scale, values);
        painter.drawLine(plot.left(), y, plot.right(), y);
    }
    painter.setPen(Qt::black);
    for (const auto& t : valueTicks) {
        const int y = mapY(t.first, scale, values);
        painter.drawText(QRect(rect.left(), y - th / 2, plot.left() - rect.left() - 4, th),
                         Qt::AlignRight | Qt::AlignVCenter, t.second);
    }
    const auto drawValueAxis = [&] {
        painter.setPen(Qt::black);
        painter.drawLine(plot.left(), plot.top(), plot.left(), plot.bottom());
    };
    drawValueAxis();
    painter.drawLine(plot.left(), plot.bottom(), plot.right(), plot.bottom());

    // Point labels on the bottom axis, each at its own x; one that would
    // overlap the label before it is left out.
    struct Label { int x; const QString* text; };
    std::vector<Label> labels;
    for (const CChartSeries& s : m_series) {
        if (!s.IsActive())
            continue;
        for (const CChartPoint& p : s.Points())
            if (std::isfinite(p.x) && inView(p.x, xl, xh) && !p.label.isEmpty())
                labels.push_back(Label{mapX(p.x, xl, xh, plot), &p.label});
    }
    std::stable_sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) { return a.x < b.x; });
    int lastRight = std::numeric_limits<int>::min();
    int lastX = std::numeric_limits<int>::min();
    for (const Label& l : labels) {
        const int w = fm.horizontalAdvance(*l.text);
        // Centred under its point, but whole: a label at either end of the
        // axis moves inwards rather than being cut at the chart's edge.
        const int left = std::max(rect.left(), std::min(l.x - w / 2, rect.right() + 1 - w));
        if (l.x == lastX || left <= lastRight + 2)
            continue;
        painter.drawLine(l.x, plot.bottom(), l.x, plot.bottom() + 3);
        painter.drawText(QPoint(left, plot.bottom() + 4 + fm.ascent()), *l.text);
        lastRight = left + w;
        lastX = l.x;
    }

    // Series lines, each segment in the colour of the point it ends at.
    painter.setClipRect(plot.adjusted(-1, -1, 1, 1));
    const double span = std::abs(xh - xl);
    const double xlo = std::min(xl, xh) - span, xhi = std::max(xl, xh) + span;
    for (const CChartSeries& s : m_series) {
        if (!s.IsActive())
            continue;
        const auto& pts = s.Points();
        bool havePrev = false;
        QPoint prev;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const CChartPoint& p = pts[i];
            if (!std::isfinite(p.x) || !std::isfinite(p.value) || p.x < xlo || p.x > xhi) {
                havePrev = false;
                continue;
            }
            const QPoint here(mapX(p.x, xl, xh, plot), mapY(p.value, scale, values));
            if (havePrev) {
                painter.setPen(QPen(ToQColor(s.m_bFastLine ? s.m_crColor : p.color), 1));
                painter.drawLine(prev, here);
            }
            prev = here;
            havePrev = true;
        }
    }

    // Point marks with the value in the series' format.
    painter.setClipRect(rect);
    for (const CChartSeries& s : m_series) {
        if (!s.IsActive() || !s.m_bMarksVisible)
            continue;
        for (const CChartPoint& p : s.Points()) {
            if (!std::isfinite(p.x) || !inView(p.x, xl, xh))
                continue;
            const int x = mapX(p.x, xl, xh, plot), y = mapY(p.value, scale, values);
            if (y < values.top() - 1 || y > values.bottom() + 1)
                continue;
            const QString text = FormatChartValue(p.value, s.ValueFormat());
            const int w = fm.horizontalAdvance(text) + 2 * (kMarkPadding + 1);
            // Centred over its point, but inside the plot: the mark of a
            // point on the value axis stands clear of the axis.
            const int boxLeft = std::max(plot.left() + kMarkPadding, std::min(x - w / 2, rect.right() + 1 - w));
            const QRect box(boxLeft, y - kMarkHeight(th) + 1, w, th + 1);
            painter.setPen(Qt::gray);
            painter.drawLine(x, y, x, box.bottom());
            painter.fillRect(box, QColor(255, 255, 225));
            painter.drawRect(box.adjusted(0, 0, -1, -1));
            painter.setPen(Qt::black);
            painter.drawText(box, Qt::AlignCenter, text);
        }
    }

    // The value axis again, over the stems of the marks of points on it.
    drawValueAxis();

    // Legend: the titles of the series that are on, in their colours.
    if (m_bLegendVisible) {
        int y = plot.top();
        for (const CChartSeries& s : m_series) {
            if (!s.IsActive())
                continue;
            const int x = plot.right() + 8;
            painter.fillRect(QRect(x, y + th / 2 - 1, 10, 3), ToQColor(s.m_crColor));
            painter.setPen(ToQColor(s.m_crColor));
            painter.drawText(QPoint(x + 14, y + fm.ascent()), s.Title());
            y += th + 2;
        }
    }

    // The annotation at the top left, above the plot.
    if (!m_strAnnotation.isEmpty()) {
        painter.setPen(Qt::black);
        painter.drawText(QPoint(plot.left() + 2, plot.top() - 3 - fm.descent()), m_strAnnotation);
    }
    painter.restore();
}
