#include "MainFrm.h"

#include "CommandIds.h"
#include "CommandRegistry.h"
#include "AuditLog.h"
#include "CommandTable.h"
#include "FrameStatusBar.h"
#include "Help.h"
#include "Color.h"
#include "KestrelDoc.h"
#include "Language.h"
#include "LinkHandOns.h"
#include "ParamTable.h"
#include "Prompt.h"
#include "RecordContext.h"
#include "ReportProgress.h"
#include "ResultFormat.h"
#include "Settings.h"
#include "SettingsDialogs.h"
#include "StringTable.h"
#include "ToolbarIcons.h"

#include <QAction>
#include <QActionEvent>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QWidgetAction>

unsigned char g_bFirstDeviceInfo = 1;

namespace {

// A toolbar button of a command that keeps its own image: the menu item of
// the same command shows the menu bitmap, and changes of the command (text,
// enabled state) do not replace the button's image.
class FrameToolButton : public QToolButton
{
public:
    using QToolButton::QToolButton;
    void SetImage(const QIcon& image)
    {
        m_image = image;
        setIcon(image);
    }

protected:
    void actionEvent(QActionEvent* event) override
    {
        QToolButton::actionEvent(event);
        if (event->type() == QEvent::ActionChanged && event->action() == defaultAction()
            && !m_image.isNull())
            setIcon(m_image);
    }

private:
    QIcon m_image;
};

} // namespace

