// A haze reading asked while its link's handshake still gathers the
// instrument's calibration table, then New with its question answered 是, as
// a user meets it on a desktop. The save waits for the reading, the reading
// for the table; what the link tells (the table among it) is kept from the
// document while New runs. The file holds the reading computed with the
// table of the link it was asked on: after the instrument was plugged in
// again with other coefficients, the new ones; on the program's first link,
// the table that came on it. New then goes on to an empty document.
//
// A haze-only type 1285 under ASTM, one specimen throughout: below a haze of
// 35 the instrument's correction multiplies the haze by its a1.

#include "e2e_fixture.h"
#include "EventLoopWait.h"
#include "slow_table.h"
#include "textfind.h"

#include "LusArchive.h"
#include "SourceColor.h"

#include <QFile>

#include <algorithm>

namespace e2e {
namespace {

// The coefficients of the two instruments.
constexpr float kFirstA1 = 2.0f, kSecondA1 = 3.0f;

class ReadingWithItsLinkTable : public DesktopTest
{
protected:
    // A type 1285 whose table corrects with a1.
    void StartInstrumentCorrecting(float a1)
    {
        StartInstrument(1285);
        CorrectHazeBy(*instrument, a1);
    }
    // Every piece of the table the instrument is asked for next comes late,
    // counted from here.
    void SlowTable()
    {
        tableAsked = instrument->CountReceived(0xBC, 0x20);
        referencesAsked = instrument->CountReceived(0xBC, 0x19);
        e2e::SlowTable(*instrument);
    }
    // The instrument was asked for the slow table's last piece: its answer
    // may be on its way to the program.
    bool LastPieceAsked() const { return instrument->CountReceived(0xBC, 0x20) >= tableAsked + kTablePieces; }
    // The program asked for the reference data that follows the table: it
    // has the whole table, and the reading asked meanwhile waits no more.
    bool TableCame() const { return instrument->CountReceived(0xBC, 0x19) > referencesAsked; }

    float HazeWith(float a1) const { return e2e::HazeWith(*instrument, a1); }
    QString ListedWith(float a1) const { return e2e::ListedWith(*instrument, a1); }

    // key, the haze calibration first when it asks for it (Enter starts it,
    // its dialog closes when it is done), then its name dialog taken with
    // Enter: the reading is asked.
    void PressThroughCalibrationAndName(const char* key)
    {
        ASSERT_TRUE(WaitForMainWindowFocus()) << DescribeWindows();
        ASSERT_TRUE(desktop.Key(QString::fromLatin1(key)));
        for (;;) {
            const auto dialog = WaitForDialog();
            ASSERT_TRUE(dialog) << "no name dialog after " << key << DescribeWindows();
            ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
            ASSERT_TRUE(WaitForClose(dialog->id)) << dialog->title.toStdString() << DescribeWindows();
            if (dialog->title == QStringLiteral("名称"))
                return;
        }
    }

