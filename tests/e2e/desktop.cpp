/*
 * Runs a private X desktop for end-to-end tests: an Xvfb server on a display number it picks
 * itself, an openbox window manager with a home in a temporary folder, and an xcb connection to
 * query it. Start must succeed before any query. Stop, also run by the destructor, closes the
 * connection and ends both processes. The queries read window-manager and ICCCM properties to list
 * windows, their owners, geometry and size hints, and to grab screen images. Input goes through
 * xdotool on the same display, and Ping checks that a window's client still answers.
 */
#include "desktop.h"

#include "EventLoopWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTimer>

#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <limits>
#include <memory>

namespace e2e {

namespace {

// xcb replies are allocated with malloc and must be released with free. Reply wraps each one so it
// is freed on every return path.
struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

} // namespace

// Polls done every 10 ms through the global helper, for at most ms milliseconds, and passes on its
// result.
bool WaitUntil(const std::function<bool()>& done, int ms)
{
    return ::WaitUntil(done, ms, 10);
}

// For waits that must end however long they take: the limit is the largest int in milliseconds.
void UntilDone(const std::function<bool()>& done)
{
    ::WaitUntil(done, std::numeric_limits<int>::max(), 10);
}

Desktop::~Desktop() { Stop(); }

// Stops at the first failure and returns false with the reason in error. Processes already started
// are left for Stop.
bool Desktop::Start(int width, int height, QString* error)
{
    // Writes the reason only when error is non-null. It always returns false, so "return
    // fail(...)" ends Start.
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!m_home.isValid())
        return fail(QStringLiteral("no temporary folder"));
    m_screen = QSize(width, height);

    // The server picks a free display number and writes it to its standard
    // output (-displayfd 1), so parallel tests never share a display.
    m_xvfb.setProcessChannelMode(QProcess::SeparateChannels);
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("%1x%2x24").arg(width).arg(height), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!m_xvfb.waitForStarted(10000))
        return fail(QStringLiteral("Xvfb does not start (is the package xvfb installed?)"));
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    // Reads standard output until a newline arrives. Each wait is bounded to one second, so the
    // 30-second limit and the server's death are checked at least that often.
    while (!number.contains('\n')) {
        if (clock.hasExpired(30000) || m_xvfb.state() == QProcess::NotRunning)
            return fail(QStringLiteral("Xvfb names no display: ") + QString::fromLocal8Bit(m_xvfb.readAllStandardError()));
        m_xvfb.waitForReadyRead(1000);
        number += m_xvfb.readAllStandardOutput();
    }
    // For example, the output "99\n" gives the display ":99".
    m_display = u':' + QString::fromLatin1(number.trimmed());

    int screenNumber = 0;
    m_conn = xcb_connect(m_display.toLatin1().constData(), &screenNumber);
    if (!m_conn || xcb_connection_has_error(m_conn))
        return fail(QStringLiteral("no connection to ") + m_display);
    // The first root is used, since the server was started with screen 0 only.
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
    m_root = screen->root;

    // openbox reads its configuration and cache from the temporary folder instead of the real
    // home.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.path() + QStringLiteral("/cache"));
    m_wm.setProcessEnvironment(env);
    m_wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_wm.setStandardOutputFile(QProcess::nullDevice());
    m_wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_wm.waitForStarted(10000))
        return fail(QStringLiteral("openbox does not start (is the package openbox installed?)"));
    // The window manager is up when it names its check window on the root.
    const bool managed = WaitUntil([this] {
        // A dead openbox never counts as managing, so its crash ends in the timeout.
        return m_wm.state() == QProcess::Running && !cardinals(m_root, "_NET_SUPPORTING_WM_CHECK", "WINDOW").empty()
               && !cardinals(m_root, "_NET_WORKAREA", "CARDINAL").empty();
    }, 30000);
    if (!managed)
        return fail(QStringLiteral("openbox does not manage the display"));
    return true;
}

// Can run more than once: the connection is nulled, and finished processes are skipped. The window
// manager is ended before the server. Each process gets 5 seconds after terminate before it is
// killed.
void Desktop::Stop()
{
    if (m_conn) {
        xcb_disconnect(m_conn);
        m_conn = nullptr;
    }
    for (QProcess* p : {&m_wm, &m_xvfb}) {
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }
}

