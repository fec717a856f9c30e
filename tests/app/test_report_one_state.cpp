// What the instrument delivers while report pages are made, over the pty
// with the simulator: a reading asked before the report, a press that
// fails, and an instrument plugged in meanwhile change nothing and open
// nothing until the report has ended (its last page, or the user's stop);
// then the reading is filed, the failure told and the instrument
// information shown, in the order they came. A reading held over the pages
// still belongs to the document it was asked for when New or Open is typed
// during them.

#include "reading_fixture.h"

#include "GetFileDlg.h"
#include "LusArchive.h"
#include "ReportProgress.h"
#include "../report_progress_dialog.h"

#include <QFile>
#include <QProgressDialog>

namespace linktest {
namespace {

using Fault = InstrumentSimulator::Fault;

class ReportStateTest : public ReadingTest
{
protected:
    // Runs the event loop a few turns (what was posted runs).
    static void Turn()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // F6 (its sample named "asked before") whose reply the instrument holds
    // until report has begun its pages and made the first; then both steps
    // come whole and are read while the pages are made, and what they
    // posted has run.
    void ReadingComesDuringTheFirstPage(CReportProgress& report, int pages)
    {
        instrument->InjectFaultFor(0xBC, 0x02, Fault::Hold, 1, 0);
        const int requests = instrument->CountReceived(0xBC, 0x02);
        QueueName(QStringLiteral("asked before"));
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
        ASSERT_TRUE(WaitFor([&] { return instrument->CountReceived(0xBC, 0x02) == requests + 1; }));
        report.Begin(pages);
        ASSERT_TRUE(report.Page(1));
        instrument->Release();
        ASSERT_TRUE(WaitFor([&] {
            return instrument->LastReceived(0xBC, 0x02)[2] == 1 && instrument->Unread() == 0 && !frame->IsBusy();
        }));
        Turn();
    }
    int Modals(const char* dialogClass) const
    {
        int n = 0;
        for (const auto& c : prompts.calls)
            n += c.kind == ScriptedPrompts::Kind::Modal && c.dialogClass == QLatin1String(dialogClass);
        return n;
    }
};

// F6 whose reply is held; Ctrl+P's pages are made while it comes whole.
// The pages see the document as it was; the sample is filed after the last
// page, or after the user stopped the pages.
TEST_F(ReportStateTest, AReadingThatComesWhilePagesAreMadeIsFiledAfterThem)
{
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "last page");
        ConnectWithStandard(1281);
        const int before = Samples();
        {
            CReportProgress report(nullptr);
            ASSERT_NO_FATAL_FAILURE(ReadingComesDuringTheFirstPage(report, 3));
            EXPECT_EQ(Samples(), before) << "filed between pages";
            ASSERT_TRUE(report.Page(2));
            // Its Cancel button.
            if (stopped) {
                QProgressDialog* dialog = ReportProgressDialog();
                ASSERT_NE(dialog, nullptr);
                emit dialog->canceled();
            }
            EXPECT_EQ(report.Page(3), !stopped);
            Turn();
            EXPECT_EQ(Samples(), before) << "filed before the report ended";
        }
        ASSERT_TRUE(WaitFor([&] { return Samples() == before + 1; })) << "the reading was lost";
        EXPECT_EQ(LastSample()->m_strName, QStringLiteral("asked before"));
    }
}

