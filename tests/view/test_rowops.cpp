// Clicking, deleting and making a row the standard; the colour of a row;
// rows kept by an update; the frame's delete and make-standard commands.

#include "view_fixture.h"
#include "../wall_clock_span.h"

#include "AuditLog.h"
#include "CommandIds.h"
#include "MainFrm.h"

#include <QDir>
#include <QScrollBar>

using namespace viewtest;

namespace {

class RowOps : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        ASSERT_TRUE(docs.isValid());
        documentsFolder.Set(docs.path());
    }
    // The audit records written so far, in all the months' files.
    QByteArray AuditLog() const
    {
        QDir folder(docs.path() + QStringLiteral("/Lumetra/SoftwareData"));
        QByteArray all;
        for (const QString& name : folder.entryList({QStringLiteral("*.sd")}, QDir::Files, QDir::Name)) {
            QFile f(folder.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                all += f.readAll();
        }
        return all;
    }

    // A main window showing this document and view.
    CMainFrame& Frame()
    {
        if (!mainFrame) {
            mainFrame = std::make_unique<CMainFrame>();
            EXPECT_EQ(mainFrame->OnCreate(), 0);
            mainFrame->SetActiveDocument(&doc);
            mainFrame->SetActiveView(&View());
            mainFrame->OnTimer(CMainFrame::IDT_LINK_START);
        }
        return *mainFrame;
    }
    void TearDown() override
    {
        mainFrame.reset();
        documentsFolder.Restore();
        ViewFixture::TearDown();
    }
    std::unique_ptr<CMainFrame> mainFrame;
    QTemporaryDir docs;
    ScopedDocumentsFolder documentsFolder;
};

