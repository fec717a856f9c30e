/*
 * Builds the main view's widgets: a result table over a document-bound model, a six-column summary
 * table, a combo of trend quantities and two arrow buttons. Two single-shot timers finish
 * start-up: the first creates the chart panels, lays everything out and shows the view; the second
 * has the document load its reference colours once. Other code changes the document and then calls
 * the refresh operations, which refill the summary, redraw or replot the panels and resize the
 * result columns. Clicks on result rows set the document's current colour. layoutControls places
 * every child at fixed pixel positions on each resize and after panel creation.
 */
#include "KestrelView.h"

#include "AuditLog.h"
#include "CCOLOR_MAP.h"
#include "CLabPic.h"
#include "CMySpecPic.h"
#include "CSCTdlg.h"
#include "Ccolor_simulation.h"
#include "NumberFormat.h"
#include "Settings.h"
#include "TX_draw.h"
#include "Color.h"
#include "ColourCards.h"
#include "ColumnSections.h"
#include "KestrelDoc.h"
#include "LightSource.h"
#include "Norm.h"
#include "Prompt.h"
#include "StringTable.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <algorithm>
#include <set>

namespace {

// Resource ids of the captions, messages and audit text; each is turned into text by
// LoadResString.
enum : unsigned {
    IDS_COL_NUMBER = 41180,      // "序号"
    IDS_COL_NAME = 32812,        // "名称"
    IDS_COL_ILLUMINANT = 61448,  // "光源"
    IDS_COL_OBSERVER = 32810,    // "角度"
    IDS_COL_TEST_STANDARD = 367, // "测试标准"
    IDS_SUM_PARAMETER = 32814,   // "参数"
    IDS_SUM_STANDARD = 32815,    // "标样"
    IDS_SUM_SAMPLE = 32816,      // "试样"
    IDS_SUM_TOLERANCE = 32817,   // "容差"
    IDS_SUM_RESULT = 32818,      // "结果"
    IDS_SUM_DIFFERENCE = 32819,  // "差值"
    IDS_NO_DELETE_STANDARD = 32839,  // "标样不能删除"
    IDS_PROMPT_CAPTION = 41111,  // "提示"
    IDS_AUDIT_OPEN_LAB_CHART = 205,  // "打开L*a*b*色差图： 通过安全检查！"
};

// Widths of the result list's fixed columns and of the summary columns.
constexpr int kFixedWidths[CResultListModel::kFixedColumns] = {50, 80, 80, 80};
// Starting width of every parameter column after LoadParameterColumns installs them;
// AutoSizeResultColumns then replaces it with a measured width.
constexpr int kParameterWidth = 80;
// One width per summary column, in the caption order set in setupSummaryList: parameter, standard,
// sample, difference, tolerance, result.
constexpr int kSummaryWidths[CKestrelView::kSummaryColumns] = {100, 70, 70, 70, 70, 60};

// Rows measured for a column width: the rows shown and a few at each end.
constexpr int kMeasuredEndRows = 16;

// The column-width rule of both lists.
int ruleWidth(int measured)
{
    // Worked cases: 60 becomes 75, 120 stays 120, and 320 drops to 150.
    if (measured < 75)
        return 75;
    if (measured > 300)
        return 150;
    return measured;
}

// Index 0, 1 or 2 (A, C, D65) of a colour's haze values: A and C their own,
// every other illuminant that of D65.
int hazeIndex(const CColor& c)
{
    // IllA gives 0 and IllC gives 1; any other illuminant gives 2, so it reads the D65 slot of
    // m_fHaze and m_fTotalTrans.
    return c.m_nIlluminant == IllA ? 0 : c.m_nIlluminant == IllC ? 1 : 2;
}

// Short name for the two-decimal formatting used in every numeric summary cell.
QString two(float v) { return FormatTwoDecimals(v); }

// Paints a result-list cell: the selection, then the text centred, elided
// when it does not fit. Lighter than the style's item painting, which the
// list would otherwise run for each of its thousand cells on every repaint.
class ResultCellPainter : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A selected cell gets its highlight before the empty-text check, so a selected empty cell
    // still shows the selection. Text is inset 3 pixels on each side and elided only when its
    // advance exceeds that inner width.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        // An inactive window paints with the Inactive colour group, so selection colours follow
        // the window's focus state.
        const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active
                                                                               : QPalette::Inactive;
        if (selected)
            p->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            return;
        const QRect r = option.rect.adjusted(3, 0, -3, 0);
        p->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        p->setFont(option.font);
        const QFontMetrics& fm = option.fontMetrics;
        const QString shown = fm.horizontalAdvance(text) > r.width()
                                  ? fm.elidedText(text, Qt::ElideRight, r.width())
                                  : text;
        p->drawText(r, Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
};

} // namespace

