// A long report made with its progress in sight: Esc or Cancel on the
// progress stops it before the next page, a stopped print leaves no file
// and no failure message, a stopped preview closes, and the busy pointer
// shows while the pages are made and only then.

#include "print_fixture.h"

#include "ReportProgress.h"
#include "../report_progress_dialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

using namespace printtest;

namespace {

class ReportProgressTest : public PrintFixture
{
protected:
    // A multiple test report of 200 samples (9 pages).
    void SetUp() override
    {
        PrintFixture::SetUp();
        MakeSeries(0, 200, 0);
        View().m_cReportKind = CKestrelView::kReportAll;
        View().m_nCurPage = 0;
    }

    // Once the view has drawn page `page`, stop() is done to the progress at
    // the next turn of the event loop; the pointer seen on each page is kept.
    void StopAfterPage(int page, std::function<void(QProgressDialog&)> stop)
    {
        auto* timer = new QTimer(&View());
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, page, stop] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            pointers.push_back(cursor ? cursor->shape() : Qt::ArrowCursor);
            QProgressDialog* d = ReportProgressDialog();
            if (View().m_nCurPage >= page && d) {
                stop(*d);
                timer->stop();
            }
        });
        timer->start();
    }

    static void PressEscape(QProgressDialog& d)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&d, &press);
    }

    std::vector<Qt::CursorShape> pointers;
};

} // namespace

TEST_F(ReportProgressTest, EscOrCancelStopsBeforeTheNextPage)
{
    const int pages = View().OnPreparePrinting();
    ASSERT_GT(pages, 5);
    struct Case { const char* how; std::function<void(QProgressDialog&)> stop; };
    const Case cases[] = {
        {"Esc", &ReportProgressTest::PressEscape},
        {"Cancel", [](QProgressDialog& d) {
             auto* cancel = d.findChild<QPushButton*>();
             ASSERT_NE(cancel, nullptr);
             cancel->click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        View().m_nCurPage = 0;
        pointers.clear();
        StopAfterPage(3, c.stop);
        const QString path = folder.filePath(QStringLiteral("stopped.pdf"));
        QPdfWriter writer(path);
        CReportProgress progress(nullptr);
        EXPECT_EQ(PrintReportPages(View(), writer, &progress), ReportRun::Stopped);
        EXPECT_EQ(View().m_nCurPage, 3) << "pages drawn after the stop";
        ASSERT_FALSE(pointers.empty());
        EXPECT_EQ(pointers.front(), Qt::BusyCursor);
        EXPECT_EQ(pointers.back(), Qt::BusyCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy pointer stays";
    EXPECT_EQ(ReportProgressDialog(), nullptr) << "the progress stays";

    // Without a stop every page is made.
    View().m_nCurPage = 0;
    QPdfWriter writer(folder.filePath(QStringLiteral("whole.pdf")));
    CReportProgress progress(nullptr);
    EXPECT_EQ(PrintReportPages(View(), writer, &progress), ReportRun::Done);
    EXPECT_EQ(View().m_nCurPage, pages);
}

TEST_F(ReportProgressTest, AStoppedPrintToAFileSaysNothingAndTheStoppedPreviewCloses)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = folder.filePath(QStringLiteral("report.pdf"));
    printer.setOutputFileName(path);
    StopAfterPage(2, &ReportProgressTest::PressEscape);
    View().OnFilePrint(&printer);
    EXPECT_EQ(View().m_nCurPage, 2);
    EXPECT_TRUE(prompts.MessageTexts().empty()) << "a stop is no failure";
    EXPECT_FALSE(QFile::exists(path)) << "a stopped print leaves a file of " << QFile(path).size() << " bytes";

    // The preview's pages stopped after the second: it closes.
    int result = -1;
    prompts.QueueModal([&](QDialog& dialog) {
        auto* widget = dialog.findChild<QPrintPreviewWidget*>();
        EXPECT_NE(widget, nullptr);
        if (widget)
            widget->updatePreview();
        QCoreApplication::processEvents();
        result = dialog.result();
        return IDCANCEL;
    });
    View().m_nCurPage = 0;
    StopAfterPage(2, &ReportProgressTest::PressEscape);
    View().OnFilePrintPreview();
    EXPECT_EQ(View().m_nCurPage, 2);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(prompts.MessageTexts().empty());
}
