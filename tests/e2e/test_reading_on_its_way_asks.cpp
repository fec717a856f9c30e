// New, Open and the memory read on a saved document while a reading's reply
// is on its way, as a user meets it on a desktop: the reading is the
// document's, so each command asks whether to save it. 是: the save waits
// for the reading, saying so in the status bar, and writes it into the
// document's file. 否: the reading is given up with the document, and is
// filed neither into the new one nor into the records that replace it.

#include "e2e_fixture.h"
#include "EventLoopWait.h"
#include "textfind.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace e2e {
namespace {

enum class Command { New, Open, MemoryRead };

struct AskCase {
    Command command;
    bool yes;  // the question answered 是 (Alt+Y), else 否 (Alt+N)
};

std::string CaseText(const AskCase& c)
{
    static const char* const names[] = {"New", "Open", "MemoryRead"};
    return std::string(names[int(c.command)]) + (c.yes ? "AnsweredYes" : "AnsweredNo");
}
void PrintTo(const AskCase& c, std::ostream* out) { *out << CaseText(c); }

// The instrument's memory: the standard "Stored" with its sample "Stored1".
std::vector<uint8_t> MemoryWithOneStandard()
{
    sim::MemoryRecord r;
    r.first = sim::BlueSample();
    r.second = sim::BlueSample();
    r.time = 1700000000;
    return sim::OneStandardWithItsSample(r, QStringLiteral("Stored"), QStringLiteral("Stored1"));
}

// A .cpx file as the program saves it: its first standard's name and number
// of samples (-1 when the file is not so).
int SamplesOfFirstStandard(const QString& path, QString* name = nullptr)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QJsonArray standards = QJsonDocument::fromJson(f.readAll()).array();
    if (standards.isEmpty())
        return -1;
    const QJsonObject standard = standards[0].toObject();
    if (name)
        *name = standard[QStringLiteral("name")].toString();
    return int(standard[QStringLiteral("sampleList")].toArray().size());
}

class ReadingOnItsWayOnDesktop : public DesktopTest, public ::testing::WithParamInterface<AskCase>
{
protected:
    // A standard measured (F5) and saved as saved; then F6 through its name
    // dialog, its reply held: the reading is on its way.
    void SavedThenPressHeld()
    {
        StartThenPressHeld("F6", panel, blueEmpty, redEmpty,
                           [this] { ASSERT_TRUE(SaveAsClosingTheMessage(saved)) << DescribeWindows(); });
    }
    // A message comes, shows text and is closed with Enter.
    void CloseMessage(const QString& text, const QString& pictureName)
    {
        const auto message = WaitForDialog();
        ASSERT_TRUE(message) << "no message" << DescribeWindows();
        EXPECT_TRUE(WaitForTexts(message->id, {text}, pictureName)) << "the message is not " << text.toStdString();
        ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
        ASSERT_TRUE(WaitForClose(message->id));
    }
    // The reply goes out; the program has read it, and whatever it asked
    // after it (the reading's second step, when it takes the reply).
    void ReleaseAndRead(bool secondStep)
    {
        ReleaseHeldReply();
        ASSERT_TRUE(WaitForReplies([&] { return !secondStep || instrument->LastReceived(0xBC, 0x02)[2] == 1; }))
            << "the reply was not taken" << DescribeWindows();
        SkipWhenTheReadingWasAskedAgain();
    }
    // The record list shows the standard named (a memory read once the
    // instrument has sent its whole memory, without looking at the screen
    // meanwhile, which would slow the instrument in this process; however
    // long a busy machine makes the read, until no block has been answered
    // for a while); its last button (调出全部) loads every record, and Escape
    // closes it.
    void LoadAll(const Window& list, const QString& standard, bool memoryRead)
    {
        // The blocks of the memory the program reads (0 .. 98952).
        constexpr int kMemoryBlocks = 98953;
        if (memoryRead) {
            ASSERT_TRUE(::WaitWhileMoving([&] { return instrument->memoryBlocksAnswered >= kMemoryBlocks; },
                                          [&] { return instrument->memoryBlocksAnswered; }))
                << "the memory read stopped; blocks answered: " << instrument->memoryBlocksAnswered
                << DescribeWindows();
        }
        QImage shown;
        const bool listed = WaitUntil([&] {
            shown = desktop.Grab(desktop.ClientGeometry(list.id));
            return FindText(shown, standard, ListFont()).has_value();
        });
        KeepPicture(shown, QStringLiteral("on-its-way-record-list"));
        ASSERT_TRUE(listed) << "the record list shows no record; memory blocks answered: "
                            << instrument->memoryBlocksAnswered << DescribeWindows();
        ASSERT_TRUE(desktop.Key({QStringLiteral("shift+Tab"), QStringLiteral("space"), QStringLiteral("Escape")}));
        ASSERT_TRUE(WaitForClose(list.id)) << "the record list stays";
    }

    const QString saved = documentsPath() + QStringLiteral("/saved.cpx");
    QRect panel;
    int blueEmpty = 0, redEmpty = 0;
};