// The model gets the document before OnInitialUpdate runs, because setting up the columns reads
// the document's model code and settings files.
CKestrelView::CKestrelView(CKestrelDoc* doc, QWidget* parent, const ViewTimings& timings)
    : QWidget(parent), m_pDoc(doc), m_timings(timings)
{
    setObjectName(QStringLiteral("CKestrelView"));
    setAutoFillBackground(true);
    m_modelResult.SetDocument(doc);
    m_timerPanels.setSingleShot(true);
    m_timerReference.setSingleShot(true);
    // Each timer's timeout is routed to OnTimer with the id that its switch tests.
    connect(&m_timerPanels, &QTimer::timeout, this, [this] { OnTimer(IDT_VIEW_CREATE_PANELS); });
    connect(&m_timerReference, &QTimer::timeout, this, [this] { OnTimer(IDT_VIEW_LOAD_REFERENCE); });
    // All lists, the combo and the buttons exist when the constructor returns. The chart panels do
    // not: they are created only when the first timer fires.
    OnInitialUpdate();
}

CKestrelView::~CKestrelView()
{
    // The list view goes before the model it shows.
    delete m_listResult;
    m_listResult = nullptr;
}

// --- creation ----------------------------------------------------------------------

void CKestrelView::setupResultList()
{
    // The model is a member of the view, so the list only borrows it. The delegate is parented to
    // the list and is deleted with it.
    m_listResult = new QTableView(this);
    m_listResult->setObjectName(QStringLiteral("m_listResult"));
    m_listResult->setModel(&m_modelResult);
    m_listResult->setItemDelegate(new ResultCellPainter(m_listResult));
    m_listResult->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listResult->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listResult->setShowGrid(true);
    m_listResult->setWordWrap(false);
    m_listResult->setTextElideMode(Qt::ElideRight);
    m_listResult->verticalHeader()->hide();
    // Equal row heights: the view never measures rows.
    m_listResult->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One fixed height for every row: the font height plus 6 pixels.
    m_listResult->verticalHeader()->setDefaultSectionSize(m_listResult->fontMetrics().height() + 6);
    m_listResult->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_listResult->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_listResult->horizontalHeader()->setHighlightSections(false);
    m_listResult->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QPalette pal = m_listResult->palette();
    pal.setColor(QPalette::Base, Qt::white);
    m_listResult->setPalette(pal);
    connect(m_listResult, &QTableView::clicked, this,
            [this](const QModelIndex& index) { OnClickResultList(index.row()); });
    m_listResult->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_listResult, &QTableView::customContextMenuRequested, this,
            [this](const QPoint& pos) { OnRClickResultList(pos); });

    // Captions of the four fixed columns. LoadParameterColumns may replace column 2 with an
    // illuminant/observer caption.
    m_modelResult.SetFixedCaptions({LoadResString(IDS_COL_NUMBER), LoadResString(IDS_COL_NAME),
                                    LoadResString(IDS_COL_ILLUMINANT),
                                    LoadResString(IDS_COL_TEST_STANDARD)});
    // These widths hold only until the first automatic sizing.
    for (int c = 0; c < CResultListModel::kFixedColumns; ++c)
        m_listResult->setColumnWidth(c, kFixedWidths[c]);
}

void CKestrelView::setupSummaryList()
{
    // The table starts with no rows; FillSummaryList sets the row count on every refill.
    m_listSummary = new QTableWidget(0, kSummaryColumns, this);
    m_listSummary->setObjectName(QStringLiteral("m_listSummary"));
    m_listSummary->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listSummary->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listSummary->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listSummary->verticalHeader()->hide();
    m_listSummary->horizontalHeader()->setHighlightSections(false);
    QPalette pal = m_listSummary->palette();
    pal.setColor(QPalette::Base, Qt::white);
    m_listSummary->setPalette(pal);
    // The order must match kSummaryWidths and the order in which FillSummaryList builds each row's
    // texts.
    const unsigned captions[kSummaryColumns] = {IDS_SUM_PARAMETER, IDS_SUM_STANDARD, IDS_SUM_SAMPLE,
                                                IDS_SUM_DIFFERENCE, IDS_SUM_TOLERANCE, IDS_SUM_RESULT};
    QStringList headers;
    for (unsigned id : captions)
        headers << LoadResString(id);
    m_listSummary->setHorizontalHeaderLabels(headers);
    for (int c = 0; c < kSummaryColumns; ++c) {
        m_listSummary->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignCenter);
        m_listSummary->setColumnWidth(c, kSummaryWidths[c]);
    }
    // The summary never shows a selection: a click clears it again.
    connect(m_listSummary, &QTableWidget::clicked, this, [this] {
        // Clearing the current index as well removes the focus cell, so nothing in the summary
        // looks selected.
        m_listSummary->clearSelection();
        m_listSummary->setCurrentIndex(QModelIndex());
    });
}

