// New, Open and the memory read over the pty with the simulator, while the
// reply to F6 is held on the line. A reading on its way belongs to the
// document it was asked for: the commands ask about it also when the
// document is saved, and nothing is filed while the command's question, its
// dialogs or the record list are open. When the user backs out (Cancel, the
// save dialog cancelled, the save failing, the file dialog cancelled, the
// record list closed without loading, also while the memory read runs or
// after it failed, or 否 on a saved document and the file dialog cancelled),
// the reading is filed into the document that stays, once. A save on the
// way waits for the reading and writes it with the document. When the
// command goes ahead after 否 (New, records loaded from a file or from the
// instrument's memory), the press is given up: the reading is in neither
// document, and it is not asked for again.

#include "reading_fixture.h"

#include "GetFileDlg.h"
#include "LusArchive.h"
#include "WriteStrings.h"

#include <QListWidget>
#include <QTimer>

namespace linktest {
namespace {

using Fault = InstrumentSimulator::Fault;

const QString kOpenDialog = QStringLiteral("<open dialog>");
const QString kSaveDialog = QStringLiteral("<save dialog>");

// The test's prompts, with a step run while each one is open (before it is
// answered as scripted): given the text of a message box, or kOpenDialog /
// kSaveDialog.
class StepPrompts : public IPromptService
{
public:
    explicit StepPrompts(ScriptedPrompts& inner) : m_inner(inner) {}
    std::function<void(const QString& shown)> whileOpen;

    int MessageBox(const QString& text, const QString& caption, unsigned type) override
    {
        step(text);
        return m_inner.MessageBox(text, caption, type);
    }
    QString GetOpenFileName(const QString& c, const QString& d, const QString& f) override
    {
        step(kOpenDialog);
        return m_inner.GetOpenFileName(c, d, f);
    }
    QString GetSaveFileName(const QString& c, const QString& d, const QString& f, QString* chosen,
                            OverwriteQuestion o) override
    {
        step(kSaveDialog);
        return m_inner.GetSaveFileName(c, d, f, chosen, o);
    }
    QString GetExistingDirectory(const QString& c, const QString& d) override
    {
        return m_inner.GetExistingDirectory(c, d);
    }
    int RunModal(QDialog& dialog) override { return m_inner.RunModal(dialog); }

private:
    void step(const QString& shown)
    {
        if (whileOpen)
            whileOpen(shown);
    }
    ScriptedPrompts& m_inner;
};

std::string CommandName(unsigned command)
{
    return command == ID_CMD_NEW ? "New" : command == ID_CMD_OPEN ? "Open" : "MemoryRead";
}

class PressOnItsWayTest : public ReadingTest
{
protected:
    // A calibrated instrument, a document with a standard measured and not
    // saved, and records.lus, an archive of that standard alone, to open.
    void SetUpDocument()
    {
        ConnectWithStandard(1281);
        file = docs.path() + QStringLiteral("/records.lus");
        ASSERT_TRUE(frametest::WriteAll(file, LusArchive::NewFileBytes(*doc->m_pNorm, 1, *doc->m_pStandard, {})));
        frame->m_fnCreateRecordList = [] { return CreateRecordListDialog(); };
    }
    // The document saved as the user does it, to a file of its own: it is
    // unchanged, and the prompts start afresh.
    void SaveUnchanged()
    {
        ASSERT_TRUE(SaveAs(docs.path() + QStringLiteral("/unchanged.lus")));
        ASSERT_FALSE(doc->IsDirty());
        prompts.calls.clear();
    }
    // F6 (or F5), its reply held on the line; the requests of its first
    // step so far.
    void PressHeld(unsigned command = ID_CMD_MEASURE_SAMPLE)
    {
        instrument->InjectFaultFor(0xBC, 0x02, Fault::Hold, 1, 0);
        firstSteps = instrument->CountReceived(0xBC, 0x02);
        firstReceived = int(instrument->received.size());
        QueueName(QStringLiteral("on its way"));
        ASSERT_TRUE(frame->ExecuteCommand(command));
        ASSERT_TRUE(WaitFor([&] { return instrument->CountReceived(0xBC, 0x02) == firstSteps + 1; }));
        ASSERT_TRUE(frame->IsBusy());
    }
    // The held reply goes out; the link has read what came and is free
    // (both steps of the reading taken, or the reply dropped).
    void Release()
    {
        released = true;
        instrument->Release();
        EXPECT_TRUE(WaitFor([&] { return instrument->Unread() == 0 && !frame->IsBusy(); }));
        Turn();
    }
    static void Turn()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // The requests of a step of the reading since the press.
    int Steps(int step) const
    {
        int n = 0;
        const auto& received = instrument->received;
        for (size_t i = 0; i < received.size(); ++i)
            n += int(i) >= firstReceived && received[i][0] == 0xBC && received[i][1] == 0x02 && received[i][2] == step;
        return n;
    }
    bool HasReadingOnItsWay() const
    {
        const auto& samples = doc->m_listSamples;
        return std::any_of(samples.cbegin(), samples.cend(),
                           [](const CSourceColor* s) { return s->m_strName == QLatin1String("on its way"); })
               || (doc->m_pStandard && doc->m_pStandard->m_strName == QLatin1String("on its way"));
    }
    // Type 1286 whose result list shows Clarity: each reading asks for its
    // clarity once it is filed.
    void ShowClarity() { ReadingTest::ShowClarity(clarityView); }
    // The record of that name in a saved file (the standard or a sample).
    static const CSourceColor* SavedRecord(const LusArchive::Contents& saved, const QString& name)
    {
        for (const auto& r : saved.standards)
            if (r->m_strName == name)
                return r.get();
        for (const auto& r : saved.samples)
            if (r->m_strName == name)
                return r.get();
        return nullptr;
    }
    // The clarity the instrument served last.
    float LastClarity() const
    {
        const std::vector<int> taken = Taken(0xBC, 0x04);
        return taken.empty() ? -1.0f : instrument->clarities[size_t(taken.back()) % instrument->clarities.size()];
    }

