// How one press ends as the user meets it, over the pty with the simulator:
// a calibration dialog closed while the press is on its way gives up only
// its own calibration, so that the reading, or the clarity that completes
// it, is filed when it comes; a save while a clarity is on its way never
// waits for ever, a plain one not at all, and the save before New shows that
// it waits and ends at the clarity's time-out, or at the failure of a
// reading on its way, which it tells; 设为标样 while a sample's
// clarity is on its way gives that clarity to the new standard. Whether a
// save waits is told on the link's own clock, which the test holds: a wait
// that nothing but a time-out ends does not end.

#include "reading_fixture.h"

#include "CalibrationDlg.h"
#include "LusArchive.h"
#include "WriteStrings.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <functional>

namespace linktest {
namespace {

using Fault = InstrumentSimulator::Fault;

class PressEndTest : public ReadingTest
{
protected:
    // What the window shows while a save waits, looked at every intervalMs
    // from the event loop of the wait: at each look the busy pointer and
    // the status text textId are counted, then onLook(looks) runs.
    struct WaitLooks {
        int looks = 0, busyPointer = 0, waitText = 0;
        QTimer timer;
    };
    void LookAtTheWait(WaitLooks& seen, unsigned textId, int intervalMs, std::function<void(int)> onLook)
    {
        QObject::connect(&seen.timer, &QTimer::timeout, [this, &seen, textId, onLook] {
            if (!frame->IsBusy())
                return;
            ++seen.looks;
            const QCursor* cursor = QApplication::overrideCursor();
            seen.busyPointer += cursor && cursor->shape() == Qt::WaitCursor;
            seen.waitText += frame->PaneText(0) == LoadResString(textId);
            onLook(seen.looks);
        });
        seen.timer.start(intervalMs);
    }
    // After the save's wait: every look saw the busy pointer and the text,
    // and both are gone.
    void ExpectTheWaitShown(WaitLooks& seen, unsigned textId)
    {
        seen.timer.stop();
        EXPECT_EQ(seen.busyPointer, seen.looks) << "no busy pointer while the save waited";
        EXPECT_EQ(seen.waitText, seen.looks) << "no text while the save waited";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy pointer stayed";
        EXPECT_NE(frame->PaneText(0), LoadResString(textId));
    }
    // Type 1286 with a standard and the Clarity column shown.
    void ConnectShowingClarity()
    {
        ConnectWithStandard(1286, true);
        ShowClarity(clarityView);
    }
    // F6 with a name, the clarity prompt answered; its clarity reply is held
    // (or dropped) by the instrument.
    void SampleWithClarityOnItsWay(const QString& name, Fault fault = Fault::Hold)
    {
        const int asked = instrument->CountReceived(0xBC, 0x04);
        instrument->InjectFaultFor(0xBC, 0x04, fault);
        QueueName(name);
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
        ASSERT_TRUE(WaitFor([&] { return instrument->CountReceived(0xBC, 0x04) == asked + 1; }));
        ASSERT_TRUE(frame->IsBusy());
    }
    // F4 while the line is busy: 校正 sends nothing, the dialog waits; the
    // user leaves it with Esc.
    void CalibrateOnABusyLineAndLeave()
    {
        const int sent = instrument->CountReceived(0xBC, 0x01) + instrument->CountReceived(0xBD, 0x01);
        bool shown = false;
        QueueShown<CWhiteCalibrationDlg>([&](CWhiteCalibrationDlg& dlg) {
            shown = true;
            EXPECT_TRUE(frame->IsBusy());
            dlg.CalibrateButton()->click();
            EXPECT_TRUE(dlg.IsWaiting());
            QTest::keyClick(&dlg, Qt::Key_Escape);
            EXPECT_FALSE(dlg.isVisible());
        });
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_WHITE_CAL));
        ASSERT_TRUE(shown) << "F4 did not open its dialog";
        EXPECT_EQ(instrument->CountReceived(0xBC, 0x01) + instrument->CountReceived(0xBD, 0x01), sent)
            << "a calibration was sent on a busy line";
    }
    // Runs a command that may wait; a wait that outlasts the bound is ended
    // by ending every event loop (the command then goes on as if it had
    // ended), and the test knows.
    bool RunsWithin(unsigned command, int boundMs)
    {
        bool hung = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            hung = true;
            QCoreApplication::exit(1);
        });
        watchdog.start(boundMs);
        EXPECT_TRUE(frame->ExecuteCommand(command));
        watchdog.stop();
        return !hung;
    }
    // The record of that name in a saved archive.
    static std::unique_ptr<CSourceColor> Saved(const QString& path, const QString& name)
    {
        LusArchive::Contents saved;
        EXPECT_TRUE(LusArchive::Parse(frametest::ReadAll(path), &saved)) << path.toStdString();
        for (auto* list : {&saved.standards, &saved.samples})
            for (auto& r : *list)
                if (r->m_strName == name)
                    return std::move(r);
        return nullptr;
    }
    // The clarity the instrument served last.
    float LastClarity() const
    {
        const std::vector<int> taken = Taken(0xBC, 0x04);
        return taken.empty() ? -1.0f : instrument->clarities[size_t(taken.back()) % instrument->clarities.size()];
    }
    CSourceColor* Sample(const QString& name) const
    {
        for (CSourceColor* s : doc->m_listSamples)
            if (s->m_strName == name)
                return s;
        return nullptr;
    }

    ClarityView clarityView;
};

