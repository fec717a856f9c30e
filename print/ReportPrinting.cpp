// The view's report machinery: fonts, page counts, the page dispatcher and
// the runs of print, preview and PDF.

#include "KestrelView.h"
#include "ReportDC.h"

#include "KestrelDoc.h"
#include "PrintIds.h"
#include "Prompt.h"
#include "ReportCommon.h"
#include "ReportProgress.h"
#include "StringTable.h"
#include "TX_draw.h"
#include "CTChart.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

// Samples per data page of the graphics-and-text report.
int g_nDataRowsPerPage = 24;

namespace {

// Bands of the multiple test report's pages: the whole single page, page 1
// of several, a middle page and the last page (the standard's bands count
// on page 1).
constexpr int kBandsSingle = 18;
constexpr int kBandsFirst = 22;
constexpr int kBandsMiddle = 26;
constexpr int kBandsLast = 22;

int bandsOf(int testMode)
{
    return testMode == 2 ? 2 : 1;
}

} // namespace

int CKestrelView::GetStandardTableHeight() const
{
    switch (report::LayoutClass(*m_pDoc)) {
    case 2: return 155;
    case 3: return 180;
    default: return 110;
    }
}

int CKestrelView::OnPreparePrinting()
{
    CKestrelDoc& doc = *m_pDoc;
    const int n = int(doc.m_listSamples.size());
    switch (m_cReportKind) {
    case kReportCurrent:
        return 1;
    case kReportAll: {
        // Every record starts in a band of its own and takes the bands it
        // uses; a two-band record never splits across pages. Without a
        // standard its band on page 1 stays empty. The last page always
        // holds a record (unless there is none): page 1 or a middle page
        // that could take the rest leaves the last record for it.
        m_vecPageRuns.clear();
        const int standardBands = doc.m_pStandardColor ? bandsOf(doc.m_pStandardColor->m_nTestMode) : 1;
        std::vector<int> bands(size_t(n), 1);
        int total = 0;
        for (int i = 0; i < n; ++i)
            total += bands[size_t(i)] = bandsOf(doc.m_listSamples[i]->m_nTestMode);
        if (standardBands + total <= kBandsSingle) {
            m_vecPageRuns.push_back({0, n, standardBands - 1});
        } else {
            int i = 0;
            int remaining = total;
            // Takes records from i while they fit capacity bands, but not
            // the last one.
            const auto take = [&](ReportPageRun& run, int used, int capacity) {
                while (i < n - 1 && used + bands[size_t(i)] <= capacity) {
                    used += bands[size_t(i)];
                    remaining -= bands[size_t(i)];
                    ++run.count;
                    ++i;
                }
            };
            ReportPageRun first{0, 0, standardBands - 1};
            take(first, standardBands, kBandsFirst);
            m_vecPageRuns.push_back(first);
            // Middle pages until the rest fits the last page.
            while (remaining > kBandsLast) {
                ReportPageRun mid{i, 0, 0};
                take(mid, 0, kBandsMiddle);
                m_vecPageRuns.push_back(mid);
            }
            m_vecPageRuns.push_back({i, n - i, 0});
        }
        m_nPageCount = int(m_vecPageRuns.size());
        return m_nPageCount;
    }
    case kReportGraphics: {
        m_ptLabChartOrg = QPoint(50, -200);
        m_ptSpectrumOrg = QPoint(50, -200);
        m_ptChromaOrg = QPoint(220, -445);
        m_ptTableOrg = QPoint(20, -85);
        const int layout = report::LayoutClass(doc);
        g_nDataRowsPerPage = layout == 1 ? 24 : layout == 2 ? 15 : 10;
        int dataPages = 0;
        if (m_bPrintData == 1) {
            dataPages = 1;
            while (dataPages * g_nDataRowsPerPage - 2 < n)
                ++dataPages;
        }
        m_nPageCount = (m_bPrintLabChart == 1) + (m_bPrintSpectrum == 1) + (m_bPrintChromaticity == 1) + dataPages;
        return qMax(1, m_nPageCount);
    }
    case kReportTrend: {
        const int rows = m_pTrendPanel ? m_pTrendPanel->m_nSampleCount : 0;
        m_nPageCount = qMax(1, (rows + 9) / 10);
        return m_nPageCount;
    }
    default:
        return 1;
    }
}

void CKestrelView::OnPrint(CReportDC& dc, int page)
{
    m_nCurPage = page;
    if (m_cReportKind == kReportCurrent || m_cReportKind == kReportAll || m_cReportKind == kReportGraphics) {
        OnDraw(dc);
        return;
    }
    if (m_cReportKind != kReportTrend || !m_pTrendPanel || !m_pTrendPanel->m_chartPrint)
        return;
    // The trend page is drawn in device pixels, y downwards.
    QPainter& p = dc.Painter();
    const int W = p.device()->width();
    const int H = p.device()->height();
    m_pTrendPanel->m_chartPrint->resize(qMax(1, W - 100), 500);
    m_pTrendPanel->m_nPrintFirst = 10 * page - 10;
    m_pTrendPanel->m_nPrintLast = 10 * page;
    m_pTrendPanel->FillPrintChart();
    static const char* const kNames[16] = {"(DE*ab)", "(DL*)", "(Da*)", "(Db*)", "(DX)", "(DY)",
                                           "(DZ)", "(Dc*)", "(DH*)", "(Dx)", "(Dy)", "(DE*ch)",
                                           "(DE*94)", "(DE*00)", "(DEcmc)", "(CMC2:1)"};
    const int q = m_pTrendPanel->m_nQuantity;
    QString title;
    if (q >= 0 && q < 16)
        title = QStringLiteral("Graph") + QString::asprintf("%d/%d", page, m_nPageCount) +
                QLatin1String(kNames[q]);
    p.save();
    p.setFont(dc.QtFont(m_lfReport[11]));
    p.setPen(Qt::black);
    p.drawText(QPoint(W / 2 - 20, H - 200), title);
    m_pTrendPanel->m_chartPrint->PrintChart(p, QRect(QPoint(100, 200), QPoint(W - 50, H - 300)));
    p.restore();
}