QSize CKestrelView::ScrollSizeForScreen(const QSize& screen)
{
    // Worked cases: a 1024 x 768 screen gives 1276 x 565; 1366 x 700 gives 1358 x 575; 1920 x 1080
    // gives 1912 x 887.
    if (screen.width() < 1280)
        return QSize(1276, screen.height() - 203);
    if (screen.height() < 768)
        return QSize(screen.width() - 8, 575);
    return QSize(screen.width() - 8, screen.height() - 193);
}

QString CKestrelView::GetLightSourceText(int nObserver, int nIlluminant) const
{
    // Without a document, model code 1286 is passed; LoadParameterColumns uses the same fallback.
    return ::GetLightSourceText(nObserver, nIlluminant, m_pDoc ? int(m_pDoc->m_nModelCode) : 1286);
}

void CKestrelView::OnInitialUpdate()
{
    // With no primary screen, m_sizeScroll keeps its default, invalid size.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_sizeScroll = ScrollSizeForScreen(screen->size());
    // Hidden until timer 1 has laid out the panels.
    hide();

    // The order matters. The result list must exist before LoadParameterColumns sets widths on it,
    // and both lists must exist before the summary is sized and layoutControls runs.
    setupResultList();
    LoadParameterColumns();
    setupSummaryList();

    m_comboTrendQuantity = new QComboBox(this);
    m_comboTrendQuantity->setObjectName(QStringLiteral("m_comboTrendQuantity"));
    // Seventeen quantities. The selected index is handed to the trend panel as m_nQuantity, so
    // their order must match what that panel expects.
    m_comboTrendQuantity->addItems({QStringLiteral("DE*ab"), QStringLiteral("DL*"), QStringLiteral("Da*"),
                                    QStringLiteral("Db*"), QStringLiteral("DX"), QStringLiteral("DY"),
                                    QStringLiteral("DZ"), QStringLiteral("DC*"), QStringLiteral("DH"),
                                    QStringLiteral("Dx"), QStringLiteral("Dy"), QStringLiteral("DE*ch"),
                                    QStringLiteral("DE*94"), QStringLiteral("DE*00"), QStringLiteral("DEcmc"),
                                    QStringLiteral("DHaze"), QStringLiteral("DT")});
    m_comboTrendQuantity->setCurrentIndex(0);
    // Its size follows its longest item ("DHaze", "DE*ab" whole).
    m_comboTrendQuantity->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    // Image 0 is the left arrow for Prev and image 1 the right arrow for Next. Both buttons point
    // at this member list.
    m_imageList = {ImageButton::ArrowImage(false), ImageButton::ArrowImage(true)};
    m_btnPrev = new ImageButton(this);
    m_btnPrev->setObjectName(QStringLiteral("m_btnPrev"));
    m_btnPrev->SetImageList(&m_imageList).SetImageIndex(0);
    m_btnNext = new ImageButton(this);
    m_btnNext->setObjectName(QStringLiteral("m_btnNext"));
    m_btnNext->SetImageList(&m_imageList).SetImageIndex(1);

    // Every object listed here routes its events through eventFilter, which drops Enter, Return
    // and Escape key events.
    for (QWidget* w : std::initializer_list<QWidget*>{this, m_listResult, m_listResult->viewport(),
                                                     m_listSummary, m_listSummary->viewport(),
                                                     m_comboTrendQuantity, m_btnPrev, m_btnNext})
        w->installEventFilter(this);

    // activated is emitted only for a user's choice. Programmatic setCurrentIndex calls, such as
    // the one below, do not replot the trend.
    connect(m_comboTrendQuantity, &QComboBox::activated, this, [this] { OnSelchangeTrendQuantity(); });
    connect(m_btnPrev, &QAbstractButton::clicked, this, [this] { OnClickedPrev(); });
    connect(m_btnNext, &QAbstractButton::clicked, this, [this] { OnClickedNext(); });

    // With the default timings, the panels appear at 500 ms and the reference colours load at 650
    // ms.
    m_timerPanels.start(m_timings.panelsMs);
    m_timerReference.start(m_timings.referenceMs);

    // The trend panel starts with the same quantity.
    m_comboTrendQuantity->setCurrentIndex(15);
    // The summary has no rows yet, so each summary column is sized from its header alone: header
    // width plus 12, passed through ruleWidth.
    AutoSizeSummaryColumns();
    layoutControls();
    InitReportFonts();
}

