#pragma once
// The main window: menus, toolbar, status bar, caption and the commands of
// the menus, the toolbar and the keyboard. Every other part of the program
// reaches the document and the view through m_pDoc and m_pView, which are set
// by the link start-up timer 400 ms after the window was created.
//
// The instrument link (serial port, command frames, reply parser, link
// timers) is the other half of this class; it reports here through
// OnLinkUp / OnLinkDown / ShowDeviceInfo and reads and writes the members
// below.

#include "Prompt.h"
#include "ViewServices.h"

#include <QMainWindow>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class CColor;
class CCommandRegistry;
class CFrameStatusBar;
class CKestrelDoc;
class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class CStdDatabaseOperateDlg;
class ThGetFileDlg;
class CHazeDlg;
class CAverageDlg;
class ISettingsDialogs;

// The instrument-connected flag: set while the instrument's port is open.
// Commands that need the instrument are disabled while it is clear.
extern bool g_bLinkUp;
// Set until the first device information has been shown.
extern unsigned char g_bFirstDeviceInfo;

class CMainFrame : public QMainWindow, public IFrameServices
{
    Q_OBJECT
public:
    // Timer ids of the frame.
    static constexpr int IDT_LINK_START = 1;  // one-shot: view, document, link start
    static constexpr int IDT_STARTUP_2 = 2;   // stops itself

    static constexpr int kToolbarButtons = 19;
    static constexpr int kParamNameCount = 225;
    static constexpr int kPrintParamCapacity = 15;

    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Creates the toolbar, the status bar and the menus and starts the
    // timers; -1 when the window cannot be set up.
    int OnCreate();

    // The document and the view that the frame shows; m_pDoc and m_pView
    // take them when the link start-up timer runs.
    void SetActiveDocument(CKestrelDoc* doc) { m_pActiveDoc = doc; }
    void SetActiveView(IViewServices* view) { m_pActiveView = view; }
    CKestrelDoc* GetActiveDocument() const { return m_pActiveDoc; }
    IViewServices* GetActiveView() const { return m_pActiveView; }

    // The one command entry: runs a command when its update rule allows it.
    bool ExecuteCommand(unsigned id);
    // Posts a command to the frame as the instrument's measure key does; it
    // runs from the event loop, under the same rule.
    void PostCommand(unsigned id);
    // Brings menu items and toolbar buttons in line with the update rules.
    void UpdateCommandUI();
    CCommandRegistry& Commands() const { return *m_pCommands; }

    // --- caption ---------------------------------------------------------
    // The caption the framework sets: "Orvela" followed by "[*]".
    void OnUpdateFrameTitle();
    // "Orvela [*]" without a path, else "Orvela [<path>]".
    void UpdateMainTitle() override;
    // The caption as shown.
    QString Caption() const { return m_strCaption; }

    // --- status bar and toolbar -------------------------------------------
    CFrameStatusBar* StatusBar() const { return m_wndStatusBar; }
    void SetPaneText(int pane, const QString& text);
    QString PaneText(int pane) const;
    QToolBar* ToolBar() const { return m_wndToolBar; }
    // The toolbar entry at an index (0 .. 18); null for a separator.
    QToolButton* ToolbarButton(int index) const;
    bool IsToolbarButtonVisible(int index) const;
    QString ToolbarButtonText(int index) const;
    // Hides the button of a command (the command itself stays).
    void HideButton(unsigned id);
    // Sets the text of the button at an index.
    void SetButtonText(int index, const QString& text);
    QMenu* TopMenu(int position) const;
    // No toolbar or status-bar toggles: both are always shown.
    QMenu* createPopupMenu() override;

    // --- link and instrument ----------------------------------------------
    // The instrument's device information is complete: adapt menus, toolbar,
    // view panels and the brand pane to the type code.
    void ShowDeviceInfo();
    // Started by the link start-up timer; the link fills it in.
    void OpenInstrumentLink();
    // The instrument information window (shown after the device
    // information); the link's instrument dialogs fill it in.
    void OnShowInstrumentInfo();

    // --- frame services of the document -------------------------------------
    QString StandardName() const override { return m_strStandardName; }
    QString SampleName() const override { return m_strSampleName; }
    bool AutoNameSamples() const override { return m_bAutoNameSamples; }
    bool IsAverageMode() const override { return m_bAverageMode; }
    float AvgHaze() const override { return m_fAvgHaze; }
    float AvgTransmittance() const override { return m_fAvgTransmittance; }

    bool IsMeasureStandard() const { return m_bMeasureStandard; }
    void SetMeasureStandard(bool standard) { m_bMeasureStandard = standard; }
    bool IsBusy() const { return !m_bInstrumentReady; }
    void SetInstrumentReady() { m_bInstrumentReady = true; }

    // --- result texts ----------------------------------------------------------
    // The 225 SCI and SCE texts of a colour record with the document's
    // options: bRaw false subtracts the standard colour's L*a*b* offsets
    // (result view, reports), true shows the values as computed (CSV, database
    // pages, record list). The tolerance record is the document's, and the
    // "Milm" point is the record's own L*a*b* under the document's set 2,
    // stored in m_fRefLabSci / m_fRefLabSce as writers do before formatting.
    // Without a document: no offsets, the record context's tolerances and the
    // origin as the point. Always 0.
    int FormatResultValues(const CColor& color, QString* sci, QString* sce, bool bRaw);