namespace {

CMainFrame* g_pMainFrame = nullptr;

// Instruments sold under another firm's name report one of these model
// strings; the brand pane then shows that firm. No such model is known yet.
struct OemBrand {
    const char* model;
    const char* firm;
};
constexpr OemBrand kOemBrands[] = {
    {"", ""},
    {"", ""},
    {"", ""},
};

QString oemFirmForModel(const QString& model)
{
    for (const OemBrand& brand : kOemBrands) {
        const QString m = QString::fromUtf8(brand.model);
        if (!m.isEmpty() && m == model)
            return QString::fromUtf8(brand.firm);
    }
    return QString();
}

// Qt reads "[*]" in a window title as the modified marker; doubled it shows
// as written.
QString literalTitle(QString caption)
{
    return caption.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

} // namespace

CMainFrame::CMainFrame(QWidget* parent, std::unique_ptr<CInstrumentLink> link, const FrameTimings& timings)
    : QMainWindow(parent), m_timings(timings)
{
    setObjectName(QStringLiteral("CMainFrame"));
    g_pMainFrame = this;
    m_pCommands = new CCommandRegistry(this);

    LoadPrintSettings();
    for (int i = 0; i < kParamNameCount; ++i)
        m_strParamNames[size_t(i)] = g_strResultParamNames[i];

    m_timerLinkStart.setSingleShot(true);
    connect(&m_timerLinkStart, &QTimer::timeout, this, [this] { OnTimer(IDT_LINK_START); });
    connect(&m_timer2, &QTimer::timeout, this, [this] { OnTimer(IDT_STARTUP_2); });
    // The framework brings menu items and toolbar buttons up to date when
    // the program is idle after what happened; so do we, a few times a
    // second at most.
    m_pIdleCommandUpdate = new CIdleCommandUpdate([this] { UpdateCommandUI(); }, 250, this);
    connect(this, &CMainFrame::WM_COMMAND, this, &CMainFrame::ExecuteCommand, Qt::QueuedConnection);
    connect(this, &CMainFrame::WM_SHOW_INSTRUMENT_INFO, this, &CMainFrame::OnShowInstrumentInfo,
            Qt::QueuedConnection);
    createLink(std::move(link));
    // A report's pages come from one state of the document, and no window
    // opens over their progress: what the link delivers meanwhile is held.
    CReportProgress::SetPagesObserver([this](bool making) {
        if (making)
            m_hold.Begin();
        else
            m_hold.End();
    });
}

CMainFrame::~CMainFrame()
{
    // Nothing the link tells from here on reaches the hold, which goes
    // before the link does.
    disconnect(m_pLink, nullptr, this, nullptr);
    if (g_pMainFrame == this)
        CReportProgress::SetPagesObserver({});
    if (GetRecordContext().m_pInstrument == m_pLinkHandOns.get())
        GetRecordContext().m_pInstrument = nullptr;
    if (g_hwndStatusBar == m_wndStatusBar)
        g_hwndStatusBar = nullptr;
    if (g_pMainFrame == this)
        g_pMainFrame = nullptr;
}

// --- creation ------------------------------------------------------------------

int CMainFrame::OnCreate()
{
    setWindowIcon(ToolbarIcon(128));
    OnUpdateFrameTitle();

    createCommands();
    createMenus();

    // Toolbar.
    if (!createToolBar())
        return -1;

    // Status bar: four panes, sized by the text of 59141 until the first
    // layout.
    m_wndStatusBar = new CFrameStatusBar(this);
    m_wndStatusBar->setObjectName(QStringLiteral("statusBar"));
    setStatusBar(m_wndStatusBar);
    m_wndStatusBar->SetPaneWidth(m_wndStatusBar->fontMetrics().horizontalAdvance(
                                     LoadResString(IDS_PANE_SIZING)) + 12);

    SetupToolBar();
    g_hwndStatusBar = m_wndStatusBar;
    setupMenuBitmaps();

    // The calibration items of the measure menu and their buttons.
    Commands().Action(ID_CMD_BLACK_CAL)->setText(LoadResString(IDS_MENU_BLACK_CAL));
    Commands().Action(ID_CMD_WHITE_CAL)->setText(LoadResString(IDS_MENU_WHITE_CAL));
    SetButtonText(6, LoadResString(IDS_BUTTON_BLACK_CAL));
    SetButtonText(7, LoadResString(IDS_BUTTON_WHITE_CAL));
    HideButton(ID_CMD_EMPTY_CAL);
    HideButton(ID_CMD_BLACK_CAL);

    SetPaneText(3, LoadResString(IDS_NOT_CONNECTED));
    SetPaneText(2, QString());
    SetPaneText(1, QString());

    m_timerLinkStart.start(m_timings.linkStartMs);
    m_timer2.start(m_timings.secondMs);
    m_pIdleCommandUpdate->Start();

    m_bCreated = true;
    QMetaObject::invokeMethod(this, &CMainFrame::OnSize, Qt::QueuedConnection);

    m_nLanguage = ReadLanguageIndex();
    showLanguageCheck();

    wireHandlers();
    UpdateCommandUI();
    return 0;
}

void CMainFrame::createCommands()
{
    for (const CommandDef& def : MainCommandTable()) {
        const QString text = def.textId ? LoadResString(def.textId) : QString();
        const QKeySequence key = def.key ? QKeySequence(QString::fromLatin1(def.key)) : QKeySequence();
        QAction* action = Commands().Add(def.id, text, key);
        // Accelerators work wherever the focus is in the window, also for
        // commands without a menu item or with a hidden button (F3).
        addAction(action);
    }

    // Update rules. Commands that need the instrument follow the link.
    const auto linkUp = [this] { return IsLinkUp(); };
    for (unsigned id : {ID_CMD_MEASURE_STANDARD, ID_CMD_MEASURE_SAMPLE, ID_CMD_GET_INSTRUMENT_DATA,
                        ID_CMD_BLACK_CAL, ID_CMD_WHITE_CAL, ID_CMD_NEW_STANDARD_TO_INSTRUMENT,
                        ID_CMD_AUX_CALIBRATION})
        Commands().SetEnableRule(id, linkUp);
    Commands().SetCheckRule(ID_CMD_SINGLE_TEST, [this] { return !m_bAverageMode; });
    Commands().SetCheckRule(ID_CMD_AVERAGE_TEST, [this] { return m_bAverageMode; });
    // The language items have no rule: their check marks are set by creation
    // and ApplyLanguage only.
}

void CMainFrame::wireHandlers()
{
    CCommandRegistry& c = Commands();
    c.SetHandler(ID_CMD_NEW, [this] { OnNew(); });
    c.SetHandler(ID_CMD_SAVE, [this] { OnSave(); });
    c.SetHandler(ID_CMD_SAVE_AS, [this] { OnSaveAs(); });
    c.SetHandler(ID_CMD_DELETE, [this] { OnDeleteData(); });
    c.SetHandler(ID_CMD_SET_STANDARD, [this] { OnSetAsStandard(); });
    c.SetHandler(ID_APP_EXIT, [this] { close(); });
    c.SetHandler(ID_HELP_FINDER, [this] { OnHelpFile(); });
    c.SetHandler(ID_CMD_LANG_SIMPLIFIED, [this] { OnLanguageSimplified(); });
    c.SetHandler(ID_CMD_LANG_TRADITIONAL, [this] { OnLanguageTraditional(); });
    c.SetHandler(ID_CMD_LANG_ENGLISH, [this] { OnLanguageEnglish(); });
    wireSettingsHandlers();
    // The application binds the About command (57664).
    wireLinkHandlers();
    wireWritesHandlers();
    wireInstrumentHandlers();
    wireMemoryHandlers();
}

void CMainFrame::createMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    const auto popup = [this, bar](unsigned textId) {
        QMenu* menu = bar->addMenu(LoadResString(textId));
        menu->setObjectName(QStringLiteral("menu%1").arg(textId));
        // Command update before a menu opens, as the framework does.
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
        m_topMenus.push_back(menu);
        return menu;
    };
    const auto add = [this](QMenu* menu, std::initializer_list<unsigned> ids) {
        for (unsigned id : ids) {
            if (id == 0)
                menu->addSeparator();
            else
                menu->addAction(Commands().Action(id));
        }
    };

