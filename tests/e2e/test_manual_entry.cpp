// The manual standard entry on screens of two sizes: every layout of the
// dialog, reached with the keys a user presses, keeps the whole dialog with
// its OK and Cancel buttons inside the screen's available area.

#include "e2e_fixture.h"

namespace e2e {
namespace {

struct Step
{
    const char* name;
    QStringList keys;
};

class ManualEntryDesktop : public DesktopTest
{
protected:
    // Settings menu (Alt+S), its fifth item.
    std::optional<Window> OpenManualEntry()
    {
        if (!WaitForMainWindowFocus() || !desktop.Key({QStringLiteral("alt+s"), QStringLiteral("Down"), QStringLiteral("Down"),
                          QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}))
            return std::nullopt;
        return WaitForDialog();
    }
};

class ManualEntryOnDesktop : public ManualEntryDesktop, public ::testing::WithParamInterface<QSize>
{
protected:

    // After a key: the dialog shows the change, the window manager has given
    // the window the size it asks for, and its frame lies in the work area.
    void ExpectOnScreen(const Window& dialog, const QImage& before, const char* step)
    {
        QImage now;
        const bool changed = WaitUntil([&] {
            now = desktop.Grab(desktop.FrameGeometry(dialog.id));
            return now != before;
        }, 10000);
        ASSERT_TRUE(changed) << step << ": the dialog does not change";
        QRect frame, client;
        QSize wanted;
        const QRect area = desktop.WorkArea();
        const bool inside = WaitUntil([&] {
            frame = desktop.FrameGeometry(dialog.id);
            client = desktop.ClientGeometry(dialog.id);
            wanted = desktop.FixedSizeHint(dialog.id);
            return wanted.isValid() && client.size() == wanted && area.contains(frame);
        }, 10000);
        EXPECT_TRUE(inside) << step << ": frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                            << frame.height() << " (client " << client.width() << "x" << client.height()
                            << ", asked " << wanted.width() << "x" << wanted.height() << ") on " << area.width()
                            << "x" << area.height();
    }
};

TEST_P(ManualEntryOnDesktop, EveryLayoutStaysOnTheScreen)
{
    const QSize screen = GetParam();
    StartDesktop(screen.width(), screen.height());
    StartInstrument(1282);   // the type that takes colour standards by hand
    StartProgram();
    WaitForHandshake();
    AnswerInstrumentInformation(false);
    if (HasFatalFailure())
        return;
    const auto dialog = OpenManualEntry();
    ASSERT_TRUE(dialog) << "no manual entry dialog" << DescribeWindows();
    ASSERT_EQ(dialog->title, QStringLiteral("输入标样"));
    ASSERT_TRUE(desktop.FrameGeometry(dialog->id).isValid());

    // From the name field: the data type combo, then the test mode radios.
    const Step steps[] = {
        {"L*a*b*, SCI", {QStringLiteral("Tab"), QStringLiteral("Down")}},
        {"L*a*b*, SCE", {QStringLiteral("Tab"), QStringLiteral("Right")}},
        {"L*a*b*, SCI/SCE", {QStringLiteral("Right")}},
        {"XYZ, SCI/SCE", {QStringLiteral("shift+Tab"), QStringLiteral("Down")}},
        {"XYZ, SCE", {QStringLiteral("Tab"), QStringLiteral("Left")}},
        {"XYZ, SCI", {QStringLiteral("Left")}},
        {"reflectance, SCI", {QStringLiteral("shift+Tab"), QStringLiteral("Down")}},
        {"reflectance, SCE", {QStringLiteral("Tab"), QStringLiteral("Right")}},
        {"reflectance, SCI/SCE", {QStringLiteral("Right")}},
        {"haze and transmittance", {QStringLiteral("shift+Tab"), QStringLiteral("Home")}},
        {"reflectance, SCI/SCE again", {QStringLiteral("End")}},
    };
    for (const Step& step : steps) {
        const QImage before = desktop.Grab(desktop.FrameGeometry(dialog->id));
        ASSERT_TRUE(desktop.Key(step.keys));
        ExpectOnScreen(*dialog, before, step.name);
        if (HasFatalFailure())
            return;
        const bool docsPicture = screen.width() == 1920 && QLatin1String(step.name) == QLatin1String("reflectance, SCI/SCE");
        if (docsPicture) {
            const QImage shot = desktop.Grab(desktop.FrameGeometry(dialog->id));
            KeepPicture(shot, QStringLiteral("manual-entry-spectral-sci-sce"));
            const QString docs = qEnvironmentVariable("ORVELA_SCREENSHOTS");
            if (!docs.isEmpty()) {
                EXPECT_TRUE(shot.save(docs + QStringLiteral("/manual-entry-spectral-sci-sce.png")));
            }
        }
    }
    // Cancel closes it; the program goes on.
    ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
    EXPECT_TRUE(WaitForClose(dialog->id));
    EXPECT_TRUE(ProgramRunning());
}

// A transmittance that is no number is refused with the text that says
// what it must be; the dialog stays open for it to be corrected.
TEST_F(ManualEntryDesktop, ATransmittanceThatIsNoNumberIsRefusedWithItsRangeText)
{
    StartDesktop();
    StartProgram({.withInstrument = false});
    const auto dialog = OpenManualEntry();
    ASSERT_TRUE(dialog) << "no manual entry dialog" << DescribeWindows();
    // From the name field past the data type to the haze and the
    // transmittance field, whose text Tab selects.
    ASSERT_TRUE(desktop.Key({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab")}));
    ASSERT_TRUE(desktop.Type(QStringLiteral("abc")));
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    const auto message = WaitForDialog({dialog->id});
    ASSERT_TRUE(message) << "OK takes the entry" << DescribeWindows();
    EXPECT_TRUE(WaitForTexts(message->id, {QStringLiteral("透过率必须是一个不小于0的数")},
                             QStringLiteral("manual-entry-transmittance-no-number")))
        << "the refusal does not say what the transmittance must be";
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitForClose(message->id));
    EXPECT_TRUE(desktop.Exists(dialog->id)) << "the dialog closed";
    ASSERT_TRUE(WaitForFocus(dialog->id)) << "the dialog does not get the focus back" << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
    EXPECT_TRUE(WaitForClose(dialog->id));
    EXPECT_TRUE(ProgramRunning());
}

INSTANTIATE_TEST_SUITE_P(Screens, ManualEntryOnDesktop, ::testing::Values(QSize(1920, 1080), QSize(1366, 768), QSize(1024, 768)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

} // namespace
} // namespace e2e