    ClarityView clarityView;
    // The records list dialog of a file: listed, then loaded whole.
    static void LoadAll(ThGetFileDlg& dlg)
    {
        dlg.OnTimer(ThGetFileDlg::IDT_START_READER);
        dlg.FillStandardList();
        dlg.OnLoadAll();
    }
    // The record list of a file, or of the memory read once the read has
    // ended: everything loaded (调出全部).
    void LoadAll(ThGetFileDlg& dlg, bool memoryRead)
    {
        if (!memoryRead) {
            LoadAll(dlg);
            return;
        }
        // However long a busy machine makes the read, the wait gives up only
        // when no block has come for a while.
        const CMemoryRead& read = frame->Link().MemoryRead();
        EXPECT_TRUE(WaitWhileMoving([&] { return dlg.m_listStandards->count() == 1; },
                                    [&] { return read.BlocksReceived(); }))
            << "the memory read stopped at block " << read.BlocksReceived() << "; messages that it failed: "
            << MessageCount(IDS_TRANSFER_FAILED);
        dlg.m_listStandards->setCurrentRow(0);
        dlg.OnLoadAll();
    }

    QString file;
    int firstSteps = 0;
    int firstReceived = 0;
    bool released = false;
};

// --- backing out --------------------------------------------------------------------------

enum class BackOut {
    Cancel,
    SaveDialogCancelled,
    SaveFailed,
    FileDialogCancelled,
    RecordListClosed,
    SavedAnsweredNo,
    TransferFailed
};

struct BackOutCase {
    unsigned command;
    BackOut step;
};

std::string CaseText(const BackOutCase& c)
{
    static const char* const steps[] = {"Cancelled",        "SaveDialogCancelled", "SaveFailed",
                                        "FileDialogCancelled", "RecordListClosed",  "SavedDocumentAnsweredNo",
                                        "TransferFailed"};
    return CommandName(c.command) + steps[int(c.step)];
}
void PrintTo(const BackOutCase& c, std::ostream* out) { *out << CaseText(c); }

class BackOutTest : public PressOnItsWayTest, public ::testing::WithParamInterface<BackOutCase>
{
};

// The reply comes while the last dialog of the command is open; the user
// then backs out, and the reading is filed into the document that stays
// (before the write, when a save fails).
TEST_P(BackOutTest, TheReadingIsFiledIntoTheDocumentThatStaysOnce)
{
    const BackOutCase c = GetParam();
    SetUpDocument();
    if (c.step == BackOut::SavedAnsweredNo)
        SaveUnchanged();
    const int before = Samples();
    PressHeld();

    StepPrompts steps(prompts);
    ScopedPromptService scope(&steps);
    QString releaseAt;
    switch (c.step) {
    case BackOut::Cancel:
        prompts.QueueAnswer(IDCANCEL);
        releaseAt = LoadResString(IDS_ASK_SAVE_CHANGES);
        break;
    case BackOut::SaveDialogCancelled:
        prompts.QueueAnswer(IDYES);
        prompts.QueuePath(QString());
        releaseAt = kSaveDialog;
        break;
    case BackOut::SaveFailed:
        // A folder that is not there: the write fails, with its message.
        prompts.QueueAnswer(IDYES);
        prompts.QueuePath(docs.path() + QStringLiteral("/missing/saved.lus"));
        releaseAt = kSaveDialog;
        break;
    case BackOut::FileDialogCancelled:
        prompts.QueueAnswer(IDNO);
        prompts.QueuePath(QString());
        releaseAt = kOpenDialog;
        break;
    case BackOut::RecordListClosed:
    case BackOut::TransferFailed:
        prompts.QueueAnswer(IDNO);
        if (c.command == ID_CMD_OPEN)
            prompts.QueuePath(file);
        // The memory read waits while the reply holds the line and starts
        // once it came; when it is to fail, its first block is lost five
        // times.
        link->Timings().memoryRead.watchdogMs = c.step == BackOut::TransferFailed ? 40 : 2000;
        if (c.step == BackOut::TransferFailed)
            instrument->InjectFaultFor(0xBB, 0x03, Fault::Drop, 5);
        prompts.QueueModal([&](QDialog& d) {
            EXPECT_TRUE(As<ThGetFileDlg>(d));
            if (c.command == ID_CMD_GET_INSTRUMENT_DATA) {
                EXPECT_TRUE(frame->Link().IsMemoryReadWaiting()) << "the transfer does not wait for the reading";
            }
            Release();
            if (c.command == ID_CMD_GET_INSTRUMENT_DATA && c.step == BackOut::TransferFailed) {
                EXPECT_TRUE(WaitFor([&] { return MessageCount(IDS_TRANSFER_FAILED) == 1; }));
            }
            if (c.step == BackOut::RecordListClosed && c.command == ID_CMD_GET_INSTRUMENT_DATA) {
                // The transfer runs on behind the reading.
                EXPECT_TRUE(WaitFor([&] { return frame->Link().MemoryRead().BlocksReceived() > 100; }));
                EXPECT_TRUE(frame->IsMemoryReadRunning());
            }
            EXPECT_EQ(Samples(), before) << "filed while the record list was open";
            return IDCANCEL;
        });
        break;
    case BackOut::SavedAnsweredNo:
        // Asked on a saved document too: the reading on its way is its.
        prompts.QueueAnswer(IDNO);
        prompts.QueuePath(QString());
        releaseAt = kOpenDialog;
        break;
    }
    steps.whileOpen = [&](const QString& shown) {
        if (shown == releaseAt)
            Release();
        // A save that fails takes the reading come by then into the document
        // before it writes (its failure is told after).
        const bool writing = c.step == BackOut::SaveFailed && shown != kSaveDialog
                             && shown != LoadResString(IDS_ASK_SAVE_CHANGES);
        EXPECT_EQ(Samples(), before + (writing ? 1 : 0)) << "while this was open: " << shown.toStdString();
    };
    const int questions = MessageCount(IDS_ASK_SAVE_CHANGES);
    ASSERT_TRUE(frame->ExecuteCommand(c.command));
    steps.whileOpen = nullptr;
    EXPECT_EQ(MessageCount(IDS_ASK_SAVE_CHANGES), questions + 1) << "not asked";
    ASSERT_TRUE(released) << "the command did not open the dialog expected";

    // Filed once the command has ended, into the document as it was.
    ASSERT_TRUE(WaitFor([&] { return Samples() == before + 1; })) << "the reading was lost";
    Turn();
    EXPECT_EQ(Samples(), before + 1);
    EXPECT_EQ(LastSample()->m_strName, QStringLiteral("on its way"));
    EXPECT_TRUE(doc->IsDirty()) << "the reading did not change the document";
    EXPECT_EQ(doc->GetPathName(),
              c.step == BackOut::SavedAnsweredNo ? docs.path() + QStringLiteral("/unchanged.lus") : QString());
    // Both steps of the one press, asked once.
    EXPECT_EQ(Steps(0), 1);
    EXPECT_EQ(Steps(1), 1);
    EXPECT_FALSE(frame->IsBusy());
    EXPECT_EQ(MessageCount(IDS_SAVE_SUCCESS), 0);
    EXPECT_EQ(MessageCount(IDS_TRANSFER_FAILED), c.step == BackOut::TransferFailed ? 1 : 0);
    EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 0);
    // The next press files its own reading.
    MeasureSample(QStringLiteral("next"));
    EXPECT_EQ(LastSample()->m_strName, QStringLiteral("next"));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, BackOutTest,
    ::testing::Values(BackOutCase{ID_CMD_NEW, BackOut::Cancel}, BackOutCase{ID_CMD_NEW, BackOut::SaveDialogCancelled},
                      BackOutCase{ID_CMD_NEW, BackOut::SaveFailed}, BackOutCase{ID_CMD_OPEN, BackOut::Cancel},
                      BackOutCase{ID_CMD_OPEN, BackOut::SaveDialogCancelled},
                      BackOutCase{ID_CMD_OPEN, BackOut::SaveFailed},
                      BackOutCase{ID_CMD_OPEN, BackOut::FileDialogCancelled},
                      BackOutCase{ID_CMD_OPEN, BackOut::RecordListClosed},
                      BackOutCase{ID_CMD_OPEN, BackOut::SavedAnsweredNo},
                      BackOutCase{ID_CMD_GET_INSTRUMENT_DATA, BackOut::Cancel},
                      BackOutCase{ID_CMD_GET_INSTRUMENT_DATA, BackOut::SaveDialogCancelled},
                      BackOutCase{ID_CMD_GET_INSTRUMENT_DATA, BackOut::SaveFailed},
                      BackOutCase{ID_CMD_GET_INSTRUMENT_DATA, BackOut::RecordListClosed},
                      BackOutCase{ID_CMD_GET_INSTRUMENT_DATA, BackOut::TransferFailed}),
    [](const ::testing::TestParamInfo<BackOutCase>& info) { return CaseText(info.param); });

// Type 1286 with a clarity column, whose reading asks for its clarity: the
// reply comes while Open's file dialog is open, and the instrument's key is
// pressed then. The key starts nothing, the clarity prompt waits until the
// user has backed out, is shown once, and the reading is filed with its
// clarity.
TEST_F(PressOnItsWayTest, AReadingThatWaitsForItsClarityAsksForItOnceTheCommandHasEnded)
{
    ConnectWithStandard(1286, true);
    ShowClarity();
    const int before = Samples();
    const int clarityRequests = instrument->CountReceived(0xBC, 0x04);
    PressHeld();

    StepPrompts steps(prompts);
    ScopedPromptService scope(&steps);
    prompts.QueueAnswer(IDNO);
    prompts.QueuePath(QString());
    int keys = 0;
    const auto seen = QObject::connect(&frame->Link(), &CInstrumentLink::measureKeyPressed, [&] { ++keys; });
    steps.whileOpen = [&](const QString& shown) {
        EXPECT_NE(shown, LoadResString(IDS_CLARITY_PORT_PROMPT)) << "asked while the command's dialog was open";
        if (shown != kOpenDialog)
            return;
        Release();
        // A measurement the key started would go through this name.
        QueueName(QStringLiteral("key"));
        instrument->PressMeasureKey();
        EXPECT_TRUE(WaitFor([&] { return keys > 0; }));
        Turn();
    };
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_OPEN));
    steps.whileOpen = nullptr;
    QObject::disconnect(seen);
    ASSERT_TRUE(released);
    EXPECT_EQ(MessageCount(IDS_CLARITY_PORT_PROMPT), 0);

    ASSERT_TRUE(WaitFor([&] { return Samples() == before + 1 && !frame->IsBusy(); })) << "the reading was lost";
    Turn();
    EXPECT_EQ(Samples(), before + 1);
    EXPECT_EQ(LastSample()->m_strName, QStringLiteral("on its way"));
    EXPECT_EQ(MessageCount(IDS_CLARITY_PORT_PROMPT), 1);
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x04), clarityRequests + 1);
    EXPECT_EQ(Steps(0), 1) << "the key started a measurement";
}