void CKestrelView::OnTimer(int id)
{
    // Any id other than the two timer ids is ignored.
    switch (id) {
    case IDT_VIEW_CREATE_PANELS:
        m_timerPanels.stop();
        CreatePanels();
        break;
    case IDT_VIEW_LOAD_REFERENCE:
        m_timerReference.stop();
        // Once per run: New keeps what was loaded.
        if (!m_bReferenceLoaded && m_pDoc) {
            m_bReferenceLoaded = true;
            m_pDoc->LoadReferenceColors();
        }
        break;
    default:
        break;
    }
}

// --- layout ------------------------------------------------------------------------

void CKestrelView::CreatePanels()
{
    // The guard makes later calls only redo the layout, refit the trend chart, replot and show.
    if (!m_bPanelsCreated) {
        m_bPanelsCreated = true;
        // The panels read the view's document (the frame's as well).
        const auto source = [this] { return m_pDoc; };
        m_pLabPanel = new CSCTdlg(this);
        m_pLabPanel->SetDocumentSource(source);
        m_pChromaPanel = new CCOLOR_MAP(this);
        m_pChromaPanel->SetDocumentSource(source);
        m_pSpectrumPanel = new CMySpecPic(this);
        m_pSpectrumPanel->SetDocumentSource(source);
        m_pPatchPanel = new Ccolor_simulation(this);
        m_pPatchPanel->SetDocumentSource(source);
        m_pTrendPanel = new TX_draw(this);
        m_pTrendPanel->SetDocumentSource(source);
        for (QWidget* panel : std::initializer_list<QWidget*>{m_pLabPanel, m_pChromaPanel, m_pSpectrumPanel,
                                                              m_pPatchPanel, m_pTrendPanel})
            panel->installEventFilter(this);   // Enter and Escape end nothing
        // The haze-only instruments (one-step calibration flow) show no
        // colour panels; their space stays empty.
        ShowColourPanels(!(m_pDoc && m_pDoc->IsHazeModel()));
        m_pPatchPanel->show();
        m_pTrendPanel->show();
    }
    layoutControls();
    // Runs after layoutControls, so the trend chart is fitted to the geometry just assigned.
    m_pTrendPanel->FitChartToClient();
    // The other panels paint from the document; the trend's points are made
    // by Replot. Records that came before the panels (a file opened at once)
    // are plotted now, not at the next refresh.
    m_pTrendPanel->Replot();
    // Ends the hidden state set in OnInitialUpdate.
    show();
}

void CKestrelView::OnSelchangeTrendQuantity()
{
    // If the combo is used before the first timer creates the panel, the choice is not applied.
    if (!m_pTrendPanel)
        return;
    m_pTrendPanel->m_nQuantity = m_comboTrendQuantity->currentIndex();
    m_pTrendPanel->Replot();
}

void CKestrelView::OnClickedPrev()
{
    if (m_pTrendPanel)
        m_pTrendPanel->MoveWindowPrev();
}

void CKestrelView::OnClickedNext()
{
    if (m_pTrendPanel && m_pDoc)
        m_pTrendPanel->MoveWindowNext(m_pDoc->CountResultRows());
}

void CKestrelView::ShowLabChart()
{
    // m_bLabPicShown is cleared only by the window's m_onCancel callback; until then, further
    // calls do nothing.
    if (m_bLabPicShown)
        return;
    LogInfo(LoadResString(IDS_AUDIT_OPEN_LAB_CHART));
    m_bLabPicShown = 1;
    // A window closed earlier is hidden, not gone: it makes way for the new one.
    if (m_pLabPic)
        m_pLabPic->deleteLater();
    // Each opening builds a new window parented to the view. It reads the document through the
    // lambda at the time it draws.
    m_pLabPic = new CLabPic(this, [this] { return m_pDoc; });
    m_pLabPic->setWindowFlag(Qt::Window);
    m_pLabPic->m_onCancel = [this] { m_bLabPicShown = 0; };
    // The 1000 x 780 window is centred on the screen and clamped at 0. On a 1920 x 1080 screen at
    // the origin it lands at (460, 150); on 800 x 600 it lands at (0, 0).
    const QRect desktop = screen() ? screen()->geometry() : QRect(0, 0, 1000, 780);
    m_pLabPic->setGeometry(std::max(0, desktop.x() + (desktop.width() - 1000) / 2),
                           std::max(0, desktop.y() + (desktop.height() - 780) / 2), 1000, 780);
    m_pLabPic->show();
}

