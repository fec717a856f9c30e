#pragma once
// The main window: menus, toolbar, status bar, caption and the commands of
// the menus, the toolbar and the keyboard. The parts below app/ reach it
// through the frame classes it derives from (CStdDbFrame, CInstrumentFrame,
// CFrameContext), and the document and the view through m_pDoc and m_pView,
// which are set by the link start-up timer 400 ms after the window was
// created.
//
// The instrument link (serial port, command frames, reply parser, link
// timers) is the other half of this class; it reports here through
// OnLinkUp / OnLinkDown / ShowDeviceInfo and reads and writes the members
// below.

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
class CSerialPort;
class CPortWatcher;
class ISettingsDialogs;

// Set until the first device information has been shown.
extern unsigned char g_bFirstDeviceInfo;
// The link (MainFrmLink.cpp): 0 no link, 1 USB serial port; the
// instrument's port path; measurement time-outs since the last failure
// message or reading; doubled reference-data reads.
extern int g_nLinkKind;
extern QString g_strPort;
extern int g_nMeasureRetry;
extern int g_nRefRetry;

class CMainFrame : public QMainWindow, public CStdDbFrame
{
    Q_OBJECT
public:
    // Timer ids of the frame.
    static constexpr int IDT_LINK_START = 1;  // one-shot: view, document, link start
    static constexpr int IDT_STARTUP_2 = 2;   // stops itself

    static constexpr int kToolbarButtons = 19;

    explicit CMainFrame(QWidget* parent = nullptr);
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

    // --- link half (MainFrmLink.cpp) ------------------------------------------
    // Timer ids of the link.
    static constexpr int IDT_CAL_TIMEOUT = 4;
    static constexpr int IDT_MEASURE_TIMEOUT = 5;
    static constexpr int IDT_TRANSFER_WATCHDOG = 8;
    static constexpr int IDT_HANDSHAKE_TIMEOUT = 9;   // a handshake request got no answer
    static constexpr int IDT_PARTIAL_FRAME = 10;      // a partial frame is left alone
    static constexpr int IDT_CAL_STEP = 11;           // pause between the haze calibration's steps
    static constexpr int IDT_DEVICE_ARRIVAL = 200;
    static constexpr int IDT_DEVICE_REMOVAL = 201;
    // Every interval of the link (tests shorten them).
    struct LinkTimings {
        int calTimeoutMs = 15000;
        int measureBBTimeoutMs = 5000;
        int measureTimeoutMs = 8000;
        int handshakeTimeoutMs = 3000;
        int handshakeTries = 3;        // requests of one handshake piece before giving up
        int partialFrameMs = 200;      // a frame split by a pause of the line waits this long
        int calStepMs = 1000;
        int arrivalMs = 100;
        int removalMs = 1;
        int portPollMs = 1000;         // comparison of the port list
    };
    LinkTimings m_linkTimings;

    // Link life cycle.
    void OnLinkUp(int kind);
    void OnLinkDown(int code);
    void OnLinkOpenFailed();
    void ClosePort();
    // Input is waiting: reads it and queues every whole frame for
    // OnInstrumentFrame.
    void OnPortData();
    // The reply parser: one 60-byte frame.
    void OnInstrumentFrame(const uint8_t* bytes, int count);
    bool IsLinkTimerRunning(int id) const;
    CSerialPort* Port() const { return m_pPort; }
    CPortWatcher* PortWatcher() const { return m_pPortWatcher; }
    const wire::FrameAssembler& Assembler() const { return m_assembler; }

    // Readiness.
    void ClearInstrumentReady() { m_bInstrumentReady = false; }

    // Command frames. Guarded builders answer false and send nothing while
    // the instrument is busy.
    bool SendMeasureBB(int arg) override;
    bool SendMeasureBC(int step) override;
    bool SendMeasureBD(int standard) override;
    bool SendZeroCalibrationBC() override;
    bool SendHazeCalibrationBC(int step) override;
    bool SendClarityCalibrationBC();
    bool SendClarityMeasureBC();
    bool SendZeroCalibrationBD() override;
    bool SendHazeCalibrationBD() override;
    void RequestDeviceInfo(int piece);
    void RequestCalibrationTable(int piece);
    void RequestReferenceData();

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
    // A dialog closed while its calibration or reading is unanswered: the
    // time-out stops and the link is free again; a late reply is handled as
    // one that finds no dialog.
    void AbandonOutstandingRequest() override;

    bool IsMeasureStandard() const { return m_bMeasureStandard; }
    void SetMeasureStandard(bool standard) { m_bMeasureStandard = standard; }
    bool IsBusy() const override { return !m_bInstrumentReady; }
    void PostShowInstrumentInfo() override { emit WM_SHOW_INSTRUMENT_INFO(); }
    void SetInstrumentReady() { m_bInstrumentReady = true; }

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
    // The dialogs those commands run (owned).
    void SetSettingsDialogs(std::unique_ptr<ISettingsDialogs> dialogs);
    ISettingsDialogs* SettingsDialogs() const { return m_pSettingsDialogs.get(); }

