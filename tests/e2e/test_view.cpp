// The main view as a user meets it when the data change under it and on a
// small screen: the summary and the a*b* panel after another illuminant, the
// trend chart of a haze-only instrument, and the window on 1024 x 768.

#include "e2e_fixture.h"
#include "textfind.h"

#include <algorithm>

namespace e2e {
namespace {

// The trend chart writes each point's value in a pale yellow box above it.
constexpr QRgb kTrendMark = 0xFFFFE1;
// The fill of the trend buttons' arrows.
constexpr QRgb kArrowBlue = 0x285AA0;

// Boxes of a colour side by side: runs of columns that hold it, apart by more
// than a few pixels.
int CountBoxes(const QImage& image, QRgb colour, const QRect& area)
{
    int boxes = 0, lastColumn = -100;
    for (int x = area.left(); x <= area.right(); ++x) {
        if (CountPixels(image, colour, QRect(x, area.top(), 1, area.height())) < 3)
            continue;
        if (x - lastColumn > 4)
            ++boxes;
        lastColumn = x;
    }
    return boxes;
}

class ViewOnDesktop : public DesktopTest
{
protected:
    // The result list's first caption "序号" in a picture of the main window:
    // the form's panels lie above it, the list and the trend chart below.
    std::optional<QPoint> ListHeader(const QImage& window) const
    {
        return FindText(window, QStringLiteral("序号"), ListFont());
    }

    // Waits until the main window shows the same picture twice in a row
    // (what the last change asked to be painted is on the screen).
    QImage SteadyPicture()
    {
        QImage last = MainWindowPicture(), now;
        WaitUntil([&] {
            now = MainWindowPicture();
            const bool same = now == last;
            last = now;
            return same;
        }, 5000);
        return now;
    }

