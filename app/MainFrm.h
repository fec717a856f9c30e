#pragma once
// The main window: menus, toolbar, status bar, caption and the commands of
// the menus, the toolbar and the keyboard. The parts below app/ reach it
// through the frame classes it derives from (CStdDbFrame, CInstrumentFrame,
// CFrameContext), and the document and the view through m_pDoc and m_pView,
// which are set by the link start-up timer 400 ms after the window was
// created.
//
// The instrument link (serial port, command frames, reply parser, link
// timers) is the link object CInstrumentLink, which the frame owns: the
// frame connects to its signals, files the readings it hands over and shows
// what the user is told.

#include "FrameTimings.h"
#include "IdleCommandUpdate.h"
#include "InstrumentLink.h"
#include "LinkHold.h"
#include "LinkProtocol.h"
#include "Prompt.h"
#include "StdDbFrame.h"

#include <QMainWindow>
#include <QString>
#include <QElapsedTimer>
#include <QTimer>
#include <QPixmap>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class CColor;
class CSourceColor;
class CCommandRegistry;
class CFrameStatusBar;
class CKestrelDoc;
class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class CRecordListBase;
class CHazeDlg;
class CAverageDlg;
class CLinkHandOns;
class ISettingsDialogs;

// Set until the first device information has been shown.
extern unsigned char g_bFirstDeviceInfo;

class CMainFrame : public QMainWindow, public CStdDbFrame
{
    Q_OBJECT
public:
    // Timer ids of the frame.
    static constexpr int IDT_LINK_START = 1;  // one-shot: view, document, link start
    static constexpr int IDT_STARTUP_2 = 2;   // stops itself
    // (Their intervals: the FrameTimings the frame is made with.)

    static constexpr int kToolbarButtons = 19;

    // The frame drives the link it is given (tests give one of their own),
    // else one it makes; its start-up timers run at the timings given.
    explicit CMainFrame(QWidget* parent = nullptr, std::unique_ptr<CInstrumentLink> link = nullptr,
                        const FrameTimings& timings = {});
    ~CMainFrame() override;

    // Creates the toolbar, the status bar and the menus and starts the
    // timers; -1 when the window cannot be set up.
    int OnCreate();

    // The one command entry: runs a command when its update rule allows it.
    bool ExecuteCommand(unsigned id);
    // Posts a command to the frame as the instrument's measure key does; it
    // runs from the event loop, under the same rule.
    void PostCommand(unsigned id);
    // Brings menu items and toolbar buttons in line with the update rules.
    void UpdateCommandUI();
    CCommandRegistry& Commands() const override { return *m_pCommands; }
    QWidget* FrameWindow() override { return this; }

    // --- caption ---------------------------------------------------------
    // The caption the framework sets: "Orvela" followed by "[*]".
    void OnUpdateFrameTitle();
    // "Orvela [*]" without a path, else "Orvela [<path>]".
    void UpdateMainTitle() override;
    // Files what the hold kept for the document before it is written, and a
    // clarity that came for a record of it. Before its records go, the save
    // first waits for a measurement on its way to end (its reading is then
    // filed, or its failure told), then for a clarity on its way (the record
    // is then written with its clarity, or with 0 when it did not come),
    // showing that it waits; any other save writes the document as it is,
    // and what is on its way completes it later.
    void DocumentToBeWritten(bool recordsGo) override;
    // A measurement is on its way for the document: its press has not ended,
    // or the reading that came is kept, not yet filed.
    bool IsMeasurementOnItsWay() const override;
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
    // The instrument information window (shown after the device
    // information, or once the name dialog of a measurement open then has
    // closed); the link's instrument dialogs fill it in.
    void OnShowInstrumentInfo();

    // --- link (MainFrmLink.cpp) ------------------------------------------------
    CInstrumentLink& Link() override { return *m_pLink; }
    bool IsLinkUp() const override { return m_pLink && m_pLink->IsUp(); }
    // What the link tells, as the frame shows and files it.
    void OnLinkUp();
    void OnLinkDown();
    void OnLinkOpenFailed();
    // A press ended: its reading is filed (or handed to the averaging dialog
    // or the haze-test wizard), its clarity completes its record, its
    // failure is told.
    void OnPressFinished(const CPress& press);
    // measuredUnder: the test standard the reading was measured under.
    void OnReading(const CInstrumentLink::Reading& reading, TestStandard measuredUnder);
    void OnCalibrationFinished(CInstrumentLink::Calibration kind, CInstrumentLink::CalResult result);
    void OnMeasurementFailed(unsigned textId);

    // Something of a measurement or a calibration runs: a request outstanding
    // or between its steps, a reading waiting for its clarity, a memory read
    // or a new standard on its way, a measure command or an instrument
    // dialog open. The instrument's key, F5 and F6 then start nothing.
    bool IsMeasurementUnderway() const;

