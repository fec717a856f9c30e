#include "ReportProgress.h"

#include "KestrelView.h"
#include "PrintIds.h"
#include "Prompt.h"
#include "ReportDC.h"
#include "StringTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QProgressDialog>

namespace {

// The dialog appears when the pages take longer than this (sooner when the
// first pages promise a longer run), at once for a report of many pages
// (whose first page alone may take that long: a chart of every sample), and
// its text follows the pages at most this often.
constexpr int kShowAfterMs = 300;
constexpr int kShowAtOnceFrom = 50;
constexpr int kTextEveryMs = 50;

} // namespace

int CReportProgress::s_running = 0;
std::function<void(bool)> CReportProgress::s_observer;

CReportProgress::CReportProgress(QWidget* parent) : m_parent(parent) {}

CReportProgress::~CReportProgress()
{
    delete m_dialog.data();
    if (m_busy)
        QGuiApplication::restoreOverrideCursor();
    if (m_counted && --s_running == 0 && s_observer)
        s_observer(false);
}

void CReportProgress::Begin(int pages)
{
    m_pages = pages;
    m_stopped = false;
    if (!m_counted) {
        m_counted = true;
        if (s_running++ == 0 && s_observer)
            s_observer(true);
    }
    if (!m_busy) {
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        m_busy = true;
    }
    delete m_dialog.data();
    auto* dialog = new QProgressDialog(m_parent);
    dialog->setObjectName(QStringLiteral("ReportProgress"));
    dialog->setWindowTitle(LoadResString(IDS_PRINT_DIALOG_CAPTION));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setCancelButtonText(LoadResString(IDS_BUTTON_CANCEL));
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(kShowAfterMs);
    dialog->setRange(0, qMax(1, pages));
    // Sized for the longest text it will show.
    dialog->setLabelText(LoadResString(IDS_REPORT_PROGRESS).arg(pages).arg(pages));
    // Its Cancel button, and Esc (which rejects the dialog).
    QObject::connect(dialog, &QProgressDialog::canceled, dialog, [this] { m_stopped = true; });
    QObject::connect(dialog, &QDialog::rejected, dialog, [this] { m_stopped = true; });
    // Its clock starts here.
    dialog->setValue(0);
    m_dialog = dialog;
    m_sinceShown.start();
    if (pages >= kShowAtOnceFrom) {
        dialog->show();
        // Shown, and the windows under it painted, before the first page.
        QGuiApplication::sync();
    }
    turnEventLoop();
}

bool CReportProgress::Page(int page)
{
    if (m_dialog && (page == 1 || m_sinceShown.elapsed() >= kTextEveryMs)) {
        m_dialog->setLabelText(LoadResString(IDS_REPORT_PROGRESS).arg(page).arg(m_pages));
        if (page > 1)
            m_dialog->setValue(page - 1);
        m_sinceShown.restart();
    }
    turnEventLoop();
    return !m_stopped;
}

void CReportProgress::SetPagesObserver(std::function<void(bool making)> observer)
{
    s_observer = std::move(observer);
}

void CReportProgress::turnEventLoop()
{
    // Until the dialog stands over the windows, what the user types or
    // clicks waits: it would reach the main window in the middle of a report.
    const bool shown = m_dialog && m_dialog->isVisible();
    QCoreApplication::processEvents(shown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

ReportRun PrintReportPages(CKestrelView& view, QPagedPaintDevice& device, CReportProgress* progress)
{
    const int pages = view.OnPreparePrinting();
    if (progress)
        progress->Begin(pages);
    QPainter painter;
    if (!painter.begin(&device))
        return ReportRun::Failed;
    CReportDC dc(painter, double(device.logicalDpiX()) / 100.0);
    for (int page = 1; page <= pages; ++page) {
        if (progress && !progress->Page(page)) {
            // A printer's job is cancelled; the preview's recording of
            // pages (a picture engine) is simply ended.
            auto* printer = dynamic_cast<QPrinter*>(&device);
            const bool job = printer && printer->paintEngine()->type() != QPaintEngine::Picture;
            if (job)
                printer->abort();
            painter.end();
            // A job printed to a file leaves no file of the pages so far.
            if (job && !printer->outputFileName().isEmpty())
                QFile::remove(printer->outputFileName());
            return ReportRun::Stopped;
        }
        if (page > 1 && !device.newPage()) {
            painter.end();
            return ReportRun::Failed;
        }
        dc.BeginPage();
        view.OnPrint(dc, page);
    }
    return painter.end() ? ReportRun::Done : ReportRun::Failed;
}