// F6 whose reply comes whole while Ctrl+P's pages are made, and Ctrl+N (or
// Ctrl+O) typed during them, which runs before what the pages held (a modal
// message turns the event loop as the real one does). The reading belongs
// to the document it was asked for, which New and Open ask about also when
// it was saved: answered Cancel, it is filed into it once New has backed
// out; answered Yes, it is filed into it before the save writes it, so it is
// in the file saved and not in the document that follows (the new one, or
// the records Open loads from a file), and nothing is said of it.
TEST_F(ReportStateTest, AReadingHeldOverThePagesBelongsToTheDocumentOfANewOrOpenTypedDuringThem)
{
    const struct {
        unsigned command;
        int answer;
        bool saved;  // the document saved to a file of its own before F6
    } cases[] = {{ID_CMD_NEW, IDCANCEL, false},
                 {ID_CMD_NEW, IDYES, false},
                 {ID_CMD_NEW, IDYES, true},
                 {ID_CMD_OPEN, IDYES, true}};
    for (const auto& [command, answer, saved] : cases) {
        const bool open = command == ID_CMD_OPEN;
        SCOPED_TRACE(std::string(open ? "Open" : "New")
                     + (answer == IDYES ? (saved ? ", saved, answered Yes" : ", answered Yes") : ", cancelled"));
        ConnectWithStandard(1281);
        // Open's file: an archive of the standard alone.
        const QString file = docs.path() + QStringLiteral("/records.lus");
        if (open) {
            ASSERT_TRUE(frametest::WriteAll(file, LusArchive::NewFileBytes(*doc->m_pNorm, 1, *doc->m_pStandard, {})));
            frame->m_fnCreateRecordList = [] { return CreateRecordListDialog(); };
        }
        QString savedPath = docs.path() + QStringLiteral("/saved.lus");
        if (saved) {
            // A file of its own: not the one an earlier case saved to.
            const QString own = docs.path() + QStringLiteral("/before-the-pages.lus");
            QFile::remove(own);
            ASSERT_TRUE(SaveAs(own));
            savedPath = doc->GetPathName();
        }
        const int before = Samples();
        {
            CReportProgress report(nullptr);
            ASSERT_NO_FATAL_FAILURE(ReadingComesDuringTheFirstPage(report, 2));
            ASSERT_TRUE(report.Page(2));
        }
        HookedPrompts hooked(prompts);
        ScopedPromptService scope(&hooked);
        hooked.whileOpen = [&](const QString& text) {
            Turn();
            const bool written = text == LoadResString(IDS_SAVE_SUCCESS);
            EXPECT_EQ(Samples(), before + (written ? 1 : 0)) << "while this was open: " << text.toStdString();
        };
        prompts.QueueAnswer(answer);
        if (answer == IDYES && !saved)
            prompts.QueuePath(savedPath);
        if (open) {
            // The file chosen, and its records loaded whole from the list.
            prompts.QueuePath(file);
            prompts.QueueModal([](QDialog& d) {
                if (auto* list = As<ThGetFileDlg>(d)) {
                    list->OnTimer(ThGetFileDlg::IDT_START_READER);
                    list->FillStandardList();
                    list->OnLoadAll();
                }
                return IDCANCEL;
            });
        }
        prompts.calls.clear();
        ASSERT_TRUE(frame->ExecuteCommand(command));
        hooked.whileOpen = nullptr;
        Turn();
        if (answer == IDCANCEL) {
            ASSERT_TRUE(WaitFor([&] { return Samples() == before + 1; })) << "the reading was lost";
            Turn();
            EXPECT_EQ(Samples(), before + 1);
            EXPECT_EQ(LastSample()->m_strName, QStringLiteral("asked before"));
            continue;
        }
        EXPECT_EQ(Samples(), 0) << "the reading was filed into the document that follows";
        if (open) {
            EXPECT_TRUE(doc->m_pStandard);
            EXPECT_EQ(doc->GetPathName(), file) << "the file's records were not loaded";
        } else {
            EXPECT_FALSE(doc->m_pStandard);
        }
        EXPECT_EQ(prompts.MessageTexts(),
                  (std::vector<QString>{LoadResString(IDS_ASK_SAVE_CHANGES), LoadResString(IDS_SAVE_SUCCESS)}))
            << "not asked before the document was replaced";
        // Each case goes on to the next when the reading is not in the file.
        LusArchive::Contents saved;
        ASSERT_TRUE(LusArchive::Parse(frametest::ReadAll(savedPath), &saved));
        EXPECT_EQ(int(saved.samples.size()), before + 1) << "the reading is not in the file saved";
        if (!saved.samples.empty()) {
            EXPECT_EQ(saved.samples.back()->m_strName, QStringLiteral("asked before"));
        }
    }
}

// F6 whose replies are lost, then Ctrl+P: while the pages are made the
// press fails (no reply after its resend), and the instrument is unplugged
// and plugged in again (the handshake). Nothing is said and no window opens
// before the pages end; then the failure text, and the instrument
// information after it.
TEST_F(ReportStateTest, AFailureAndAnInstrumentPluggedInWhilePagesAreMadeAreShownAfterThem)
{
    ConnectWithStandard(1281);
    ShortenWaits(1000, 5000, 20000);
    const int infos = Modals("CInstrumentDlg");
    instrument->InjectFaultFor(0xBC, 0x02, Fault::Drop, 2, 0);
    const int requests = instrument->CountReceived(0xBC, 0x02);
    const int handshakes = instrument->CountReceived(0xBC, 0x19);
    QueueName(QStringLiteral("lost"));
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
    const size_t callsBefore = prompts.calls.size();
    {
        CReportProgress report(nullptr);
        report.Begin(2);
        ASSERT_TRUE(report.Page(1));
        ASSERT_TRUE(WaitFor([&] { return instrument->CountReceived(0xBC, 0x02) == requests + 2 && !frame->IsBusy(); }))
            << "no resend, or the press still waits";
        instrument->Vanish();
        ASSERT_TRUE(WaitFor([&] { return !frame->Link().IsUp(); }));
        ASSERT_TRUE(instrument->Return());
        ASSERT_TRUE(WaitFor([&] {
            return frame->Link().IsUp() && instrument->CountReceived(0xBC, 0x19) > handshakes
                   && instrument->Unread() == 0 && frame->Link().HandshakeStage() == 0;
        })) << "no handshake";
        Turn();
        EXPECT_EQ(prompts.calls.size(), callsBefore) << "something was said or shown over the pages";
        EXPECT_EQ(Modals("CInstrumentDlg"), infos);
        EXPECT_TRUE(report.Page(2));
    }
    ASSERT_TRUE(WaitFor([&] { return Modals("CInstrumentDlg") == infos + 1; })) << "no instrument information";
    Turn();
    // The failure first, then the information; nothing else.
    std::vector<QString> after;
    for (size_t i = callsBefore; i < prompts.calls.size(); ++i)
        after.push_back(prompts.calls[i].kind == ScriptedPrompts::Kind::Modal ? prompts.calls[i].dialogClass
                                                                               : prompts.calls[i].text);
    EXPECT_EQ(after, (std::vector<QString>{LoadResString(IDS_MEASURE_FAILED), QStringLiteral("CInstrumentDlg")}));
}

} // namespace
} // namespace linktest