    // --- settings ----------------------------------------------------------
    // The printed report's columns from setup.ini.
    void LoadPrintSettings();
    // Shows m_nLanguage in the Language menu and writes it to Language.ini.
    void ApplyLanguage();

    // --- command handlers ----------------------------------------------------
    void OnNew();
    void OnSave();
    void OnSaveAs();
    void OnDeleteData();
    void OnSetAsStandard();
    void OnHelpFile();
    void OnLanguageSimplified();
    void OnLanguageTraditional();
    void OnLanguageEnglish();
    // Asks whether to close; true when the window may close.
    bool OnClose();
    // The settings menu (MainFrmSettings.cpp).
    void OnToleranceSetting();
    void OnTestStandard();
    void OnIlluminantSetting();
    void OnListOptions();
    void OnPrintOptions();
    // Command 32872: the stored colours nearest to the current colour
    // (defined with its dialog in the standard database's library).
    void OnFindNearestColor();
    // The dialogs those commands run (owned).
    void SetSettingsDialogs(std::unique_ptr<ISettingsDialogs> dialogs);
    ISettingsDialogs* SettingsDialogs() const { return m_pSettingsDialogs.get(); }

    // The 0% and the haze calibration dialogs, run modally; IDOK when the
    // calibration succeeded. The instrument link installs them in the two
    // members below; until it does, nothing runs and the answer is IDCANCEL.
    int RunBlackCalibration() { return m_fnRunBlackCalibration ? m_fnRunBlackCalibration() : IDCANCEL; }
    int RunWhiteCalibration() { return m_fnRunWhiteCalibration ? m_fnRunWhiteCalibration() : IDCANCEL; }
    std::function<int()> m_fnRunBlackCalibration;
    std::function<int()> m_fnRunWhiteCalibration;

    // A file named on the command line: read it as the Open command reads a
    // file, once the view and the document are there.
    void OpenFileAtStartup(const QString& path);
    // Reads a record file as the Open command does (.lus and .cpx).
    void OpenRecordFile(const QString& path);

    // Timer handler (also for tests, which run the timers this way).
    void OnTimer(int id);
    // Start-up timer intervals in ms (tests shorten them).
    static void SetTimerIntervalsForTesting(int linkStartMs, int secondMs);

    // --- members -------------------------------------------------------------
    bool m_bCreated = false;
    bool m_bMeasureStandard = false;
    bool m_bAverageMode = false;
    bool m_bInstrumentReady = true;
    int m_nLanguage = 0;
    CStdDatabaseOperateDlg* m_pStdDbDlg = nullptr;
    CAverageDlg* m_pAvgDlg = nullptr;
    float m_fAvgHaze = 0.0f;
    float m_fAvgTransmittance = 0.0f;
    CHazeDlg* m_pHazeDlg = nullptr;
    bool m_bShowInstrumentInfo = true;
    int m_nBlackCalDone = 0;
    int m_nWhiteCalDone = 0;
    int m_bCalReplyArrived = 0;
    int m_bChainWhiteCal = 0;
    // The one-step calibration flow of the haze-only family.
    bool m_bNewFamilyFlow = true;
    QString m_strStandardName = QStringLiteral("Target");
    QString m_strSampleName = QStringLiteral("Sample");
    unsigned char m_nNameKind = 0;
    bool m_bAutoNameSamples = false;
    IViewServices* m_pView = nullptr;
    CKestrelDoc* m_pDoc = nullptr;
    std::array<QString, kParamNameCount> m_strParamNames;
    int m_nSelectOpptionMode = 0;
    std::array<QString, kPrintParamCapacity> m_strPrintParams;
    int m_nPrintParamCount = 0;
    ThGetFileDlg* m_pGetFileDlg = nullptr;
    bool m_bNameDialogOpen = false;

signals:
    // Posted commands (the instrument's measure key); they run from the event
    // loop through ExecuteCommand.
    void WM_COMMAND(unsigned id);
    // Posted after the device information: opens the instrument information.
    void WM_SHOW_INSTRUMENT_INFO();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createCommands();
    void wireHandlers();
    void wireSettingsHandlers();
    void createMenus();
    bool createToolBar();
    void SetupToolBar();
    void OnSize();
    void setCaption(const QString& caption);
    // The check mark on the Language item of m_nLanguage only.
    void showLanguageCheck();
    // The document and the view: m_pDoc / m_pView once the link start-up
    // timer has run, before that the ones the frame was given.
    CKestrelDoc* document() const { return m_pDoc ? m_pDoc : m_pActiveDoc; }
    IViewServices* view() const { return m_pView ? m_pView : m_pActiveView; }

    CCommandRegistry* m_pCommands = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    CFrameStatusBar* m_wndStatusBar = nullptr;
    std::array<QAction*, kToolbarButtons> m_toolbarItems{};  // widget actions / separators
    std::array<QToolButton*, kToolbarButtons> m_toolbarButtons{};
    std::vector<QMenu*> m_topMenus;
    QTimer m_timerLinkStart;
    QTimer m_timer2;
    QTimer m_timerCmdUI;
    QString m_strCaption;
    QString m_strStartupFile;
    bool m_bStartupFilePending = false;
    CKestrelDoc* m_pActiveDoc = nullptr;
    IViewServices* m_pActiveView = nullptr;
    std::unique_ptr<ISettingsDialogs> m_pSettingsDialogs;
};

// The main window of the program (null while there is none).
CMainFrame* AfxGetMainFrame();
