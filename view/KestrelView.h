#pragma once
// The main view: the result list of the standard and its samples, the
// summary list of the colour compared now, the trend controls and the places
// of the chart panels. Every other part of the program reaches it through
// the main frame's m_pView (IViewServices) and calls its refresh operations
// after it has changed the document.
//
// The view is hidden until its timer 1 has laid out the panels; its timer 2
// makes the document load the reference colours, once.

#include "ImageButton.h"
#include "LogFont.h"
#include "ResultListModel.h"
#include "ViewServices.h"

#include <QList>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <vector>

class CCOLOR_MAP;
class CColor;
class CKestrelDoc;
class CLabPic;
class CMySpecPic;
class CSCTdlg;
class Ccolor_simulation;
class TX_draw;
class CSourceColor;
class QComboBox;
class QMenu;
class QTableView;
class QTableWidget;
class QPrinter;
class CReportDC;
class QPagedPaintDevice;

// The view's start-up intervals in ms (tests give their own).
struct ViewTimings {
    int panelsMs = 500;      // timer 1: the panels laid out and the view shown
    int referenceMs = 650;   // timer 2: the reference colours loaded
};

class CKestrelView : public QWidget, public IViewServices
{
    Q_OBJECT
public:
    // Timer ids.
    static constexpr int IDT_VIEW_CREATE_PANELS = 1;   // one shot, ViewTimings::panelsMs
    static constexpr int IDT_VIEW_LOAD_REFERENCE = 2;  // one shot, ViewTimings::referenceMs

    // Result-list fixed columns and summary columns.
    static constexpr int kSummaryColumns = 6;

    explicit CKestrelView(CKestrelDoc* doc, QWidget* parent = nullptr, const ViewTimings& timings = {});
    ~CKestrelView() override;

    CKestrelDoc* GetDocument() const { return m_pDoc; }

    // Columns, lists, combo and buttons; hides the view and starts both
    // timers. Called once by the constructor.
    void OnInitialUpdate();
    void OnTimer(int id);
    // The size of the form that scrolls when the window is smaller, from the
    // screen's size: below 1280 wide, 1276 x (height - 203); else below 768
    // high, (width - 8) x 575; else (width - 8) x (height - 193).
    static QSize ScrollSizeForScreen(const QSize& screen);
    QSize ScrollSize() const { return m_sizeScroll; }

    // --- view services ---------------------------------------------------------
    void RefreshDisplays() override;
    void RebuildResultList() override;
    void UpdateResultRows() override;
    void AppendLatestSampleRows() override;
    void LoadParameterColumns() override;
    void ShowColourPanels(bool show) override;
    bool DeleteSelectedRows() override;
    void SetSelectedRowAsStandard() override;
    int SelectedRow() const override { return m_nSelectedRow; }
    void SetSelectedRow(int row) override { m_nSelectedRow = row; }

    // --- result list -----------------------------------------------------------
    // The colour of a row: the document's standard colour for the standard's
    // rows (not to be deleted), else a new colour of the row's record under
    // set 1 without a standard (the caller deletes it). *valid is 0 and the
    // result null for a row that is none (negative, at or past the count, or
    // of a record the document no longer holds).
    CColor* GetRowColor(int row, int* valid) const;
    // Column widths: the larger of content and content-and-header width,
    // at least 75, and 150 where that exceeds 300. The content is measured on
    // a bounded sample of rows.
    void AutoSizeResultColumns() override;
    // A click on a row: its record becomes the colour compared now.
    void OnClickResultList(int row);

    // --- colour-card lookup (command 32897, which no menu item issues) -----------
    void OnLookupColourCards();
    QString FindColourCardName(float L, float a, float b);