// The panels' row on top (L*a*b* 270, chromaticity 250, spectrum 300 pixels
// wide, 210 high), the summary list and the patch panel on their right; the
// result list below them; the trend panel, its combo box and its two buttons
// at the bottom. A client narrower than 1276 pixels is laid out as 1276.
void CKestrelView::layoutControls()
{
    // Calls arriving before setupResultList has run, such as early resizes, return without placing
    // anything.
    if (!m_listResult)
        return;
    const int w1 = 270, h1 = 210;
    const bool narrow = width() < 1276;
    const int W = narrow ? 1276 : width();
    const int H = height();
    if (m_pLabPanel)
        m_pLabPanel->setGeometry(0, 0, w1, h1);
    if (m_pChromaPanel)
        m_pChromaPanel->setGeometry(w1, 0, 250, h1);
    if (m_pSpectrumPanel)
        m_pSpectrumPanel->setGeometry(w1 + 250, 0, 300, h1);
    // Narrow layout: the summary spans 820 to 1276 and is 180 high. Otherwise it is 160 high and
    // fills the width from x 820.
    if (narrow)
        m_listSummary->setGeometry(820, 0, 456, 180);
    else
        m_listSummary->setGeometry(820, 0, W - 820, 160);
    if (m_pPatchPanel)
        m_pPatchPanel->setGeometry(820, 160, W - 820, 50);

    const int C = m_comboTrendQuantity->sizeHint().height();
    const int B = 40;
    // The trend area holds the combo, two 40-pixel buttons and 16 pixels of gaps. With a 24-pixel
    // combo it is 120 high, so an 900-high client leaves L = 900 - 210 - 120 = 570 for the result
    // list.
    const int trendHeight = C + 2 * B + 16;
    const int L = std::max(0, H - 210 - trendHeight);
    // The combo and the two buttons stand in a column 60 pixels wide, or
    // as wide as the combo needs to show its longest item whole.
    const int cw = std::max(60, m_comboTrendQuantity->sizeHint().width());
    m_listResult->setGeometry(0, h1, W, L);
    // The controls stack in a column ending 6 pixels from the right edge, each 4 pixels below the
    // previous one. The trend panel stops 4 pixels left of that column.
    m_comboTrendQuantity->setGeometry(W - 6 - cw, h1 + L + 4, cw, C);
    m_btnPrev->setGeometry(W - 6 - cw, h1 + L + C + 8, cw, B);
    m_btnNext->setGeometry(W - 6 - cw, h1 + L + C + B + 12, cw, B);
    if (m_pTrendPanel)
        m_pTrendPanel->setGeometry(0, h1 + L, W - 10 - cw, trendHeight);
}

void CKestrelView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

void CKestrelView::ShowColourPanels(bool show)
{
    for (QWidget* panel : std::initializer_list<QWidget*>{m_pLabPanel, m_pChromaPanel, m_pSpectrumPanel})
        if (panel)
            panel->setVisible(show);
}

// --- keys --------------------------------------------------------------------------

bool CKestrelView::PreTranslateMessage(QEvent* event)
{
    // Both presses and releases of the three keys are matched, so neither half of a keystroke
    // reaches the watched widgets.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

bool CKestrelView::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the event for whichever watched object received it. All other events
    // get the base class handling.
    if (PreTranslateMessage(event))
        return true;
    return QWidget::eventFilter(watched, event);
}

// --- refresh -----------------------------------------------------------------------

void CKestrelView::RefreshDisplays()
{
    // The summary is refilled even without a document; in that case it ends up empty.
    FillSummaryList();
    if (!m_pDoc)
        return;
    // A haze-only instrument shows the trend chart alone: it follows every
    // change of the samples as the colour panels do for the other types.
    if (m_pDoc->IsHazeModel()) {
        if (m_pTrendPanel)
            m_pTrendPanel->Replot();
        return;
    }
    for (CChartPanel* panel : std::initializer_list<CChartPanel*>{m_pLabPanel, m_pChromaPanel,
                                                                  m_pSpectrumPanel, m_pPatchPanel})
        if (panel)
            panel->Refresh();
    if (m_pTrendPanel)
        m_pTrendPanel->Replot();
    if (m_pLabPic && m_pLabPic->isVisible())
        m_pLabPic->InvalidatePlot();
    // Column widths are remeasured after each refresh of a colour model, since the shown values
    // may have changed length.
    AutoSizeResultColumns();
}

// --- result list writers -------------------------------------------------------------

void CKestrelView::RebuildResultList()
{
    // A rebuild starts without a clicked row: the old index would name
    // another record or none.
    m_nSelectedRow = -1;
    // Scrolling to the bottom keeps the newest rows in sight after each of these writers.
    m_modelResult.Rebuild();
    m_listResult->scrollToBottom();
}

