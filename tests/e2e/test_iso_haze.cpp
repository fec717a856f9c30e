// The haze test under ISO as a user goes through it: F5 and F6, the name
// dialog, the 雾度测试 box's steps (the 0 % and haze calibrations the first
// time, then the specimen at the compensation port and at the haze port).
// Each specimen's haze and total transmittance come from its own passes; an
// archive of a standard and two samples, saved and opened again with the
// instrument connected, shows them as measured. Enter in the box does what
// its one button does.

#include "e2e_fixture.h"
#include "../sim/iso_specimens.h"
#include "textfind.h"

#include "RecordContext.h"
#include "SourceColor.h"

#include <QFileInfo>

namespace e2e {
namespace {

// The box's instruction of each step, by a part of it: 0 % calibration, haze
// calibration, the specimen at the compensation port, at the haze port.
const QString kZeroStep = QStringLiteral("校准盖");
const QString kHazeCalStep = QStringLiteral("进行雾度校准");
const QString kCompPortStep = QStringLiteral("放在补偿口");
const QString kHazePortStep = QStringLiteral("放在测试口");

class IsoHazeOnDesktop : public DesktopTest
{
protected:
    // Type 1282 under ISO; three specimens, each served as its pass at the
    // compensation port, then its pass at the haze port. The instrument
    // information is skipped: the box calibrates.
    void StartIsoProgram()
    {
        StartDesktop();
        StartInstrument(1282);
        instrument->readings = sim::IsoSpecimens();
        StartProgram({.hazeStandard = 1});
        WaitForHandshake();
        AnswerInstrumentInformation(false);
    }

    // Specimen k's haze and total transmittance under illuminant A (the
    // list's first illuminant) from its own passes, as the list shows them.
    QStringList Expected(int k) const
    {
        RecordContext& ctx = GetRecordContext();
        ctx.m_nMeasureMethod = 1;
        ctx.m_nHazeMode = 1;
        ctx.m_nHazeStandard = 1;
        ctx.m_nModelCode = 1282;
        ctx.m_calParams = instrument->calParams;
        const auto comp = sim::AsReceivedVisible(instrument->readings[size_t(2 * k)].first);
        const auto& pass = instrument->readings[size_t(2 * k + 1)];
        const auto t2 = sim::AsReceivedVisible(pass.first), t4 = sim::AsReceivedVisible(pass.second);
        const auto t3 = sim::AsReceivedVisible(instrument->calStep1);
        const CSourceColor r(0, t2.data(), t4.data(), comp.data(), t3.data(), 0, QStringLiteral("expected"));
        return {QString::asprintf("%.2f", double(r.m_fHaze[0])), QString::asprintf("%.2f", double(r.m_fTotalTrans[0]))};
    }

    // F5 or F6, the proposed name (when one is asked) taken with Enter: the
    // 雾度测试 box.
    std::optional<Window> OpenTheBox(const char* key)
    {
        if (!WaitForMainWindowFocus() || !desktop.Key(QString::fromLatin1(key)))
            return std::nullopt;
        auto box = WaitForDialog();
        // The prompts before it (the haze port for a type that measures
        // clarity, the name) taken with Enter.
        for (int before = 0; before < 2 && box && box->title != QStringLiteral("雾度测试"); ++before) {
            if (!WaitForFocus(box->id) || !desktop.Key(QStringLiteral("Return")) || !WaitForClose(box->id))
                return std::nullopt;
            box = WaitForDialog();
        }
        if (!box || !WaitForFocus(box->id))
            return std::nullopt;
        return box;
    }

    // The box shows a step's instruction; key (Enter or Space on its one
    // button) is pressed, and the program has taken the replies of what was
    // asked when requests(BC family, command) has reached count.
    void Step(const Window& box, const QString& instruction, const QString& key, uint8_t command, int count,
              const QString& picture)
    {
        ASSERT_TRUE(WaitForTexts(box.id, {instruction}, picture)) << "the box does not show its step";
        ASSERT_TRUE(desktop.Key(key));
        ASSERT_TRUE(WaitForReplies([&] { return instrument->CountReceived(0xBC, command) >= count; }))
            << "nothing asked of the instrument after " << key.toStdString() << " in the step of "
            << instruction.toStdString();
    }