void CKestrelView::OnDraw(CReportDC& dc)
{
    CKestrelDoc& doc = *m_pDoc;
    const int p = m_nCurPage;
    const int n = int(doc.m_listSamples.size());
    switch (m_cReportKind) {
    case kReportCurrent:
        DrawPageHeader(dc);
        DrawConditionsBlock(dc);
        DrawCurrentDataGrid(dc);
        DrawDifferenceTable(dc);
        break;
    case kReportAll: {
        if (m_vecPageRuns.empty() || int(m_vecPageRuns.size()) != m_nPageCount)
            OnPreparePrinting();
        const int P = int(m_vecPageRuns.size());
        if (p < 1 || p > P)
            return;
        if (p == 1) {
            DrawPageHeader(dc);
            DrawConditionsBlock(dc);
            DrawTestTableStandard(dc);
        }
        if (P == 1)
            DrawSinglePageGrid(dc);
        else if (p == 1)
            DrawFirstPageGrid(dc);
        else if (p == P)
            DrawLastPageGrid(dc);
        else
            DrawMiddlePageGrid(dc);
        const ReportPageRun& run = m_vecPageRuns[size_t(p - 1)];
        std::unique_ptr<CColor> standard =
            report::StandardCopy(doc, doc.m_nDegreeMode[0], doc.m_nGyType[0]);
        int band = run.firstBand;
        for (int i = run.first; i < run.first + run.count && i < n; ++i) {
            const CSourceColor& record = *doc.m_listSamples[i];
            std::unique_ptr<CColor> color = report::SampleColorOf(doc, record, standard.get());
            DrawTestTableRow(dc, color.get(), band);
            band += record.m_nTestMode == 2 ? 2 : 1;
        }
        break;
    }
    case kReportGraphics: {
        const int L = m_bPrintLabChart == 1, S = m_bPrintSpectrum == 1, C = m_bPrintChromaticity == 1;
        const int R = g_nDataRowsPerPage;
        DrawPageHeader(dc);
        if (L && p == 1)
            DrawLabChart(dc, m_ptLabChartOrg.x(), m_ptLabChartOrg.y(), 2);
        if (S && p == L + S)
            DrawSpectrumChart(dc, m_ptSpectrumOrg.x(), m_ptSpectrumOrg.y(), 2);
        if (C && p == L + S + C)
            DrawChromaticityChart(dc, m_ptChromaOrg.x(), m_ptChromaOrg.y());
        if (m_bPrintData == 1) {
            const int d = p - (L + S + C + 1);
            if (d == 0) {
                // The tables move down where their head row would stand
                // less than a blank line under the page header.
                const int y = qMin(m_ptTableOrg.y(), report::DataHeadsTop(dc, m_lfReport) + 40);
                DrawDataTableHeads(dc, m_ptTableOrg.x(), y, 0);
                DrawSampleRows(dc, m_ptTableOrg.x() + 50, y - 205, (unsigned char)(R - 2), 0);
            } else if (d > 0) {
                m_nFirstTableRow = d * R - 2;
                const int layout = report::LayoutClass(doc);
                const int e = layout == 1 ? 70 : layout == 2 ? 35 : -5;
                DrawSampleRows(dc, m_ptTableOrg.x() + 50, -140 - e, (unsigned char)R, m_nFirstTableRow);
            }
        }
        break;
    }
    default:
        break;
    }
}

bool CKestrelView::PrintPages(QPagedPaintDevice& device)
{
    return PrintReportPages(*this, device, nullptr) == ReportRun::Done;
}

namespace {

void startPrinter(QPrinter& printer)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
}

void reportPrintFailure()
{
    AfxMessageBox(LoadResString(IDS_PRINT_CANNOT_START), MB_OK | MB_ICONERROR);
}

} // namespace

void CKestrelView::OnFilePrintPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    startPrinter(printer);
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    bool failed = false;
    // The preview asks for the pages before it first shows, again when the
    // page setup changes, and for its Print button.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, &failed, &preview](QPrinter* target) {
        CReportProgress progress(preview.isVisible() ? static_cast<QWidget*>(&preview) : window());
        switch (PrintReportPages(*this, *target, &progress)) {
        case ReportRun::Done:
            break;
        case ReportRun::Failed:
            failed = true;
            break;
        case ReportRun::Stopped:
            // A stopped report is not previewed in part: the preview closes
            // (before it ever shows when it was still to open).
            if (!preview.isVisible())
                preview.setAttribute(Qt::WA_DontShowOnScreen);
            QMetaObject::invokeMethod(&preview, &QDialog::reject, Qt::QueuedConnection);
            break;
        }
    });
    Prompts().RunModal(preview);
    if (failed)
        reportPrintFailure();
}

void CKestrelView::OnFilePrint(QPrinter* target)
{
    QPrinter own(QPrinter::HighResolution);
    QPrinter& printer = target ? *target : own;
    if (!target)
        startPrinter(printer);
    CReportProgress progress(window());
    if (PrintReportPages(*this, printer, &progress) == ReportRun::Failed)
        reportPrintFailure();
}
