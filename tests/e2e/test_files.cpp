// Files as a user opens and saves them: Ctrl+O and Ctrl+S, the toolkit's file
// dialog with a typed name, the program's questions and messages.

#include "e2e_fixture.h"
#include "textfind.h"

#include "Haze.h"
#include "LusArchive.h"
#include "RecordContext.h"
#include "SourceColor.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QTranslator>

namespace e2e {
namespace {

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The toolkit's own text in Simplified Chinese, as its translation gives it.
QString ToolkitChinese(const char* context, const char* text)
{
    QTranslator t;
    if (!t.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return QString();
    return t.translate(context, text);
}

class FilesOnDesktop : public DesktopTest
{
protected:
    void LoadOfAnIsoStandardIsRefused(bool linkUp);

    // The program linked to a type 1286 on the desktop, past the instrument
    // information (skipped).
    void StartLinkedProgram()
    {
        StartDesktop();
        StartInstrument(1286);
        StartProgram();
        WaitForHandshake();
        AnswerInstrumentInformation(false);
    }

    // The program linked to a type 1286 that corrects ASTM haze (2 h below
    // 35 %), not ISO haze, and serves a film of low haze, where the
    // correction tells the two standards apart; its haze calibration run
    // from the instrument information.
    void StartOnAFilmOfLowHaze()
    {
        StartDesktop();
        StartInstrument(1286);
        instrument->calParams.m_fK[0] = 1.0f;
        instrument->calParams.m_fA1[0] = 2.0f;
        const sim::Spectrum white = sim::WhiteTile();
        instrument->readings = {{sim::Scaled(white, 0.8f, 0.0f), sim::Scaled(white, 0.0f, 6.0f)}};
        StartProgram();
        WaitForHandshake();
        AnswerInstrumentInformation(true);
    }
    // The film's haze and total transmittance under illuminant A (the
    // list's first) as the list shows them, measured under a standard (0
    // ASTM, 1 ISO).
    QStringList FilmValues(int standard) const
    {
        RecordContext& ctx = GetRecordContext();
        ctx.m_nMeasureMethod = 1;
        ctx.m_nHazeMode = 1;
        ctx.m_nHazeStandard = standard;
        ctx.m_nModelCode = 1286;
        ctx.m_calParams = instrument->calParams;
        const auto t1 = sim::AsReceivedVisible(instrument->calStep0), t3 = sim::AsReceivedVisible(instrument->calStep1);
        const auto t2 = sim::AsReceivedVisible(instrument->readings[0].first);
        const auto t4 = sim::AsReceivedVisible(instrument->readings[0].second);
        const CSourceColor r(0, t2.data(), t4.data(), t1.data(), t3.data(), 0, QStringLiteral("expected"));
        return QStringList{QString::asprintf("%.2f", double(r.m_fHaze[0])),
                           QString::asprintf("%.2f", double(r.m_fTotalTrans[0]))};
    }
    // Settings (Alt+S), its third item: 测试标准; the ASTM button has the
    // focus, Right chooses ISO, Enter is OK. The prompt about the cover that
    // follows is answered with coverKey.
    void ChooseIso(const char* coverKey)
    {
        ASSERT_TRUE(WaitForMainWindowFocus());
        ASSERT_TRUE(desktop.Key({QStringLiteral("alt+s"), QStringLiteral("Down"), QStringLiteral("Down"),
                                 QStringLiteral("Return")}));
        const auto settings = WaitForDialog();
        ASSERT_TRUE(settings) << "no 测试标准 dialog" << DescribeWindows();
        ASSERT_TRUE(WaitForTexts(settings->id, {QStringLiteral("ISO")}, QStringLiteral("test-standard-dialog")));
        ASSERT_TRUE(WaitForFocus(settings->id));
        ASSERT_TRUE(desktop.Key({QStringLiteral("Right"), QStringLiteral("Return")}));
        ASSERT_TRUE(WaitForClose(settings->id));
        const auto cover = WaitForDialog();
        ASSERT_TRUE(cover) << "no prompt after ISO was chosen" << DescribeWindows();
        ASSERT_TRUE(WaitForFocus(cover->id));
        ASSERT_TRUE(desktop.Key(QString::fromLatin1(coverKey)));
        ASSERT_TRUE(WaitForClose(cover->id));
    }

    // The program's windows that are neither the main window nor in skip.
    std::optional<Window> NewDialog(const std::vector<uint32_t>& skip) const
    {
        for (const Window& w : Dialogs())
            if (std::find(skip.begin(), skip.end(), w.id) == skip.end())
                return w;
        return std::nullopt;
    }
};

TEST_F(FilesOnDesktop, AnArchiveOpenedWithoutCalibrationShowsItsStoredHazeInAChineseFileDialog)
{
    const QString archive = documentsPath() + QStringLiteral("/film.cpx");
    ASSERT_TRUE(WriteFile(archive, ColourArchive(2)));
    StartLinkedProgram();
    if (HasFatalFailure())
        return;

    QString title;
    OpenArchive(archive, &title);
    if (HasFatalFailure())
        return;
    // The toolkit's dialog speaks the program's language.
    const QString open = ToolkitChinese("QFileDialog", "Open");
    ASSERT_FALSE(open.isEmpty() || open == u"Open") << "no Chinese translation of the toolkit installed";
    EXPECT_EQ(title.toStdString(), open.toStdString()) << "the file dialog is not in Chinese";

    QImage shown;
    const bool found = WaitUntil([&] {
        shown = MainWindowPicture();
        return FindText(shown, QStringLiteral("79.58"), ListFont()) && FindText(shown, QStringLiteral("20.29"), ListFont());
    }, 10000);
    KeepPicture(shown, QStringLiteral("archive-opened"));
    // The list shows the file's records (their names found the same way).
    ASSERT_TRUE(FindText(shown, QStringLiteral("Film A"), ListFont())) << "the archive's records are not listed";
    EXPECT_TRUE(found) << "the stored Haze 79.58 / Total Trans 20.29 are not shown";
}

// Reading the instrument's memory into unsaved records asks the question of
// New and Open first; Cancel reads nothing and keeps the records.
TEST_F(FilesOnDesktop, AMemoryReadAsksBeforeItCanReplaceUnsavedRecordsAndCancelKeepsThem)
{
    const QString archive = documentsPath() + QStringLiteral("/film.cpx");
    ASSERT_TRUE(WriteFile(archive, ColourArchive(2)));
    StartLinkedProgram();
    if (HasFatalFailure())
        return;
    // The loaded records are the document's, not yet saved anywhere else.
    OpenArchive(archive);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitForMainWindowFocus());

    // Data transfer (Alt+T), its first item: get the instrument's data.
    ASSERT_TRUE(desktop.Key({QStringLiteral("alt+t"), QStringLiteral("Return")}));
    const auto question = WaitForDialog();
    ASSERT_TRUE(question) << "nothing opened" << DescribeWindows();
    // The prompt's caption, not the record list's "取数据".
    ASSERT_EQ(question->title.toStdString(), std::string("提示")) << "no question first";
    ASSERT_TRUE(WaitForTexts(question->id, {QStringLiteral("保存")}, QStringLiteral("memory-read-question")))
        << "the prompt is not the save question";
    EXPECT_EQ(instrument->CountReceived(0xBB, 0x03), 0) << "the read started before the answer";

    // Cancel: the question closes, no record list follows, the instrument
    // is asked for nothing and the records stay listed.
    ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
    ASSERT_TRUE(WaitForClose(question->id));
    EXPECT_FALSE(WaitForDialog({}, 1500)) << "a window opened after Cancel" << DescribeWindows();
    EXPECT_EQ(instrument->CountReceived(0xBB, 0x03), 0);
    EXPECT_TRUE(FindText(MainWindowPicture(), QStringLiteral("Film A"), ListFont())) << "the records are gone";
    EXPECT_TRUE(ProgramRunning());
}

// An ISO standard of a .cpx with its own reference readings, opened in an
// ASTM document with or without an instrument connected: the record list
// shows it as ISO, and 调出 refuses it with "选择测试模式不正确!" and loads
// nothing. (With the link up the file's records get their haze from their
// spectra as they are read: under their own standard, not the document's.)
void FilesOnDesktop::LoadOfAnIsoStandardIsRefused(bool linkUp)
{
    QJsonArray root = QJsonDocument::fromJson(ColourArchive(1)).array();
    QJsonObject standard = root[0].toObject();
    QJsonArray full, low;
    for (int i = 0; i < 43; ++i) {
        full.append(100.0);
        low.append(1.0);
    }
    standard[QStringLiteral("standardId")] = 1;
    standard[QStringLiteral("dataT1")] = full;
    standard[QStringLiteral("dataT3")] = low;
    root[0] = standard;
    const QString archive = documentsPath() + QStringLiteral("/iso.cpx");
    ASSERT_TRUE(WriteFile(archive, QJsonDocument(root).toJson(QJsonDocument::Compact)));
    if (linkUp) {
        StartLinkedProgram();
        if (HasFatalFailure())
            return;
    } else {
        StartDesktop();
        StartProgram({.withInstrument = false});
    }
    const auto records = OpenFile(archive);
    ASSERT_TRUE(records) << "no record list" << DescribeWindows();
    const QString suffix = linkUp ? QStringLiteral("-link-up") : QString();
    ASSERT_TRUE(WaitForTexts(records->id, {QStringLiteral("Film A")}, QStringLiteral("iso-file-opened") + suffix))
        << "the record list shows no record";
    // The first standard chosen; 调出 is the third button back from the list.
    ASSERT_TRUE(desktop.Key({QStringLiteral("Down"), QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"),
                             QStringLiteral("shift+Tab")}));
    EXPECT_TRUE(WaitForTexts(records->id, {QStringLiteral("ISO")}, QStringLiteral("iso-standard-listed") + suffix))
        << "the standard is not listed as ISO";
    ASSERT_TRUE(desktop.Key(QStringLiteral("space")));
    const auto message = WaitForDialog({records->id});
    ASSERT_TRUE(message) << "调出 shows no message" << DescribeWindows();
    // The one message 调出 has: the prompt's caption over "选择测试模式不正确!".
    EXPECT_EQ(message->title.toStdString(), std::string("提示"));
    EXPECT_TRUE(WaitForTexts(message->id, {QStringLiteral("选择测试模式不正确")}, QStringLiteral("load-refused") + suffix))
        << "the message is not 选择测试模式不正确!";
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitForClose(message->id));
    ASSERT_TRUE(WaitForFocus(records->id)) << "the record list does not get the focus back" << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
    ASSERT_TRUE(WaitForClose(records->id));
    // The list's picture may linger on a busy display until the window under it repaints: a standard
    // that was loaded stays in the result list, a lingering picture goes.
    EXPECT_TRUE(WaitUntil([&] { return !FindText(MainWindowPicture(), QStringLiteral("Film A"), ListFont()); }))
        << "the standard was loaded";
}

TEST_F(FilesOnDesktop, LoadRefusesAStandardOfTheOtherTestStandard)
{
    LoadOfAnIsoStandardIsRefused(false);
}

TEST_F(FilesOnDesktop, LoadRefusesAStandardOfTheOtherTestStandardWithAnInstrumentConnected)
{
    LoadOfAnIsoStandardIsRefused(true);
}

TEST_F(FilesOnDesktop, SavingOverAnExistingFileAsksOneQuestion)
{
    const QString archive = documentsPath() + QStringLiteral("/film.cpx");
    const QString existing = documentsPath() + QStringLiteral("/existing.cpx");
    ASSERT_TRUE(WriteFile(archive, ColourArchive(2)));
    ASSERT_TRUE(WriteFile(existing, "[]"));
    StartDesktop();
    StartProgram({.withInstrument = false});
    OpenArchive(archive);
    if (HasFatalFailure())
        return;

    const auto files = SaveAs(existing);
    ASSERT_TRUE(files) << "no save dialog" << DescribeWindows();
    std::optional<Window> question;
    ASSERT_TRUE(WaitUntil([&] { return (question = NewDialog({files->id})).has_value(); }))
        << "no question before the existing file is replaced" << DescribeWindows();
    ASSERT_FALSE(desktop.Exists(files->id)) << "the file dialog asks too (\"" << question->title.toStdString()
                                             << "\"), before the program's own question";
    // The program's question; OK is its default button.
    ASSERT_TRUE(WaitForFocus(question->id)) << "the question has no focus" << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    std::optional<Window> next;
    const bool written = WaitUntil([&] {
        next = NewDialog({question->id});
        return ReadFile(existing).contains("Film A") || (next && desktop.Exists(question->id) == false && ReadFile(existing) == "[]");
    });
    ASSERT_TRUE(written) << "the file is not written" << DescribeWindows();
    EXPECT_TRUE(ReadFile(existing).contains("Film A")) << "a second question (\"" << (next ? next->title.toStdString() : "")
                                                       << "\") before the file is written";
    EXPECT_TRUE(ProgramRunning());
}

TEST_F(FilesOnDesktop, ASaveOverTheFileSizeLimitFailsWithAMessageAndTheProgramGoesOn)
{
    const QString archive = documentsPath() + QStringLiteral("/film.cpx");
    const QString target = documentsPath() + QStringLiteral("/big.cpx");
    const QByteArray big = ColourArchive(40);
    ASSERT_GT(big.size(), 64 * 1024);
    ASSERT_TRUE(WriteFile(archive, big));
    ASSERT_TRUE(WriteFile(target, "[]"));
    StartDesktop();
    // The settings and the audit log of a short run of the program stay well
    // below it.
    StartProgram({.fileSizeLimit = 32 * 1024, .withInstrument = false});
    OpenArchive(archive);
    if (HasFatalFailure())
        return;

    const auto files = SaveAs(target);
    ASSERT_TRUE(files) << "no save dialog" << DescribeWindows();
    // The questions before the write are answered Yes / OK, until the
    // message about the failed save.
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSize(9);
    std::vector<uint32_t> handled{files->id};
    std::optional<Window> message;
    QImage box;
    for (int k = 0; k < 4 && !message; ++k) {
        std::optional<Window> next;
        WaitUntil([&] { return (next = NewDialog(handled)).has_value() || !ProgramRunning(); });
        ASSERT_TRUE(ProgramRunning()) << "the program ended at the file-size limit (exit status "
                                      << int(program.exitStatus()) << ", code " << program.exitCode() << ")";
        ASSERT_TRUE(next) << "no message about the failed save" << DescribeWindows();
        handled.push_back(next->id);
        // The box is drawn a moment after it is mapped.
        const bool failure = WaitUntil([&] {
            box = desktop.Grab(desktop.FrameGeometry(next->id));
            return FindText(box, QStringLiteral("失败"), font).has_value();
        }, 2000);
        ASSERT_TRUE(WaitForFocus(next->id)) << "the box has no focus" << DescribeWindows();
        if (failure)
            message = next;
        else
            ASSERT_TRUE(desktop.Key(desktop.Exists(files->id) ? QStringLiteral("alt+y") : QStringLiteral("Return")));
    }
    KeepPicture(box, QStringLiteral("save-over-file-size-limit"));
    ASSERT_TRUE(message) << "no message that the save failed";
    EXPECT_EQ(ReadFile(target), QByteArray("[]")) << "the old file is not kept whole";
    // The program goes on: the message closes and the main window answers.
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    EXPECT_TRUE(WaitForClose(message->id));
    EXPECT_TRUE(ProgramRunning());
    EXPECT_TRUE(desktop.Exists(mainWindow.id));
}

// A .cpx as a program that works in code page 936 writes it: a character
// whose second byte there is a backslash is followed by one (淺藍 is
// "淺\藍", 錦 at the end "錦\"). The record list shows the names as they
// were written. A small file that would make a million records is refused
// with a message that says so (and names no size), and the program goes on.
TEST_F(FilesOnDesktop, ACodePageFileListsItsNamesAndOneOfTooManyRecordsIsRefused)
{
    const QString shallow = documentsPath() + QStringLiteral("/shallow.cpx");
    QByteArray text = ColourArchive(1);
    text.replace("\"name\":\"Film A\"", "\"name\":\"淺\\藍 A\"");
    text.replace("\"name\":\"S1\"", "\"name\":\"S1 錦\\\"");
    ASSERT_TRUE(WriteFile(shallow, text));
    const QString many = documentsPath() + QStringLiteral("/many.cpx");
    QByteArray tiny = R"({"name": "H", "haze_A": 1, "sampleList": [{"a": 0})";
    for (int i = 1; i < 1'000'000; ++i)
        tiny += ", {\"a\": 0}";
    ASSERT_TRUE(WriteFile(many, tiny + "]}"));
    StartDesktop();
    StartProgram({.withInstrument = false});
    if (HasFatalFailure())
        return;

    // Ctrl+O, the path typed, Enter: the window that opens.
    const auto records = OpenFile(shallow);
    ASSERT_TRUE(records) << "nothing opened" << DescribeWindows();
    EXPECT_TRUE(WaitForTexts(records->id, {QStringLiteral("淺藍 A")}, QStringLiteral("code-page-names")))
        << "the record list does not show 淺藍 A";
    ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
    ASSERT_TRUE(WaitForClose(records->id));

    const auto message = OpenFile(many);
    ASSERT_TRUE(message) << "nothing opened" << DescribeWindows();
    EXPECT_TRUE(WaitForTexts(message->id, {QStringLiteral("记录太多")}, QStringLiteral("too-many-records")))
        << "no message that the file holds too many records";
    EXPECT_FALSE(WaitForTexts(message->id, {QStringLiteral("MB")}, QStringLiteral("too-many-records-no-size"), 500))
        << "the message speaks of a size";
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    EXPECT_TRUE(WaitForClose(message->id));
    EXPECT_FALSE(WaitForDialog({}, 1500)) << "a window opened after the message" << DescribeWindows();
    EXPECT_TRUE(ProgramRunning());
}

// Type 1286 under ASTM: a standard and a sample, then 设置 > 测试标准 ISO, and
// Save As .lus. The file holds the records
// as the list showed them: opened again, the record list shows its records
// as ASTM, as the list showed them before the change.
TEST_F(FilesOnDesktop, AnArchiveSavedAfterTheTestStandardChangedHoldsTheRecordsAsShown)
{
    StartOnAFilmOfLowHaze();
    if (HasFatalFailure())
        return;
    Measure("F5");
    Measure("F6");
    if (HasFatalFailure())
        return;

    const QStringList shown = FilmValues(0);
    ASSERT_NE(shown[0], FilmValues(1)[0]) << "ISO would give the same haze";
    QImage before;
    ASSERT_TRUE(WaitUntil([&] {
        before = MainWindowPicture();
        return FindText(before, QStringLiteral("ASTM"), ListFont()) && FindText(before, shown[0], ListFont())
               && FindText(before, shown[1], ListFont());
    }, 10000)) << "the list does not show the standard as ASTM " << shown.join(u' ').toStdString();
    KeepPicture(before, QStringLiteral("astm-measured"));

    // The prompt to take the cover off for the calibrations ISO asks for,
    // left with Escape: the document is under ISO, the link up.
    ChooseIso("Escape");
    if (HasFatalFailure())
        return;

    // Save As .lus; Ctrl+O: the record list shows the file's standard.
    const QString file = documentsPath() + QStringLiteral("/q.lus");
    ASSERT_TRUE(SaveAsClosingTheMessage(file)) << "nothing saved" << DescribeWindows();
    const auto records = OpenFile(file);
    ASSERT_TRUE(records) << "no record list" << DescribeWindows();
    ASSERT_TRUE(WaitForTexts(records->id, {QStringLiteral("Target")}, QStringLiteral("astm-archive-opened")))
        << "the record list shows no standard";
    // The standard chosen: its rows and its sample's are listed as ASTM.
    ASSERT_TRUE(desktop.Key(QStringLiteral("Down")));
    EXPECT_TRUE(WaitForTexts(records->id, {QStringLiteral("ASTM")}, QStringLiteral("astm-archive-listed")))
        << "the record list does not show the standard as ASTM";
    EXPECT_FALSE(WaitForTexts(records->id, {QStringLiteral("ISO")}, QStringLiteral("astm-archive-no-iso"), 500))
        << "a record of the file is labelled ISO";
    ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
    ASSERT_TRUE(WaitForClose(records->id));
    EXPECT_TRUE(ProgramRunning());
}

// Type 1286 under ASTM, a standard measured; F6 with its reply held, and
// meanwhile 设置 > 测试标准 ISO, the cover prompt answered 确定 and the 0 %
// calibration it opens left with Escape. The reading then comes: it was
// measured under ASTM, and the list and the file show it so.
TEST_F(FilesOnDesktop, AReadingOnItsWayWhileTheTestStandardChangesKeepsTheStandardItWasMeasuredUnder)
{
    StartOnAFilmOfLowHaze();
    if (HasFatalFailure())
        return;
    Measure("F5");
    if (HasFatalFailure())
        return;
    const QStringList astm = FilmValues(0);
    ASSERT_NE(astm[0], FilmValues(1)[0]) << "ISO would give the same haze";
    instrument->InjectFaultFor(0xBC, 0x02, sim::InstrumentSimulator::Fault::Hold, 1, 0);
    const int asked = instrument->CountReceived(0xBC, 0x02);
    PressThroughTheName("F6");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitForReplies([&] { return instrument->CountReceived(0xBC, 0x02) == asked + 1; }));
    firstStepsAsked = FirstStepsAsked();