// only_if_exists is 0, so the atom is created if needed. It returns 0 when no reply comes.
uint32_t Desktop::atom(const char* name) const
{
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : 0;
}

// Reads up to 4096 32-bit values of the property with the given type. The result is empty with no
// connection, no reply, or data that is not in 32-bit format. The value length is in bytes, hence
// the division by 4.
std::vector<uint32_t> Desktop::cardinals(uint32_t window, const char* property, const char* type) const
{
    std::vector<uint32_t> out;
    if (!m_conn)
        return out;
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        m_conn, xcb_get_property(m_conn, 0, window, atom(property), atom(type), 0, 4096), nullptr));
    if (!r || r->format != 32)
        return out;
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
    out.assign(v, v + xcb_get_property_value_length(r.get()) / 4);
    return out;
}

// Takes the property whatever its type, but only 8-bit data, decoded as UTF-8.
QString Desktop::utf8Property(uint32_t window, const char* property) const
{
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        m_conn, xcb_get_property(m_conn, 0, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr));
    if (!r || r->format != 8)
        return QString();
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(r.get())),
                             xcb_get_property_value_length(r.get()));
}

// Lists the windows in the window manager's client list. The title falls back from _NET_WM_NAME to
// WM_NAME, and pid is 0 when the window names no owner.
std::vector<Window> Desktop::Windows() const
{
    std::vector<Window> out;
    for (uint32_t id : cardinals(m_root, "_NET_CLIENT_LIST", "WINDOW")) {
        Window w;
        w.id = id;
        w.title = utf8Property(id, "_NET_WM_NAME");
        if (w.title.isEmpty())
            w.title = utf8Property(id, "WM_NAME");
        const auto pid = cardinals(id, "_NET_WM_PID", "CARDINAL");
        w.pid = pid.empty() ? 0 : qint64(pid[0]);
        out.push_back(w);
    }
    return out;
}

// Returns a process's processor time in milliseconds from a stat line, or -1 if the file cannot be
// read or parsed. The user time is index 11 and the system time is index 12 after the name. For
// example, 250 and 50 ticks at 100 ticks per second give 300 * 1000 / 100 = 3000.
qint64 ProcessorMs(const QString& statPath)
{
    QFile stat(statPath);
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // After the name in parentheses (which may hold anything): the state,
    // ten more fields, then the user and the system time in clock ticks.
    const QByteArray line = stat.readAll();
    // The last ')' is used because the name itself may contain ')'. The +2 below skips ") ".
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / ::sysconf(_SC_CLK_TCK);
}

// Sets up the program under test: the private display, the xcb platform, its documents folder as
// HOME and config base, and a fixed locale with no scale factors, so results do not depend on the
// host's settings.
void Desktop::ForProgram(QProcessEnvironment& env, const QString& documents, const QString& runtime,
                         const QString& port) const
{
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("ORVELA_DOCUMENTS"), documents);
    env.insert(QStringLiteral("ORVELA_PORT"), port);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("HOME"), documents);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), documents + QStringLiteral("/.config"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("LANGUAGE"));
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("QT_SCALE_FACTOR"));
    env.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
}

// Walks the root's children, so it finds the windows of pid before the window manager lists them.
// A child with no owner is searched one level deeper, which covers frames; depth 1 never recurses
// further.
std::vector<Window> Desktop::WindowsMadeBy(qint64 pid) const
{
    std::vector<Window> out;
    if (!m_conn)
        return out;
    // The program's windows are children of the root until the window
    // manager puts them into frames of its own, children of the root too.
    const std::function<void(uint32_t, int)> look = [&](uint32_t parent, int depth) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, parent), nullptr));
        if (!tree)
            return;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        for (int i = 0; i < count; ++i) {
            const auto owner = cardinals(children[i], "_NET_WM_PID", "CARDINAL");
            if (owner.empty()) {
                if (depth == 0)
                    look(children[i], 1);
                continue;
            }
            if (qint64(owner[0]) != pid)
                continue;
            Window w;
            w.id = children[i];
            w.title = utf8Property(w.id, "_NET_WM_NAME");
            if (w.title.isEmpty())
                w.title = utf8Property(w.id, "WM_NAME");
            w.pid = pid;
            out.push_back(w);
        }
    };
    look(m_root, 0);
    return out;
}