    // --- memory read and record list (MainFrmMemory.cpp) ----------------------
    static constexpr int kMemoryBufferSize = 8388608;
    static constexpr int kLastMemoryBlock = 98952;
    static constexpr int kMemoryBlockSize = 52;
    // Command 32785: clears the image and the counters, asks for block 0 and
    // runs the record list dialog until the user closes it.
    void OnGetInstrumentData();
    // Command 32773: asks to save a changed document, then shows a chosen
    // .lus or .cpx file in the record list dialog.
    void OnOpen();
    // BB 03: block number (FF FF FF once the read is over) of the awaited block.
    void RequestMemoryBlock();
    // A BB 03 reply.
    void OnMemoryBlock(const uint8_t* b);
    // A BB 03 reply that failed its check: the awaited block is asked again.
    void OnDamagedMemoryBlock();
    // Timer 8: a read that made no progress asks again; the fifth stall ends it.
    void OnTransferWatchdog();
    // Ends a running read: the stop request goes out, no timer is left.
    void StopMemoryRead();
    // The read is complete: the stop request, then the dialog lists the image.
    void finishMemoryRead();
    bool IsMemoryReadRunning() const { return m_bMemoryReadRunning; }
    // Creates the record list dialog (installed by the program and the tests).
    std::function<std::unique_ptr<CRecordListBase>()> m_fnCreateRecordList;
    // The memory image (allocated with the first read).
    std::vector<uint8_t> m_bufInstrumentMemory;
    int m_nBlocksReceived = 0;
    int m_nBytesReceived = 0;
    int m_nTransferStalls = 0;
    int m_nLastBytesSeen = 0;
    int m_nTransferWatchdogMs = 500;
    bool m_bMemoryReadRunning = false;
    bool m_bTransferDonePosted = false;
    // The padded block after the last whole one (the last 44 bytes of the
    // memory) is asked for; an error or no answer within one watchdog
    // interval ends the read with what it has.
    bool m_bAwaitingLastBlock = false;
    QElapsedTimer m_lastBlockClock;   // since the last block of the read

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
    bool m_bInstrumentReady = true;
    int m_nLanguage = 0;
    // The menu bitmaps (16 × 16), in the order of MenuBitmapTable; each marks
    // the menu item of its command.
    std::array<QPixmap, 13> m_arrMenuBitmaps;
    CAverageDlg* m_pAvgDlg = nullptr;
    CHazeDlg* m_pHazeDlg = nullptr;
    // The record list dialog while it runs (a memory read or a file).
    CRecordListBase* m_pGetFileDlg = nullptr;
    bool m_bNameDialogOpen = false;

    // --- link data ---------------------------------------------------------------
    uint8_t m_arrBlockBuffer[260] = {};
    float m_arrSpectrumSCI[43] = {};
    float m_arrSpectrumSCE[43] = {};
    float m_arrSavedSpectra[100] = {};
    bool m_bSecondStep = false;
    float m_fInstrumentHaze = 0.0f;
    float m_fInstrumentTransmittance = 0.0f;
    // Readings asked for and not yet filed: a reading reply is taken only
    // while one is outstanding (a resend counts as one more).
    int m_nReadingsExpected = 0;
    bool m_bClarityPending = false;
    // The step (BC 02) or step bit (BB 01) of the reading asked for; -1 none;
    // and the family it was asked in (a reply of the other family is none).
    int m_nAwaitedStep = -1;
    uint8_t m_nAwaitedFamily = 0;
    // The first step of this BC reading arrived whole (its spectrum is in
    // m_arrSavedSpectra): only then does a second step make a reading.
    bool m_bFirstStepHeld = false;
    // The multi-block reply being gathered: family, command and b2 of its
    // block 0, and a bit for every block that came since.
    uint32_t m_nReplyKey = 0;
    unsigned m_nReplyBlocks = 0;
    // Frames dropped for a wrong trailer or sum (the measure key aside).
    uint64_t m_nFramesRejected = 0;
    // The handshake: stage (0 none, 1 device information, 2 calibration
    // parameters, 3 reference data), the piece asked for and its tries.
    int m_nHandshakeStage = 0;
    int m_nHandshakePiece = 0;
    int m_nHandshakeTries = 0;
    // The last reference-data frame, to recognise it doubled.
    CommandFrame m_lastReferenceFrame{};

