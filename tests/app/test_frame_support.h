#pragma once
// Shared set-up of the main-window and start-up tests: a temporary program
// folder laid out like the build's (its resources linked), temporary
// documents and runtime folders, scripted prompts, and a main window with
// its document and a recording view.

#include "AppPaths.h"
#include "CommandIds.h"
#include "CommandRegistry.h"
#include "FrameStatusBar.h"
#include "KestrelDoc.h"
#include "Language.h"
#include "MainFrm.h"
#include "Prompt.h"
#include "RecordContext.h"
#include "../default_record_context.h"
#include "StringTable.h"
#include "test_support.h"
#include "ViewServices.h"
#include "../link/probed_link.h"
#include "../scoped_env.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace frametest {

using testsupport::EnsureApplication;
using testsupport::ReadAll;
using testsupport::WriteAll;

inline QString BuildResources() { return QStringLiteral(ORVELA_BINARY_DIR "/resources"); }

// A program folder: resources/ holds links to the build's string tables,
// default setup.ini and Language.ini and (unless left out) reference
// database. A folder given to another user gets copies in their place
// (user_who_may_not_write.h): the build may lie where that user may not go.
inline bool LayOutProgramFolder(const QString& root, bool withDatabase = true)
{
    const QString res = root + QStringLiteral("/resources");
    if (!QDir().mkpath(res))
        return false;
    bool ok = QFile::link(BuildResources() + QStringLiteral("/strings"), res + QStringLiteral("/strings"))
              && QFile::link(BuildResources() + QStringLiteral("/setup.ini"), res + QStringLiteral("/setup.ini"))
              && QFile::link(BuildResources() + QStringLiteral("/Language.ini"),
                             res + QStringLiteral("/Language.ini"));
    if (withDatabase)
        ok = ok && QFile::link(BuildResources() + QStringLiteral("/DatabaseII.mdb"),
                               res + QStringLiteral("/DatabaseII.mdb"));
    return ok;
}

// Save As as the user does it: the path typed into the save dialog, the
// questions and the success message answered with their first button.
// True when the document was written there.
inline bool UserSavesAs(CKestrelDoc& doc, ScriptedPrompts& prompts, const QString& path)
{
    prompts.QueuePath(path);
    return doc.SaveAs(false) && doc.GetPathName() == path && QFileInfo::exists(path);
}

// What the frame asked of the view.
struct RecordingView : IViewServices
{
    int refreshes = 0;
    int rebuilds = 0;
    int columnLoads = 0;
    int panelCalls = 0;
    bool panelsShown = true;

    void RefreshDisplays() override { ++refreshes; }
    void RebuildResultList() override { ++rebuilds; }
    void LoadParameterColumns() override { ++columnLoads; }
    void ShowColourPanels(bool show) override
    {
        ++panelCalls;
        panelsShown = show;
    }
};

// Folders and global state every test of this kind needs.
class ProgramFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        ASSERT_TRUE(home.isValid() && docs.isValid() && runtime.isValid());
        programFolder.Set(home.path());
        documentsFolder.Set(docs.path());
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        ASSERT_TRUE(LoadStringTables(BuildResources() + QStringLiteral("/strings"), 0));
        g_nLanguage = 0;
        g_bFirstDeviceInfo = 1;
        RestoreDefaultRecordContext();
    }
    void TearDown() override
    {
        g_nLanguage = 0;
        programFolder.Restore();
        documentsFolder.Restore();
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        LoadStringTables(BuildResources() + QStringLiteral("/strings"), 0);
    }

    QString path(const QString& relative) const { return home.path() + u'/' + relative; }

    QTemporaryDir home;
    QTemporaryDir docs;
    QTemporaryDir runtime;
    ScopedProgramFolder programFolder;
    ScopedDocumentsFolder documentsFolder;
    QByteArray savedRuntime;
    ScriptedPrompts prompts;
    ScopedPromptService promptScope{&prompts};
};

// A created main window with its document and a recording view, past the
// link start-up timer unless a test says otherwise. Its link is the one the
// tests drive (probed_link.h): with no instrument port it stays down until
// a test plugs it.
class FrameTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        ASSERT_TRUE(LayOutProgramFolder(home.path()));
    }
    void TearDown() override
    {
        frame.reset();
        doc.reset();
        ProgramFolderTest::TearDown();
    }

    // Makes the window; runLinkStart also runs the 400 ms timer's work.
    void Create(bool runLinkStart = true)
    {
        doc = std::make_unique<CKestrelDoc>();
        auto probed = std::make_unique<linktest::ProbedLink>();
        link = probed.get();
        frame = std::make_unique<CMainFrame>(nullptr, std::move(probed));
        ASSERT_EQ(frame->OnCreate(), 0);
        frame->SetActiveDocument(doc.get());
        frame->SetActiveView(&view);
        doc->SetViewServices(&view);
        doc->SetFrameServices(frame.get());
        ASSERT_TRUE(doc->OnNewDocument());
        if (runLinkStart)
            frame->OnTimer(CMainFrame::IDT_LINK_START);
    }

    CCommandRegistry& commands() { return frame->Commands(); }

    // Save As through the frame's command, as the user gives it: the path
    // typed into the save dialog, the questions and the success message
    // answered with their first button. True when the document was written
    // there.
    bool SaveAs(const QString& path)
    {
        prompts.QueuePath(path);
        return frame->ExecuteCommand(ID_CMD_SAVE_AS) && doc->GetPathName() == path && QFileInfo::exists(path);
    }

    // The link up, as after a handshake, or down, and the frame not told:
    // no port, the frames of the instrument are fed to its parser.
    void LinkQuietly(bool up)
    {
        const QSignalBlocker quiet(link);
        if (up && !link->IsUp())
            link->PlugAndShakeHands({});
        else if (!up && link->IsUp())
            link->Unplug();
    }

    // When the first wait of the link's request line is due, on its clock
    // (-1: nothing waits).
    int64_t LineDue() const { return link->Clocks().WakeOf(linktest::TestClocks::Line); }
    // Time passes until that wait runs out.
    void LineTimeOut() { link->Clocks().RunOut(linktest::TestClocks::Line); }

    RecordingView view;
    std::unique_ptr<CKestrelDoc> doc;
    std::unique_ptr<CMainFrame> frame;
    linktest::ProbedLink* link = nullptr;   // the frame's
};

} // namespace frametest
