// Stored standards sent from the standard-database dialog to the instrument
// simulator through the frame's own queue and transfer.

#include "link_fixture.h"

#include "FrameStdDbLink.h"
#include "StdDbStrings.h"
#include "StdRecordStore.h"
#include "WriteStrings.h"
#include "extras_fixture.h"

#include <QProgressBar>
#include <QPushButton>

#include <cstring>

namespace linktest {
namespace {

using Fault = InstrumentSimulator::Fault;

// Fixture for sending database records to the simulator. OpenDialog must run first in each test,
// because Send, BarShown and the slot helpers read dlg and instrument. The bar vector collects
// every progress change that the lambda connected in OpenDialog sees.
class StdDbDownloadTest : public LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        SetStdDbViewAccess(&captions);
        CStdDatabaseOperateDlg::SetContextMenuEnabled(false);
    }
    void TearDown() override
    {
        // The frame's dialog pointer is cleared and the link hook removed before dlg.reset(), so
        // the frame never holds a pointer to a destroyed dialog.
        if (frame) {
            frame->m_pStdDbDlg = nullptr;
            RemoveStdDbLink(*frame);
        }
        dlg.reset();
        SetStdDbViewAccess(nullptr);
        LinkTest::TearDown();
    }

    // The link up, a remembered database holding "both" (SCI and SCE rows),
    // "sci" and "lab", and the dialog open on it with the frame's services.
    void OpenDialog()
    {
        Connect(1281);
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("data")));
        const QString db = home.filePath(QStringLiteral("std.mdb"));
        ASSERT_TRUE(QFile::copy(stddbtest::TemplatePath(), db));
        // The copy is made owner read/write so that the store can add records to it.
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        both = stddbtest::MakeSpectral(QStringLiteral("both"), 2);
        sci = stddbtest::MakeSpectral(QStringLiteral("sci"), 0, 20.0f);
        lab = stddbtest::MakeLab(QStringLiteral("lab"), 50, 10, -5);
        {
            CStdRecordStore s;
            s.m_strDatabasePath = db;
            s.OpenDatabase();
            for (CColor* c : {both.get(), sci.get(), lab.get()})
                ASSERT_TRUE(s.AddRecord(c));
            s.m_strDatabaseFile = QStringLiteral("std.mdb");
            ASSERT_TRUE(s.SaveInitParameters());
        }
        InstallStdDbLink(*frame);
        dlg = std::make_unique<CStdDatabaseOperateDlg>();
        dlg->OnInitDialog();
        // Three records give four rows because "both" shows as two rows, one SCI and one SCE.
        ASSERT_EQ(dlg->m_list->rowCount(), 4);
        frame->m_pStdDbDlg = dlg.get();
        // Stores each new bar value together with whether the bar was visible at that moment. A
        // full run therefore reads {0,false} (reset while hidden), one visible step per record,
        // then {0,false} again when the bar is hidden.
        QObject::connect(dlg->m_progress, &QProgressBar::valueChanged, dlg.get(), [this](int v) {
            bar.push_back({v, dlg->m_progress->isVisibleTo(dlg.get())});
        });
    }
    // Selects the rows and presses button 1178.
    void Send(std::initializer_list<int> rows)
    {
        dlg->m_list->clearSelection();
        for (int row : rows)
            dlg->m_list->selectionModel()->select(dlg->m_list->model()->index(row, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        dlg->findChild<QPushButton*>(QStringLiteral("button1178"))->click();
    }
    bool BarShown() const { return dlg->m_progress->isVisibleTo(dlg.get()); }
    // Byte 0 set to 1 marks the slot as used, and the name goes from byte 4. The rest of the slot
    // is expected to be zero, so the name ends at the first zero byte.
    void UseSlot(int k, const char* name)
    {
        instrument->standards[size_t(k)][0] = 1;
        std::memcpy(instrument->standards[size_t(k)].data() + 4, name, std::strlen(name));
    }
    std::vector<QString> StoredNames() const
    {
        std::vector<QString> names;
        for (const auto& s : instrument->standards)
            if (s[0] == 1)
                names.push_back(QString::fromLatin1(reinterpret_cast<const char*>(s.data() + 4)));
        return names;
    }
    // The slot holding the standard of this name.
    const std::array<uint8_t, 256>* Slot(const char* name) const
    {
        for (const auto& s : instrument->standards)
            if (s[0] == 1 && std::strcmp(reinterpret_cast<const char*>(s.data() + 4), name) == 0)
                return &s;
        return nullptr;
    }
    // Reads little-endian spectrum word i from byte 84. For i = 42 it reads bytes 168 and 169, so
    // the 43 words fill bytes 84–169.
    static uint16_t Word(const std::array<uint8_t, 256>& s, int i)
    {
        return uint16_t(s[size_t(84 + 2 * i)] | s[size_t(85 + 2 * i)] << 8);
    }
    // Counts the prompts that opened the rename dialog, identified by its class name.
    int RenameDialogs() const
    {
        int n = 0;
        for (const auto& c : prompts.calls)
            n += c.dialogClass == QStringLiteral("Cuildstanarddlg");
        return n;
    }

    stddbtest::CaptionsView captions;
    std::unique_ptr<CColor> both, sci, lab;
    std::unique_ptr<CStdDatabaseOperateDlg> dlg;
    std::vector<std::pair<int, bool>> bar;   // value, shown
};

TEST_F(StdDbDownloadTest, SelectedRecordsAreStoredOneByOneWhileTheBarCounts)
{
    OpenDialog();
    Send({0, 1, 2, 3});
    EXPECT_TRUE(BarShown());
    // Four rows are selected but the maximum is 3, because the two rows of "both" are one record.
    EXPECT_EQ(dlg->m_progress->maximum(), 3);
    ASSERT_TRUE(WaitFor([this] { return !BarShown(); }));

    EXPECT_EQ(StoredNames(), (std::vector<QString>{"both", "sci", "lab"}));
    // 15 = 3 records × 5 blocks per standard.
    EXPECT_EQ(instrument->CountReceived(0xBB, 0x06), 15);
    EXPECT_EQ(bar, (std::vector<std::pair<int, bool>>{{0, false}, {1, true}, {2, true}, {3, true}, {0, false}}));
    EXPECT_TRUE(prompts.MessageTexts().empty());

    // Name, mode byte and the SCI spectrum in hundredths; the rest of the
    // record up to the time stamp is empty.
    struct Case { const char* name; uint8_t mode; const CColor* source; };
    for (const Case& c : {Case{"both", 2, both.get()}, Case{"sci", 0, sci.get()}, Case{"lab", uint8_t(lab->m_nTestMode), lab.get()}}) {
        const auto* s = Slot(c.name);
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ((*s)[2], c.mode) << c.name;
        // Each word is the SCI value × 100, rounded and clamped to 0–65535. For example, 20.0 is
        // stored as 2000.
        for (int i = 0; i < 43; ++i)
            EXPECT_EQ(Word(*s, i), uint16_t(std::clamp(std::lround(c.source->m_fSci[i] * 100.0f), 0L, 65535L)))
                << c.name << " " << i;
        // Bytes 170–251, between the spectrum and the time stamp, must all be zero.
        EXPECT_TRUE(std::all_of(s->begin() + 170, s->begin() + 252, [](uint8_t b) { return b == 0; })) << c.name;
    }
    // The stored spectra as the records hold them: 10 + k and 20 + k.
    EXPECT_EQ(Word(*Slot("both"), 42), 5200);
    EXPECT_EQ(Word(*Slot("sci"), 0), 2000);
}

TEST_F(StdDbDownloadTest, AClashAnsweredYesIsRenamedAndOneAnsweredNoIsSkipped)
{
    OpenDialog();
    // Slots 0 and 1 already hold "sci" and "lab". Of the selected rows, 0 is "both", 2 is "sci"
    // and 3 is "lab". The first clash is answered Yes with the new name "sci 2"; the second is
    // answered No.
    UseSlot(0, "sci");
    UseSlot(1, "lab");
    QueueClashRename(prompts, QStringLiteral("sci"), QStringLiteral("sci 2"));
    prompts.QueueAnswer(IDNO);
    Send({0, 2, 3});
    ASSERT_TRUE(WaitFor([this] { return !BarShown(); }));

    // "both" takes the first free slot (2) and the renamed "sci 2" takes slot 3. The skipped "lab"
    // adds nothing.
    EXPECT_EQ(StoredNames(), (std::vector<QString>{"sci", "lab", "both", "sci 2"}));
    EXPECT_EQ(MessageCount(IDS_NAME_CLASH_RENAME), 2);
    EXPECT_EQ(RenameDialogs(), 1);
    // The renamed record keeps the spectrum of "sci": 20 + 1 = 21, stored as 2100.
    EXPECT_EQ(Word(*Slot("sci 2"), 1), 2100);
    // The skipped record still moves the bar, so it still counts to 3.
    EXPECT_EQ(bar, (std::vector<std::pair<int, bool>>{{0, false}, {1, true}, {2, true}, {3, true}, {0, false}}));
}

TEST_F(StdDbDownloadTest, ACancelledRenameEndsTheQueueAndHidesTheBar)
{
    OpenDialog();
    // The clash on "both" is answered Yes, and the rename dialog then returns IDCANCEL.
    UseSlot(0, "both");
    prompts.QueueAnswer(IDYES);
    prompts.QueueModal([](QDialog&) { return IDCANCEL; });
    Send({0, 2});
    ASSERT_TRUE(WaitFor([this] { return RenameDialogs() == 1; }));
    // A short idle wait gives any further block time to arrive before the count is checked.
    WaitFor([] { return false; }, 50);
    EXPECT_FALSE(BarShown());
    // Only block zero of "both" was sent. The cancel ends the queue, so "sci" never starts.
    EXPECT_EQ(instrument->CountReceived(0xBB, 0x06), 1);
    EXPECT_EQ(StoredNames(), (std::vector<QString>{"both"}));
}

TEST_F(StdDbDownloadTest, AFullMemoryHidesTheBar)
{
    OpenDialog();
    // Every slot is marked as used, so block zero of the first record gets the full-memory answer.
    for (auto& s : instrument->standards)
        s[0] = 1;
    Send({0, 2});
    EXPECT_TRUE(BarShown());
    ASSERT_TRUE(WaitFor([this] { return !BarShown(); }));
    EXPECT_EQ(MessageCount(IDS_MEMORY_FULL), 1);
    EXPECT_EQ(instrument->CountReceived(0xBB, 0x06), 1);
    // Only the reset value is recorded: the bar was hidden before it ever advanced.
    EXPECT_EQ(bar, (std::vector<std::pair<int, bool>>{{0, false}}));
    EXPECT_EQ(dlg->m_progress->value(), 0);
}

TEST_F(StdDbDownloadTest, APressDuringATransferForgetsTheRecordALateClashReplyWouldRename)
{
    OpenDialog();
    UseSlot(0, "both");
    // Holds the acknowledgement of block zero so that the second press happens while the transfer
    // is pending.
    instrument->InjectFaultFor(0xBB, 0x06, Fault::Hold);
    Send({0, 2});
    ASSERT_TRUE(WaitFor([this] { return instrument->CountReceived(0xBB, 0x06) == 1; }));
    // Pressed again with nothing selected: the queue and its records go.
    Send({});
    // An empty selection drops both the queue and the record in flight.
    EXPECT_EQ(prompts.MessageTexts().back(), LoadResString(IDS_SELECT_DOWNLOAD_FIRST));
    EXPECT_TRUE(frame->m_arrDownloadStandards.empty());
    EXPECT_EQ(frame->m_pDbDownloadRecord, nullptr);

    // The clash reply comes late and is answered Yes: nothing to rename, so
    // nothing is sent and the bar ends.
    prompts.QueueAnswer(IDYES);
    // Releasing the held block lets the instrument's clash answer through.
    instrument->Release();
    ASSERT_TRUE(WaitFor([this] { return MessageCount(IDS_NAME_CLASH_RENAME) == 1 && !BarShown(); }));
    WaitFor([] { return false; }, 50);
    EXPECT_EQ(RenameDialogs(), 0);
    // Still one block: the Yes answer found no record to rename, so nothing was sent.
    EXPECT_EQ(instrument->CountReceived(0xBB, 0x06), 1);
    EXPECT_EQ(StoredNames(), (std::vector<QString>{"both"}));
}

} // namespace
} // namespace linktest