    // --- writes to the instrument (MainFrmWrites.cpp) -------------------------
    // Commands: aperture, new standard to the instrument, fitting tables,
    // manual standard entry.
    void OnApertureSetting();
    void OnNewStandardToInstrument();
    void OnDataFitting();
    void OnManualStandard();
    // BB 06: block k (0..4) of the outgoing record; blocks 1..4 follow the
    // instrument's acknowledgements.
    bool SendNewStandardBlock0() { return SendNewStandardBlock(0); }
    bool SendNewStandardBlock1() { return SendNewStandardBlock(1); }
    bool SendNewStandardBlock2() { return SendNewStandardBlock(2); }
    bool SendNewStandardBlock3() { return SendNewStandardBlock(3); }
    bool SendNewStandardBlock4() { return SendNewStandardBlock(4); }
    bool SendNewStandardBlock(int block);
    // Builds the record of a new standard from the name, the time stamp,
    // the kind (mode byte; kinds 3 and 4 carry no spectrum) and
    // m_arrSpectrumSCI, and sends its first block.
    void BuildNewStandardRecord(const QString& name, int nTime, int kind);
    // The queue of standards for the instrument: sends the next one, or at
    // its end hides the standard database's progress bar.
    void SendNextNewStandard();
    // Asks for a new name and values (Cuildstanarddlg) and sends the record.
    void SendRenamedStandard(const CSourceColor* record);
    // One fitting-table frame written and flushed; the bytes written (0 or
    // less: refused).
    int WriteFitFrame(const CommandFrame& frame) override;
    // The acknowledgement of a new-standard block.
    void OnNewStandardAck(const uint8_t* b);
    // The outgoing record (256 bytes + 4 zero bytes), apart from the reply
    // blocks of m_arrBlockBuffer.
    uint8_t m_arrOutgoingRecord[260] = {};
    // The block sent last and not yet acknowledged; -1: no transfer.
    int m_nStdBlockPending = -1;
    QTimer* m_pStdAckTimer = nullptr;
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
    QTimer m_timerCmdUI;
    QString m_strCaption;
    QString m_strStartupFile;
    bool m_bStartupFilePending = false;

    // Link half (MainFrmLink.cpp).
    void wireLinkHandlers();
    void wireWritesHandlers();  // MainFrmWrites.cpp
    void endStdTransfer();
    void wireInstrumentHandlers();
    void wireMemoryHandlers();
    // Runs the record list dialog: a memory read (image) or a file read by load.
    void runRecordList(bool memoryRead, const std::function<bool(CRecordListBase&)>& load);
    void createLinkTimers();
    void startLinkTimer(int id, int ms);
    void killLinkTimer(int id);
    void onLinkTimer(int id);
    bool openPort(bool sendFailure);
    void writeFrame(const CommandFrame& frame);
    bool sendGuarded(const CommandFrame& frame, int timerId, int ms);
    void startHandshakeStep(int stage, int piece);
    void setLinkUpFlag(bool up);
    void measure(bool standard);
    // A result-list column from index 4 on with this caption.
    bool resultListHasColumn(const QString& caption, bool trimmed) const;
    // Files a finished reading as the standard or as a sample of the
    // current standard (message 41179 without one), then frees the link.
    void fileReading(bool rebuildForStandard, const std::function<void(CKestrelDoc&)>& asStandard,
                     const std::function<void(CKestrelDoc&)>& asSample);
    // A colour reading: to the averaging dialog while it runs (false), else
    // filed (true).
    bool fileColourReading(const float* pFirst, const float* pSecond, int nTestMode, int nTime,
                           bool rebuildForStandard);
    void readingDone();
    void colourPairs(int firstPair, int element, const float* pFirst, const float* pSecond,
                     int nTime, bool bothGeometries);
    void setWizardStep(int step, bool update = true);
    // Stores the payload of reply block b3 (blocks above lastBlock are
    // ignored); true when it was the last block.
    bool storeBlock(const uint8_t* b, int lastBlock);
    // A reading of the step asked for (logs and answers false otherwise).
    bool isAwaitedStep(const uint8_t* b, int step);
    void parseBBReading(const uint8_t* b);
    void parseBCMeasure(const uint8_t* b);
    void parseBDMeasure(const uint8_t* b);
    void parseBCClarity(const uint8_t* b);
    void parseCalibration(const uint8_t* b, wire::ReplyKind kind);
    // Stores piece b2 of a handshake record and asks for the next; true once
    // the last piece is in.
    bool gatherHandshakePiece(const uint8_t* b, int pieceCount, int stage);
    void parseDeviceInfo(const uint8_t* b);
    void parseCalibrationTable(const uint8_t* b);
    void parseReferenceData(const uint8_t* b);
    class FrameQueue;
    friend class FrameQueue;

    CSerialPort* m_pPort = nullptr;
    CPortWatcher* m_pPortWatcher = nullptr;
    std::array<QTimer*, 12> m_linkTimers{};
    QTimer* m_pArrivalTimer = nullptr;
    QTimer* m_pRemovalTimer = nullptr;
    wire::FrameAssembler m_assembler;
    bool m_bPortLost = false;
    std::unique_ptr<ISettingsDialogs> m_pSettingsDialogs;
};

// The main window of the program (null while there is none).
CMainFrame* AfxGetMainFrame();