// The clarity asked, F4's dialog left during its wait, the instrument
// unplugged, then a save (Save As, or the save before New answered 是): the
// save ends at once, the sample written with clarity 0 (not measured), and
// the failure told once.
TEST_F(PressEndTest, ASaveAfterTheClarityWasLeftByADialogAndTheLinkLostWritesTheSampleWithout)
{
    for (const unsigned command : {unsigned(ID_CMD_SAVE_AS), unsigned(ID_CMD_NEW)}) {
        SCOPED_TRACE(command == ID_CMD_NEW ? "New" : "Save As");
        ConnectShowingClarity();
        ShortenWaits(5000, 5000, 20000);
        SampleWithClarityOnItsWay(QStringLiteral("S1"));
        CalibrateOnABusyLineAndLeave();
        instrument->Vanish();
        ASSERT_TRUE(WaitFor([&] { return !frame->Link().IsUp(); }));
        link->Clocks().Hold(TestClocks::Line);

        const QString path = docs.path() + QStringLiteral("/after-the-loss.lus");
        QFile::remove(path);
        if (command == ID_CMD_NEW)
            prompts.QueueAnswer(IDYES);
        prompts.QueuePath(path);
        ASSERT_TRUE(RunsWithin(command, 10000)) << "the save waited for a clarity that cannot come";
        const std::unique_ptr<CSourceColor> written = Saved(path, QStringLiteral("S1"));
        ASSERT_TRUE(written) << "the sample is not in the file";
        EXPECT_EQ(written->m_fClarity, 0.0f);
        EXPECT_TRUE(WaitFor([&] { return MessageCount(IDS_MEASURE_FAILED) == 1; })) << "the failure not told";
        QCoreApplication::processEvents();
        EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 1);
        prompts.calls.clear();
    }
}

// A press on its way (a reading of a BC or a BD type, or the clarity of one)
// while F4's dialog is opened, 校正 pressed on the busy line and the dialog
// left: the dialog gives up nothing of the press; its reading is filed with
// its clarity when the instrument answers.
struct LeftCase {
    const char* name;
    int type;
    uint8_t family, command;
    int step;
};
void PrintTo(const LeftCase& c, std::ostream* out) { *out << c.name; }
class DialogLeftTest : public PressEndTest, public ::testing::WithParamInterface<LeftCase>
{
};

