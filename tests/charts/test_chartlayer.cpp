// The chart layer: value formats, the detached series and the renderer.
#include "CTChart.h"
#include "PixelMath.h"
#include "ScreenFont.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <limits>

#include "../app/test_support.h"

#include <gtest/gtest.h>

TEST(PixelTrunc, TruncatesTowardZeroAndSaturates)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double in; int out; } cases[] = {
        {2.9, 2}, {-2.9, -2}, {0.0, 0}, {-0.4, 0}, {1e30, kPixelLimit}, {-1e30, -kPixelLimit},
        {inf, kPixelLimit}, {-inf, -kPixelLimit}, {nan, 0}, {double(kPixelLimit) - 0.5, kPixelLimit - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PixelTrunc(c.in), c.out) << c.in;
}

TEST(ChartValueFormat, PatternDecidesDecimals)
{
    struct Case { double v; const char* pattern; const char* text; } cases[] = {
        {1.005, "0.00", "1.00"}, {2.5, "0.00", "2.50"}, {-0.001, "0.00", "0.00"},
        {12.345, "0", "12"}, {3.10, "0.###", "3.1"}, {3.0, "0.###", "3"}, {-4.256, "0.00", "-4.26"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatChartValue(c.v, QString::fromLatin1(c.pattern)), QString::fromLatin1(c.text)) << c.v;
}

TEST(ChartModel, OperationsAndDetachedSeries)
{
    CChartModel m(2);
    int notices = 0;
    m.m_onChange = [&] { ++notices; };
    m.Series(0).AddXY(0, 1.5, QStringLiteral("a"), RGB(255, 0, 0));
    m.Series(0).AddXY(1, 2.5, QStringLiteral("b"), RGB(255, 0, 0));
    EXPECT_EQ(notices, 1);   // one repaint for any number of changes
    m.AcknowledgeChanges();
    m.BottomAxis().SetMinMax(-3, 7);
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(m.Series(0).Count(), 2);
    EXPECT_FALSE(m.BottomAxis().IsAutomatic());
    EXPECT_DOUBLE_EQ(m.BottomAxis().Minimum(), -3);
    // An index outside the series answers a series that holds nothing.
    m.Series(5).AddXY(0, 1, QString(), 0);
    EXPECT_EQ(m.Series(5).Count(), 0);
    EXPECT_EQ(m.Series(-1).Count(), 0);
    m.Series(0).Clear();
    EXPECT_EQ(m.Series(0).Count(), 0);
}

namespace {

// Columns of the image that hold dark text pixels within the rows [y0, y1].
std::vector<int> darkColumns(const QImage& img, int y0, int y1)
{
    std::vector<int> cols;
    for (int x = 0; x < img.width(); ++x)
        for (int y = y0; y <= y1; ++y)
            if (qGray(img.pixel(x, y)) < 100) {
                cols.push_back(x);
                break;
            }
    return cols;
}

} // namespace

TEST(ChartRender, EqualLabelsStayApartAndSwitchedOffSeriesIsNotDrawn)
{
    testsupport::EnsureApplication();
    CChartModel m(2);
    m.SetPanelColor(RGB(255, 255, 255));
    m.BottomAxis().SetMinMax(0, 10);
    m.Series(0).AddXY(2, 1.0, QStringLiteral("Sample"), RGB(255, 0, 0));
    m.Series(0).AddXY(8, 3.0, QStringLiteral("Sample"), RGB(255, 0, 0));
    m.Series(1).AddXY(2, 3.0, QStringLiteral("Other"), RGB(0, 0, 255));
    m.Series(1).AddXY(8, 1.0, QStringLiteral("Other"), RGB(0, 0, 255));
    m.Series(1).SetActive(false);
    m.Series(1).SetTitle(QStringLiteral("Hidden"));
    m.m_bLegendVisible = true;

    QImage img(400, 200, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        m.render(p, img.rect());
    }
    EXPECT_EQ(img.pixel(0, 0) | 0xFF000000u, qRgb(255, 255, 255));
    // The red line joins the two points; nothing of the blue series shows.
    int red = 0, blue = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y) | 0xFF000000u;
            red += c == qRgb(255, 0, 0);
            blue += c == qRgb(0, 0, 255);
        }
    EXPECT_GT(red, 100);
    EXPECT_EQ(blue, 0);

    // Two "Sample" labels in the bottom band: text on the left and on the right.
    const std::vector<int> cols = darkColumns(img, img.height() - 22, img.height() - 3);
    ASSERT_FALSE(cols.empty());
    const int mid = img.width() / 2;
    EXPECT_TRUE(std::any_of(cols.begin(), cols.end(), [&](int x) { return x < mid - 40; }));
    EXPECT_TRUE(std::any_of(cols.begin(), cols.end(), [&](int x) { return x > mid + 40; }));
}