    add(popup(IDS_MENU_FILE), {ID_CMD_NEW, ID_CMD_OPEN, ID_CMD_SAVE, ID_CMD_SAVE_AS, 0, ID_CMD_PRINT,
                               ID_CMD_PRINT_SETUP, 0, ID_APP_EXIT});
    add(popup(IDS_MENU_SETTINGS), {ID_CMD_DATA_FITTING, ID_CMD_TOLERANCE, ID_CMD_TEST_STANDARD,
                                   ID_CMD_ILLUMINANT, 0, ID_CMD_MANUAL_STANDARD, 0,
                                   ID_CMD_LIST_OPTIONS, ID_CMD_PRINT_OPTIONS, 0, ID_CMD_APERTURE});
    QMenu* measure = popup(IDS_MENU_MEASURE);
    add(measure, {ID_CMD_WHITE_CAL, 0, ID_CMD_MEASURE_STANDARD, ID_CMD_MEASURE_SAMPLE});
    QMenu* testMode = measure->addMenu(LoadResString(IDS_MENU_TEST_MODE));
    testMode->setObjectName(QStringLiteral("menu%1").arg(IDS_MENU_TEST_MODE));
    connect(testMode, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
    add(testMode, {ID_CMD_SINGLE_TEST, ID_CMD_AVERAGE_TEST});
    add(measure, {0, ID_CMD_DELETE, ID_CMD_SET_STANDARD});
    add(popup(IDS_MENU_TRANSFER), {ID_CMD_GET_INSTRUMENT_DATA, ID_CMD_NEW_STANDARD_TO_INSTRUMENT});
    add(popup(IDS_MENU_STD_DATABASE), {ID_CMD_STD_DATABASE, ID_CMD_ADD_TO_STD_DATABASE});
    add(popup(IDS_MENU_HELP), {ID_HELP_FINDER, 0, ID_APP_ABOUT});
    add(popup(IDS_MENU_LANGUAGE), {ID_CMD_LANG_SIMPLIFIED, ID_CMD_LANG_TRADITIONAL,
                                   ID_CMD_LANG_ENGLISH});
}

bool CMainFrame::createToolBar()
{
    m_wndToolBar = new QToolBar(this);
    m_wndToolBar->setObjectName(QStringLiteral("toolBar"));
    m_wndToolBar->setMovable(false);
    m_wndToolBar->setFloatable(false);
    m_wndToolBar->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);