TEST_P(DialogLeftTest, ThePressOnItsWayIsFiledWhenItsReplyComes)
{
    const LeftCase c = GetParam();
    const bool clarity = c.command == 0x04;
    if (clarity)
        ConnectShowingClarity();
    else
        ConnectWithStandard(c.type);
    const int before = Samples();
    if (clarity) {
        SampleWithClarityOnItsWay(QStringLiteral("S1"));
    } else {
        instrument->InjectFaultFor(c.family, c.command, Fault::Hold, 1, c.step);
        const int asked = instrument->CountReceived(c.family, c.command);
        QueueName(QStringLiteral("S1"));
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
        ASSERT_TRUE(WaitFor([&] { return instrument->CountReceived(c.family, c.command) == asked + 1; }));
    }
    CalibrateOnABusyLineAndLeave();
    instrument->Release();

    ASSERT_TRUE(WaitFor([&] { return Samples() == before + 1 && !frame->IsBusy(); })) << "the reading was dropped";
    EXPECT_EQ(LastSample()->m_strName, QStringLiteral("S1"));
    if (clarity) {
        EXPECT_EQ(LastSample()->m_fClarity, LastClarity()) << "the clarity was dropped";
        EXPECT_GT(LastClarity(), 0.0f);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 0);
    // The next press measures.
    MeasureSample(QStringLiteral("S2"));
    EXPECT_EQ(LastSample()->m_strName, QStringLiteral("S2"));
}

INSTANTIATE_TEST_SUITE_P(Presses, DialogLeftTest,
                         ::testing::Values(LeftCase{"BC", 1281, 0xBC, 0x02, 0}, LeftCase{"BD", 1284, 0xBD, 0x02, -1},
                                           LeftCase{"Clarity", 1286, 0xBC, 0x04, -1}),
                         [](const ::testing::TestParamInfo<LeftCase>& info) { return info.param.name; });

// Ctrl+S on a saved document with the clarity of its last sample on its way:
// the save writes at once what the document holds (the sample with clarity
// 0). New asks all the same (否 would lose the clarity on its way). The
// clarity then completes the sample and the document counts as changed
// again.
TEST_F(PressEndTest, APlainSaveWritesAtOnceAndTheClarityThenCompletesTheSample)
{
    ConnectShowingClarity();
    const QString path = docs.path() + QStringLiteral("/saved.lus");
    ASSERT_TRUE(SaveAs(path));
    SampleWithClarityOnItsWay(QStringLiteral("S1"));
    link->Clocks().Hold(TestClocks::Line);

    ASSERT_TRUE(RunsWithin(ID_CMD_SAVE, 10000)) << "the save waited for the clarity";
    EXPECT_TRUE(frame->IsBusy()) << "the clarity is no longer on its way";
    std::unique_ptr<CSourceColor> written = Saved(path, QStringLiteral("S1"));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->m_fClarity, 0.0f);
    EXPECT_FALSE(doc->IsDirty());
    const int questions = MessageCount(IDS_ASK_SAVE_CHANGES);
    prompts.QueueAnswer(IDCANCEL);
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_NEW));
    EXPECT_EQ(MessageCount(IDS_ASK_SAVE_CHANGES), questions + 1) << "New did not ask";
    ASSERT_TRUE(LastSample());

    instrument->Release();
    ASSERT_TRUE(WaitFor([&] { return LastSample()->m_fClarity != 0.0f && !frame->IsBusy(); }));
    EXPECT_EQ(LastSample()->m_fClarity, LastClarity());
    EXPECT_TRUE(doc->IsDirty()) << "the clarity did not change the document";
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_SAVE));
    written = Saved(path, QStringLiteral("S1"));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->m_fClarity, LastClarity());
    EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 0);
}