    // One specimen through the box with key: the calibrations first when
    // they are still to do, then its two passes; the box closes by itself.
    void MeasureThroughTheBox(const char* command, const QString& key, bool calibrate, const QString& name)
    {
        const auto box = OpenTheBox(command);
        ASSERT_TRUE(box) << "no 雾度测试 box after " << command << DescribeWindows();
        ASSERT_EQ(box->title.toStdString(), std::string("雾度测试"));
        if (calibrate) {
            Step(*box, kZeroStep, key, 0x00, 1, name + QStringLiteral("-zero"));
            Step(*box, kHazeCalStep, key, 0x01, 2, name + QStringLiteral("-haze-cal"));
            if (HasFatalFailure())
                return;
        }
        const int passes = instrument->CountReceived(0xBC, 0x02);
        Step(*box, kCompPortStep, key, 0x02, passes + 1, name + QStringLiteral("-comp-port"));
        Step(*box, kHazePortStep, key, 0x02, passes + 3, name + QStringLiteral("-haze-port"));
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WaitForClose(box->id)) << "the box stays after the reading";
    }

    // The main window shows every one of texts in its list.
    bool Shows(const QStringList& texts, const QString& pictureName)
    {
        QImage shown;
        QStringList missing;
        const bool all = WaitUntil([&] {
            shown = MainWindowPicture();
            missing.clear();
            for (const QString& t : texts)
                if (!FindText(shown, t, ListFont()))
                    missing << t;
            return missing.isEmpty();
        }, 10000);
        KeepPicture(shown, pictureName);
        EXPECT_TRUE(all) << "not shown: " << missing.join(QStringLiteral(", ")).toStdString();
        return all;
    }
};

// A standard and two samples under ISO, saved as .lus and opened again
// (调出全部) with the instrument connected: every haze and total
// transmittance as measured, the standard's too.
TEST_F(IsoHazeOnDesktop, AnArchiveMeasuredUnderIsoReadsBackAsMeasured)
{
    StartIsoProgram();
    if (HasFatalFailure())
        return;
    // The box's one button, pressed with Space as it has the focus.
    MeasureThroughTheBox("F5", QStringLiteral("space"), true, QStringLiteral("iso-standard"));
    if (HasFatalFailure())
        return;
    MeasureThroughTheBox("F6", QStringLiteral("space"), false, QStringLiteral("iso-sample-1"));
    if (HasFatalFailure())
        return;
    MeasureThroughTheBox("F6", QStringLiteral("space"), false, QStringLiteral("iso-sample-2"));
    if (HasFatalFailure())
        return;
    ASSERT_EQ(instrument->readingIndex, 6);
    QStringList measured;
    for (int k = 0; k < 3; ++k)
        measured << Expected(k);
    ASSERT_EQ(measured.removeDuplicates(), 0) << "the specimens' values must differ";
    Shows(measured, QStringLiteral("iso-measured"));

    // File, Save As (Alt+F, A), the path typed, Enter; a message that it was
    // saved closed with Enter.
    const QString file = documentsPath() + QStringLiteral("/iso.lus");
    ASSERT_TRUE(SaveAsClosingTheMessage(file)) << "nothing saved" << DescribeWindows();

    // Ctrl+O, the path, Enter; the record list's last button loads every
    // record (调出全部), Escape closes it.
    const auto records = OpenFile(file);
    ASSERT_TRUE(records) << "no record list" << DescribeWindows();
    ASSERT_TRUE(WaitForTexts(records->id, {QStringLiteral("Target")}, QStringLiteral("iso-record-list")))
        << "the record list shows no record";
    ASSERT_TRUE(desktop.Key({QStringLiteral("shift+Tab"), QStringLiteral("space"), QStringLiteral("Escape")}));
    ASSERT_TRUE(WaitForClose(records->id)) << "the record list stays";

    Shows(measured, QStringLiteral("iso-opened-again"));
    EXPECT_TRUE(ProgramRunning());
}

// Enter in the box does what its one button does, at every step: the
// calibrations, the pass at the compensation port (the box stays, at the
// haze port), the pass at the haze port; the reading is filed and shown.
TEST_F(IsoHazeOnDesktop, EnterInTheBoxMeasures)
{
    StartIsoProgram();
    if (HasFatalFailure())
        return;
    MeasureThroughTheBox("F5", QStringLiteral("Return"), true, QStringLiteral("iso-enter"));
    if (HasFatalFailure())
        return;
    EXPECT_EQ(instrument->readingIndex, 2);
    Shows(Expected(0), QStringLiteral("iso-enter-filed"));
    EXPECT_TRUE(ProgramRunning());
}

// Type 1286 with Clarity in the result list, put to ISO in 设置 > 测试标准
// (the calibrations it asks for left to the box): F5 and F6 through the
// box; after each reading the box closes and the clarity prompt comes, 确定
// (Enter) asks the instrument for the clarity, and the standard and the
// sample are shown with their own clarity.
TEST_F(IsoHazeOnDesktop, TheBoxFilesEachReadingWithItsClarity)
{
    StartDesktop();
    StartInstrument(1286);
    instrument->readings = sim::IsoSpecimens();
    StartProgram({.colourColumns = {QStringLiteral("Haze"), QStringLiteral("Total Tran"), QStringLiteral("Clarity")}});
    WaitForHandshake();
    AnswerInstrumentInformation(false);
    if (HasFatalFailure())
        return;
    // 设置 > 测试标准: ISO (Right from ASTM), Enter; the prompt to take the
    // cover off left with Escape.
    ASSERT_TRUE(WaitForMainWindowFocus());
    ASSERT_TRUE(desktop.Key({QStringLiteral("alt+s"), QStringLiteral("Down"), QStringLiteral("Down"),
                             QStringLiteral("Return")}));
    const auto standard = WaitForDialog();
    ASSERT_TRUE(standard) << "no test standard dialog" << DescribeWindows();
    ASSERT_TRUE(WaitForFocus(standard->id));
    ASSERT_TRUE(desktop.Key({QStringLiteral("Right"), QStringLiteral("Return")}));
    ASSERT_TRUE(WaitForClose(standard->id)) << "the test standard dialog stays";
    const auto cover = WaitForDialog();
    ASSERT_TRUE(cover) << "no prompt after ISO was chosen" << DescribeWindows();
    ASSERT_TRUE(WaitForFocus(cover->id));
    ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
    ASSERT_TRUE(WaitForClose(cover->id));

    const char* const keys[2] = {"F5", "F6"};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(keys[k]);
        const int clarities = instrument->CountReceived(0xBC, 0x04);
        MeasureThroughTheBox(keys[k], QStringLiteral("space"), k == 0,
                             QStringLiteral("iso-clarity-%1").arg(k));
        if (HasFatalFailure())
            return;
        const auto prompt = WaitForDialog();
        ASSERT_TRUE(prompt) << "no clarity prompt after the box" << DescribeWindows();
        ASSERT_TRUE(WaitForFocus(prompt->id));
        ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
        ASSERT_TRUE(WaitForClose(prompt->id));
        ASSERT_TRUE(WaitForReplies([&] { return instrument->CountReceived(0xBC, 0x04) == clarities + 1; }))
            << "the clarity was not asked";
    }
    // The clarities served in turn: the standard's, then the sample's.
    Shows({QString::asprintf("%.2f", double(instrument->clarities[0])),
           QString::asprintf("%.2f", double(instrument->clarities[1]))},
          QStringLiteral("iso-clarity-filed"));
    EXPECT_TRUE(ProgramRunning());
}

} // namespace
} // namespace e2e