TEST(ChartRender, HugeAndMissingValuesPaint)
{
    testsupport::EnsureApplication();
    CChartModel m(1);
    m.Series(0).m_bMarksVisible = true;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double v : {1.0, nan, 1e30, -1e30, std::numeric_limits<double>::infinity(), 2.0})
        m.Series(0).AddXY(m.Series(0).Count(), v, QStringLiteral("p"), RGB(255, 0, 0));
    m.LeftAxis().SetMinMax(nan, 1e300);
    QImage img(300, 120, QImage::Format_RGB32);
    QPainter p(&img);
    m.render(p, img.rect());
    m.render(p, QRect(0, 0, 2, 2));   // too small for a plot
    SUCCEED();
}

namespace {

QImage renderChart(const CChartModel& m, QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    m.render(p, img.rect());
    return img;
}

// Pixels that differ between two pictures of the same size.
std::vector<QPoint> differences(const QImage& a, const QImage& b)
{
    std::vector<QPoint> out;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) | 0xFF000000u) != (b.pixel(x, y) | 0xFF000000u))
                out.emplace_back(x, y);
    return out;
}

} // namespace

// A label under the first point of a chart without a left margin is drawn
// whole ("400nm", not "00nm"), and the value mark of a point on the value
// axis stays off the axis.
TEST(ChartRender, LabelsAndMarksAtTheEdgesStayWhole)
{
    testsupport::EnsureApplication();
    const QSize size(300, 200);
    auto make = [](CChartModel& m, bool labelled, bool marks) {
        m.SetPanelColor(RGB(255, 255, 255));
        m.LeftAxis().SetMinMax(0, 5);
        m.BottomAxis().SetMinMax(0, 30);
        m.Series(0).m_bMarksVisible = marks;
        m.Series(0).SetValueFormat(QStringLiteral("0.00"));
        for (int i = 0; i <= 30; i += 30)
            m.Series(0).AddXY(i, 2.5, labelled && i == 0 ? QStringLiteral("400nm") : QString(), RGB(255, 0, 0));
    };
    CChartModel plain(1), labelled(1), marked(1);
    make(plain, false, false);
    make(labelled, true, false);
    make(marked, false, true);
    const QImage base = renderChart(plain, size);

    // The label's pixels are those of its text drawn on its own.
    std::vector<QPoint> label = differences(base, renderChart(labelled, size));
    ASSERT_FALSE(label.empty());
    // Less the tick under the axis, the topmost of them.
    const QPoint tick = *std::min_element(label.begin(), label.end(),
                                          [](QPoint a, QPoint b) { return a.y() < b.y(); });
    std::erase_if(label, [&](QPoint p) { return p.x() == tick.x() && p.y() <= tick.y() + 2; });
    QImage alone(200, 40, QImage::Format_RGB32);
    alone.fill(Qt::white);
    {
        QPainter p(&alone);
        p.setFont(ScreenFont(QString(), 11));
        p.setPen(Qt::black);
        p.drawText(QPoint(20, 25), QStringLiteral("400nm"));
    }
    const std::vector<QPoint> text = differences(alone, [&] {
        QImage blank(alone.size(), QImage::Format_RGB32);
        blank.fill(Qt::white);
        return blank;
    }());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(label.size(), text.size());

    // The value axis: the leftmost column that is black over most of the height.
    int axis = -1;
    for (int x = 0; x < size.width() && axis < 0; ++x) {
        int black = 0;
        for (int y = 0; y < size.height(); ++y)
            black += (base.pixel(x, y) | 0xFF000000u) == qRgb(0, 0, 0);
        if (black > size.height() / 2)
            axis = x;
    }
    ASSERT_GT(axis, 0);
    const QImage withMarks = renderChart(marked, size);
    const std::vector<QPoint> marks = differences(base, withMarks);
    ASSERT_FALSE(marks.empty());
    for (const QPoint& p : marks)
        if ((withMarks.pixel(p) | 0xFF000000u) == qRgb(255, 255, 225)) {
            EXPECT_GT(p.x(), axis) << p.x() << "," << p.y();
        }
}