    // Ctrl+N, its question answered 是 while the table still comes (skipped
    // when it came first); typed, when not empty, into the save dialog that
    // follows. The save waits for the reading (the status bar says so, seen
    // when the test could look while the table came), and says that it
    // saved: closed with Enter.
    void NewSavingWhileTheTableComes(const QString& typed)
    {
        ASSERT_TRUE(WaitForMainWindowFocus()) << DescribeWindows();
        ASSERT_TRUE(desktop.Key(QStringLiteral("ctrl+n")));
        const auto question = WaitForDialog();
        ASSERT_TRUE(question) << "no question after Ctrl+N" << DescribeWindows();
        // From here on the program keeps the table from the document.
        RecordProperty("table_pieces_left_at_the_question",
                       tableAsked + kTablePieces - instrument->CountReceived(0xBC, 0x20));
        if (LastPieceAsked())
            GTEST_SKIP() << "the table's last piece was asked before New's question opened: the machine was too "
                            "busy for this test";
        ASSERT_TRUE(desktop.Key(QStringLiteral("alt+y")));
        ASSERT_TRUE(WaitForClose(question->id));
        if (!typed.isEmpty()) {
            const auto files = WaitForDialog();
            ASSERT_TRUE(files) << "no save dialog" << DescribeWindows();
            ASSERT_TRUE(desktop.Type(typed));
            ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
            ASSERT_TRUE(WaitForClose(files->id)) << "the save dialog stays" << DescribeWindows();
        }

        // The program has begun the save once it answers two pings; a
        // picture taken before the reference data was asked is taken while
        // the save waits, and the reading with it.
        ASSERT_TRUE(desktop.Ping(mainWindow.id) && desktop.Ping(mainWindow.id));
        const QStringList waiting = {QStringLiteral("正在等待测量结果…"),
                                     QStringLiteral("正在读取仪器数据，测量稍后开始…")};
        QImage shown;
        bool seen = false;
        int looksWhileWaiting = 0;
        std::optional<Window> saved;
        const bool came = WaitWhileMoving(
            [&] {
                if (!seen && !TableCame()) {
                    shown = MainWindowPicture();
                    seen = std::all_of(waiting.begin(), waiting.end(), [&](const QString& text) {
                        return FindText(shown, text, ListFont()).has_value();
                    });
                    QCoreApplication::processEvents();
                    if (!TableCame())
                        ++looksWhileWaiting;
                }
                for (const Window& w : Dialogs())
                    if (FocusIsOn(w.id))
                        saved = w;
                return saved.has_value();
            },
            [this] { return instrument->received.size(); });
        if (!shown.isNull())
            KeepPicture(shown, Picture(u"save-waits"));
        ASSERT_TRUE(came) << "no message after the save; the table stopped coming at its piece "
                          << instrument->CountReceived(0xBC, 0x20) - tableAsked << DescribeWindows();
        RecordProperty("looks_while_the_save_waits", looksWhileWaiting);
        RecordProperty("save_wait_seen", seen);
        if (looksWhileWaiting >= 2) {
            EXPECT_TRUE(seen) << "the status bar does not say that the save and the reading wait; looked at it "
                              << looksWhileWaiting << " times while the table came";
        }
        EXPECT_TRUE(WaitForTexts(saved->id, {QStringLiteral("保存成功")}, Picture(u"saved")))
            << "the message does not say that the file was saved" << DescribeWindows();
        ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
        ASSERT_TRUE(WaitForClose(saved->id));

        // The reading went out once the table had come.
        const auto& received = instrument->received;
        EXPECT_GT(IndexOf(received, 0xBD, 0x02, true), IndexOf(received, 0xBC, 0x20, true))
            << "the reading was asked before the table's last piece";
    }

    // New went on: the main window's title names no file, and the result
    // list no longer shows what was listed (listed).
    void ExpectAnEmptyDocument(const QString& fileName, const QString& listed)
    {
        ASSERT_TRUE(WaitForMainWindowFocus()) << DescribeWindows();
        EXPECT_TRUE(WaitUntil([&] { return !MainTitle().contains(fileName); }))
            << "the title still names the file: " << MainTitle().toStdString();
        QImage picture;
        EXPECT_TRUE(WaitUntil([&] {
            picture = MainWindowPicture();
            return !FindText(picture, listed, ListFont());
        })) << "the result list still shows " << listed.toStdString();
        KeepPicture(picture, Picture(u"new-document"));
        EXPECT_TRUE(Dialogs().empty()) << DescribeWindows();
        EXPECT_TRUE(ProgramRunning());
    }

    // The main window's title as the window manager shows it.
    QString MainTitle() const
    {
        for (const Window& w : desktop.Windows())
            if (w.id == mainWindow.id)
                return w.title;
        return {};
    }

    // A picture's name: the test's, then what it shows.
    static QString Picture(const char16_t* what)
    {
        return QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()) + u'-'
               + QString::fromUtf16(what);
    }

    static bool Read(const QString& path, LusArchive::Contents* saved)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && LusArchive::Parse(file.readAll(), saved);
    }

    int tableAsked = 0, referencesAsked = 0;
};

