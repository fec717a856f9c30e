// A reading asked while the link's handshake still gathers the instrument's
// calibration table, as a user meets it on a desktop: a haze-only type 1285
// whose table corrects haze, every piece of the table slow (within the
// handshake's wait). The instrument information comes once the device
// information is read; calibrating from it and pressing F5 take less time
// than the table does. The reading waits for the table, the status bar
// saying so, goes out once the handshake has ended, and the standard is
// listed with this instrument's correction.

#include "e2e_fixture.h"
#include "EventLoopWait.h"
#include "slow_table.h"
#include "textfind.h"

namespace e2e {
namespace {

using PressWaitsForHandshakeOnDesktop = DesktopTest;

TEST_F(PressWaitsForHandshakeOnDesktop, AStandardMeasuredWhileTheTableComesIsListedWithItsCorrection)
{
    const QString waiting = QStringLiteral("正在读取仪器数据，测量稍后开始…");
    const QString connected = QStringLiteral("USB已经连接");
    StartDesktop();
    StartInstrument(1285);
    // The instrument doubles the haze.
    CorrectHazeBy(*instrument, 2.0f);
    SlowTable(*instrument);
    // The specimen's haze as the list shows it, with the table and without.
    const QString corrected = ListedWith(*instrument, 2.0f), uncorrected = ListedWith(*instrument, 0.0f);
    ASSERT_NE(corrected, uncorrected) << "the table corrects nothing";

    StartProgram();
    if (HasFatalFailure())
        return;
    // The instrument information comes with the device information, before
    // the table: the haze calibration from there.
    AnswerInstrumentInformation(true);
    if (HasFatalFailure())
        return;
    PressThroughTheName("F5");
    if (HasFatalFailure())
        return;
    if (instrument->CountReceived(0xBC, 0x19) > 0)
        GTEST_SKIP() << "the whole table had come (the reference data was asked) before the name dialog closed, "
                     << instrument->CountReceived(0xBC, 0x20) << " table requests: the machine was too busy for "
                     << "this test";
    // The program has taken the name (and asked the reading) once it
    // answers two pings.
    ASSERT_TRUE(desktop.Ping(mainWindow.id) && desktop.Ping(mainWindow.id));
    const int piecesAtPress = instrument->CountReceived(0xBC, 0x20);
    const auto tableAskedAgain = [this] { return instrument->CountReceived(0xBC, 0x20) > kTablePieces; };

    // Until the table's last piece has come (the reference data is asked
    // after it) the reading waits, and the status bar says so. A picture
    // counts as taken while the reading waits when the instrument had not
    // been asked for the reference data once it was taken.
    QImage shown;
    bool seen = false;
    int looksWhileWaiting = 0;
    const bool tableCame = WaitWhileMoving(
        [&] {
            if (!seen) {
                shown = MainWindowPicture();
                seen = FindText(shown, waiting, ListFont()).has_value();
                QCoreApplication::processEvents();
                if (!seen && instrument->CountReceived(0xBC, 0x19) == 0)
                    ++looksWhileWaiting;
            }
            return instrument->CountReceived(0xBC, 0x19) > 0;
        },
        [this] { return instrument->received.size(); });
    KeepPicture(shown, QStringLiteral("press-waits-for-handshake-waiting"));
    // The first picture may come before the status bar was drawn again.
    if (!seen && (looksWhileWaiting < 2 || tableAskedAgain()))
        GTEST_SKIP() << "the table came before the status bar could be looked at twice, or a piece of it was asked "
                     << "again (" << piecesAtPress << " table requests at the press, "
                     << instrument->CountReceived(0xBC, 0x20) << " in all): the machine was too busy for this test";
    EXPECT_TRUE(seen) << "the status bar does not say that the reading waits; looked at it " << looksWhileWaiting
                      << " times while the table came, from its piece " << piecesAtPress << DescribeWindows();

    // The handshake ends, then the reading is asked and taken.
    ASSERT_TRUE(tableCame) << "the table stopped coming at its piece " << instrument->CountReceived(0xBC, 0x20)
                           << DescribeWindows();
    ASSERT_TRUE(WaitForReplies([&] { return instrument->CountReceived(0xBD, 0x02) > 0; }))
        << "no reading asked" << DescribeWindows();
    if (tableAskedAgain())
        GTEST_SKIP() << "a table piece was asked again (its answer came later than the handshake's wait): the "
                        "machine was too busy for this test";
    const auto& received = instrument->received;
    const int reading = IndexOf(received, 0xBD, 0x02);
    EXPECT_GT(reading, IndexOf(received, 0xBC, 0x20, true)) << "the reading was asked before the table's last piece";
    EXPECT_GT(reading, IndexOf(received, 0xBC, 0x19)) << "the reading was asked before the reference data";
    EXPECT_EQ(instrument->CountReceived(0xBD, 0x02), 1);

    EXPECT_TRUE(WaitForTexts(mainWindow.id, {connected, corrected}, QStringLiteral("press-waits-for-handshake-filed")))
        << "the status bar does not say that the instrument is connected, or the standard is not listed with "
        << "the haze " << corrected.toStdString() << DescribeWindows();
    const QImage filed = MainWindowPicture();
    EXPECT_FALSE(FindText(filed, waiting, ListFont())) << "the status bar still says that the reading waits";
    EXPECT_FALSE(FindText(filed, uncorrected, ListFont()))
        << "the standard is listed with the uncorrected haze " << uncorrected.toStdString();
    EXPECT_TRUE(Dialogs().empty()) << DescribeWindows();
    EXPECT_TRUE(ProgramRunning());
}

} // namespace
} // namespace e2e
