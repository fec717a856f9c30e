#pragma once
// The record list against the instrument simulator or files: the main
// window with a view whose result list has columns, and the dialog created
// through the frame so that tests reach it while it runs.

#include "GetFileDlg.h"
#include "KestrelDoc.h"
#include "MainFrm.h"
#include "StdRecordStore.h"
#include "link_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardItemModel>

namespace transfertest {

// The program's empty standard database copied to path and made the one
// the store opens (its parameters kept in data/ of the program folder home).
inline void InstallStandardDatabase(const QString& home, const QString& path, CStdRecordStore& store)
{
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("data")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVELA_BINARY_DIR "/resources/stddatabase.mdb"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    store.m_strDatabasePath = path;
    store.m_strDatabaseFile = QFileInfo(path).fileName();
    ASSERT_TRUE(store.SaveInitParameters());
}

// A view whose result list has the given captions.
struct ListView : frametest::RecordingView
{
    QStandardItemModel model;
    void SetCaptions(const QStringList& captions)
    {
        model.setColumnCount(int(captions.size()));
        model.setHorizontalHeaderLabels(captions);
    }
    const QAbstractItemModel* ResultListModel() const override { return &model; }
};

// The dialog as the program makes it, counting the completions it gets.
struct CountingDlg : ThGetFileDlg
{
    int* dones;
    explicit CountingDlg(int* d) : dones(d) {}
    void OnMemoryReadDone() override
    {
        ++*dones;
        ThGetFileDlg::OnMemoryReadDone();
    }
};

// The dialog over a memory image as the memory read leaves it: wired to the
// document, the view and the frame, the image decoded and its standards
// listed.
template <typename View>
void OpenOverImage(ThGetFileDlg& dlg, CKestrelDoc& doc, CMainFrame& frame, View& view,
                   const std::vector<uint8_t>& image)
{
    dlg.m_pDoc = &doc;
    dlg.m_pView = &view;
    dlg.m_pFrame = &frame;
    dlg.m_pImage = image.data();
    dlg.OnInitDialog();
    dlg.OnMemoryReadDone();
}

class TransferTest : public linktest::LinkTest
{
protected:
    void UseDialog()
    {
        frame->m_fnCreateRecordList = [this] {
            auto d = std::make_unique<CountingDlg>(&dones);
            d->m_pView = &listView;
            return std::unique_ptr<CRecordListBase>(std::move(d));
        };
        frame->m_pView = &listView;
        frame->SetActiveView(&listView);
        doc->SetViewServices(&listView);
        listView.SetCaptions({QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("光源"),
                              QStringLiteral("测试标准"), QStringLiteral("L*"), QStringLiteral("400nm"),
                              QStringLiteral("405nm")});
    }
    // Runs command id; handler gets the running dialog and returns its result.
    void RunWith(unsigned id, std::function<int(ThGetFileDlg&)> handler)
    {
        prompts.QueueModal([handler](QDialog& d) { return handler(static_cast<ThGetFileDlg&>(d)); });
        ASSERT_TRUE(frame->ExecuteCommand(id));
    }
    int StopRequests() const
    {
        int n = 0;
        for (const CommandFrame& f : instrument->received)
            n += f[0] == 0xBB && f[1] == 0x03 && f[2] == 0xFF && f[3] == 0xFF && f[4] == 0xFF;
        return n;
    }

    ListView listView;
    int dones = 0;
};

} // namespace transfertest