TEST_F(RowOps, DeletingTheStandardIsRefused)
{
    MakeDocument(0, {0, 0});
    View().RebuildResultList();
    SelectRows({0, 2});
    EXPECT_FALSE(View().DeleteSelectedRows());
    ASSERT_EQ(prompts.MessageTexts(), std::vector<QString>{QStringLiteral("标样不能删除")});
    EXPECT_EQ(prompts.calls[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(doc.m_listSamples.size(), 2);
    EXPECT_EQ(View().ResultRowCount(), 3);
}

TEST_F(RowOps, BothRowsOfOneSampleDeleteItOnce)
{
    MakeDocument(0, {2, 0});
    View().RebuildResultList();
    CSourceColor* second = doc.m_listSamples[1];
    // Rows: standard 0, S1 SCI 1, S1 SCE 2, S2 3.
    SelectRows({1, 2});
    const WallClockSpan deleting = TimeOf([this] { Frame().ExecuteCommand(ID_CMD_DELETE); });
    ASSERT_EQ(doc.m_listSamples.size(), 1);
    EXPECT_EQ(doc.m_listSamples[0], second);
    EXPECT_EQ(doc.m_pCurrentColor, doc.m_pStandardColor);
    EXPECT_TRUE(prompts.MessageTexts().empty());
    // The command rebuilt the list.
    EXPECT_EQ(View().ResultRowCount(), 2);
    EXPECT_EQ(View().ResultCellText(1, 1), QStringLiteral("S2"));
    EXPECT_EQ(View().SelectedRow(), -1);
    EXPECT_TRUE(IsRecordWithin(AuditLog(), LoadResString(203), deleting));
    // Nothing selected: nothing removed.
    EXPECT_FALSE(View().DeleteSelectedRows());
}

TEST_F(RowOps, ClickedSampleBecomesTheStandard)
{
    MakeDocument(0, {0, 0});
    View().RebuildResultList();
    CSourceColor* s2 = doc.m_listSamples[1];
    CSourceColor* oldStandard = doc.m_pStandard;
    // Row 0 (the standard) or no row: the command does nothing.
    View().OnClickResultList(0);
    Frame().ExecuteCommand(ID_CMD_SET_STANDARD);
    EXPECT_EQ(doc.m_pStandard, oldStandard);
    EXPECT_EQ(View().SelectedRow(), 0);
    EXPECT_EQ(AuditLog(), QByteArray());

    View().OnClickResultList(2);
    const WallClockSpan making = TimeOf([this] { Frame().ExecuteCommand(ID_CMD_SET_STANDARD); });
    EXPECT_EQ(doc.m_pStandard, s2);
    EXPECT_EQ(doc.m_listSamples[1], oldStandard);
    EXPECT_EQ(View().SelectedRow(), -1);
    EXPECT_EQ(View().ResultCellText(0, 1), QStringLiteral("S2"));
    EXPECT_EQ(View().ResultCellText(2, 1), QStringLiteral("Target"));
    EXPECT_TRUE(IsRecordWithin(AuditLog(), LoadResString(204), making));
}

TEST_F(RowOps, ClickOnASetTwoRowComparesUnderSetOne)
{
    UseSets(true, false);
    MakeDocument(0, {0});
    View().RebuildResultList();
    // Rows: standard set 1, set 2; S1 set 1, set 2.
    View().OnClickResultList(3);
    CColor* current = doc.m_pCurrentColor;
    ASSERT_NE(current, doc.m_pStandardColor);
    EXPECT_EQ(current->GetStandard(), doc.m_pStandardColor);
    EXPECT_EQ(current->m_nIlluminant, IllD65);
    EXPECT_EQ(current->m_nObserver, Observer10);
    EXPECT_EQ(View().SelectedRow(), 3);
    // The standard's row makes the standard colour the compared one.
    View().OnClickResultList(1);
    EXPECT_EQ(doc.m_pCurrentColor, doc.m_pStandardColor);
}

TEST_F(RowOps, RowColourOfEveryKindOfRow)
{
    UseSets(true, false);
    MakeDocument(0, {2});
    View().RebuildResultList();
    const int count = View().ResultRowCount();
    ASSERT_EQ(count, 6);
    for (int row : {-1, count, count + 5}) {
        int valid = 7;
        EXPECT_EQ(View().GetRowColor(row, &valid), nullptr) << row;
        EXPECT_EQ(valid, 0) << row;
    }
    int valid = 0;
    EXPECT_EQ(View().GetRowColor(1, &valid), doc.m_pStandardColor);
    EXPECT_EQ(valid, 1);
    std::unique_ptr<CColor> c(View().GetRowColor(5, &valid));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(c->m_strName, QStringLiteral("S1"));
    EXPECT_EQ(c->GetStandard(), nullptr);
    EXPECT_EQ(c->m_nIlluminant, IllD65);
}

// A clicked row does not outlive a rebuild, and a row whose record left the
// document yields nothing until the list is written again.
TEST_F(RowOps, StaleRowsNameNoRecord)
{
    MakeDocument(0, {0, 0});
    View().RebuildResultList();
    View().OnClickResultList(2);
    View().RebuildResultList();
    EXPECT_EQ(View().SelectedRow(), -1);

    View().OnClickResultList(2);
    doc.RemoveSample(doc.m_listSamples.last());   // the list is not rewritten yet
    EXPECT_EQ(View().ResultRowRecord(2), nullptr);
    EXPECT_EQ(View().ResultCellText(2, 1), QString());
    int valid = 1;
    EXPECT_EQ(View().GetRowColor(2, &valid), nullptr);
    EXPECT_EQ(valid, 0);
    CSourceColor* standard = doc.m_pStandard;
    View().SetSelectedRowAsStandard();
    EXPECT_EQ(doc.m_pStandard, standard);

    // New: the frame's rebuild forgets the row.
    View().OnClickResultList(1);
    ASSERT_TRUE(doc.OnNewDocument());
    Frame().OnNew();
    EXPECT_EQ(View().SelectedRow(), -1);
    EXPECT_EQ(View().ResultRowCount(), 0);
}

TEST_F(RowOps, UpdateKeepsTheSelection)
{
    MakeDocument(0, {0, 0, 0});
    View().RebuildResultList();
    SelectRows({1, 3});
    Spectrum a(47.0f, 0.1f), b(45.0f, 0.1f);
    doc.AddColorSample(a.v, b.v, TestModeBoth, 1700000900);
    View().UpdateResultRows();
    EXPECT_EQ(View().ResultRowCount(), 6);
    EXPECT_EQ(View().SelectedResultRows(), (std::vector<int>{1, 3}));
    EXPECT_TRUE(View().ResultCellText(5, 2).endsWith(QStringLiteral(" SCE")));
    // Fewer rows: the selection of the rows that stay is kept.
    doc.RemoveSample(doc.m_listSamples.last());
    View().UpdateResultRows();
    EXPECT_EQ(View().ResultRowCount(), 4);
    EXPECT_EQ(View().SelectedResultRows(), (std::vector<int>{1, 3}));
}

TEST_F(RowOps, AppendAddsTheLastSampleAndScrolls)
{
    MakeDocument(0, std::vector<int>(60, 0));
    View().show();
    View().RebuildResultList();
    Spectrum a(47.0f, 0.1f), b(45.0f, 0.1f);
    doc.AddColorSample(a.v, b.v, TestModeSci, 1700000900);
    View().AppendLatestSampleRows();
    EXPECT_EQ(View().ResultRowCount(), 62);
    EXPECT_EQ(View().ResultCellText(61, 0), QStringLiteral("62"));
    QScrollBar* bar = View().m_listResult->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
}

} // namespace