    ChooseIso("Return");
    if (HasFatalFailure())
        return;
    const auto zero = WaitForDialog();
    ASSERT_TRUE(zero) << "no 0 % calibration after the cover prompt" << DescribeWindows();
    ASSERT_TRUE(WaitForFocus(zero->id));
    ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
    ASSERT_TRUE(WaitForClose(zero->id));

    instrument->Release();
    ASSERT_TRUE(WaitForReplies([&] { return instrument->LastReceived(0xBC, 0x02)[2] == 1; }))
        << "the reading is not taken";
    SkipWhenTheReadingWasAskedAgain();
    if (IsSkipped() || HasFatalFailure())
        return;
    // Its row below the standard's (the list's first rows, under its
    // header): ASTM, with the standard's haze.
    QImage list;
    QRect rows, sampleRow;
    EXPECT_TRUE(WaitUntil([&] {
        list = MainWindowPicture();
        const auto header = FindText(list, QStringLiteral("序号"), ListFont());
        if (!header)
            return false;
        rows = QRect(0, header->y(), list.width(), 80);
        const auto sample = FindText(list, QStringLiteral("Sample"), ListFont(), rows);
        if (!sample)
            return false;
        sampleRow = QRect(0, sample->y() - 8, list.width(), 24);
        return bool(FindText(list, astm[0], ListFont(), sampleRow));
    }, 10000)) << "the sample is not listed with its ASTM haze " << astm[0].toStdString();
    KeepPicture(list, QStringLiteral("reading-across-the-test-standard"));
    EXPECT_TRUE(FindText(list, QStringLiteral("ASTM"), ListFont(), sampleRow)) << "the sample is not labelled ASTM";
    EXPECT_FALSE(FindText(list, QStringLiteral("ISO"), ListFont(), rows)) << "a row is labelled ISO";

