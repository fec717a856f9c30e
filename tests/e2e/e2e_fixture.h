#pragma once
// The program as a user meets it: the built binary on a desktop of its own
// (desktop.h), its program and documents folders temporary, its serial port
// the instrument simulator's pseudo-terminal, hosted by the test so that the
// test sees every request the program sends.

#include "desktop.h"
#include "InstrumentSimulator.h"

#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace e2e {

struct ProgramOptions
{
    // Language.ini's index: 0 Simplified Chinese, 1 Traditional Chinese, 2 English.
    int language = 0;
    // RLIMIT_FSIZE of the program in bytes; 0 leaves the limit alone.
    qint64 fileSizeLimit = 0;
    // ORVELA_PORT; empty names a path where no port is.
    bool withInstrument = true;
    // The haze test standard of setup.ini: 0 ASTM, 1 ISO.
    int hazeStandard = 0;
    // The result-list columns of types 1282 and 1286 in setup.ini; empty
    // keeps the default ones.
    QStringList colourColumns = {};
    // Further lines of setup.ini's [setup] (key=value each), such as the
    // illuminant/observer sets.
    QStringList setupKeys = {};
    // The program folder holds the executable and nothing else (no
    // resources/, no ORVELA_HOME); the program's first window, whatever it
    // is, counts as its main window.
    bool onlyTheExecutable = false;
    // A folder searched first for the programs it starts (PATH).
    QString pathFirst = {};
    // The program runs as a user who may not write its folder (an install
    // owned by another user): as root, as the user nobody, the folder
    // staying root's and the documents, runtime and port given to nobody; as
    // anyone else, with the folder made read-only. The folder holds copies
    // of the build's resources, readable by all, and (as root) the
    // executable. StartProgram skips the test, saying why, when neither can
    // be arranged or the user nobody cannot reach the folders.
    bool userWhoMayNotWrite = false;
};

class DesktopTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Starts the display; the test is skipped with its reason when the
    // packages of the desktop are missing (scripts/setup installs them).
    void StartDesktop(int width = 1920, int height = 1080);
    // The simulator of an instrument type on the port the program is given.
    void StartInstrument(int typeCode);
    // Starts the program and waits for its main window; unless its first
    // window is a message, also until it takes commands.
    void StartProgram(const ProgramOptions& options = {});
    // Waits until the program, its main window open, takes commands: until
    // its view shows. The window opens first; a moment later the frame gives
    // its commands the view and the document (before then Save As, New or a
    // setting's dialog do nothing), and after that the view lays out its
    // panels and shows itself.
    void WaitForCommands();
    // Waits until the program's link has finished its handshake with the
    // simulator.
    void WaitForHandshake();
    // Waits until done() holds (when given) and the program has taken every
    // reply the simulator sent: read it, and handled it. The link hands the
    // frames it reads to the event queue, to be handled in the next turn of
    // the event loop, and the window system's events of the turn it read
    // them in may go first: a key sent as soon as the reply is read may find
    // the instrument still busy. The program answers two pings, the second
    // sent once the first was answered, a turn or more later.
    bool WaitForReplies(const std::function<bool()>& done = {}, int ms = 20000) const;
    // The window (titled title; any, when title is empty) that the program
    // makes for what it was sent last (a key) without a wait on its clock:
    // one made before it has answered kTurnsOfAtOnce pings of the main
    // window, each sent once the one before was answered. Before lists the
    // program's windows before the key (Desktop::WindowsMadeBy). A count of
    // turns holds on a busy machine, where a deadline would not; a window
    // that comes after a wait of seconds comes later than that on any
    // machine that answers a ping in well under a second. Nothing when no
    // window was made by then.
    std::optional<Window> MadeAtOnce(const std::vector<Window>& before, const QString& title = {}) const;
    static constexpr int kTurnsOfAtOnce = 5;
    // The instrument information the program shows after the handshake:
    // its haze calibration run from there (the dialog closes when the
    // instrument reports success), or skipped.
    void AnswerInstrumentInformation(bool calibrate);
    // All of the above on a desktop of its own: the program linked to a
    // type 1281 under ASTM, its haze calibration run from the instrument
    // information.
    void StartCalibratedProgram();

    // The program's windows other than its main window, and a wait for one
    // of them (other than those in skip).
    std::vector<Window> Dialogs() const;
    std::optional<Window> WaitForDialog(const std::vector<uint32_t>& skip = {}, int ms = 20000) const;
    // File, Save As (Alt+F, A), the path typed into the file dialog, Enter.
    // Returns the file dialog.
    std::optional<Window> SaveAs(const QString& path);
    // Save As, and the message that the file was saved closed with Enter:
    // false when the dialog did not close, no file was written or no message
    // came.
    bool SaveAsClosingTheMessage(const QString& path);
    // Ctrl+O, the path typed into the file dialog, Enter: the window that
    // opens then (the record list of the file, or a message).
    std::optional<Window> OpenFile(const QString& path);
    // Whether keys sent now reach window, or the window manager: window has
    // the focus and no popup of the program is open. A popup holds the
    // keyboard while it is mapped, and one may outlive its window for a
    // moment (the list of completions of a file dialog closed with Enter
    // goes once the program gets back to its event loop).
    bool FocusIsOn(uint32_t window) const;
    // Waits for that.
    bool WaitForFocus(uint32_t window, int ms = 20000) const;
    // The same for the main window (after a dialog closed).
    bool WaitForMainWindowFocus(int ms = 20000) const;
    // F5 or F6 as a user goes through it: the haze calibration the first
    // time (Enter starts it, the dialog closes when it is done), the name
    // dialog (Enter takes the proposed name), then the reading, filed once
    // the program has taken the reply.
    void Measure(const char* key);
    // F5 or F6 up to its name dialog, answered with Enter (the proposed
    // name): the reading is then asked for, or on its way; sincePress runs
    // from that Enter.
    void PressThroughTheName(const char* key);
    // A standard filed with F5 (its curve seen on the panel, blueEmpty the
    // panel's blue before it), then key through its name dialog with the
    // instrument's reply to the reading's first step held: the reading is on
    // its way until ReleaseHeldReply.
    // beforePress, when given, runs between the two (a save, say).
    void FileAStandardThenPressHeld(const char* key, const QRect& panel, int blueEmpty,
                                    const std::function<void()>& beforePress = {});
    // key through its name dialog with the instrument's reply to the
    // reading's first step held, until the instrument has taken the reading.
    void PressHeld(const char* key);
    // StartCalibratedProgram, the spectral panel's place and its blue and red
    // while the document is empty (the legend's), then
    // FileAStandardThenPressHeld.
    void StartThenPressHeld(const char* key, QRect& panel, int& blueEmpty, int& redEmpty,
                            const std::function<void()>& beforePress = {});
    // The held reply goes out now.
    void ReleaseHeldReply() { instrument->Release(); }
    // Once the held reply was taken (or given up): the program asks a
    // reading again when its reply has not come 8 s after the press, on its
    // own clock, and the press came after sincePress started. Asked again
    // sooner than that is a fault; asked again later, the test released the
    // reply too late for what it tests (a busy machine), and is skipped
    // saying so.
    void SkipWhenTheReadingWasAskedAgain();
    // The first steps of readings (BC 02 step 0) the instrument has had.
    int FirstStepsAsked() const;
    // Waits until a calibration dialog closes by itself (the calibration
    // done) or a window of the program says it timed out (超时): true when it
    // closed, and *timedOut whether that was said.
    bool WaitForCalibrationEnd(uint32_t dialog, bool* timedOut, int ms = 40000) const;
    // Settings (Alt+S), its fourth item: the illuminant dialog, once it has
    // the focus; nothing when no window of that caption ("光源设置") opens.
    std::optional<Window> OpenIlluminantDialog();
    // Ctrl+O, the path typed into the file dialog, Enter; then every record
    // of the file loaded from the record list.
    void OpenArchive(const QString& path, QString* dialogTitle = nullptr);
    // The same for an archive the program takes long to read and to load
    // (the instrument's whole memory): its waits for the record list, its
    // records and the load end when the program stops working
    // (WaitWhileTheProgramWorks).
    void OpenLongArchive(const QString& path);
    // Waits until done() holds, for as long as the program works: false once
    // it has used less than a tenth of a second of processor time over
    // kStillMs (it waits for what does not come, or it has ended). For long
    // work the program does in one go (the records of the whole memory read
    // or loaded, pages counted and made), where a fixed bound would tell how
    // busy the machine is, not whether the program works.
    bool WaitWhileTheProgramWorks(const std::function<bool()>& done) const;
    // WaitForDialog for a window that comes after such work.
    std::optional<Window> WaitForDialogAfterWork() const;

    // The windows on the desktop, for a failure's message.
    std::string DescribeWindows() const;
    // Waits until window is gone.
    bool WaitForClose(uint32_t window, int ms = 20000) const;
    // keys (Ctrl+N, Ctrl+O) from the main window, and the question about
    // what is unsaved that comes first answered with answer (Alt+Y 是, Alt+N
    // 否).
    void AnswerUnsavedQuestion(const char* keys, const char* answer);
    // That, then the file dialog that follows (the one to save in, or to open
    // from) once it has the keyboard; nothing when it does not come.
    std::optional<Window> FileDialogAfterQuestion(const char* keys, const char* answer);
    // Ctrl+N, and its question about what is unsaved answered No.
    void NewWithoutSaving();

    // Waits until a window (with its frame) shows each of texts in the list
    // font, and keeps its last picture under pictureName; false when it does
    // not within ms.
    bool WaitForTexts(uint32_t window, const QStringList& texts, const QString& pictureName, int ms = 10000) const;

    // The main window's client area as the display server shows it.
    QImage MainWindowPicture() const;
    // That picture once the spectral panel is laid out, and the panel's
    // place in it.
    QImage SpectralPanelPicture(QRect& panel) const;
    // A picture of the screen kept with the test's output.
    void KeepPicture(const QImage& picture, const QString& name) const;

    bool ProgramRunning() const { return program.state() == QProcess::Running; }
    // Waits until the program has ended; true also when its end was seen
    // already (an earlier wait turned the event loop that took it).
    bool WaitForProgramEnd(int ms = 15000)
    {
        return program.state() == QProcess::NotRunning || program.waitForFinished(ms);
    }

    QString homePath() const { return home.path(); }
    QString documentsPath() const { return docs.path(); }

    Desktop desktop;
    QTemporaryDir home, docs, runtime, portDir;
    // Since the last key of PressThroughTheName: the press, and its request,
    // came after it.
    QElapsedTimer sincePress;
    // The first steps of readings (BC 02 step 0) asked up to the held press.
    int firstStepsAsked = 0;
    QString portPath;
    std::unique_ptr<sim::InstrumentSimulator> instrument;
    QProcess program;
    Window mainWindow;