// A value mark is its text with room on both sides inside the frame, and the
// mark of a point on the value axis stands a few pixels clear of the axis,
// which stays whole (the mark's stem is not drawn over it).
TEST(ChartRender, MarksArePaddedAndClearOfTheValueAxis)
{
    testsupport::EnsureApplication();
    CChartModel m(1);
    m.SetPanelColor(RGB(255, 255, 255));
    m.LeftAxis().SetMinMax(-110, 0);
    m.BottomAxis().SetMinMax(0, 10);
    m.Series(0).m_bMarksVisible = true;
    m.Series(0).SetValueFormat(QStringLiteral("0.00"));
    m.Series(0).AddXY(0, -102.94, QStringLiteral("S1"), RGB(255, 0, 0));
    m.Series(0).AddXY(5, -50.5, QStringLiteral("S2"), RGB(255, 0, 0));
    const QImage img = renderChart(m, QSize(600, 160));
    const auto is = [&](int x, int y, QRgb c) { return (img.pixel(x, y) | 0xFF000000u) == (c | 0xFF000000u); };

    // The value axis: the leftmost column that is black over a third of the height.
    int axis = -1, axisTop = -1, axisBottom = -1;
    for (int x = 0; x < img.width() && axis < 0; ++x) {
        int black = 0;
        for (int y = 0; y < img.height(); ++y)
            black += is(x, y, qRgb(0, 0, 0));
        if (black > img.height() / 3)
            axis = x;
    }
    ASSERT_GT(axis, 0);
    for (int y = 0; y < img.height(); ++y)
        if (is(axis, y, qRgb(0, 0, 0))) {
            axisTop = axisTop < 0 ? y : axisTop;
            axisBottom = y;
        }
    for (int y = axisTop; y <= axisBottom; ++y)
        EXPECT_TRUE(is(axis, y, qRgb(0, 0, 0))) << "the axis is covered at row " << y;

    // Each mark: its fill, walked along its middle row to its frame.
    for (int start = axis + 1; start < img.width();) {
        int x0 = -1, row = -1;
        for (int x = start; x < img.width() && x0 < 0; ++x)
            for (int y = 0; y < img.height() && x0 < 0; ++y)
                if (is(x, y, qRgb(255, 255, 225))) {
                    x0 = x;
                    row = y;
                }
        if (x0 < 0)
            break;
        int top = row, bottom = row;
        while (!is(x0, bottom + 1, qRgb(160, 160, 164)))
            ++bottom;
        const int middle = (top + bottom) / 2;
        int x1 = x0;
        while (x1 + 1 < img.width() && !is(x1 + 1, middle, qRgb(160, 160, 164)))   // to the grey frame
            ++x1;
        QRect ink;
        for (int y = top; y <= bottom; ++y)
            for (int x = x0; x <= x1; ++x)
                if (qGray(img.pixel(x, y)) < 128)
                    ink |= QRect(x, y, 1, 1);
        SCOPED_TRACE(x0);
        ASSERT_TRUE(ink.isValid()) << "an empty mark";
        EXPECT_GE(ink.left() - x0, 3) << "the text touches the frame's left side";
        EXPECT_GE(x1 - ink.right(), 3) << "the text touches the frame's right side";
        EXPECT_GE(x0 - 1 - axis, 3) << "the frame is on the axis";
        start = x1 + 2;
    }
}
