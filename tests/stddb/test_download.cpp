#include "MainFrm.h"
#include "StdDbLinkServices.h"
#include "StdDbStrings.h"
#include "extras_fixture.h"
#include "../link/probed_link.h"

#include <QProgressBar>
#include <QSignalBlocker>
#include <QPushButton>

using namespace stddbtest;

namespace {

// The link as the standard database relies on it: the queue, the transfer
// of one standard at a time and the replies of the instrument.
struct FakeLink : IStdDbLinkServices
{
    bool up = true;
    std::vector<std::unique_ptr<CColor>> queue;
    int index = 0;
    bool single = false;
    CColor* current = nullptr;
    QStringList sent, renamed;
    CStdDatabaseOperateDlg* dlg = nullptr;

    bool IsLinkUp() const override { return up; }
    void ClearDownloadStandards() override
    {
        queue.clear();
        index = 0;
        single = false;
        current = nullptr;
    }
    void AppendDownloadStandard(std::unique_ptr<CColor> record) override { queue.push_back(std::move(record)); }
    void SetSingleStdDownload(bool s) override { single = s; }
    void SendRenamedStandard(const CColor* record) override { renamed << record->m_strName; }
    void SendNextNewStandard() override
    {
        if (index < int(queue.size())) {
            current = queue[size_t(index)].get();
            sent << current->m_strName;
            ++index;
        } else if (dlg) {
            dlg->EndDownloadProgress();
        }
    }
    // The instrument stored the standard.
    void Stored()
    {
        SendNextNewStandard();
        if (dlg)
            dlg->SetDownloadProgress(index);
    }
    // The instrument reported a name clash, answered Yes: without a record
    // being sent the answer counts as No.
    void ClashAnsweredYes()
    {
        if (current) {
            SendRenamedStandard(current);
            return;
        }
        if (dlg)
            dlg->SetDownloadProgress(index);
        SendNextNewStandard();
    }
};

class DownloadTest : public ExtrasFixture
{
protected:
    void SetUp() override
    {
        ExtrasFixture::SetUp();
        SetStdDbLinkServices(&link);
        auto both = MakeSpectral(QStringLiteral("both"), 2);
        auto sci = MakeSpectral(QStringLiteral("sci"), 0, 20.0f);
        auto lab = MakeLab(QStringLiteral("lab"), 50, 10, -5);
        StoreRecords({both.get(), sci.get(), lab.get()});
        Remember(dbPath);
        dlg = std::make_unique<CStdDatabaseOperateDlg>();
        dlg->OnInitDialog();
        link.dlg = dlg.get();
        ASSERT_EQ(dlg->m_list->rowCount(), 4);  // both (SCI, SCE), sci, lab
    }
    void TearDown() override
    {
        SetStdDbLinkServices(nullptr);
        ExtrasFixture::TearDown();
    }
    void Select(std::initializer_list<int> rows)
    {
        dlg->m_list->clearSelection();
        for (int row : rows)
            dlg->m_list->selectionModel()->select(dlg->m_list->model()->index(row, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void Press() { dlg->findChild<QPushButton*>(QStringLiteral("button1178"))->click(); }
    bool BarShown() const { return dlg->m_progress->isVisibleTo(dlg.get()); }

    FakeLink link;
    std::unique_ptr<CStdDatabaseOperateDlg> dlg;
};

TEST_F(DownloadTest, AQueueOfTheSelectedRecords)
{
    Select({0, 1, 2});
    Press();
    // The two rows of one record queue it once; every row loses its selection.
    ASSERT_EQ(link.queue.size(), 2u);
    EXPECT_TRUE(dlg->m_list->SelectedRowsInOrder().isEmpty());
    EXPECT_FALSE(link.single);
    EXPECT_EQ(dlg->m_progress->minimum(), 0);
    EXPECT_EQ(dlg->m_progress->maximum(), 2);
    EXPECT_EQ(dlg->m_progress->value(), 0);
    EXPECT_TRUE(BarShown());
    EXPECT_EQ(link.sent, QStringList{QStringLiteral("both")});

    // The queued records: the spectra and test mode of the stored ones, under
    // set 1, time 0, no standard.
    const CColor& q = *link.queue[0];
    const CColor& r = *dlg->m_list->RecordOf(0);
    EXPECT_EQ(q.m_nTestMode, 2);
    EXPECT_EQ(q.m_nTime, 0);
    EXPECT_EQ(q.m_pStandard, nullptr);
    EXPECT_TRUE(std::equal(r.m_fSci, r.m_fSci + kSpectrumPoints, q.m_fSci));
    EXPECT_TRUE(std::equal(r.m_fSce, r.m_fSce + kSpectrumPoints, q.m_fSce));

    link.Stored();
    EXPECT_EQ(dlg->m_progress->value(), 2);
    EXPECT_EQ(link.sent, (QStringList{QStringLiteral("both"), QStringLiteral("sci")}));
    link.Stored();
    EXPECT_FALSE(BarShown());
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_TRUE(AuditLog().contains(QStringLiteral("将选中数据下载至仪器： 通过安全检查！")));
}

TEST_F(DownloadTest, AnEnteredRecordGoesWithTheValuesItHolds)
{
    Select({2, 3});
    Press();
    ASSERT_EQ(link.queue.size(), 2u);
    const CColor& q = *link.queue[1];
    const CColor& r = *dlg->m_list->RecordOf(3);
    EXPECT_EQ(q.m_strName, QStringLiteral("lab"));
    EXPECT_TRUE(std::equal(r.m_fSci, r.m_fSci + kSpectrumPoints, q.m_fSci));
    EXPECT_TRUE(std::equal(r.m_fSce, r.m_fSce + kSpectrumPoints, q.m_fSce));
}

TEST_F(DownloadTest, OneSelectedRowSendsTheRowClickedLast)
{
    Select({2});
    dlg->OnClickList(0);
    Press();
    EXPECT_EQ(link.renamed, QStringList{QStringLiteral("both")});
    EXPECT_TRUE(link.single);
    EXPECT_EQ(dlg->m_nContextItem, -1);
    // Pressed again: no remembered row.
    Press();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("请先选择要下载的标样数据！")});
    EXPECT_EQ(link.renamed.size(), 1);
}

TEST_F(DownloadTest, Refusals)
{
    // Link down: audit line, then the message.
    link.up = false;
    Select({0});
    dlg->OnClickList(0);
    Press();
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].text, QStringLiteral("USB没有连接！"));
    EXPECT_EQ(prompts.calls[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(prompts.calls[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_TRUE(AuditLog().contains(QStringLiteral("将选中数据下载至仪器")));
    EXPECT_TRUE(link.renamed.isEmpty());

    // No database: nothing else happens, no audit line.
    QFile::remove(GetLogFolder() + GetLogFileName());
    dlg->CloseDatabase();
    Press();
    EXPECT_EQ(prompts.calls.back().text, QStringLiteral("请先打开或新建一个标准数据库！"));
    EXPECT_EQ(prompts.calls.back().type, MB_OK);
    EXPECT_TRUE(AuditLog().isEmpty());
}

TEST_F(DownloadTest, NothingSelectedEmptiesTheQueueFirst)
{
    Select({0, 2});
    Press();
    ASSERT_EQ(link.current, link.queue[0].get());
    // Pressed again during the transfer with nothing selected: the old queue
    // and the record being sent are gone before the refusal.
    Select({});
    Press();
    EXPECT_EQ(Messages().last(), QStringLiteral("请先选择要下载的标样数据！"));
    EXPECT_EQ(prompts.calls.back().type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_TRUE(link.queue.empty());
    EXPECT_EQ(link.current, nullptr);
    EXPECT_EQ(link.index, 0);
    // A late clash reply answered Yes sends nothing and ends the bar.
    link.ClashAnsweredYes();
    EXPECT_TRUE(link.renamed.isEmpty());
    EXPECT_FALSE(BarShown());
}

TEST_F(DownloadTest, WithoutALinkNothingIsSent)
{
    SetStdDbLinkServices(nullptr);
    Select({0, 2});
    Press();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("USB没有连接！")});

    // The port open but no transfer services: nothing is sent and the bar
    // does not stay.
    auto probed = std::make_unique<linktest::ProbedLink>();
    linktest::ProbedLink* link = probed.get();
    auto frame = std::make_unique<CMainFrame>(nullptr, std::move(probed));
    frame->m_pStdDbDlg = dlg.get();
    {
        const QSignalBlocker quiet(link);
        link->PlugAndShakeHands({});
    }
    Press();
    frame->m_pStdDbDlg = nullptr;
    EXPECT_EQ(Messages().size(), 1);
    EXPECT_FALSE(BarShown());
    EXPECT_EQ(dlg->m_progress->value(), 0);
}

} // namespace