void CKestrelView::UpdateResultRows()
{
    // Without a standard colour, nothing in the list or the clicked row changes.
    if (!m_pDoc || !m_pDoc->m_pStandardColor)
        return;
    m_modelResult.Update();
    // A clicked row that no longer exists after the update is dropped, so later operations cannot
    // act on a stale index.
    if (m_nSelectedRow >= m_modelResult.rowCount())
        m_nSelectedRow = -1;
    m_listResult->scrollToBottom();
}

void CKestrelView::AppendLatestSampleRows()
{
    m_modelResult.AppendLatestSample();
    m_listResult->scrollToBottom();
}

void CKestrelView::LoadParameterColumns()
{
    const int type = m_pDoc ? int(m_pDoc->m_nModelCode) : 1286;
    // For the instrument types ResultColumnShowsObserver accepts, column 2's caption becomes
    // illuminant and observer joined by '/'.
    if (ResultColumnShowsObserver(type))
        m_modelResult.SetColumnCaption(2, LoadResString(IDS_COL_ILLUMINANT) + u'/'
                                              + LoadResString(IDS_COL_OBSERVER));
    // The columns in force: those of setup.ini, or those chosen this run
    // when the file could not take them.
    m_modelResult.SetParameterColumns(ReadColumnSection(SetupIniPath(), ResultColumnSection(type),
                                                        m_pDoc ? &m_pDoc->SettingsFiles() : nullptr));
    // Parameter columns start after the kFixedColumns fixed ones. Every one gets kParameterWidth
    // before automatic sizing.
    for (int c = CResultListModel::kFixedColumns; c < m_modelResult.columnCount(); ++c)
        m_listResult->setColumnWidth(c, kParameterWidth);
    AutoSizeResultColumns();
}

// --- row operations ------------------------------------------------------------------

