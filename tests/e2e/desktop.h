#pragma once
// A desktop of its own for a test: a virtual X display (Xvfb, on a display
// number the server picks itself) with a window manager (openbox), the
// windows as the window manager lists them, pictures taken from the display
// server, and keys and clicks sent through the server as a user's are
// (xdotool, XTEST).
//
// Every wait is a loop over the test's event loop, also while a tool runs or
// the server sends a picture, so an instrument simulator living in the test
// keeps answering while the test waits, however busy the machine is.

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace e2e {

// Runs the event loop until done() holds or ms milliseconds have passed; the
// loop wakes at least every 10 ms. Returns done().
bool WaitUntil(const std::function<bool()>& done, int ms = 20000);
// Runs the event loop until done() holds, however long that takes: for what
// ends by itself (a tool run, a reply of the display server), where a bound
// would only tell how busy the machine is. A hang is the test run's time-out.
void UntilDone(const std::function<bool()>& done);

struct Window
{
    uint32_t id = 0;
    QString title;
    qint64 pid = 0;
};

// The processor time (user and system) in milliseconds that a process or
// one of its threads has used, from its stat file (/proc/PID/stat,
// /proc/PID/task/TID/stat); -1 when it cannot be read (the process is gone).
qint64 ProcessorMs(const QString& statPath);

class Desktop
{
public:
    Desktop() = default;
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Starts the display of the given size and its window manager; false and
    // a reason when either does not come up.
    bool Start(int width, int height, QString* error);
    void Stop();
    // ":N", for DISPLAY.
    QString Display() const { return m_display; }
    // Env made the program's on this desktop: its documents and runtime
    // folders (documents also its home), its instrument's port, the C.UTF-8
    // locale and no scaling of the user's.
    void ForProgram(QProcessEnvironment& env, const QString& documents, const QString& runtime,
                    const QString& port) const;

    // The managed top-level windows (the window manager's client list).
    std::vector<Window> Windows() const;
    // The top-level windows of process pid that the display server holds
    // now, whether the window manager has taken them yet or not, mapped or
    // not: a window is there from the moment the program made it (Windows()
    // lists it only once the window manager manages it).
    std::vector<Window> WindowsMadeBy(qint64 pid) const;
    // The first window of process pid (0: any) whose title satisfies match.
    std::optional<Window> Find(const std::function<bool(const QString&)>& match, qint64 pid = 0) const;
    // Waits for such a window.
    std::optional<Window> WaitForWindow(const std::function<bool(const QString&)>& match, qint64 pid = 0,
                                        int ms = 20000) const;
    bool Exists(uint32_t window) const;
    // The window with the input focus as the window manager says.
    uint32_t ActiveWindow() const;
    // The popups of process pid on the screen: its mapped windows that the
    // window manager leaves alone (menus, lists of completions, the list of
    // a combo box), tooltips aside. A popup holds the keyboard while it is
    // mapped: every key goes to it, the window manager's keys too.
    std::vector<uint32_t> Popups(qint64 pid) const;

    // Geometry on the screen: the client area, and the frame with the window
    // manager's decoration (_NET_FRAME_EXTENTS).
    QRect ClientGeometry(uint32_t window) const;
    QRect FrameGeometry(uint32_t window) const;
    // The size the client asks for when it fixes its size (equal minimum and
    // maximum in WM_NORMAL_HINTS); invalid when it does not.
    QSize FixedSizeHint(uint32_t window) const;
    // The screen's available area (_NET_WORKAREA of the first desktop).
    QRect WorkArea() const;
    QSize ScreenSize() const { return m_screen; }

    // A picture of the screen (or of a part of it) as the server holds it.
    QImage Grab(const QRect& area = QRect()) const;

    // Keys as xdotool names them ("F5", "ctrl+s", "Return"), typed text, a
    // click of the left button at a screen point.
    bool Key(const QStringList& keys) const;
    bool Key(const QString& key) const { return Key(QStringList{key}); }
    bool Type(const QString& text) const;
    bool Click(const QPoint& at) const;
    // Turns of a wheel at a screen point: button 4 up, 5 down, 6 left,
    // 7 right (a tilt wheel or a touchpad's sideways swipe).
    bool Wheel(const QPoint& at, int button, int turns) const;
    // Asks the window manager to give window the focus.
    bool Activate(uint32_t window) const;
    // Pings the client of window as a window manager does (_NET_WM_PING) and
    // waits for its answer: true once the client has handled the events
    // that came to it before the ping.
    bool Ping(uint32_t window, int ms = 20000) const;

private:
    bool xdotool(const QStringList& arguments) const;
    uint32_t atom(const char* name) const;
    std::vector<uint32_t> cardinals(uint32_t window, const char* property, const char* type) const;
    QString utf8Property(uint32_t window, const char* property) const;

    QTemporaryDir m_home;
    QProcess m_xvfb;
    QProcess m_wm;
    QString m_display;
    QSize m_screen;
    xcb_connection_t* m_conn = nullptr;
    uint32_t m_root = 0;
    mutable uint32_t m_pings = 0;
};

} // namespace e2e