    const auto& table = MainToolbarTable();
    if (int(table.size()) != kToolbarButtons)
        return false;
    for (int i = 0; i < kToolbarButtons; ++i) {
        const ToolbarButtonDef& def = table[size_t(i)];
        if (def.id == 0) {
            m_toolbarItems[size_t(i)] = m_wndToolBar->addSeparator();
            continue;
        }
        QAction* action = Commands().Action(def.id);
        if (!action)
            return false;
        auto* button = new FrameToolButton(m_wndToolBar);
        button->setObjectName(QStringLiteral("button%1").arg(i));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setDefaultAction(action);
        button->installEventFilter(this);
        m_toolbarButtons[size_t(i)] = button;
        m_toolbarItems[size_t(i)] = m_wndToolBar->addWidget(button);
    }
    return true;
}

void CMainFrame::SetupToolBar()
{
    const auto& table = MainToolbarTable();
    // Images, in button order; they are the buttons' own, the menu items of
    // the same commands have their bitmaps.
    for (int i = 0; i < kToolbarButtons; ++i) {
        if (auto* button = static_cast<FrameToolButton*>(m_toolbarButtons[size_t(i)]))
            button->SetImage(ToolbarIcon(table[size_t(i)].image));
    }
    // Texts.
    for (int i = 0; i < kToolbarButtons; ++i) {
        const ToolbarButtonDef& def = table[size_t(i)];
        if (def.id == 0)
            continue;
        SetButtonText(i, def.textId ? LoadResString(def.textId) : QString::fromUtf8(def.literal));
        // A button-only command shows its button text wherever it appears.
        if (Commands().Action(def.id)->text().isEmpty())
            Commands().Action(def.id)->setText(ToolbarButtonText(i));
    }
    HideButton(ID_CMD_INSTRUMENT);

    m_wndToolBar->setIconSize(QSize(44, 44));
    for (QToolButton* button : m_toolbarButtons) {
        if (button) {
            button->setIconSize(QSize(44, 44));
            button->setFixedSize(70, 70);
        }
    }
}

void CMainFrame::setupMenuBitmaps()
{
    const auto& table = MenuBitmapTable();
    for (size_t k = 0; k < table.size() && k < m_arrMenuBitmaps.size(); ++k) {
        m_arrMenuBitmaps[k] = PaintMenuBitmap(table[k].bitmap, 16);
        if (QAction* action = Commands().Action(table[k].id))
            action->setIcon(MenuBitmapIcon(table[k].bitmap));
    }
}

// --- commands ------------------------------------------------------------------

bool CMainFrame::ExecuteCommand(unsigned id)
{
    return Commands().Execute(id);
}

void CMainFrame::PostCommand(unsigned id)
{
    emit WM_COMMAND(id);
}

void CMainFrame::UpdateCommandUI()
{
    Commands().UpdateAll();
}

// --- caption, panes, toolbar --------------------------------------------------------

void CMainFrame::setCaption(const QString& caption)
{
    m_strCaption = caption;
    setWindowTitle(literalTitle(caption));
}

void CMainFrame::OnUpdateFrameTitle()
{
    setCaption(LoadResString(IDS_APP_TITLE) + QStringLiteral("[*]"));
}

void CMainFrame::UpdateMainTitle()
{
    const QString path = document() ? document()->GetPathName() : QString();
    if (path.isEmpty())
        setCaption(QStringLiteral("Orvela [*]"));
    else
        setCaption(QStringLiteral("Orvela [%1]").arg(path));
}

void CMainFrame::SetPaneText(int pane, const QString& text)
{
    if (m_wndStatusBar)
        m_wndStatusBar->SetPaneText(pane, text);
}

QString CMainFrame::PaneText(int pane) const
{
    return m_wndStatusBar ? m_wndStatusBar->PaneText(pane) : QString();
}

QToolButton* CMainFrame::ToolbarButton(int index) const
{
    return index >= 0 && index < kToolbarButtons ? m_toolbarButtons[size_t(index)] : nullptr;
}

bool CMainFrame::IsToolbarButtonVisible(int index) const
{
    if (index < 0 || index >= kToolbarButtons || !m_toolbarItems[size_t(index)])
        return false;
    return m_toolbarItems[size_t(index)]->isVisible();
}

QString CMainFrame::ToolbarButtonText(int index) const
{
    QToolButton* button = ToolbarButton(index);
    return button && button->defaultAction() ? button->defaultAction()->iconText() : QString();
}