// Ctrl+S on a saved document with a sample's clarity, or a whole reading,
// on its way; it comes while 保存成功 is open, after the file was written.
// The file does not hold it, so the document stays changed: New asks, and
// 是 writes it.
TEST_F(PressEndTest, WhatComesWhileTheSaveSaysItSucceededLeavesTheDocumentChanged)
{
    for (const bool wholeReading : {false, true}) {
        SCOPED_TRACE(wholeReading ? "a whole reading" : "a clarity");
        ConnectShowingClarity();
        const QString path = docs.path() + QStringLiteral("/first.lus");
        QFile::remove(path);
        ASSERT_TRUE(SaveAs(path));
        if (wholeReading) {
            instrument->InjectFaultFor(0xBC, 0x02, Fault::Hold, 1, 0);
            const int asked = instrument->CountReceived(0xBC, 0x02);
            QueueName(QStringLiteral("S2"));
            ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
            ASSERT_TRUE(WaitFor([&] { return instrument->CountReceived(0xBC, 0x02) == asked + 1; }));
        } else {
            SampleWithClarityOnItsWay(QStringLiteral("S2"));
        }

        HookedPrompts hooked(prompts);
        ScopedPromptService scope(&hooked);
        bool came = false;
        hooked.whileOpen = [&](const QString& text) {
            if (text != LoadResString(IDS_SAVE_SUCCESS))
                return;
            instrument->Release();
            came = WaitFor([&] {
                const CSourceColor* s = Sample(QStringLiteral("S2"));
                return s && s->m_fClarity != 0.0f && !frame->IsBusy();
            });
        };
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_SAVE));
        hooked.whileOpen = nullptr;
        ASSERT_TRUE(came) << "nothing came while 保存成功 was open";
        const std::unique_ptr<CSourceColor> before = Saved(path, QStringLiteral("S2"));
        EXPECT_TRUE(wholeReading ? !before : before && before->m_fClarity == 0.0f) << "the file holds what came after";
        EXPECT_TRUE(doc->IsDirty()) << "what came after the write counts as saved";

        const int questions = MessageCount(IDS_ASK_SAVE_CHANGES);
        prompts.QueueAnswer(IDYES);
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_NEW));
        EXPECT_EQ(MessageCount(IDS_ASK_SAVE_CHANGES), questions + 1) << "New did not ask";
        const std::unique_ptr<CSourceColor> written = Saved(path, QStringLiteral("S2"));
        ASSERT_TRUE(written) << "是 did not write the sample";
        EXPECT_EQ(written->m_fClarity, LastClarity());
        EXPECT_GT(written->m_fClarity, 0.0f);
        EXPECT_EQ(Samples(), 0) << "New did not go ahead";
        EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 0);
        prompts.calls.clear();
    }
}

// The save before New answered 是 while the clarity's reply never comes:
// the window shows the busy pointer and a text while it waits, and the wait
// ends at the clarity's time-out, run out by the test on the link's clock
// while the save waits; the sample is written with clarity 0, the failure
// told once, and New goes ahead.
TEST_F(PressEndTest, TheSaveBeforeNewShowsItWaitsAndEndsAtTheClaritysTimeOut)
{
    ConnectShowingClarity();
    SampleWithClarityOnItsWay(QStringLiteral("S1"), Fault::Drop);
    link->Clocks().Hold(TestClocks::Line);

    const QString path = docs.path() + QStringLiteral("/before-new.lus");
    prompts.QueueAnswer(IDYES);
    prompts.QueuePath(path);
    // After a few looks at the wait, the clarity's time-out.
    bool timedOut = false;
    WaitLooks seen;
    LookAtTheWait(seen, IDS_WAITING_FOR_CLARITY, 50, [&](int looks) {
        if (looks == 5) {
            timedOut = true;
            LineTimeOut();
        }
    });
    ASSERT_TRUE(RunsWithin(ID_CMD_NEW, 10000)) << "the wait outlasted the clarity's time-out";
    ExpectTheWaitShown(seen, IDS_WAITING_FOR_CLARITY);
    EXPECT_TRUE(timedOut) << "the save did not wait for the clarity";
    EXPECT_GE(seen.looks, 5);

    const std::unique_ptr<CSourceColor> written = Saved(path, QStringLiteral("S1"));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->m_fClarity, 0.0f);
    EXPECT_TRUE(WaitFor([&] { return MessageCount(IDS_MEASURE_FAILED) == 1; }));
    EXPECT_EQ(Samples(), 0) << "New did not go ahead";
    EXPECT_FALSE(frame->IsBusy());
}