std::vector<int> CKestrelView::SelectedResultRows() const
{
    std::vector<int> rows;
    // With whole-row selection, selectedRows reports each selected row once. The sort puts them in
    // list order, whatever order they were clicked in.
    for (const QModelIndex& index : m_listResult->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CKestrelView::OnClickResultList(int row)
{
    // m_nSelectedRow is stored before the record checks, so a row without a record still counts as
    // the clicked row.
    if (row < 0 || !m_pDoc)
        return;
    m_nSelectedRow = row;
    CSourceColor* record = m_modelResult.RecordAt(row);
    if (!record || !m_pDoc->m_pStandardColor)
        return;
    // The compared colour follows set 1 whatever the row's set.
    if (record == m_pDoc->m_pStandard)
        m_pDoc->SetCurrentColor(m_pDoc->m_pStandardColor);
    else
        m_pDoc->SetCurrentColor(new CColor(*record, m_pDoc->m_nDegreeMode[0], m_pDoc->m_nGyType[0],
                                           m_pDoc->m_pStandardColor),
                                record);
    RefreshDisplays();
    // The L*a*b* window, once created, receives the row's illuminant text and a repaint of its
    // plot area, even while hidden.
    if (m_pLabPic) {
        m_pLabPic->m_strLightSource = m_modelResult.IlluminantText(row);
        m_pLabPic->update(CLabPic::PlotRect());
    }
}

bool CKestrelView::DeleteSelectedRows()
{
    // An empty selection, or no document, returns false without any prompt.
    const std::vector<int> rows = SelectedResultRows();
    if (rows.empty() || !m_pDoc)
        return false;
    // The records of the selection, each once, in list order. The standard's
    // rows come first, so a selection with the standard is refused before
    // any sample is removed.
    std::vector<CSourceColor*> records;
    for (int row : rows) {
        // Without a standard colour, the whole deletion is refused before anything is removed.
        if (!m_pDoc->m_pStandardColor)
            return false;
        CSourceColor* record = m_modelResult.RecordAt(row);
        if (!record)
            continue;
        if (record == m_pDoc->m_pStandard) {
            Prompts().MessageBox(LoadResString(IDS_NO_DELETE_STANDARD), LoadResString(IDS_PROMPT_CAPTION),
                                 MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        // One record can appear on several rows. A record shown on rows 3 and 4 is collected once
        // and removed once.
        if (std::find(records.begin(), records.end(), record) == records.end())
            records.push_back(record);
    }
    for (CSourceColor* record : records)
        m_pDoc->RemoveSample(record);
    // After the removals, the compared colour goes back to the standard.
    m_pDoc->SetCurrentColor(m_pDoc->m_pStandardColor);
    return true;
}

void CKestrelView::SetSelectedRowAsStandard()
{
    // Both -1 (no row clicked) and row 0 are rejected.
    if (m_nSelectedRow <= 0 || !m_pDoc)
        return;
    CSourceColor* record = m_modelResult.RecordAt(m_nSelectedRow);
    if (!record)
        return;
    m_pDoc->MakeStandard(record);
    // The rebuild also resets m_nSelectedRow to -1.
    RebuildResultList();
}

CColor* CKestrelView::GetRowColor(int row, int* valid) const
{
    CSourceColor* record = m_pDoc ? m_modelResult.RecordAt(row) : nullptr;
    if (!record) {
        if (valid)
            *valid = 0;
        return nullptr;
    }
    if (valid)
        *valid = 1;
    // The standard's colour is the document's own object. Other rows get a colour with no
    // standard, so it carries no differences.
    if (record == m_pDoc->m_pStandard)
        return m_pDoc->m_pStandardColor;
    return new CColor(*record, m_pDoc->m_nDegreeMode[0], m_pDoc->m_nGyType[0], nullptr);
}

// --- column widths -------------------------------------------------------------------

void CKestrelView::autoSizeColumns(QTableView* list, const std::vector<int>& sampleRows)
{
    // Every column is measured on the given rows only, with the cell font for contents and the
    // header font for the caption.
    QAbstractItemModel* model = list->model();
    const QFontMetrics cellMetrics(list->font());
    const QFontMetrics headerMetrics(list->horizontalHeader()->font());
    const int margin = 12;
    // Repainting is suspended while widths change, so the list is not redrawn once per column.
    list->setUpdatesEnabled(false);
    for (int c = 0; c < model->columnCount(); ++c) {
        int content = 0;
        for (int row : sampleRows)
            content = std::max(content, cellMetrics.horizontalAdvance(
                                            model->index(row, c).data().toString()));
        const int header = headerMetrics.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString());
        const int a = content + margin;
        // Since b is never below a, the width is max(content, header) + 12. For example, content
        // 40 and header 70 give 82, which ruleWidth keeps.
        const int b = std::max(content, header) + margin;
        list->setColumnWidth(c, ruleWidth(std::max(a, b)));
    }
    list->setUpdatesEnabled(true);
}

void CKestrelView::AutoSizeResultColumns()
{
    const int n = m_modelResult.rowCount();
    std::set<int> rows;
    // The set collects the first 16 rows, the last 16 and the visible ones, with duplicates
    // removed. For 100 rows with rows 20 to 45 on screen, 0-15, 20-45 and 84-99 are measured.
    for (int r = 0; r < std::min(n, kMeasuredEndRows); ++r)
        rows.insert(r);
    for (int r = std::max(0, n - kMeasuredEndRows); r < n; ++r)
        rows.insert(r);
    if (n > 0) {
        const int first = std::max(0, m_listResult->rowAt(0));
        // rowAt gives -1 when the viewport's bottom pixel lies below the last row. Then up to 64
        // rows past the first visible one are taken, capped at n - 1.
        int last = m_listResult->rowAt(m_listResult->viewport()->height() - 1);
        if (last < 0)
            last = std::min(n - 1, first + 64);
        for (int r = first; r <= last && r < n; ++r)
            rows.insert(r);
    }
    autoSizeColumns(m_listResult, std::vector<int>(rows.begin(), rows.end()));
}

void CKestrelView::AutoSizeSummaryColumns()
{
    std::vector<int> rows;
    for (int r = 0; r < m_listSummary->rowCount(); ++r)
        rows.push_back(r);
    autoSizeColumns(m_listSummary, rows);
}

// --- summary list --------------------------------------------------------------------

void CKestrelView::setSummaryRow(int row, const QStringList& texts)
{
    for (int c = 0; c < texts.size() && c < kSummaryColumns; ++c) {
        auto* item = new QTableWidgetItem(texts[c]);
        item->setTextAlignment(Qt::AlignCenter);
        m_listSummary->setItem(row, c, item);
    }
}

void CKestrelView::FillSummaryList()
{
    // Clearing first makes every early return leave an empty summary.
    m_listSummary->setRowCount(0);
    if (!m_pDoc)
        return;
    const CColor* c = m_pDoc->m_pCurrentColor;
    if (!c)
        return;
    // Without a norm, f is -1 and falls to the default case, so no rows are shown.
    int f = m_pDoc->m_pNorm ? m_pDoc->m_pNorm->m_nFormula : -1;
    // A haze-only instrument offers DHaze and DT; a colour formula kept from
    // another instrument is shown as DHaze (the record keeps its formula).
    if (m_pDoc->m_pNorm && m_pDoc->IsHazeModel() && f != 1)
        f = 0;
    // A colour with a standard is a sample, and s is its standard. A colour without one stands in
    // both roles, and only the parameter and standard columns are filled.
    const CColor* s = c->GetStandard() ? c->GetStandard() : c;
    const bool sample = c->GetStandard() != nullptr;
    const CNorm* norm = c->m_pNorm;
    const QString dashes = QStringLiteral("--");
    // Each colour picks its own haze slot from its own illuminant.
    const int si = hazeIndex(*s), ci = hazeIndex(*c);

    std::vector<QStringList> rows;
    switch (f) {
    case 0:
        rows.push_back({QStringLiteral("Haze"), two(s->m_fHaze[si])});
        if (sample)
            rows.back() << two(c->m_fHaze[ci]) << two(c->m_fDHaze[ci])
                        << (norm ? two(norm->m_fTolDHaze) : QString()) << c->m_resSci.m_strVerdictDHaze;
        break;
    case 1:
        rows.push_back({QStringLiteral("Total Tran"), two(s->m_fTotalTrans[si])});
        if (sample)
            rows.back() << two(c->m_fTotalTrans[ci]) << two(c->m_fDTotalTrans[ci])
                        << (norm ? two(norm->m_fTolDT) : QString()) << c->m_resSci.m_strVerdictDT;
        break;
    case 2: {
        const CColorResult& sr = s->m_resSci;
        const CColorResult& cr = c->m_resSci;
        rows.push_back({QStringLiteral("L*"), two(sr.m_fL)});
        rows.push_back({QStringLiteral("a*"), two(sr.m_fA)});
        rows.push_back({QStringLiteral("b*"), two(sr.m_fB)});
        // DE*ab has no standard value, so its standard and sample cells show dashes and only
        // difference, tolerance and verdict carry data.
        rows.push_back({QStringLiteral("DE*ab"), dashes});
        if (sample) {
            // Tolerance cells stay blank when the sample's norm is null.
            const auto tol = [norm](float CNorm::*m) { return norm ? two(norm->*m) : QString(); };
            rows[0] << two(cr.m_fL) << two(cr.m_fDL) << tol(&CNorm::m_fTolL) << cr.m_strVerdictL;
            rows[1] << two(cr.m_fA) << two(cr.m_fDa) << tol(&CNorm::m_fTolA) << cr.m_strVerdictA;
            rows[2] << two(cr.m_fB) << two(cr.m_fDb) << tol(&CNorm::m_fTolB) << cr.m_strVerdictB;
            rows[3] << dashes << two(cr.m_fDEab) << tol(&CNorm::m_fTolDEab) << cr.m_strVerdictDEab;
        }
        break;
    }
    case 3:
        rows.push_back({QStringLiteral("Clarity"), two(s->m_fClarity)});
        if (sample)
            rows.back() << two(c->m_fClarity) << two(c->m_fDClarity)
                        << (norm ? two(norm->m_fTolDClarity) : QString())
                        << c->m_resSci.m_strVerdictDClarity;
        break;
    default:
        break;   // no summary for the other formulas
    }
    // The row count is set before the items, since setItem needs existing rows.
    m_listSummary->setRowCount(int(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
        setSummaryRow(int(r), rows[r]);
}

void CKestrelView::OnLookupColourCards()
{
    LookupColourCards();
}

QString CKestrelView::FindColourCardName(float L, float a, float b)
{
    return ::FindColourCardName(L, a, b);
}

// --- report fonts ----------------------------------------------------------------

namespace {

struct FontSlot { int height; int weight; bool underline; int escapement; };
// Height, weight, underline and escapement of the 20 report fonts, in slot order. InitReportFonts
// copies every slot except 18.
constexpr FontSlot kFontSlots[20] = {
    {200, 700, false, 0}, {25, 700, false, 0}, {17, 700, false, 0}, {16, 400, false, 0},
    {18, 300, false, 0},  {11, 200, false, 0}, {25, 700, false, 0}, {51, 700, false, 0},
    {15, 700, false, 0},  {14, 400, false, 0}, {12, 300, false, 0}, {15, 500, false, 0},
    {12, 500, true, 0},   {12, 500, false, 0}, {25, 700, true, 0},  {20, 700, true, 0},
    {14, 600, false, 0},  {16, 600, false, -900}, {0, 0, false, 0}, {15, 500, false, 0},
};

} // namespace

void CKestrelView::InitReportFonts()
{
    // Each slot's values are written into one LOGFONTW of m_lfReport at the same index.
    for (int i = 0; i < 20; ++i) {
        LOGFONTW lf;
        if (i != 18) {
            lf.lfHeight = kFontSlots[i].height;
            lf.lfWeight = kFontSlots[i].weight;
            lf.lfUnderline = kFontSlots[i].underline ? 1 : 0;
            lf.lfEscapement = kFontSlots[i].escapement;
            lf.lfFaceName = QStringLiteral("宋体");
        }
        m_lfReport[i] = lf;
    }
}