// Returns the first match in client-list order. A pid of 0 accepts any owner.
std::optional<Window> Desktop::Find(const std::function<bool(const QString&)>& match, qint64 pid) const
{
    for (const Window& w : Windows())
        if ((pid == 0 || w.pid == pid) && match(w.title))
            return w;
    return std::nullopt;
}

// Keeps calling Find until a match or the timeout. Returns nullopt on timeout.
std::optional<Window> Desktop::WaitForWindow(const std::function<bool(const QString&)>& match, qint64 pid,
                                             int ms) const
{
    std::optional<Window> found;
    WaitUntil([&] {
        found = Find(match, pid);
        return found.has_value();
    }, ms);
    return found;
}

// Only windows in the client list count, so a window the manager has not yet managed reads as
// absent.
bool Desktop::Exists(uint32_t window) const
{
    for (const Window& w : Windows())
        if (w.id == window)
            return true;
    return false;
}

// 0 when no window is active.
uint32_t Desktop::ActiveWindow() const
{
    const auto v = cardinals(m_root, "_NET_ACTIVE_WINDOW", "WINDOW");
    return v.empty() ? 0 : v[0];
}

// Collects viewable, override-redirect top-level windows owned by pid, leaving out those typed as
// tooltips. Windows with no type are kept.
std::vector<uint32_t> Desktop::Popups(qint64 pid) const
{
    std::vector<uint32_t> out;
    if (!m_conn)
        return out;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, m_root), nullptr));
    if (!tree)
        return out;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // All attribute requests go out before any reply is read, so the round trips overlap.
    std::vector<xcb_get_window_attributes_cookie_t> asked;
    asked.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        asked.push_back(xcb_get_window_attributes(m_conn, children[i]));
    const uint32_t tooltip = atom("_NET_WM_WINDOW_TYPE_TOOLTIP");
    for (int i = 0; i < count; ++i) {
        Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(m_conn, asked[size_t(i)], nullptr));
        if (!a || !a->override_redirect || a->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const auto owner = cardinals(children[i], "_NET_WM_PID", "CARDINAL");
        if (owner.empty() || qint64(owner[0]) != pid)
            continue;
        const auto types = cardinals(children[i], "_NET_WM_WINDOW_TYPE", "ATOM");
        if (std::find(types.begin(), types.end(), tooltip) == types.end())
            out.push_back(children[i]);
    }
    return out;
}

// Size comes from the geometry, and position is translated into root coordinates. Returns an empty
// rectangle when either reply fails.
QRect Desktop::ClientGeometry(uint32_t window) const
{
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, window), nullptr));
    Reply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(
        m_conn, xcb_translate_coordinates(m_conn, window, m_root, 0, 0), nullptr));
    if (!g || !t)
        return QRect();
    return QRect(t->dst_x, t->dst_y, g->width, g->height);
}