// F6 on a saved document, its reply and its resend's reply lost; Ctrl+N
// asks, and 是: the save waits for the reading, showing the busy pointer and
// a text, until the reading has failed (its time-outs run out by the test
// on the link's clock while the save waits). The failure is told as at any
// other time, before the file is written without the reading; New goes
// ahead.
TEST_F(PressEndTest, TheSaveBeforeNewWaitsForAReadingThatFailsTellsTheFailureAndWritesWithoutIt)
{
    ConnectWithStandard(1281);
    const QString path = docs.path() + QStringLiteral("/saved.lus");
    ASSERT_TRUE(SaveAs(path));
    instrument->InjectFaultFor(0xBC, 0x02, Fault::Drop, 2);
    const int asked = instrument->CountReceived(0xBC, 0x02);
    QueueName(QStringLiteral("lost"));
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
    ASSERT_TRUE(WaitFor([&] { return instrument->CountReceived(0xBC, 0x02) == asked + 1; }));
    link->Clocks().Hold(TestClocks::Line);
    ASSERT_FALSE(doc->IsDirty());

    prompts.calls.clear();
    prompts.QueueAnswer(IDYES);
    // Every third look at the wait, the line's time-out.
    WaitLooks seen;
    LookAtTheWait(seen, IDS_WAITING_FOR_MEASUREMENT, 20, [this](int looks) {
        if (looks % 3 == 0)
            LineTimeOut();
    });
    ASSERT_TRUE(RunsWithin(ID_CMD_NEW, 10000)) << "the wait outlasted the reading's failure";
    ExpectTheWaitShown(seen, IDS_WAITING_FOR_MEASUREMENT);
    EXPECT_GE(seen.looks, 6) << "the save did not wait for the reading";

    EXPECT_EQ(prompts.MessageTexts(), (std::vector<QString>{LoadResString(IDS_ASK_SAVE_CHANGES),
                                                            LoadResString(IDS_MEASURE_FAILED),
                                                            LoadResString(IDS_SAVE_SUCCESS)}));
    LusArchive::Contents saved;
    ASSERT_TRUE(LusArchive::Parse(frametest::ReadAll(path), &saved));
    EXPECT_EQ(saved.standards.size(), 1u);
    EXPECT_TRUE(saved.samples.empty()) << "a reading that failed was written";
    EXPECT_EQ(Samples(), 0) << "New did not go ahead";
    EXPECT_FALSE(doc->m_pStandard);
    EXPECT_FALSE(frame->IsBusy());
}

// 设为标样 on a sample whose clarity is on its way: the clarity goes into the
// new standard (its record and its colour), every sample is then judged
// against it, and the file saved holds it.
TEST_F(PressEndTest, ASampleMadeTheStandardWhileItsClarityIsOnItsWayTakesIt)
{
    ConnectShowingClarity();
    MeasureSample(QStringLiteral("S1"));
    ASSERT_TRUE(WaitFor([&] { return Sample(QStringLiteral("S1"))->m_fClarity != 0.0f && !frame->IsBusy(); }));
    SampleWithClarityOnItsWay(QStringLiteral("S2"));
    CSourceColor* oldStandard = doc->m_pStandard;
    ASSERT_TRUE(doc->MakeStandard(Sample(QStringLiteral("S2"))));
    ASSERT_EQ(doc->m_pStandard->m_strName, QStringLiteral("S2"));
    instrument->Release();
    ASSERT_TRUE(WaitFor([&] { return !frame->IsBusy(); }));
    QCoreApplication::processEvents();

    const float clarity = LastClarity();
    ASSERT_GT(clarity, 0.0f);
    EXPECT_EQ(doc->m_pStandard->m_fClarity, clarity) << "the standard kept clarity 0";
    EXPECT_EQ(doc->m_pStandardColor->m_fClarity, clarity);
    for (const CSourceColor* s : {static_cast<const CSourceColor*>(Sample(QStringLiteral("S1"))),
                                  static_cast<const CSourceColor*>(oldStandard)}) {
        const CColor compared(*s, doc->m_nDegreeMode[0], doc->m_nGyType[0], doc->m_pStandardColor);
        EXPECT_FLOAT_EQ(compared.m_fDClarity, s->m_fClarity - clarity) << s->m_strName.toStdString();
    }
    EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 0);
    const QString path = docs.path() + QStringLiteral("/made-standard.lus");
    ASSERT_TRUE(SaveAs(path));
    const std::unique_ptr<CSourceColor> written = Saved(path, QStringLiteral("S2"));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->m_fClarity, clarity);
}

} // namespace
} // namespace linktest