    int ResultRowCount() const { return m_modelResult.rowCount(); }
    // The result list's model: captions in its horizontal header (the
    // export writers read them through the view services).
    const QAbstractItemModel* ResultListModel() const override { return &m_modelResult; }
    int ResultColumnCount() const { return m_modelResult.columnCount(); }
    QString ResultColumnCaption(int column) const { return m_modelResult.ColumnCaption(column); }
    QString ResultCellText(int row, int column) const { return m_modelResult.CellText(row, column); }
    // The record of a row (its item data) while the document holds it.
    CSourceColor* ResultRowRecord(int row) const { return m_modelResult.RecordAt(row); }
    // Selected rows, ascending.
    std::vector<int> SelectedResultRows() const;
    CResultListModel& ResultModel() { return m_modelResult; }

    // --- renaming (KestrelViewRename.cpp) ----------------------------------------
    // The result list's context menu: over a row, the one item "重命名"
    // (32910); beside the rows nothing. True when the menu was shown.
    bool OnRClickResultList(const QPoint& pos);
    // The context menu itself (the caller owns it).
    QMenu* CreateResultContextMenu();
    // Command 32910: the rename dialog over the selected rows; after OK the
    // displays are refreshed.
    void OnRenameRows();

    // --- summary list ------------------------------------------------------------
    void FillSummaryList();
    void AutoSizeSummaryColumns();

    // The illuminant/observer label of the document's instrument type.
    QString GetLightSourceText(int nObserver, int nIlluminant) const;

    // --- keys --------------------------------------------------------------------
    // Enter and Escape key presses are consumed (the form is never closed or
    // reset by them); every other event goes on.
    bool PreTranslateMessage(QEvent* event);

    // --- panels ------------------------------------------------------------------
    // Creates the five chart panels (once), lays them out with the lists,
    // the trend combo and the buttons, and shows the view.
    void CreatePanels();
    // The trend controls: the quantity of combo 1034, buttons 1003 and 1004.
    void OnSelchangeTrendQuantity();
    void OnClickedPrev();
    void OnClickedNext();
    // Opens the L*a*b* difference window unless it is open.
    void ShowLabChart();

    // --- members -----------------------------------------------------------------
    int m_nSelectedRow = -1;
    std::vector<unsigned> m_arrSelectedRows;
    QTableView* m_listResult = nullptr;
    QTableWidget* m_listSummary = nullptr;
    CSCTdlg* m_pLabPanel = nullptr;
    CCOLOR_MAP* m_pChromaPanel = nullptr;
    CMySpecPic* m_pSpectrumPanel = nullptr;
    TX_draw* m_pTrendPanel = nullptr;
    Ccolor_simulation* m_pPatchPanel = nullptr;
    QList<QPixmap> m_imageList;
    QComboBox* m_comboTrendQuantity = nullptr;
    ImageButton* m_btnNext = nullptr;
    ImageButton* m_btnPrev = nullptr;
    CLabPic* m_pLabPic = nullptr;
    unsigned char m_bLabPicShown = 0;
    unsigned char m_bStdFromLibrary = 0;
    QWidget* m_pRenameDlg = nullptr;


    // --- report printing (defined in print/) ----------------------------------
    // Report kinds of m_cReportKind.
    static constexpr signed char kReportNone = -1;
    static constexpr signed char kReportCurrent = 0;
    static constexpr signed char kReportAll = 1;
    static constexpr signed char kReportGraphics = 2;
    static constexpr signed char kReportTrend = 100;

    // The 20 report fonts (filled once by OnInitialUpdate).
    void InitReportFonts();
    // Counts the pages of the chosen kind (at least 1) and sets the kind-2
    // origins and rows per data page.
    int OnPreparePrinting();
    // One page: the page geometry, then OnDraw (kind 100: the trend chart).
    void OnPrint(CReportDC& dc, int page);
    // The page dispatcher; draws only on a report canvas.
    void OnDraw(CReportDC& dc);
    int GetStandardTableHeight() const;
    // The framework's print preview (57609) and print (57607) of the chosen
    // kind, on an A4 portrait printer (print: the given one, else the
    // default); both report a printer or file that cannot start.
    void OnFilePrintPreview();
    void OnFilePrint(QPrinter* target = nullptr);
    // Prints every page of the chosen kind on a printer or PDF writer;
    // false when the device cannot start.
    bool PrintPages(QPagedPaintDevice& device);