private:
    // OpenArchive's steps; whileWorking: OpenLongArchive's waits.
    void openArchive(const QString& path, QString* dialogTitle, bool whileWorking);
};

// A colour archive (.cpx) as the program writes it for records measured
// before any haze calibration: the standard "Film A" (blue, haze 79.58,
// total transmittance 20.29) and samples "S1".. (red, haze 61.25 + i,
// 33.75), reference spectra of zeros.
QByteArray ColourArchive(int samples);
bool WriteFile(const QString& path, const QByteArray& bytes);
// The result list's cell font: the toolkit's default on this desktop.
QFont ListFont();
// The hand-drawn chart panels' font: the CJK screen face at a pixel height,
// drawn without antialiasing.
QFont PanelFont(int pixels);

// The spectral panel's curves: the standard (Target) in blue, the samples
// in red.
constexpr QRgb kTargetBlue = 0x0000FF;
constexpr QRgb kSampleRed = 0xFF0000;
// The spectral panel in a picture of the main window's client area; invalid
// while it is not laid out.
QRect SpectralPanel(const QImage& window);

// Pixels of a colour, exactly (the chart layer draws its series in pure
// colours), inside an area.
int CountPixels(const QImage& image, QRgb colour, const QRect& area = QRect());
// The bounding box of those pixels.
QRect BoundsOf(const QImage& image, QRgb colour, const QRect& area = QRect());

} // namespace e2e