// A saved document (a standard), F6 with its reply held, then Ctrl+N,
// Ctrl+O or 数据传输 > 获取仪器数据: the question comes. 是: the status bar
// says the save waits for the measurement, nothing is written until the
// reply has come, and the document's file then holds the sample (Open's
// file dialog and the record list are then left with Escape). 否: New
// empties the document and nothing follows the reply; Open (a file chosen)
// and the memory read load their records, the reply coming while their
// dialog is open, and the records loaded are the document's alone.
TEST_P(ReadingOnItsWayOnDesktop, ASavedDocumentAsksYesWritesTheReadingIntoItsFileNoGivesItUp)
{
    const AskCase c = GetParam();
    const QString suffix = QString::fromStdString(CaseText(c));
    const QString archive = documentsPath() + QStringLiteral("/film.cpx");
    ASSERT_TRUE(WriteFile(archive, ColourArchive(1)));
    SavedThenPressHeld();
    if (HasFatalFailure())
        return;
    if (c.command == Command::MemoryRead)
        instrument->memory = MemoryWithOneStandard();

    ASSERT_TRUE(WaitForMainWindowFocus());
    ASSERT_TRUE(desktop.Key(c.command == Command::New    ? QStringList{QStringLiteral("ctrl+n")}
                            : c.command == Command::Open ? QStringList{QStringLiteral("ctrl+o")}
                                                         : QStringList{QStringLiteral("alt+t"), QStringLiteral("Return")}));
    const auto question = WaitForDialog();
    ASSERT_TRUE(question) << "nothing opened" << DescribeWindows();
    ASSERT_EQ(question->title.toStdString(), std::string("提示")) << "no question first" << DescribeWindows();
    EXPECT_TRUE(WaitForTexts(question->id, {QStringLiteral("保存")}, QStringLiteral("on-its-way-question-") + suffix));
    ASSERT_TRUE(desktop.Key(QString::fromLatin1(c.yes ? "alt+y" : "alt+n")));
    ASSERT_TRUE(WaitForClose(question->id));

    if (c.yes) {
        // The save waits for the reading, and says so; nothing is written yet.
        EXPECT_TRUE(WaitForTexts(mainWindow.id, {QStringLiteral("正在等待测量结果")},
                                 QStringLiteral("on-its-way-save-waits-") + suffix))
            << "the window does not say that the save waits" << DescribeWindows();
        EXPECT_TRUE(Dialogs().empty()) << "a window before the reading came" << DescribeWindows();
        EXPECT_EQ(SamplesOfFirstStandard(saved), 0) << "written before the reading came";
        ReleaseAndRead(true);
        if (IsSkipped() || HasFatalFailure())
            return;
        CloseMessage(QStringLiteral("保存成功"), QStringLiteral("on-its-way-saved-") + suffix);
        if (HasFatalFailure())
            return;
        if (c.command != Command::New) {
            // Open's file dialog, the memory read's record list: left.
            const auto next = WaitForDialog();
            ASSERT_TRUE(next) << "no dialog after the save" << DescribeWindows();
            ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
            ASSERT_TRUE(WaitForClose(next->id));
        }
        EXPECT_EQ(SamplesOfFirstStandard(saved), 1) << "the reading is not in the document's file";
        EXPECT_FALSE(WaitForDialog({}, 1000)) << "a window after the command" << DescribeWindows();
        EXPECT_TRUE(ProgramRunning());
        return;
    }

    EXPECT_EQ(SamplesOfFirstStandard(saved), 0);
    if (c.command == Command::New) {
        // The new document is empty; the reply comes and nothing follows it
        // (had it been taken, its second step would be asked at once).
        ReleaseAndRead(false);
        if (IsSkipped() || HasFatalFailure())
            return;
        EXPECT_FALSE(WaitUntil([&] { return instrument->LastReceived(0xBC, 0x02)[2] == 1 || !Dialogs().empty(); }, 2000))
            << DescribeWindows();
        const QImage picture = MainWindowPicture();
        KeepPicture(picture, QStringLiteral("on-its-way-given-up-") + suffix);
        EXPECT_EQ(CountPixels(picture, kTargetBlue, panel), blueEmpty) << "the new document shows a record";
        EXPECT_EQ(CountPixels(picture, kSampleRed, panel), redEmpty) << "the reading was filed into the new document";
        EXPECT_TRUE(ProgramRunning());
        return;
    }

    // The reply comes while Open's file dialog or the memory read's record
    // list is open; then the file is chosen, and everything loaded.
    std::optional<Window> list = WaitForDialog();
    ASSERT_TRUE(list) << "no dialog after 否" << DescribeWindows();
    ReleaseAndRead(true);
    if (IsSkipped() || HasFatalFailure())
        return;
    if (c.command == Command::Open) {
        ASSERT_TRUE(desktop.Type(archive));
        ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
        ASSERT_TRUE(WaitForClose(list->id));
        list = WaitForDialog();
        ASSERT_TRUE(list) << "no record list" << DescribeWindows();
    }
    const QString standard = c.command == Command::Open ? QStringLiteral("Film A") : QStringLiteral("Stored");
    LoadAll(*list, standard, c.command == Command::MemoryRead);
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(WaitForDialog({}, 1000)) << "a window after the load" << DescribeWindows();
    KeepPicture(MainWindowPicture(), QStringLiteral("on-its-way-given-up-") + suffix);

    // The document holds the records loaded and nothing else.
    const QString check = documentsPath() + QStringLiteral("/check.cpx");
    ASSERT_TRUE(SaveAsClosingTheMessage(check)) << DescribeWindows();
    QString name;
    EXPECT_EQ(SamplesOfFirstStandard(check, &name), 1) << "the reading was filed among the records loaded";
    EXPECT_EQ(name, standard);
    EXPECT_TRUE(ProgramRunning());
}

INSTANTIATE_TEST_SUITE_P(Commands, ReadingOnItsWayOnDesktop,
                         ::testing::Values(AskCase{Command::New, true}, AskCase{Command::New, false},
                                           AskCase{Command::Open, true}, AskCase{Command::Open, false},
                                           AskCase{Command::MemoryRead, true}, AskCase{Command::MemoryRead, false}),
                         [](const ::testing::TestParamInfo<AskCase>& info) { return CaseText(info.param); });

} // namespace
} // namespace e2e
