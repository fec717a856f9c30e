// F5 and F6 against the simulator as a user presses them, and what the
// spectral panel then shows on the screen: the blue Target curve, then also
// the red Sample curve.

#include "e2e_fixture.h"

namespace e2e {
namespace {

class MeasureOnDesktop : public DesktopTest, public ::testing::WithParamInterface<int>
{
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
    if (red && type == 1286 && !docs.isEmpty()) {
        EXPECT_TRUE(desktop.Grab(desktop.FrameGeometry(mainWindow.id)).save(docs + QStringLiteral("/main-window.png")));
    }
    EXPECT_TRUE(ProgramRunning());
}

INSTANTIATE_TEST_SUITE_P(Types, MeasureOnDesktop, ::testing::Values(1281, 1286));

} // namespace
} // namespace e2e