// --- a reading that asks for its clarity, saved on the way ---------------------------------

std::vector<uint8_t> MemoryWithOneStandard();

// The reading (of the standard, F5, or of a sample, F6) comes while the
// question about unsaved data or the save dialog is open, answered 是; or
// the link is lost under the clarity prompt.
struct ClarityCase {
    unsigned command;
    bool standard;
    bool duringQuestion;  // else during the save dialog
    bool linkLost = false;
};

std::string CaseText(const ClarityCase& c)
{
    return CommandName(c.command) + (c.standard ? "Standard" : "Sample")
           + (c.duringQuestion ? "DuringTheQuestion" : "DuringTheSaveDialog") + (c.linkLost ? "LinkLost" : "");
}
void PrintTo(const ClarityCase& c, std::ostream* out) { *out << CaseText(c); }

class ClaritySavedTest : public PressOnItsWayTest, public ::testing::WithParamInterface<ClarityCase>
{
};

// The reading is the document's once it came: the save on the way files it,
// asks for its clarity (once) and writes it with it; the document that
// replaces the saved one does not hold it. The clarity that cannot come
// leaves it written with clarity 0, and the failure is told.
TEST_P(ClaritySavedTest, TheSaveOnTheWayWritesTheReadingWithItsClarity)
{
    const ClarityCase c = GetParam();
    ConnectWithStandard(1286, true);
    ShowClarity();
    file = docs.path() + QStringLiteral("/records.lus");
    ASSERT_TRUE(frametest::WriteAll(file, LusArchive::NewFileBytes(*doc->m_pNorm, 1, *doc->m_pStandard, {})));
    frame->m_fnCreateRecordList = [] { return CreateRecordListDialog(); };
    const bool memoryRead = c.command == ID_CMD_GET_INSTRUMENT_DATA;
    if (memoryRead)
        instrument->memory = MemoryWithOneStandard();
    ASSERT_TRUE(doc->IsDirty());
    const int clarityRequests = instrument->CountReceived(0xBC, 0x04);
    PressHeld(c.standard ? ID_CMD_MEASURE_STANDARD : ID_CMD_MEASURE_SAMPLE);

    StepPrompts steps(prompts);
    ScopedPromptService scope(&steps);
    const QString savedPath = docs.path() + QStringLiteral("/saved.lus");
    prompts.QueueAnswer(IDYES);
    prompts.QueuePath(savedPath);
    if (c.command == ID_CMD_OPEN)
        prompts.QueuePath(file);
    if (c.command != ID_CMD_NEW)
        prompts.QueueModal([&](QDialog& d) {
            if (auto* dlg = As<ThGetFileDlg>(d)) {
                LoadAll(*dlg, memoryRead);
                Turn();
            }
            return IDCANCEL;
        });
    const QString releaseAt = c.duringQuestion ? LoadResString(IDS_ASK_SAVE_CHANGES) : kSaveDialog;
    steps.whileOpen = [&](const QString& shown) {
        if (shown == releaseAt)
            Release();
        if (c.linkLost && shown == LoadResString(IDS_CLARITY_PORT_PROMPT)) {
            instrument->Vanish();
            EXPECT_TRUE(WaitFor([&] { return !frame->Link().IsUp(); }));
        }
    };
    ASSERT_TRUE(frame->ExecuteCommand(c.command));
    steps.whileOpen = nullptr;
    ASSERT_TRUE(released);
    Turn();

    // In the file saved, with its clarity.
    LusArchive::Contents saved;
    ASSERT_TRUE(LusArchive::Parse(frametest::ReadAll(savedPath), &saved));
    const CSourceColor* written = SavedRecord(saved, QStringLiteral("on its way"));
    ASSERT_NE(written, nullptr) << "the reading is not in the file saved";
    EXPECT_EQ(written == (saved.standards.empty() ? nullptr : saved.standards[0].get()), c.standard);
    EXPECT_EQ(MessageCount(IDS_CLARITY_PORT_PROMPT), 1);
    if (c.linkLost) {
        EXPECT_EQ(written->m_fClarity, 0.0f);
        EXPECT_EQ(instrument->CountReceived(0xBC, 0x04), clarityRequests);
        EXPECT_TRUE(WaitFor([&] { return MessageCount(IDS_MEASURE_FAILED) == 1; })) << "the failure not told";
        Turn();
        EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 1);
    } else {
        EXPECT_EQ(instrument->CountReceived(0xBC, 0x04), clarityRequests + 1);
        EXPECT_GT(written->m_fClarity, 0.0f);
        EXPECT_EQ(written->m_fClarity, LastClarity());
        EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 0);
    }
    // Not in the document that replaced the saved one.
    EXPECT_FALSE(HasReadingOnItsWay());
    EXPECT_EQ(Steps(0), 1);
    EXPECT_EQ(Steps(1), 1);
    EXPECT_FALSE(frame->IsBusy());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ClaritySavedTest,
    ::testing::Values(ClarityCase{ID_CMD_NEW, false, true}, ClarityCase{ID_CMD_NEW, false, false},
                      ClarityCase{ID_CMD_NEW, true, true}, ClarityCase{ID_CMD_NEW, true, false},
                      ClarityCase{ID_CMD_OPEN, false, true}, ClarityCase{ID_CMD_OPEN, true, false},
                      ClarityCase{ID_CMD_GET_INSTRUMENT_DATA, false, false},
                      ClarityCase{ID_CMD_GET_INSTRUMENT_DATA, true, true},
                      ClarityCase{ID_CMD_NEW, false, false, true}, ClarityCase{ID_CMD_NEW, true, true, true},
                      ClarityCase{ID_CMD_OPEN, false, false, true}),
    [](const ::testing::TestParamInfo<ClarityCase>& info) { return CaseText(info.param); });