    // Measure commands.
    void OnMeasureStandard();
    void OnMeasureSample();
    void OnSingleTest();
    void OnAverageTest();
    // The dialogs that the measure commands open and that come with later
    // parts of the link; each answers as its dialog would.
    void RunWhiteCalibrationDialog();
    void RunAveragedMeasurement() override;
    void RunHazeWizard() override;

    // --- instrument dialogs (MainFrmInstrument.cpp) --------------------------
    // F3 and F4: the 0 % and the haze calibration dialogs; 32939: the
    // clarity calibration.
    void OnBlackCalibration();
    void OnWhiteCalibration();
    void OnAuxCalibration();
    bool IsMeasureStandard() const { return m_bMeasureStandard; }
    void SetMeasureStandard(bool standard) { m_bMeasureStandard = standard; }
    void PostShowInstrumentInfo() override { emit WM_SHOW_INSTRUMENT_INFO(); }

    // --- settings ----------------------------------------------------------
    // The printed report's columns from setup.ini.
    void LoadPrintSettings();
    // Shows m_nLanguage in the Language menu and writes it to Language.ini.
    void ApplyLanguage();

    // --- command handlers ----------------------------------------------------
    // New, Open and the memory read hold what the link delivers (m_hold)
    // while their question about unsaved data, their dialogs and the record
    // list of a file are open, and the memory read holds the outcome of a
    // press while its own record list is open. A save on the way writes the
    // reading that has come by then with the document, and its clarity
    // (asked then, and waited for before the write). The press on its way
    // is given up only when the document is emptied or replaced (New going
    // ahead, records loaded from a file or from the instrument's memory); a
    // command the user backs out of (Cancel, a cancelled or failed save, the
    // file dialog or the record list closed, a failed transfer) leaves it,
    // and its reading is filed into the document that stays.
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
    // The dialogs those commands run (owned).
    void SetSettingsDialogs(std::unique_ptr<ISettingsDialogs> dialogs);

    // --- memory read and record list (MainFrmMemory.cpp) ----------------------
    // Command 32785: clears the image and the counters, asks for block 0 and
    // runs the record list dialog until the user closes it. The read itself
    // is the link's (CInstrumentLink::StartMemoryRead).
    void OnGetInstrumentData();
    // Command 32773: asks to save a changed document, then shows a chosen
    // .lus or .cpx file in the record list dialog.
    void OnOpen();
    // Ends a running read (the record list dialog's Esc).
    void StopMemoryRead();
    bool IsMemoryReadRunning() const;
    // What the link tells of the read: handed to the record list dialog.
    void OnMemoryReadProgress(int position);
    void OnMemoryReadWaits(bool waits);
    void OnMemoryReadDone();
    void OnMemoryReadFailed(bool linkLost);
    // Creates the record list dialog (installed by the program and the tests).
    std::function<std::unique_ptr<CRecordListBase>()> m_fnCreateRecordList;

    // A file named on the command line: read it as the Open command reads a
    // file, once the view and the document are there.
    void OpenFileAtStartup(const QString& path);
    // Reads a record file as the Open command does (.lus and .cpx).
    void OpenRecordFile(const QString& path);

    // Timer handler. A seam for tests too: they run the frame's timers
    // through it instead of waiting for them.
    void OnTimer(int id);

    // --- members -------------------------------------------------------------
    bool m_bCreated = false;
    bool m_bMeasureStandard = false;
    int m_nLanguage = 0;
    // The menu bitmaps (16 × 16), in the order of MenuBitmapTable; each marks
    // the menu item of its command.
    std::array<QPixmap, 13> m_arrMenuBitmaps;
    CAverageDlg* m_pAvgDlg = nullptr;
    CHazeDlg* m_pHazeDlg = nullptr;
    // The record list dialog while it runs (a memory read or a file).
    CRecordListBase* m_pGetFileDlg = nullptr;
    bool m_bNameDialogOpen = false;
    // The instrument information came while the name dialog was open: it
    // is shown once that dialog has closed.
    bool m_bInstrumentInfoWaits = false;
    // A measure command runs (its prompts, dialogs and readings included).
    bool m_bMeasureCommandRunning = false;
    // The prompt to move the sample to the clarity port is open.
    bool m_bClarityPromptOpen = false;