    void StartMeasuring(int type, int width = 1920, int height = 1080)
    {
        StartDesktop(width, height);
        StartInstrument(type);
        StartProgram();
        WaitForHandshake();
        AnswerInstrumentInformation(true);
    }
};

TEST_F(ViewOnDesktop, AnotherIlluminantReachesTheSummaryAndTheLabPanelAtOnce)
{
    StartMeasuring(1286);
    if (HasFatalFailure())
        return;
    Measure("F5");
    Measure("F6");
    if (HasFatalFailure())
        return;
    QImage before = SteadyPicture();
    const auto header = ListHeader(before);
    ASSERT_TRUE(header) << "no result list";
    // The panels' band: the L*a*b* panel with the sample's mark, the
    // chromaticity diagram, the summary list and the patches.
    const QRect panels(0, std::max(0, header->y() - 200), before.width(), 190);

    // Settings, fourth item: 光源设置; the first illuminant list has the
    // focus: D65 is its last entry; Enter is OK.
    const auto dialog = OpenIlluminantDialog();
    ASSERT_TRUE(dialog) << "no illuminant dialog" << DescribeWindows();
    ASSERT_TRUE(desktop.Key({QStringLiteral("End"), QStringLiteral("Return")}));
    ASSERT_TRUE(WaitForClose(dialog->id));
    QImage afterOk;
    ASSERT_TRUE(WaitUntil([&] {
        afterOk = MainWindowPicture();
        return FindText(afterOk, QStringLiteral("D65/10°"), ListFont(), QRect(0, header->y(), afterOk.width(), 200))
            .has_value();
    })) << "the result list does not show D65";
    afterOk = SteadyPicture();
    KeepPicture(afterOk, QStringLiteral("illuminant-after-ok"));
    EXPECT_TRUE(afterOk.copy(panels) != before.copy(panels)) << "the panels keep the values of the old illuminant";

    // A click on the sample's row builds the compared colour under the
    // illuminant now set: the panels must already show just that.
    const QRect rows(0, header->y() + 8, afterOk.width(), 120);
    const auto sample = FindText(afterOk, QStringLiteral("Sample"), ListFont(), rows);
    ASSERT_TRUE(sample) << "no sample row";
    const QRect client = desktop.ClientGeometry(mainWindow.id);
    ASSERT_TRUE(desktop.Click(client.topLeft() + *sample + QPoint(10, 5)));
    ASSERT_TRUE(WaitUntil([&] { return MainWindowPicture().copy(rows) != afterOk.copy(rows); }))
        << "the click selects no row";
    const QImage clicked = SteadyPicture();
    KeepPicture(clicked, QStringLiteral("illuminant-after-click"));
    EXPECT_TRUE(afterOk.copy(panels) == clicked.copy(panels))
        << "after OK the summary or the a*b* panel differs from what a click on the row shows";
    EXPECT_TRUE(ProgramRunning());
}

TEST_F(ViewOnDesktop, TheHazeTrendFollowsMeasurementsNewAndOpen)
{
    const QString archive = documentsPath() + QStringLiteral("/film.cpx");
    ASSERT_TRUE(WriteFile(archive, ColourArchive(3)));
    StartMeasuring(1283);
    if (HasFatalFailure())
        return;
    QRect chart;
    // The points of the trend chart once the screen shows them.
    const auto marksBecome = [&](int n, const QString& picture) {
        QImage shown;
        int marks = -1;
        WaitUntil([&] {
            shown = MainWindowPicture();
            if (!chart.isValid())
                if (const auto header = ListHeader(shown))
                    chart = QRect(0, header->y(), shown.width(), shown.height() - header->y());
            marks = chart.isValid() ? CountBoxes(shown, kTrendMark, chart) : -1;
            return marks == n;
        }, 10000);
        KeepPicture(shown, picture);
        return marks;
    };

    Measure("F5");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(marksBecome(0, QStringLiteral("haze-trend-standard")), 0);
    Measure("F6");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(marksBecome(1, QStringLiteral("haze-trend-sample-1")), 1) << "after the first sample";
    Measure("F6");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(marksBecome(2, QStringLiteral("haze-trend-sample-2")), 2) << "after the second sample";

    // New: the question about the unsaved data, answered No.
    NewWithoutSaving();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(marksBecome(0, QStringLiteral("haze-trend-new")), 0) << "after New";

    OpenArchive(archive);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(marksBecome(3, QStringLiteral("haze-trend-opened")), 3) << "after opening three samples";
    EXPECT_TRUE(ProgramRunning());
}

// On a 1024 x 768 screen the window stays on the screen and the form, laid
// out for 1276 pixels, scrolls inside it: the summary's difference,
// tolerance and verdict, the patches and the trend buttons come into view.
TEST_F(ViewOnDesktop, TheWindowFitsA1024x768ScreenAndTheFormScrolls)
{
    StartMeasuring(1286, 1024, 768);
    if (HasFatalFailure())
        return;
    Measure("F5");
    Measure("F6");
    if (HasFatalFailure())
        return;
    QRect frame;
    const bool fits = WaitUntil([&] {
        frame = desktop.FrameGeometry(mainWindow.id);
        return desktop.WorkArea().contains(frame);
    }, 5000);
    EXPECT_TRUE(fits) << "the main window at " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                      << frame.height() << " leaves the 1024 x 768 screen";
    const QImage start = SteadyPicture();
    KeepPicture(start, QStringLiteral("main-1024x768-start"));
    // The picture of the window as it opens on this screen, for the README.
    const QString docs = qEnvironmentVariable("ORVELA_SCREENSHOTS");
    if (fits && !docs.isEmpty()) {
        EXPECT_TRUE(desktop.Grab(frame).save(docs + QStringLiteral("/main-window-1024x768.png")));
    }
    const auto header = ListHeader(start);
    ASSERT_TRUE(header) << "no result list";

    // A sideways turn of the wheel over the chart panels scrolls the form.
    const QRect client = desktop.ClientGeometry(mainWindow.id);
    ASSERT_TRUE(desktop.Wheel(client.topLeft() + QPoint(600, header->y() - 100), 7, 10));
    QImage scrolled;
    const QFont font = ListFont();
    const bool shown = WaitUntil([&] {
        scrolled = MainWindowPicture();
        // The first and the last of the three captions (容差 between them
        // is not told apart reliably from the picture).
        return FindText(scrolled, QStringLiteral("差值"), font) && FindText(scrolled, QStringLiteral("结果"), font);
    }, 10000);
    scrolled = SteadyPicture();
    KeepPicture(scrolled, QStringLiteral("main-1024x768-scrolled"));
    EXPECT_TRUE(shown) << "差值 to 结果 do not come into view";
    // Both trend buttons whole: two arrows, one above the other, inside the
    // window.
    const QRect arrows = BoundsOf(scrolled, kArrowBlue, QRect(0, header->y(), scrolled.width(), scrolled.height()));
    EXPECT_GT(CountPixels(scrolled, kArrowBlue), 2 * 80) << "the trend buttons are not in view";
    EXPECT_GT(arrows.height(), 50) << "only one trend button is in view";
    EXPECT_TRUE(ProgramRunning());
}

} // namespace
} // namespace e2e