// New on a saved document, the clarity of its last reading on its way (the
// reading filed, the prompt answered, the reply held): the document is
// changed, so New asks; 是 writes the reading with its clarity to the
// document's file, whether the clarity came while the question was open or
// only while the write waits for it.
TEST_F(PressOnItsWayTest, NewAsksForAReadingWhoseClarityIsOnItsWayAndSavesItWhole)
{
    for (const bool duringQuestion : {true, false}) {
        SCOPED_TRACE(duringQuestion ? "the clarity came during the question" : "the write waited for it");
        ConnectWithStandard(1286, true);
        ShowClarity();
        MeasureSample(QStringLiteral("first"));
        file = docs.path() + QStringLiteral("/records.lus");
        ASSERT_TRUE(SaveAs(file));
        const int clarityRequests = instrument->CountReceived(0xBC, 0x04);
        instrument->InjectFaultFor(0xBC, 0x04, Fault::Hold);
        QueueName(QStringLiteral("on its way"));
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
        ASSERT_TRUE(WaitFor([&] { return instrument->CountReceived(0xBC, 0x04) == clarityRequests + 1; }));
        EXPECT_TRUE(doc->IsDirty()) << "the reading did not change the document";

        StepPrompts steps(prompts);
        ScopedPromptService scope(&steps);
        prompts.QueueAnswer(IDYES);
        steps.whileOpen = [&](const QString& shown) {
            if (shown != LoadResString(IDS_ASK_SAVE_CHANGES))
                return;
            // Answered at once: the reply goes out once the write waits.
            if (duringQuestion)
                Release();
            else
                QTimer::singleShot(50, frame.get(), [&] { instrument->Release(); });
        };
        const int questions = MessageCount(IDS_ASK_SAVE_CHANGES);
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_NEW));
        steps.whileOpen = nullptr;
        EXPECT_EQ(MessageCount(IDS_ASK_SAVE_CHANGES), questions + 1) << "New did not ask";
        instrument->Release();
        Turn();

        LusArchive::Contents saved;
        ASSERT_TRUE(LusArchive::Parse(frametest::ReadAll(file), &saved));
        const CSourceColor* written = SavedRecord(saved, QStringLiteral("on its way"));
        ASSERT_NE(written, nullptr) << "the reading is not in the file saved";
        EXPECT_GT(written->m_fClarity, 0.0f);
        EXPECT_EQ(written->m_fClarity, LastClarity());
        EXPECT_EQ(instrument->CountReceived(0xBC, 0x04), clarityRequests + 1);
        EXPECT_EQ(Samples(), 0);
        EXPECT_FALSE(doc->m_pStandard);
        EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), 0);
        EXPECT_FALSE(frame->IsBusy());
    }
}