void CMainFrame::SetButtonText(int index, const QString& text)
{
    if (QToolButton* button = ToolbarButton(index))
        button->defaultAction()->setIconText(text);
}

void CMainFrame::HideButton(unsigned id)
{
    const auto& table = MainToolbarTable();
    for (int i = 0; i < kToolbarButtons; ++i) {
        if (table[size_t(i)].id == id && m_toolbarItems[size_t(i)])
            m_toolbarItems[size_t(i)]->setVisible(false);
    }
}

QMenu* CMainFrame::TopMenu(int position) const
{
    return position >= 0 && position < int(m_topMenus.size()) ? m_topMenus[size_t(position)] : nullptr;
}

void CMainFrame::OnSize()
{
    if (m_bCreated && m_wndStatusBar)
        m_wndStatusBar->SetPaneWidth(width() / CFrameStatusBar::kPaneCount);
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    OnSize();
}

bool CMainFrame::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::StatusTip:
        // Prompts of menu items and buttons go to the message pane.
        SetPaneText(0, static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    case QEvent::ShortcutOverride:
        // A key is about to be matched against the accelerators: bring the
        // commands' states up to date first, so that a command enabled since
        // the last update pass answers its key at once (one disabled since
        // then is refused by ExecuteCommand).
        UpdateCommandUI();
        break;
    default:
        break;
    }
    return QMainWindow::event(event);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // A button whose command has no tool-tip text shows no tool tip (QAction
    // would offer its text instead).
    if (event->type() == QEvent::ToolTip) {
        if (auto* button = qobject_cast<QToolButton*>(watched); button && button->defaultAction()) {
            if (!Commands().HasToolTip(button->defaultAction()->data().toUInt())) {
                QToolTip::hideText();
                event->ignore();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

QMenu* CMainFrame::createPopupMenu()
{
    // The toolbar and the status bar are always shown.
    return nullptr;
}

// --- timers --------------------------------------------------------------------

void CMainFrame::OnTimer(int id)
{
    switch (id) {
    case IDT_LINK_START:
        m_timerLinkStart.stop();
        m_pView = m_pActiveView;
        m_pDoc = m_pActiveDoc;
        m_pLink->OpenInstrumentLink();
        if (m_bStartupFilePending) {
            m_bStartupFilePending = false;
            OpenRecordFile(m_strStartupFile);
        }
        UpdateCommandUI();
        break;
    case IDT_STARTUP_2:
        m_timer2.stop();
        break;
    default:
        break;
    }
}

// --- instrument type -------------------------------------------------------------

void CMainFrame::ShowDeviceInfo()
{
    IViewServices* view = this->view();
    if (g_bFirstDeviceInfo) {
        g_bFirstDeviceInfo = 0;
        if (view)
            view->LoadParameterColumns();
    }
    CKestrelDoc* doc = document();
    if (!doc)
        return;

    // Brand pane.
    if (doc->m_bNeutralBranding || !IsLinkUp())
        SetPaneText(2, oemFirmForModel(doc->GetModel()));
    else
        SetPaneText(2, LoadResString(IDS_MAKER_NAME));

    const int type = doc->m_nModelCode;
    Commands().SetExplicitEnabled(ID_CMD_APERTURE, type == 1285);
    Commands().SetExplicitEnabled(ID_CMD_TEST_STANDARD, type != 1284);
    if (doc->IsHazeModel()) {
        // One-step flow: one calibration, shown as the haze calibration.
        SetButtonText(7, LoadResString(IDS_BUTTON_CALIBRATE));
        Commands().Action(ID_CMD_WHITE_CAL)
            ->setText(LoadResString(IDS_MENU_WHITE_CAL).remove(QStringLiteral("100%")));
        if (view)
            view->ShowColourPanels(false);
    } else if (view) {
        view->ShowColourPanels(true);
    }
    if (type != 1286)
        HideButton(ID_CMD_AUX_CALIBRATION);
    if (type == 1286) {
        doc->m_nHazeStandard = 0;
        doc->SyncRecordContext();
    }
    UpdateCommandUI();
    emit WM_SHOW_INSTRUMENT_INFO();
}

// --- settings ----------------------------------------------------------------------

void CMainFrame::LoadPrintSettings()
{
    QString names[kMaxPrintColumns];
    m_nPrintParamCount = qMin(LoadPrintColumns(names), int(kPrintParamCapacity));
    for (int i = 0; i < kPrintParamCapacity; ++i)
        m_strPrintParams[size_t(i)] = i < m_nPrintParamCount ? names[i] : QString();
}

void CMainFrame::showLanguageCheck()
{
    Commands().SetChecked(ID_CMD_LANG_SIMPLIFIED, m_nLanguage == 0);
    Commands().SetChecked(ID_CMD_LANG_TRADITIONAL, m_nLanguage == 1);
    Commands().SetChecked(ID_CMD_LANG_ENGLISH, m_nLanguage == 2);
}

void CMainFrame::ApplyLanguage()
{
    showLanguageCheck();
    // A failed write is not reported; the language takes effect at the
    // next start.
    WriteLanguageIndex(m_nLanguage);
}

// --- command handlers ------------------------------------------------------------------

void CMainFrame::OnNew()
{
    if (!m_pView || !m_pDoc)
        return;
    const CLinkHold::Scope hold(m_hold);
    // Cancel, or a save cancelled or failed: the document stays, and what
    // came meanwhile is filed into it once the hold ends.
    if (!m_pDoc->PromptSaveChanges())
        return;
    // The document was emptied: a press still on its way (the question
    // answered 否) is given up with it.
    m_hold.DocumentReplaced();
    m_bAutoNameSamples = false;
    UpdateMainTitle();
    m_pView->RebuildResultList();
    m_pView->RefreshDisplays();
}

void CMainFrame::OnSave()
{
    if (!m_pView || !m_pDoc)
        return;
    if (m_pDoc->m_pStandardColor)
        m_pDoc->SaveAs(true);
}

void CMainFrame::OnSaveAs()
{
    if (!m_pView || !m_pDoc)
        return;
    if (m_pDoc->m_pCurrentColor)
        m_pDoc->SaveAs(false);
}

void CMainFrame::OnDeleteData()
{
    IViewServices* view = this->view();
    if (!view)
        return;
    LogInfo(LoadResString(IDS_LOG_DELETE_DATA));
    if (view->DeleteSelectedRows()) {
        view->RebuildResultList();
        view->RefreshDisplays();
        view->SetSelectedRow(-1);
    }
}

void CMainFrame::OnSetAsStandard()
{
    IViewServices* view = this->view();
    // Nothing for no row or the standard's own first row.
    if (!view || view->SelectedRow() <= 0)
        return;
    LogInfo(LoadResString(IDS_LOG_SET_STANDARD));
    view->SetSelectedRowAsStandard();
    view->SetSelectedRow(-1);
    view->RefreshDisplays();
}

void CMainFrame::OnHelpFile()
{
    OpenHelpFile();
}

void CMainFrame::OnLanguageSimplified()
{
    m_nLanguage = 0;
    ApplyLanguage();
}

void CMainFrame::OnLanguageTraditional()
{
    m_nLanguage = 1;
    ApplyLanguage();
}

void CMainFrame::OnLanguageEnglish()
{
    m_nLanguage = 2;
    ApplyLanguage();
}

bool CMainFrame::OnClose()
{
    return Prompts().MessageBox(LoadResString(IDS_CLOSE_QUESTION), LoadResString(IDS_CAPTION_PROMPT),
                                MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (!OnClose()) {
        event->ignore();
        return;
    }
    // The document is closed with the window (it writes setup.ini).
    if (CKestrelDoc* doc = document())
        doc->OnCloseDocument();
    m_pIdleCommandUpdate->Stop();
    event->accept();
}

// --- files -------------------------------------------------------------------------------

void CMainFrame::OpenFileAtStartup(const QString& path)
{
    if (path.isEmpty())
        return;
    m_strStartupFile = path;
    m_bStartupFilePending = true;
    // Once the view and the document are there (link start-up timer).
    if (m_pView && m_pDoc) {
        m_bStartupFilePending = false;
        OpenRecordFile(path);
    }
}