    // --- writes to the instrument (MainFrmWrites.cpp) -------------------------
    // Commands: aperture, new standard to the instrument, fitting tables,
    // manual standard entry.
    void OnApertureSetting();
    void OnNewStandardToInstrument();
    void OnDataFitting();
    void OnManualStandard();
    // Builds the record of a new standard from the name, the time stamp,
    // the kind (mode byte; kinds 3 and 4 carry no spectrum) and its first
    // spectrum (43 values), and hands it to the link to send.
    void BuildNewStandardRecord(const QString& name, int nTime, int kind, const float* spectrum);
    // The queue of standards for the instrument: sends the next one, or at
    // its end hides the standard database's progress bar.
    void SendNextNewStandard();
    // Asks for a new name and values (Cuildstanarddlg) and sends the record.
    void SendRenamedStandard(const CSourceColor* record);
    // What the link tells of a new standard: stored, refused (1 name
    // clash, 2 memory full), not acknowledged in time.
    void OnNewStandardStored();
    void OnNewStandardRefused(int reason);
    void OnNewStandardNotAcknowledged(bool linkLost);
    // The queue of standards (owned), the index of the next one, single
    // standard (1) or queue (0), the one being sent.
    std::vector<std::unique_ptr<CColor>> m_arrDownloadStandards;
    int m_nDbDownloadIndex = 0;
    bool m_bSingleStdDownload = false;
    CColor* m_pDbDownloadRecord = nullptr;
    // The standard database's progress bar while a queue is sent; installed
    // by the standard database, called only while m_pStdDbDlg is set.
    std::function<void(int position)> m_fnStdDbSetProgress;
    std::function<void()> m_fnStdDbEndProgress;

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
    // Gives the menu items their bitmaps (the toolbar buttons keep theirs).
    void setupMenuBitmaps();
    // The check mark on the Language item of m_nLanguage only.
    void showLanguageCheck();
    CCommandRegistry* m_pCommands = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    CFrameStatusBar* m_wndStatusBar = nullptr;
    std::array<QAction*, kToolbarButtons> m_toolbarItems{};  // widget actions / separators
    std::array<QToolButton*, kToolbarButtons> m_toolbarButtons{};
    std::vector<QMenu*> m_topMenus;
    QTimer m_timerLinkStart;
    QTimer m_timer2;
    FrameTimings m_timings;
    CIdleCommandUpdate* m_pIdleCommandUpdate = nullptr;
    QString m_strCaption;
    QString m_strStartupFile;
    bool m_bStartupFilePending = false;

    // Link (MainFrmLink.cpp).
    void createLink(std::unique_ptr<CInstrumentLink> link);
    // A handler of what the link tells, run through the frame's hold: while
    // something holds, the arguments are copied and the handler runs after
    // it, in order (Kind::Press or Kind::Reading for the outcome of a press,
    // which is dropped when its document was replaced).
    template <class Handler>
    auto throughHold(Handler handler, CLinkHold::Kind kind = CLinkHold::Kind::Other)
    {
        return [this, handler, kind](const auto&... args) {
            m_hold.Deliver(kind, [handler, args...] { handler(args...); });
        };
    }
    template <class... Args>
    auto throughHold(void (CMainFrame::*handler)(Args...), CLinkHold::Kind kind = CLinkHold::Kind::Other)
    {
        return throughHold([this, handler](Args... args) { (this->*handler)(args...); }, kind);
    }
    void wireLinkHandlers();
    void wireWritesHandlers();  // MainFrmWrites.cpp
    void wireInstrumentHandlers();
    void wireMemoryHandlers();
    // Runs the record list dialog: a memory read (image) or a file read by load.
    void runRecordList(bool memoryRead, const std::function<bool(CRecordListBase&)>& load);
    void measure(bool standard);
    // A result-list column from index 4 on with this caption.
    bool resultListHasColumn(const QString& caption, bool trimmed) const;
    // The reading, once filed, asks the user to move the sample for its
    // clarity.
    bool readingAsksForClarity(const CInstrumentLink::Reading& r) const;
    // The record filed of a reading asks for its clarity: the prompt, then
    // the clarity's press, which the record awaits.
    void askClarity(CKestrelDoc& doc, CSourceColor* record);
    // The save waits until ended() holds, looked at whenever a press ends,
    // the window showing the text textId and the busy pointer meanwhile.
    void waitForPressEnd(const std::function<bool()>& ended, unsigned textId);
    // A clarity's press ended: the record that awaits it takes what came.
    void takeClarity(const CPress& press);
    // Files a finished reading as the standard or as a sample of the
    // current standard (message 41179 without one); the record filed, or
    // null.
    CSourceColor* fileReading(bool rebuildForStandard, const std::function<CSourceColor*(CKestrelDoc&)>& asStandard,
                              const std::function<CSourceColor*(CKestrelDoc&)>& asSample);
    // A colour reading: to the averaging dialog while it runs (null), else
    // filed (the record) under the test standard it was measured under.
    // pCompPort: the specimen's own pass at the compensation port (the haze
    // test under ISO), or null.
    CSourceColor* fileColourReading(const float* pFirst, const float* pSecond, int nTestMode, int nTime,
                                    bool rebuildForStandard, TestStandard measuredUnder,
                                    const float* pCompPort = nullptr);
    void setWizardStep(int step, bool update = true);
    CInstrumentLink* m_pLink = nullptr;
    // What the link hands on for the records (installed in their context).
    std::unique_ptr<CLinkHandOns> m_pLinkHandOns;
    // What the link delivers while report pages are made or New, Open and
    // the memory read have their dialogs open (LinkHold.h).
    CLinkHold m_hold{this, [this] { m_pLink->GiveUpPress(); }};
    std::unique_ptr<ISettingsDialogs> m_pSettingsDialogs;
};