// --- going ahead --------------------------------------------------------------------------

// When the reply comes: while the save dialog on the way is open (before
// the write), while the write waits for it, or, answered 否, while the
// record list is open before the load or after New.
enum class Comes { DuringTheSaveDialog, WhileTheWriteWaits, Later };

struct AheadCase {
    unsigned command;
    bool saved;  // the document unchanged since it was saved to a file of its own
    int answer;  // IDYES or IDNO
    Comes comes;
};

std::string CaseText(const AheadCase& c)
{
    return CommandName(c.command) + (c.saved ? "SavedDocument" : "")
           + (c.answer == IDYES ? "AnsweredYes" : "AnsweredNo")
           + (c.comes == Comes::DuringTheSaveDialog  ? "ReadingDuringTheSaveDialog"
              : c.comes == Comes::WhileTheWriteWaits ? "ReadingWhileTheWriteWaits"
                                                     : "");
}
void PrintTo(const AheadCase& c, std::ostream* out) { *out << CaseText(c); }

class AheadTest : public PressOnItsWayTest, public ::testing::WithParamInterface<AheadCase>
{
};

// The instrument's memory: standard "M" with its sample "m1".
std::vector<uint8_t> MemoryWithOneStandard()
{
    sim::MemoryRecord r;
    for (size_t i = 0; i < r.first.size(); ++i) {
        r.first[i] = 30.0f + 0.5f * float(i);
        r.second[i] = 28.0f + 0.5f * float(i);
    }
    r.time = 1700000000;
    return sim::OneStandardWithItsSample(r, QStringLiteral("M"), QStringLiteral("m1"));
}

