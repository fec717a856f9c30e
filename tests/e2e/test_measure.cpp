// F5 and F6 against the simulator as a user presses them, and what the
// spectral panel then shows on the screen: the blue Target curve, then also
// the red Sample curve.

#include "e2e_fixture.h"

#include <algorithm>

namespace e2e {
namespace {

constexpr QRgb kTargetBlue = 0x0000FF;
constexpr QRgb kSampleRed = 0xFF0000;

// The spectral panel: 300 x 210 pixels at x = 520 of the view, which starts
// at the main window's left edge below the toolbar. Its legend ("Target" in
// blue, "Sample" in red) is drawn from the start and places it vertically.
QRect SpectralPanel(const QImage& window)
{
    const QRect column(520, 0, 300, window.height() / 2);
    const QRect legend = BoundsOf(window, kTargetBlue, column).united(BoundsOf(window, kSampleRed, column));
    if (legend.isEmpty())
        return QRect();
    return QRect(520, std::max(0, legend.top() - 30), 300, 210);
}

class MeasureOnDesktop : public DesktopTest, public ::testing::WithParamInterface<int>
{
protected:
    // F5 or F6 as a user goes through it: the haze calibration the first
    // time (Enter starts it, the dialog closes when it is done), the name
    // dialog (Enter takes the proposed name), then the reading.
    void Measure(const char* key)
    {
        const int readingsBefore = instrument->readingIndex;
        ASSERT_TRUE(WaitForMainWindowFocus()) << "the main window has no focus" << DescribeWindows();
        ASSERT_TRUE(desktop.Key(QString::fromLatin1(key)));
        std::vector<uint32_t> seen;
        while (instrument->readingIndex == readingsBefore) {
            std::optional<Window> dialog;
            ASSERT_TRUE(WaitUntil([&] {
                for (const Window& w : Dialogs())
                    if (std::find(seen.begin(), seen.end(), w.id) == seen.end())
                        dialog = w;
                return dialog || instrument->readingIndex != readingsBefore;
            })) << "neither a dialog nor a reading after " << key << DescribeWindows();
            if (!dialog)
                break;
            seen.push_back(dialog->id);
            ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
            ASSERT_TRUE(WaitForClose(dialog->id)) << dialog->title.toStdString();
        }
        // The reading (taken at its first step) is filed once the program
        // has asked for its second step and taken the reply.
        ASSERT_TRUE(WaitUntil([this] {
            return instrument->LastReceived(0xBC, 0x02)[2] == 1 && instrument->Unread() == 0;
        }));
    }
};

TEST_P(MeasureOnDesktop, TargetAndSampleCurvesAppearInTheSpectralPanel)
{
    const int type = GetParam();
    StartDesktop();
    StartInstrument(type);
    StartProgram();
    WaitForHandshake();
    AnswerInstrumentInformation(true);
    if (HasFatalFailure())
        return;
    // The panels are laid out once the main window has been shown.
    QImage before;
    QRect panel;
    ASSERT_TRUE(WaitUntil([&] {
        before = MainWindowPicture();
        panel = SpectralPanel(before);
        return panel.isValid();
    })) << "no spectral panel";
    KeepPicture(before, QStringLiteral("measure-%1-start").arg(type));
    const int blueBefore = CountPixels(before, kTargetBlue, panel);
    const int redBefore = CountPixels(before, kSampleRed, panel);

    // A curve over 400..700 nm: well over a hundred pixels of its colour,
    // spread over most of the plot's width.
    const auto curve = [&](const QImage& picture, QRgb colour, int before) {
        const QRect box = BoundsOf(picture, colour, panel);
        return CountPixels(picture, colour, panel) > before + 100 && box.width() > 150;
    };
    QImage after;
    Measure("F5");
    if (HasFatalFailure())
        return;
    // The panel repaints when the event loop comes round to it.
    const bool blue = WaitUntil([&] {
        after = MainWindowPicture();
        return curve(after, kTargetBlue, blueBefore);
    }, 10000);
    KeepPicture(after, QStringLiteral("measure-%1-target").arg(type));
    EXPECT_TRUE(blue) << "no Target curve in the spectral panel after F5";

    Measure("F6");
    if (HasFatalFailure())
        return;
    const bool red = WaitUntil([&] {
        after = MainWindowPicture();
        return curve(after, kSampleRed, redBefore) && curve(after, kTargetBlue, blueBefore);
    }, 10000);
    KeepPicture(after, QStringLiteral("measure-%1-sample").arg(type));
    EXPECT_TRUE(red) << "no Sample curve beside the Target curve after F6";
    // The picture of the main window for the README and the manual.
    const QString docs = qEnvironmentVariable("ORVELA_SCREENSHOTS");
    if (red && type == 1286 && !docs.isEmpty())
        EXPECT_TRUE(desktop.Grab(desktop.FrameGeometry(mainWindow.id)).save(docs + QStringLiteral("/main-window.png")));
    EXPECT_TRUE(ProgramRunning());
}

INSTANTIATE_TEST_SUITE_P(Types, MeasureOnDesktop, ::testing::Values(1281, 1286));

} // namespace
} // namespace e2e
