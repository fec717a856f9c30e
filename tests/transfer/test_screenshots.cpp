// Pictures for docs/: run with ORVELA_SCREENSHOTS=<folder> (under Xvfb for
// real window decorations); skipped otherwise.

#include "transfer_fixture.h"

#include "SaveFileDlg.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>

using namespace transfertest;

namespace {

// Shows the widget and lets pending events lay it out and paint it. It then grabs it into a PNG
// called name inside folder and hides it again. A failed save is reported but does not stop the
// test.
void save(QWidget& w, const QString& folder, const QString& name)
{
    w.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(folder + QLatin1Char('/') + name));
    w.hide();
}

class TransferScreenshots : public frametest::FrameTest {};

} // namespace

TEST_F(TransferScreenshots, RecordListSaveDialogAndPicker)
{
    const QString folder = qEnvironmentVariable("ORVELA_SCREENSHOTS");
    // Without the variable the test skips before creating the frame or any dialog.
    if (folder.isEmpty())
        GTEST_SKIP() << "ORVELA_SCREENSHOTS not set";
    Create();
    ListView list;
    list.SetCaptions({QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("光源"), QStringLiteral("测试标准"),
                      QStringLiteral("L*"), QStringLiteral("a*"), QStringLiteral("b*"), QStringLiteral("DE*ab"),
                      QStringLiteral("400nm"), QStringLiteral("550nm"), QStringLiteral("700nm")});
    frame->m_pView = &list;
    doc->m_nModelCode = 1281;

    std::vector<uint8_t> image(size_t(sim::kMemoryImageSize), 0);
    const char* names[] = {"红色标样 A", "Blue 2024", "白板", "Green cap", "Film 7"};
    for (int k = 0; k < 5; ++k) {
        sim::MemoryRecord r;
        r.name = QString::fromUtf8(names[k]);
        for (int i = 0; i < 43; ++i) {
            const double w = 360 + 10 * i;
            // Each reflectance follows a logistic curve between 8 and 78 whose midpoint moves 40
            // nm per record. For k = 0 it is centred on 480 nm, where the value is 8 + 35 = 43.
            r.first[size_t(i)] = float(8 + 70 / (1 + std::exp(-(w - 480 - 40 * k) / 25)));
            // The second spectrum is the first scaled to 96 percent.
            r.second[size_t(i)] = r.first[size_t(i)] * 0.96f;
        }
        sim::PutRecord(image, k, -1, r);
        // Group k gets 4 + k samples, 4 in the first and 8 in the last. Each sample is named from
        // the first four characters of its standard plus a running number. Its first spectrum sits
        // 0.6 above the previous one, because r carries over.
        for (int j = 0; j < 4 + k; ++j) {
            r.name = QStringLiteral("%1-%2").arg(QString::fromUtf8(names[k]).left(4)).arg(j + 1);
            for (float& v : r.first)
                v += 0.6f;
            sim::PutRecord(image, k, j, r);
        }
    }
    ThGetFileDlg dlg;
    OpenOverImage(dlg, *doc, *frame, list, image);
    // Reporting the end of the read's progress makes the picture show the dialog as it stands
    // after a finished read.
    dlg.OnMemoryReadProgress(ThGetFileDlg::kProgressEnd);
    dlg.m_listStandards->setCurrentRow(0);
    save(dlg, folder, QStringLiteral("record-list-after-read.png"));

    CSaveFileDlg saveDlg;
    // The save dialog is given the record-list dialog's standards before it initialises.
    saveDlg.m_pStandards = &dlg.m_arrStandards;
    saveDlg.OnInitDialog();
    saveDlg.OnSaveAsCsv();
    saveDlg.m_editPath->setText(QStringLiteral("/home/lab/results"));
    saveDlg.resize(484, 380);
    save(saveDlg, folder, QStringLiteral("save-file-dialog-csv.png"));

    CPathDialog picker(LoadResString(41173), LoadResString(41174), QStringLiteral("/usr/share"));
    save(picker, folder, QStringLiteral("folder-picker.png"));
}