// The command goes ahead with a reading on its way, also from a saved
// document: it asks first. 是: the save waits for the reading (the window
// says so) and writes it with the document, so that it is in the file saved
// and in neither document afterwards. 否: the reading is given up with the
// document, filed neither into it nor into the one that replaces it.
// Nothing else is said of it, and the press is not asked for again.
TEST_P(AheadTest, AReadingOnItsWayIsSavedWithTheDocumentOnYesAndGivenUpOnNo)
{
    const AheadCase c = GetParam();
    SetUpDocument();
    const bool memoryRead = c.command == ID_CMD_GET_INSTRUMENT_DATA;
    if (memoryRead)
        instrument->memory = MemoryWithOneStandard();
    // The document now differs from the file: the standard and one sample.
    MeasureSample(QStringLiteral("kept"));
    QString savedPath = docs.path() + QStringLiteral("/saved.lus");
    if (c.saved) {
        SaveUnchanged();
        savedPath = doc->GetPathName();
    }
    ASSERT_EQ(doc->IsDirty(), !c.saved);
    const int before = Samples();
    PressHeld();

    StepPrompts steps(prompts);
    ScopedPromptService scope(&steps);
    prompts.QueueAnswer(c.answer);
    // A saved document is saved to its own file, without a dialog.
    if (c.answer == IDYES && !c.saved)
        prompts.QueuePath(savedPath);
    const bool savedWithIt = c.answer == IDYES;
    bool written = false;
    if (c.command != ID_CMD_NEW) {
        if (c.command == ID_CMD_OPEN)
            prompts.QueuePath(file);
        prompts.QueueModal([&](QDialog& d) {
            if (auto* dlg = As<ThGetFileDlg>(d)) {
                if (!released)
                    Release();
                EXPECT_EQ(HasReadingOnItsWay(), savedWithIt) << "filed while the record list was open";
                LoadAll(*dlg, memoryRead);
                Turn();
            }
            return IDCANCEL;
        });
    }
    // The reply goes out once the write waits for it, which the window says.
    bool waited = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (released || frame->PaneText(0) != LoadResString(IDS_WAITING_FOR_MEASUREMENT))
            return;
        waited = true;
        if (c.comes == Comes::WhileTheWriteWaits)
            Release();
    });
    look.start(10);
    steps.whileOpen = [&](const QString& shown) {
        if (shown == LoadResString(IDS_SAVE_SUCCESS))
            written = true;
        if (c.comes == Comes::DuringTheSaveDialog && shown == kSaveDialog)
            Release();
        EXPECT_EQ(HasReadingOnItsWay(), savedWithIt && written) << "while this was open: " << shown.toStdString();
    };
    const int questions = MessageCount(IDS_ASK_SAVE_CHANGES);
    ASSERT_TRUE(frame->ExecuteCommand(c.command));
    look.stop();
    steps.whileOpen = nullptr;
    EXPECT_EQ(MessageCount(IDS_ASK_SAVE_CHANGES), questions + 1) << "not asked";
    EXPECT_EQ(written, savedWithIt) << "the save did not run as answered";
    EXPECT_EQ(waited, c.comes == Comes::WhileTheWriteWaits) << "the write's wait for the reading";
    if (!released)
        Release();
    Turn();

    EXPECT_FALSE(HasReadingOnItsWay());
    if (c.command == ID_CMD_NEW) {
        EXPECT_EQ(Samples(), 0);
        EXPECT_FALSE(doc->m_pStandard);
    } else if (c.command == ID_CMD_OPEN) {
        // The file's records: its standard alone.
        EXPECT_EQ(doc->GetPathName(), file);
        EXPECT_EQ(Samples(), 0);
        ASSERT_TRUE(doc->m_pStandard);
    } else {
        // The instrument's records.
        ASSERT_TRUE(doc->m_pStandard);
        EXPECT_EQ(doc->m_pStandard->m_strName, QStringLiteral("M"));
        ASSERT_EQ(Samples(), 1);
        EXPECT_EQ(LastSample()->m_strName, QStringLiteral("m1"));
    }
    // Nothing said of it; the press was not asked for again.
    for (const QString& text : prompts.MessageTexts())
        EXPECT_TRUE(text == LoadResString(IDS_ASK_SAVE_CHANGES) || text == LoadResString(IDS_SAVE_SUCCESS))
            << text.toStdString();
    EXPECT_EQ(Steps(0), 1) << "the press was asked for again";
    if (savedWithIt) {
        EXPECT_EQ(Steps(1), 1);
    }
    EXPECT_LE(Steps(1), 1);
    EXPECT_FALSE(frame->IsBusy());
    if (savedWithIt) {
        // The file saved holds the document with the reading.
        LusArchive::Contents saved;
        ASSERT_TRUE(LusArchive::Parse(frametest::ReadAll(savedPath), &saved));
        ASSERT_EQ(saved.standards.size(), 1u);
        EXPECT_EQ(saved.standards[0]->m_strName, QStringLiteral("Std"));
        ASSERT_EQ(int(saved.samples.size()), before + 1) << "the reading is not in the file saved";
        EXPECT_EQ(saved.samples[size_t(before) - 1]->m_strName, QStringLiteral("kept"));
        EXPECT_EQ(saved.samples.back()->m_strName, QStringLiteral("on its way"));
    }
    // The next press files its own reading.
    if (c.command == ID_CMD_NEW) {
        MeasureStandard(QStringLiteral("next"));
    } else {
        MeasureSample(QStringLiteral("next"));
        EXPECT_EQ(LastSample()->m_strName, QStringLiteral("next"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, AheadTest,
    ::testing::Values(AheadCase{ID_CMD_NEW, false, IDYES, Comes::DuringTheSaveDialog},
                      AheadCase{ID_CMD_NEW, false, IDYES, Comes::WhileTheWriteWaits},
                      AheadCase{ID_CMD_NEW, false, IDNO, Comes::Later},
                      AheadCase{ID_CMD_NEW, true, IDYES, Comes::WhileTheWriteWaits},
                      AheadCase{ID_CMD_NEW, true, IDNO, Comes::Later},
                      AheadCase{ID_CMD_OPEN, false, IDYES, Comes::DuringTheSaveDialog},
                      AheadCase{ID_CMD_OPEN, false, IDYES, Comes::WhileTheWriteWaits},
                      AheadCase{ID_CMD_OPEN, false, IDNO, Comes::Later},
                      AheadCase{ID_CMD_OPEN, true, IDYES, Comes::WhileTheWriteWaits},
                      AheadCase{ID_CMD_GET_INSTRUMENT_DATA, false, IDYES, Comes::DuringTheSaveDialog},
                      AheadCase{ID_CMD_GET_INSTRUMENT_DATA, false, IDYES, Comes::WhileTheWriteWaits},
                      AheadCase{ID_CMD_GET_INSTRUMENT_DATA, false, IDNO, Comes::Later},
                      AheadCase{ID_CMD_GET_INSTRUMENT_DATA, true, IDYES, Comes::WhileTheWriteWaits}),
    [](const ::testing::TestParamInfo<AheadCase>& info) { return CaseText(info.param); });

} // namespace
} // namespace linktest