QRect Desktop::FrameGeometry(uint32_t window) const
{
    const QRect client = ClientGeometry(window);
    const auto e = cardinals(window, "_NET_FRAME_EXTENTS", "CARDINAL");   // left, right, top, bottom
    if (!client.isValid() || e.size() != 4)
        return client;
    // For example, client (100, 50, 400x300) with extents 1, 1, 20, 1 gives (99, 30, 402x321).
    return client.adjusted(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
}

// Flags 16 and 32 are ICCCM's program-specified minimum and maximum size. The window counts as
// fixed only when both are set and the minimum equals the maximum (indices 5 and 6 against 7 and
// 8). Otherwise an invalid QSize is returned.
QSize Desktop::FixedSizeHint(uint32_t window) const
{
    // WM_SIZE_HINTS: flags, x, y, width, height, min w/h, max w/h, ...
    const auto h = cardinals(window, "WM_NORMAL_HINTS", "WM_SIZE_HINTS");
    constexpr uint32_t kMinSize = 16, kMaxSize = 32;
    if (h.size() < 9 || !(h[0] & kMinSize) || !(h[0] & kMaxSize) || h[5] != h[7] || h[6] != h[8])
        return QSize();
    return QSize(int(h[5]), int(h[6]));
}

// Only the first four values are used. Without them, the whole screen is the work area.
QRect Desktop::WorkArea() const
{
    const auto v = cardinals(m_root, "_NET_WORKAREA", "CARDINAL");
    if (v.size() < 4)
        return QRect(QPoint(0, 0), m_screen);
    return QRect(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
}

// An invalid area means the whole screen, and a valid one is clipped to it. Returns a null image
// on no connection, empty area, failed reply, depth other than 24, or too little data.
QImage Desktop::Grab(const QRect& area) const
{
    const QRect r = area.isValid() ? area.intersected(QRect(QPoint(0, 0), m_screen)) : QRect(QPoint(0, 0), m_screen);
    if (!m_conn || r.isEmpty())
        return QImage();
    // A busy server may take seconds to send a whole screen: the reply is
    // awaited on a thread of its own while the event loop goes on.
    const xcb_get_image_cookie_t asked = xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(r.x()),
                                                       int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height()), ~0u);
    xcb_flush(m_conn);
    auto reply = std::async(std::launch::async,
                            [conn = m_conn, asked] { return xcb_get_image_reply(conn, asked, nullptr); });
    UntilDone([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    Reply<xcb_get_image_reply_t> img(reply.get());
    if (!img || img->depth != 24)
        return QImage();
    const int length = xcb_get_image_data_length(img.get());
    if (length < r.width() * r.height() * 4)
        return QImage();
    // 24-bit depth travels as 32 bits per pixel, blue first: QImage's RGB32.
    const uint8_t* data = xcb_get_image_data(img.get());
    QImage out(r.size(), QImage::Format_RGB32);
    // The stride comes from the data length, so any padding at row ends is skipped. For example, a
    // length of 4*w*h gives 4*w bytes per row.
    const int stride = length / r.height();
    for (int y = 0; y < r.height(); ++y)
        std::memcpy(out.scanLine(y), data + size_t(y) * size_t(stride), size_t(r.width()) * 4);
    return out;
}

// Runs xdotool on the private display and waits however long it takes. It succeeds only on a
// normal exit with code 0.
bool Desktop::xdotool(const QStringList& arguments) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("xdotool"), arguments);
    UntilDone([&] { return p.state() == QProcess::NotRunning; });
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool Desktop::Key(const QStringList& keys) const
{
    return xdotool(QStringList{QStringLiteral("key")} + keys);
}

bool Desktop::Type(const QString& text) const
{
    return xdotool({QStringLiteral("type"), text});
}

bool Desktop::Click(const QPoint& at) const
{
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

// Moves the pointer to at, then clicks the given button turns times, 20 ms apart.
bool Desktop::Wheel(const QPoint& at, int button, int turns) const
{
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(turns),
                    QStringLiteral("--delay"), QStringLiteral("20"), QString::number(button)});
}

bool Desktop::Activate(uint32_t window) const
{
    return xdotool({QStringLiteral("windowactivate"), QString::number(window)});
}

// Sends a _NET_WM_PING to window and waits up to ms for the client's answer, matched by protocol,
// stamp and window. Root events are selected only for the wait, then deselected.
bool Desktop::Ping(uint32_t window, int ms) const
{
    if (!m_conn)
        return false;
    const uint32_t protocols = atom("WM_PROTOCOLS"), ping = atom("_NET_WM_PING");
    // The client answers on the root window, to those who listen there for
    // changes of it (or, with some toolkits, of its children). The window
    // manager takes the answer for one of its own pings when the numbers
    // match: ours start far above its.
    const uint32_t listen = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &listen);
    // Each call gets a new stamp, so an answer to an earlier ping never matches.
    const uint32_t stamp = 0x40000000u + ++m_pings;
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = window;
    ask.type = protocols;
    ask.data.data32[0] = ping;
    ask.data.data32[1] = stamp;
    ask.data.data32[2] = window;
    // With an empty event mask, X delivers the message to the client that created the window.
    xcb_send_event(m_conn, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ask));
    xcb_flush(m_conn);
    bool answered = false;
    WaitUntil([&] {
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn)) {
            const Reply<xcb_generic_event_t> event(e);
            // The & 0x7f drops the bit that marks a sent event, since the answer arrives as a sent
            // event.
            if ((e->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                continue;
            const auto* answer = reinterpret_cast<const xcb_client_message_event_t*>(e);
            answered = answered
                       || (answer->type == protocols && answer->data.data32[0] == ping
                           && answer->data.data32[1] == stamp && answer->data.data32[2] == window);
        }
        return answered;
    }, ms);
    xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &none);
    xcb_flush(m_conn);
    return answered;
}

} // namespace e2e