// Type 1285, coefficients a1 2: F5 (校正 from the instrument information),
// STD; Save As doc.lus. Plugged in again with a1 3, its table slow: F6
// (校正, its name) while the table comes, the status bar saying that the
// reading waits; at once Ctrl+N, 是: the file holds the standard with the
// first instrument's correction and P1 with the second's.
TEST_F(ReadingWithItsLinkTable, ASampleAskedWhileTheReplugsTableComesIsSavedBeforeNewWithThatTable)
{
    const QString path = documentsPath() + QStringLiteral("/doc.lus");
    StartDesktop();
    StartInstrumentCorrecting(kFirstA1);
    ASSERT_NE(ListedWith(kFirstA1), ListedWith(kSecondA1));
    StartProgram();
    if (HasFatalFailure())
        return;
    WaitForHandshake();
    AnswerInstrumentInformation(true);
    if (HasFatalFailure())
        return;
    Measure("F5");
    if (HasFatalFailure())
        return;
    const QString standardListed = ListedWith(kFirstA1);
    ASSERT_TRUE(WaitForTexts(mainWindow.id, {standardListed}, Picture(u"standard")))
        << "the standard is not listed with the haze " << standardListed.toStdString() << DescribeWindows();
    ASSERT_TRUE(SaveAsClosingTheMessage(path)) << DescribeWindows();
    EXPECT_TRUE(WaitUntil([&] { return MainTitle().contains(QStringLiteral("doc.lus")); }))
        << "the title does not name the file: " << MainTitle().toStdString();

    // The cable out; the instrument comes back with other coefficients.
    instrument->Vanish();
    ASSERT_TRUE(WaitForTexts(mainWindow.id, {QStringLiteral("未连接")}, Picture(u"unplugged")))
        << "the program did not see the instrument go" << DescribeWindows();
    CorrectHazeBy(*instrument, kSecondA1);
    SlowTable();
    ASSERT_TRUE(instrument->Return());
    ASSERT_TRUE(WaitUntil([&] { return instrument->CountReceived(0xBC, 0x20) > tableAsked; }))
        << "no handshake after the replug" << DescribeWindows();
    PressThroughCalibrationAndName("F6");
    if (HasFatalFailure())
        return;
    NewSavingWhileTheTableComes({});
    if (IsSkipped() || HasFatalFailure())
        return;

    LusArchive::Contents saved;
    ASSERT_TRUE(Read(path, &saved)) << "the file cannot be read";
    ASSERT_EQ(saved.standards.size(), 1u);
    ASSERT_EQ(saved.samples.size(), 1u) << "P1 is not in the file";
    EXPECT_NEAR(saved.standards[0]->m_fHaze[1], HazeWith(kFirstA1), 0.005);
    EXPECT_NEAR(saved.samples[0]->m_fHaze[1], HazeWith(kSecondA1), 0.005)
        << "P1 is not computed with the correction of the instrument it was measured with (first instrument's "
        << HazeWith(kFirstA1) << ", none " << HazeWith(0.0f) << ")";
    EXPECT_EQ(instrument->CountReceived(0xBD, 0x02), 2) << "the standard's reading and P1's";
    ExpectAnEmptyDocument(QStringLiteral("doc.lus"), standardListed);
}

// The program's first link, the table slow from the start: 校正 from the
// instrument information, F5 (its name) while the table comes; at once
// Ctrl+N, 是, a file named in the save dialog: the standard is written with
// the table's correction.
TEST_F(ReadingWithItsLinkTable, AStandardAskedWhileTheFirstLinksTableComesIsSavedBeforeNewWithThatTable)
{
    const QString path = documentsPath() + QStringLiteral("/first.lus");
    StartDesktop();
    StartInstrumentCorrecting(kFirstA1);
    SlowTable();
    ASSERT_NE(ListedWith(kFirstA1), ListedWith(0.0f));
    StartProgram();
    if (HasFatalFailure())
        return;
    // The instrument information comes with the device information, before
    // the table.
    AnswerInstrumentInformation(true);
    if (HasFatalFailure())
        return;
    PressThroughCalibrationAndName("F5");
    if (HasFatalFailure())
        return;
    NewSavingWhileTheTableComes(path);
    if (IsSkipped() || HasFatalFailure())
        return;

    LusArchive::Contents saved;
    ASSERT_TRUE(Read(path, &saved)) << "the file cannot be read";
    ASSERT_EQ(saved.standards.size(), 1u) << "the standard is not in the file";
    EXPECT_TRUE(saved.samples.empty());
    EXPECT_NEAR(saved.standards[0]->m_fHaze[1], HazeWith(kFirstA1), 0.005)
        << "the standard is not computed with the table of its link (none: " << HazeWith(0.0f) << ")";
    ExpectAnEmptyDocument(QStringLiteral("first.lus"), ListedWith(kFirstA1));
}

} // namespace
} // namespace e2e
