// What the dialogs remember under data/ (the tolerance dialog's size, the
// last standard typed in, the standard database last open): a file there
// that is no regular file is a file that cannot be read. The reader opens
// none, keeps its defaults and says nothing.

#include "settings_fixture.h"
#include "../fifo_without_writer.h"

#include "EnterTargetDlg.h"
#include "NewNormDlg.h"
#include "StdRecordStore.h"

#include <QLineEdit>
#include <QRadioButton>

#include <functional>

using namespace settingstest;

namespace {

class RememberedFilesTest : public SettingsTest
{
protected:
    int MessageCount() const { return int(prompts.MessageTexts().size()); }
};

TEST_F(RememberedFilesTest, AFifoIsNotOpenedAndGivesTheDefaults)
{
    // Each reader runs on its file and checks its defaults, then calls
    // checked while a dialog is still open: a dialog writes its file as it
    // closes, in place of the fifo.
    const struct
    {
        const char* what;
        QString (*path)();
        std::function<void(CKestrelDoc&, const std::function<void()>& checked)> read;
    } readers[] = {
        {"tolerance dialog", &CNewNormDlg::SizeFilePath,
         [](CKestrelDoc& doc, const std::function<void()>& checked) {
             CNewNormDlg dlg(doc);
             EXPECT_EQ(dlg.size(), QSize(550, 450));
             checked();
         }},
        {"standard typed in", &CEnterTargetDlg::RememberedEntryPath,
         [](CKestrelDoc&, const std::function<void()>& checked) {
             CEnterTargetDlg dlg(1282);
             EXPECT_TRUE(dlg.NameEdit()->text().isEmpty());
             EXPECT_EQ(dlg.ValueEdit(0)->text(), QStringLiteral("0.00"));
             EXPECT_EQ(dlg.Cell(1, CEnterTargetDlg::kCells - 1)->text(), QStringLiteral("0.00"));
             EXPECT_TRUE(dlg.Radio(0)->isChecked());
             checked();
         }},
        {"standard database", &CStdRecordStore::InitParameterFile,
         [](CKestrelDoc&, const std::function<void()>& checked) {
             CStdRecordStore store;
             EXPECT_FALSE(store.LoadInitParameters());
             EXPECT_TRUE(store.m_strDatabasePath.isEmpty());
             EXPECT_TRUE(store.m_strDatabaseFile.isEmpty());
             checked();
         }},
    };
    ASSERT_TRUE(QDir().mkpath(DataFolder()));
    for (const auto& r : readers) {
        SCOPED_TRACE(r.what);
        const QString path = r.path();
        ASSERT_TRUE(path.startsWith(DataFolder())) << qPrintable(path);
        const int messages = MessageCount();
        {
            FifoWithoutWriter fifo(path);
            ASSERT_TRUE(fifo.Made());
            r.read(*doc, [&] {
                EXPECT_FALSE(fifo.OpenedByReader());
                fifo.Release();
            });
        }
        EXPECT_EQ(MessageCount(), messages);
        QFile::remove(path);
    }
}

} // namespace