    void DrawPageHeader(CReportDC& dc);
    void DrawConditionsBlock(CReportDC& dc);
    void DrawSinglePageGrid(CReportDC& dc);
    void DrawFirstPageGrid(CReportDC& dc);
    void DrawMiddlePageGrid(CReportDC& dc);
    void DrawLastPageGrid(CReportDC& dc);
    void DrawColumnHeadings(CReportDC& dc);
    void DrawTestTableStandard(CReportDC& dc);
    void DrawTestTableRow(CReportDC& dc, CColor* pColor, int row);
    void DrawLabChart(CReportDC& dc, int x, int y, signed char size);
    void DrawLabMark(CReportDC& dc, int cx, int cy, float units, float da, float db,
                     unsigned char r, unsigned char g, unsigned char b, unsigned char geometry);
    void DrawRotatedEllipse(CReportDC& dc, int cx, int cy, int a, int b, int px, int py, double angle);
    static QPoint RotatedEllipsePoint(int cx, int cy, int a, int b, int px, int py, double theta, double t);
    static float MaxAbs(float a, float b);
    void DrawSpectrumChart(CReportDC& dc, int x, int y, signed char size);
    void DrawSpectrumCurve(CReportDC& dc, int x0, int y0, float side, float top, const float* sci,
                           const float* sce, unsigned char r, unsigned char g, unsigned char b,
                           unsigned char geometry);
    void DrawChromaticityChart(CReportDC& dc, int X, int Y);
    void DrawDataTableHeads(CReportDC& dc, int x, int y, unsigned char reserved);
    void DrawStandardTable(CReportDC& dc, int x, int y, unsigned char reserved);
    void DrawSampleRows(CReportDC& dc, int x, int y, unsigned char count, int first);
    void DrawCurrentDataGrid(CReportDC& dc);
    void DrawDifferenceTable(CReportDC& dc);
    void DrawDifferencePlot(CReportDC& dc, int x, int y, int kind, float da, float db, float L);
    void PlotDifferencePoint(CReportDC& dc, float da, float db, float L);
    void PlotDifferenceCross(CReportDC& dc, float da, float db, float L);

    signed char m_cReportKind = kReportNone;
    int m_nCurPage = 0;
    int m_nPageCount = 0;
    LOGFONTW m_lfReport[20];
    int m_nDiffPlotGeom[8] = {};
    signed char m_bPrintLabChart = 0;
    signed char m_bPrintSpectrum = 0;
    signed char m_bPrintChromaticity = 0;
    QPoint m_ptLabChartOrg, m_ptSpectrumOrg, m_ptChromaOrg, m_ptTableOrg;
    qint64 m_tPrintTime = 0;
    int m_nFirstTableRow = 0;
    int m_bPrintData = 0;
    unsigned char m_bPrintDeltaLab = 0, m_bPrintDeltaE = 0, m_bPrintDEcmc = 0;
    // Kind 1: the first sample, the number of samples and the band of the
    // first sample on each page, as OnPreparePrinting counted them.
    struct ReportPageRun { int first = 0; int count = 0; int firstBand = 0; };
    std::vector<ReportPageRun> m_vecPageRuns;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutControls();
    void setupResultList();
    void setupSummaryList();
    void setSummaryRow(int row, const QStringList& texts);
    static void autoSizeColumns(QTableView* list, const std::vector<int>& sampleRows);

    CKestrelDoc* m_pDoc = nullptr;
    CResultListModel m_modelResult;
    QTimer m_timerPanels;
    QTimer m_timerReference;
    ViewTimings m_timings;
    bool m_bPanelsCreated = false;
    bool m_bReferenceLoaded = false;
    QSize m_sizeScroll;
};
