// New, Open and the memory read over the pty with the simulator, while a
// reading's reply is on its way: answered Yes or No to the question about
// unsaved data, the command gives the press up before it saves anything, so
// that the reply, coming while the save's message is open or later, is
// filed nowhere (the file saved holds what was there, the new document
// starts empty); answered Cancel, the press goes on and its reading is filed.

#include "reading_fixture.h"

#include "LusArchive.h"

namespace linktest {
namespace {

using Fault = InstrumentSimulator::Fault;

struct CommitCase {
    unsigned command;
    int answer;
};

std::string CaseText(const CommitCase& c)
{
    const std::string command = c.command == ID_CMD_NEW ? "New" : c.command == ID_CMD_OPEN ? "Open" : "MemoryRead";
    return command + (c.answer == IDYES ? "AnsweredYes" : c.answer == IDNO ? "AnsweredNo" : "Cancelled");
}
void PrintTo(const CommitCase& c, std::ostream* out) { *out << CaseText(c); }
std::string CaseName(const ::testing::TestParamInfo<CommitCase>& info) { return CaseText(info.param); }

class CommitTest : public ReadingTest, public ::testing::WithParamInterface<CommitCase>
{
};

TEST_P(CommitTest, WhatWaitsIsGivenUpOnceTheUserGoesOnAndKeptOnCancel)
{
    const CommitCase c = GetParam();
    ConnectWithStandard(1281);
    ASSERT_TRUE(doc->IsDirty());
    const int before = Samples();

    // F6, its reply held on the line.
    instrument->InjectFaultFor(0xBC, 0x02, Fault::Hold, 1, 0);
    const int requests = instrument->CountReceived(0xBC, 0x02);
    QueueName(QStringLiteral("on its way"));
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
    ASSERT_TRUE(WaitFor([&] { return instrument->CountReceived(0xBC, 0x02) == requests + 1; }));
    ASSERT_TRUE(frame->IsBusy());

    HookedPrompts hooked(prompts);
    ScopedPromptService scope(&hooked);
    const QString savedPath = docs.path() + QStringLiteral("/saved.lus");
    bool busyAtSave = false;
    bool released = false;
    const auto release = [&] {
        released = true;
        instrument->Release();
        // Read, and whatever it leads to done.
        EXPECT_TRUE(WaitFor([&] { return instrument->Unread() == 0 && !frame->IsBusy(); }));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    hooked.onSaveDialog = [&] { busyAtSave = frame->IsBusy(); };
    // The reply comes while the save's message is open.
    hooked.whileOpen = [&](const QString& text) {
        if (text == LoadResString(IDS_SAVE_SUCCESS))
            release();
    };
    prompts.QueueAnswer(c.answer);
    if (c.answer == IDYES)
        prompts.QueuePath(savedPath);
    ASSERT_TRUE(frame->ExecuteCommand(c.command));
    if (!released)
        release();
    hooked.whileOpen = nullptr;

    if (c.answer == IDCANCEL) {
        // The press goes on: its reading is filed.
        ASSERT_TRUE(WaitFor([&] { return Samples() == before + 1 && !frame->IsBusy(); }));
        EXPECT_EQ(LastSample()->m_strName, QStringLiteral("on its way"));
        EXPECT_TRUE(doc->m_pStandard);
        return;
    }
    EXPECT_FALSE(busyAtSave) << "the press still waited when the save ran";
    // The second step of the reading was never asked for, and nothing was
    // filed or said.
    EXPECT_EQ(instrument->LastReceived(0xBC, 0x02)[2], 0) << "the reply was taken";
    EXPECT_EQ(Samples(), c.command == ID_CMD_NEW ? 0 : before);
    EXPECT_EQ(doc->m_pStandard == nullptr, c.command == ID_CMD_NEW);
    EXPECT_FALSE(frame->IsBusy());
    for (const QString& text : prompts.MessageTexts())
        EXPECT_TRUE(text == LoadResString(IDS_ASK_SAVE_CHANGES) || text == LoadResString(IDS_SAVE_SUCCESS))
            << text.toStdString();
    if (c.answer == IDYES) {
        // The file saved holds the standard alone.
        LusArchive::Contents saved;
        ASSERT_TRUE(LusArchive::Parse(frametest::ReadAll(savedPath), &saved));
        ASSERT_EQ(saved.standards.size(), 1u);
        EXPECT_EQ(saved.standards[0]->m_strName, QStringLiteral("Std"));
        EXPECT_EQ(int(saved.samples.size()), before);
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
    Commands, CommitTest,
    ::testing::Values(CommitCase{ID_CMD_NEW, IDYES}, CommitCase{ID_CMD_NEW, IDNO}, CommitCase{ID_CMD_NEW, IDCANCEL},
                      CommitCase{ID_CMD_OPEN, IDYES}, CommitCase{ID_CMD_OPEN, IDNO},
                      CommitCase{ID_CMD_OPEN, IDCANCEL}, CommitCase{ID_CMD_GET_INSTRUMENT_DATA, IDYES},
                      CommitCase{ID_CMD_GET_INSTRUMENT_DATA, IDNO},
                      CommitCase{ID_CMD_GET_INSTRUMENT_DATA, IDCANCEL}),
    CaseName);

} // namespace
} // namespace linktest