    const QString file = documentsPath() + QStringLiteral("/across.lus");
    ASSERT_TRUE(SaveAsClosingTheMessage(file)) << "nothing saved" << DescribeWindows();
    QFile saved(file);
    LusArchive::Contents contents;
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly) && LusArchive::Parse(saved.readAll(), &contents));
    ASSERT_EQ(contents.samples.size(), 1u);
    EXPECT_EQ(contents.samples[0]->m_strTestStandard, QStringLiteral("ASTM"));
    EXPECT_EQ(QString::asprintf("%.2f", double(contents.samples[0]->m_fHaze[0])), astm[0]);
    EXPECT_TRUE(ProgramRunning());
}

// Type 1285 under ASTM, whose instrument corrects haze differently under
// ASTM and ISO, every reading of one specimen: a standard and a sample
// measured; F6 with its reply held, and meanwhile 设置 > 测试标准 ISO, the
// prompt to calibrate again left with Escape. The reading then comes: it was
// asked under ASTM, and the list shows it so, with the haze of the sample
// measured before it.
TEST_F(FilesOnDesktop, AHazeOnlyReadingOnItsWayWhileTheTestStandardChangesIsComputedUnderTheOneItWasAskedUnder)
{
    StartDesktop();
    StartInstrument(1285);
    instrument->calParams.m_fK[0] = 1.0f;
    instrument->calParams.m_fA1[0] = 2.0f;
    instrument->calParams.m_fK[1] = 1.0f;
    instrument->calParams.m_fA1[1] = 1.5f;
    instrument->bdReadings = {{88.0f, 1.6f}};
    StartProgram();
    WaitForHandshake();
    AnswerInstrumentInformation(true);
    if (HasFatalFailure())
        return;
    Measure("F5");
    if (HasFatalFailure())
        return;
    Measure("F6");
    if (HasFatalFailure())
        return;
    instrument->InjectFaultFor(0xBD, 0x02, sim::InstrumentSimulator::Fault::Hold);
    const int asked = instrument->CountReceived(0xBD, 0x02);
    PressThroughTheName("F6");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitForReplies([&] { return instrument->CountReceived(0xBD, 0x02) == asked + 1; }));
    ChooseIso("Escape");
    if (HasFatalFailure())
        return;
    instrument->Release();
    ASSERT_TRUE(WaitForReplies());
    if (instrument->CountReceived(0xBD, 0x02) != asked + 1) {
        ASSERT_GE(sincePress.elapsed(), 8000) << "the reading was asked again before its time-out";
        GTEST_SKIP() << "the program asked the reading again (its time-out ran out before the test released the "
                        "reply): the machine was too busy for this test";
    }
    // The specimen's haze under illuminant A (the list's first) as a
    // haze-only record holds it, under each standard.
    const auto hazeUnder = [this](int standard) {
        const float h = HazeFromReadings(1, instrument->bdCalA, 88.0f, instrument->bdCalT, 1.6f,
                                         HazeCorrectionFor(instrument->calParams, standard), standard == 0);
        return QString::asprintf("%.2f", 0.98 * double(h));
    };
    const QString astm = hazeUnder(0), iso = hazeUnder(1);
    ASSERT_NE(astm, iso) << "ISO would give the same haze";
    // The third row (the reading that came), under the list's header:
    // ASTM, with the specimen's ASTM haze; no row shows ISO.
    QImage list;
    QRect rows, third;
    EXPECT_TRUE(WaitUntil([&] {
        list = MainWindowPicture();
        const auto header = FindText(list, QStringLiteral("序号"), ListFont());
        if (!header)
            return false;
        rows = QRect(0, header->y() + 8, list.width(), 80);
        const auto number = FindText(list, QStringLiteral("3"), ListFont(), QRect(0, rows.y(), header->x() + 60, 80));
        if (!number)
            return false;
        third = QRect(0, number->y() - 8, list.width(), 24);
        return bool(FindText(list, astm, ListFont(), third));
    }, 10000)) << "the reading is not listed with its ASTM haze " << astm.toStdString();
    KeepPicture(list, QStringLiteral("haze-only-reading-across-the-test-standard"));
    EXPECT_TRUE(FindText(list, QStringLiteral("ASTM"), ListFont(), third)) << "the reading is not labelled ASTM";
    EXPECT_FALSE(FindText(list, QStringLiteral("ISO"), ListFont(), rows)) << "a row is labelled ISO";
    EXPECT_FALSE(FindText(list, iso, ListFont(), rows)) << "a row shows the ISO haze " << iso.toStdString();
    EXPECT_TRUE(ProgramRunning());
}

} // namespace
} // namespace e2e
