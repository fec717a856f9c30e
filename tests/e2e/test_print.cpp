// Printing as a user meets it on a 1920 x 1080 desktop: the print choice
// dialog (Ctrl+P) with its title whole, the preview of the instrument's whole
// memory (20,100 records) with its progress and Esc that stops it, the
// graphics report's first data page with its header line apart from the
// tables' heads, in both Chinese interfaces, and the instrument while the
// pages are made: a reading asked before Ctrl+P is filed only after them,
// and an instrument plugged in meanwhile shows its information only after
// them. The waits for the whole memory's records and pages last while the
// program works; a test that must act while the pages are made is skipped,
// saying so, when a busy machine made them all first.

#include "e2e_fixture.h"
#include "EventLoopWait.h"

#include <QElapsedTimer>
#include <QFontMetrics>

#include <algorithm>

namespace e2e {
namespace {

// Pixels that differ between two pictures of one size.
int Differing(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

class PrintOnDesktop : public DesktopTest
{
protected:
    // Ctrl+P: the print choice dialog once it has the focus, its title bar
    // checked to be wide enough for its title and its picture kept.
    std::optional<Window> OpenChoice(const QString& pictureName)
    {
        if (!WaitForMainWindowFocus() || !desktop.Key(QStringLiteral("ctrl+p")))
            return std::nullopt;
        const auto choice = WaitForDialog();
        if (!choice)
            return std::nullopt;
        const QRect frame = desktop.FrameGeometry(choice->id);
        KeepPicture(desktop.Grab(frame.adjusted(-10, -10, 10, 10)), pictureName);
        QFont bold = ListFont();
        bold.setBold(true);
        EXPECT_GE(frame.width(), QFontMetrics(bold).horizontalAdvance(choice->title) + 100)
            << "the dialog " << frame.width() << " pixels wide cuts its title " << choice->title.toStdString();
        return choice;
    }

    // Pixels of the progress's bar filled in a picture of its client area.
    static int Filled(const QImage& progress)
    {
        int n = 0;
        for (int y = 0; y < progress.height(); ++y)
            for (int x = 0; x < progress.width(); ++x) {
                const QRgb c = progress.pixel(x, y);
                n += qBlue(c) > 150 && qRed(c) < 120;
            }
        return n;
    }
    // Watches the progress, while the program works, until its bar has
    // filled more than pixels: false when the program stopped working or the
    // pages ended (the progress gone) first. fill is the bar as last seen,
    // looks the pictures of it the test took meanwhile.
    bool WaitForFill(const Window& progress, int pixels)
    {
        looks = 0;
        return WaitWhileTheProgramWorks([&] {
            const QRect client = desktop.ClientGeometry(progress.id);
            if (client.isEmpty() || !desktop.Exists(progress.id))
                return true;
            fill = Filled(desktop.Grab(client));
            ++looks;
            return fill > pixels;
        }) && fill > pixels;
    }
    int fill = 0;
    int looks = 0;
};

TEST_F(PrintOnDesktop, ThePreviewOfTheWholeMemoryShowsItsProgressAndEscStopsIt)
{
    // The instrument's whole memory: a standard and 20,099 samples.
    const QString archive = documentsPath() + QStringLiteral("/memory.cpx");
    ASSERT_TRUE(WriteFile(archive, ColourArchive(20099)));
    StartDesktop();
    StartProgram({.withInstrument = false});
    OpenLongArchive(archive);
    if (HasFatalFailure())
        return;

    const auto choice = OpenChoice(QStringLiteral("print-choice-zh_CN"));
    ASSERT_TRUE(choice) << "no print dialog" << DescribeWindows();
    // The dialog as drawn: two pictures alike.
    const QRect where = desktop.FrameGeometry(choice->id);
    QImage shown;
    ASSERT_TRUE(WaitUntil([&] {
        const QImage now = desktop.Grab(where);
        const bool drawn = now == shown;
        shown = now;
        return drawn;
    }));
    // 打印所有数据 is chosen: confirm.
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitForClose(choice->id));
    QElapsedTimer clock;
    clock.start();
    // The progress over the pages, once they are counted.
    const auto progress = WaitForDialogAfterWork();
    ASSERT_TRUE(progress) << "no progress" << DescribeWindows();
    RecordProperty("progress_ms", int(clock.elapsed()));
    // The closed dialog's picture goes: the main window is painted where it
    // stood, before the first page.
    const bool painted =
        WaitUntil([&] { return Differing(desktop.Grab(where), shown) > where.width() * where.height() / 4; });
    KeepPicture(desktop.Grab(where.adjusted(-10, -10, 10, 10)), QStringLiteral("print-choice-closed"));
    EXPECT_TRUE(painted) << "the closed print dialog's picture stays on the screen";

    // Its bar fills as the pages are made, and Esc stops them.
    const QRect area = desktop.FrameGeometry(progress->id);
    const bool began = WaitForFill(*progress, 50);
    const int first = fill;
    const bool moving = began && WaitForFill(*progress, first + 50);
    KeepPicture(desktop.Grab(area.adjusted(-10, -10, 10, 10)), QStringLiteral("print-progress"));
    if (!moving && !desktop.Exists(progress->id)) {
        // The pages ended within a few looks at the bar: the test did not
        // watch them. Watched, a bar that stays is a fault.
        ASSERT_LT(looks, 20) << "the bar stayed at " << fill << " pixels over " << looks
                             << " looks until the pages ended";
        GTEST_SKIP() << "the pages were all made " << clock.elapsed() << " ms after the print dialog closed, "
                     << "the test having looked at their bar " << looks << " times (last at " << fill
                     << " pixels): the machine was too busy for this test";
    }
    EXPECT_TRUE(began && moving) << "the progress bar does not fill (" << fill << " pixels)";
    // Esc closes the progress before the pages are done: no preview follows,
    // and the main window answers: Ctrl+P opens the print dialog again.
    ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
    clock.restart();
    ASSERT_TRUE(WaitForClose(progress->id)) << "Esc does not stop the pages";
    RecordProperty("stopped_ms", int(clock.elapsed()));
    EXPECT_FALSE(WaitForDialog({}, 1000)) << "a window opened after Esc" << DescribeWindows();
    ASSERT_TRUE(WaitForMainWindowFocus());
    ASSERT_TRUE(desktop.Key(QStringLiteral("ctrl+p")));
    const auto again = WaitForDialog();
    EXPECT_TRUE(again) << "the main window does not answer Ctrl+P" << DescribeWindows();
    if (again) {
        ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
        EXPECT_TRUE(WaitForClose(again->id));
    }
    EXPECT_TRUE(ProgramRunning());
}

// The first data page of the graphics report in a picture of the preview,
// measured in report units (0.01 inch): the white page, the report's origin
// from the standard's red square (10 units right of it), the info line's
// "测试公司：" (centred at x 140) in the strip from 105 to 175 and the
// standard table's head "标准名称" (centred at 70) in the strip from 45 to 95.
struct Measured
{
    double unit = 0;   // pixels a unit
    double gap = 0;    // from the info line's last ink row to the heads' first
};
std::optional<Measured> MeasureHeader(const QImage& view)
{
    const auto white = [&](int x, int y) { return (view.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF; };
    const auto inked = [&](int x, int y) { return qGray(view.pixel(x, y)) < 160; };
    // The page's edges: the longest run of white on a row.
    int left = -1, right = -1;
    for (int y = 0; y < view.height(); y += 4)
        for (int x = 0, run = 0; x < view.width(); ++x) {
            run = white(x, y) ? run + 1 : 0;
            if (run > right - left + 1 && run > 50) {
                right = x;
                left = x - run + 1;
            }
        }
    if (left < 0)
        return std::nullopt;
    Measured m;
    m.unit = (right - left + 1) / 827.0;
    const QRect red = BoundsOf(view, 0xFF0000, QRect(left, 0, right - left + 1, view.height()));
    if (red.isEmpty())
        return std::nullopt;
    const double x0 = red.left() - 10 * m.unit;
    const auto inkRows = [&](double from, double to, int top, int bottom) {
        std::vector<int> rows;
        for (int y = std::max(0, top); y < std::min(bottom, view.height()); ++y)
            for (int x = int(x0 + from * m.unit); x < int(x0 + to * m.unit); ++x)
                if (inked(x, y)) {
                    rows.push_back(y);
                    break;
                }
        return rows;
    };
    // The first band of the info line's strip, and under it the first ink
    // of the heads' strip (the head row).
    int pageTop = 0;
    while (pageTop < red.top() && !white(left + 2, pageTop))
        ++pageTop;
    const std::vector<int> info = inkRows(105, 175, pageTop, red.top());
    if (info.empty())
        return std::nullopt;
    int infoBottom = info.front();
    for (int y : info) {
        if (y > infoBottom + 2)
            break;
        infoBottom = y;
    }
    const std::vector<int> heads = inkRows(45, 95, infoBottom + 1, red.top());
    if (heads.empty())
        return std::nullopt;
    m.gap = (heads.front() - infoBottom - 1) / m.unit;
    return m;
}

// The graphics report's data page in the preview: the info line (测试公司 …)
// a blank line above the tables' heads.
class DataPageOnDesktop : public PrintOnDesktop, public ::testing::WithParamInterface<int>
{
};

TEST_P(DataPageOnDesktop, TheInfoLineStandsALineAboveTheHeads)
{
    const int language = GetParam();
    const QString lang = language == 0 ? QStringLiteral("zh_CN") : QStringLiteral("zh_TW");
    const QString archive = documentsPath() + QStringLiteral("/film.cpx");
    ASSERT_TRUE(WriteFile(archive, ColourArchive(3)));
    StartDesktop();
    StartProgram({.language = language, .withInstrument = false});
    OpenArchive(archive);
    if (HasFatalFailure())
        return;
    const auto choice = OpenChoice(QStringLiteral("print-choice-") + lang);
    ASSERT_TRUE(choice) << "no print dialog" << DescribeWindows();
    // 打印图文, confirmed; its content dialog with the three charts left out.
    ASSERT_TRUE(desktop.Key({QStringLiteral("Down"), QStringLiteral("Return")}));
    ASSERT_TRUE(WaitForClose(choice->id));
    const auto content = WaitForDialog();
    ASSERT_TRUE(content) << "no content dialog" << DescribeWindows();
    ASSERT_TRUE(desktop.Key({QStringLiteral("space"), QStringLiteral("Tab"), QStringLiteral("space"),
                             QStringLiteral("Tab"), QStringLiteral("space"), QStringLiteral("Return")}));
    ASSERT_TRUE(WaitForClose(content->id));
    const auto preview = WaitForDialog({}, 10000);
    ASSERT_TRUE(preview) << "no preview" << DescribeWindows();
    // The page as wide as the preview (the toolbar's first button), scrolled
    // to its top.
    const QRect client = desktop.ClientGeometry(preview->id);
    ASSERT_TRUE(desktop.Click(client.topLeft() + QPoint(28, 18)));
    ASSERT_TRUE(desktop.Wheel(client.center(), 4, 20));
    QImage picture;
    std::optional<Measured> m;
    WaitUntil([&] {
        picture = desktop.Grab(client);
        m = MeasureHeader(picture);
        return m && m->unit > 0.7;
    }, 5000);
    KeepPicture(picture, QStringLiteral("data-page-") + lang);
    ASSERT_TRUE(m) << "the data page is not found in the preview";
    EXPECT_GE(m->gap, 12.0) << "the info line ends " << m->gap << " units above the heads (" << m->unit
                            << " pixels a unit)";
    ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
    EXPECT_TRUE(WaitForClose(preview->id));
}

INSTANTIATE_TEST_SUITE_P(Chinese, DataPageOnDesktop, ::testing::Values(0, 1));

// The preview of the whole memory (20,100 records) while the instrument
// talks: the pages come from the document as it was at Ctrl+P, and nothing
// opens over their progress.
class PrintWhileLinkedOnDesktop : public PrintOnDesktop
{
protected:
    // The whole memory opened; Ctrl+P and 打印所有数据 confirmed: the progress
    // over the pages, once they are counted.
    std::optional<Window> StartPages()
    {
        const auto choice = OpenChoice(QStringLiteral("print-choice-linked"));
        if (!choice || !desktop.Key(QStringLiteral("Return")) || !WaitForClose(choice->id))
            return std::nullopt;
        pages.start();
        return WaitForDialogAfterWork();
    }
    void OpenWholeMemory()
    {
        const QString archive = documentsPath() + QStringLiteral("/memory.cpx");
        ASSERT_TRUE(WriteFile(archive, ColourArchive(20099)));
        OpenLongArchive(archive);
    }
    // Skips the test when the pages ended before what it had to do while
    // they were made (what) was done.
    void SkipWhenThePagesEnded(const Window& progress, const char* what)
    {
        if (!desktop.Exists(progress.id))
            GTEST_SKIP() << "the pages were all made " << pages.elapsed()
                         << " ms after the print dialog closed, before " << what
                         << ": the machine was too busy for this test";
    }

    // Since the print dialog closed.
    QElapsedTimer pages;
};

// F6 whose reply is held until the progress shows; the reading comes whole
// while the pages are made: the main window does not change under the
// progress, and the sample (a white tile: its curve replaces the red one in
// the spectral panel) is filed once Esc has stopped the pages.
TEST_F(PrintWhileLinkedOnDesktop, AReadingAskedBeforeCtrlPIsFiledAfterThePages)
{
    StartCalibratedProgram();
    if (HasFatalFailure())
        return;
    OpenWholeMemory();
    if (HasFatalFailure())
        return;
    QRect panel;
    SpectralPanelPicture(panel);
    // The panel as drawn once the records are in (the standard's curve
    // beside the legend): two pictures alike.
    QImage before;
    ASSERT_TRUE(WaitUntil([&] {
        const QImage now = MainWindowPicture().copy(panel);
        const bool drawn = CountPixels(now, kTargetBlue) > 300 && now == before;
        before = now;
        return drawn;
    })) << DescribeWindows();

    PressHeld("F6");
    if (HasFatalFailure())
        return;

    const auto progress = StartPages();
    ASSERT_TRUE(progress) << "no progress" << DescribeWindows();
    ReleaseHeldReply();
    // Both steps of the reading read while the pages are made.
    ASSERT_TRUE(WaitForReplies([&] { return instrument->LastReceived(0xBC, 0x02)[2] == 1; }))
        << "the reading was not taken";
    SkipWhenTheReadingWasAskedAgain();
    if (IsSkipped() || HasFatalFailure())
        return;
    SkipWhenThePagesEnded(*progress, "the reading came");
    if (IsSkipped())
        return;
    // The main window is painted between pages: as it was while the
    // progress's window is there (the program takes it away before it files
    // what it kept).
    const bool changed = WaitUntil([&] {
        return MainWindowPicture().copy(panel) != before && desktop.ClientGeometry(progress->id).isValid();
    }, 1000);
    KeepPicture(desktop.Grab(), QStringLiteral("print-reading-during-pages"));
    EXPECT_FALSE(changed) << "the reading was filed while the pages were made";
    SkipWhenThePagesEnded(*progress, "the test had watched them for a second after the reading came");
    if (IsSkipped())
        return;
    EXPECT_EQ(Dialogs().size(), 1u) << DescribeWindows();

    ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
    ASSERT_TRUE(WaitForClose(progress->id)) << "Esc does not stop the pages";
    QImage after;
    const bool filed = WaitUntil([&] {
        after = MainWindowPicture();
        return after.copy(panel) != before;
    }, 10000);
    KeepPicture(after, QStringLiteral("print-reading-filed-after-pages"));
    EXPECT_TRUE(filed) << "the reading was not filed after the pages";
    EXPECT_FALSE(WaitForDialog({}, 1000)) << "a window after the pages" << DescribeWindows();
}

// The program without an instrument; the instrument plugged in once the
// progress shows: its handshake runs while the pages are made, and 仪器信息
// opens only when Esc has stopped them.
TEST_F(PrintWhileLinkedOnDesktop, AnInstrumentPluggedInWhilePagesAreMadeShowsItsInformationAfterThem)
{
    StartDesktop();
    StartProgram();
    OpenWholeMemory();
    if (HasFatalFailure())
        return;
    const auto progress = StartPages();
    ASSERT_TRUE(progress) << "no progress" << DescribeWindows();
    StartInstrument(1281);
    // The handshake asks its pieces one by one between the pages (62 round
    // trips, slow on a busy machine): it is waited for while it asks.
    ASSERT_TRUE(::WaitWhileMoving([&] { return instrument->CountReceived(0xBC, 0x19) > 0; },
                                  [&] { return instrument->received.size(); }))
        << "the handshake stopped after " << instrument->received.size() << " requests";
    WaitForHandshake();
    if (HasFatalFailure())
        return;
    SkipWhenThePagesEnded(*progress, "the handshake ended");
    if (IsSkipped())
        return;
    // Nothing opens over the progress (one list of the windows holds both).
    const bool opened = WaitUntil([&] {
        const std::vector<Window> dialogs = Dialogs();
        return dialogs.size() > 1 && std::any_of(dialogs.begin(), dialogs.end(), [&](const Window& w) {
                   return w.id == progress->id;
               });
    }, 1000);
    KeepPicture(desktop.Grab(), QStringLiteral("print-plugged-during-pages"));
    ASSERT_FALSE(opened) << "a window over the progress" << DescribeWindows();
    SkipWhenThePagesEnded(*progress, "the test had watched them for a second after the handshake");
    if (IsSkipped())
        return;

    ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
    ASSERT_TRUE(WaitForClose(progress->id)) << "Esc does not stop the pages" << DescribeWindows();
    const auto info = WaitForDialog();
    ASSERT_TRUE(info) << "no instrument information after the pages" << DescribeWindows();
    KeepPicture(desktop.Grab(), QStringLiteral("print-information-after-pages"));
    EXPECT_TRUE(info->title.contains(QStringLiteral("仪器信息"))) << info->title.toStdString();
    EXPECT_EQ(Dialogs().size(), 1u) << DescribeWindows();
    // Skipped: the program goes on.
    ASSERT_TRUE(desktop.Key({QStringLiteral("Tab"), QStringLiteral("space")}));
    EXPECT_TRUE(WaitForClose(info->id)) << DescribeWindows();
    EXPECT_TRUE(ProgramRunning());
}

} // namespace
} // namespace e2e
