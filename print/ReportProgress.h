#pragma once
// A report made page by page with its progress in sight and a way to stop.
//
// The pages of a report go to the printer, the preview or a file in one run
// on the user-interface thread; a report of the instrument's whole memory
// has a thousand pages and takes seconds. Between pages the event loop
// turns: the windows are painted (a dialog that has just closed leaves no
// picture behind), a progress dialog over the pages appears once the work
// takes a moment, and its Cancel button or Esc stops the run before the
// next page. The busy pointer shows while the pages are made.

#include <QElapsedTimer>
#include <QPointer>

#include <deque>
#include <functional>

class CKestrelView;
class QObject;
class QPagedPaintDevice;
class QProgressDialog;
class QWidget;

class CReportProgress
{
public:
    // parent: the window the progress dialog stands over.
    explicit CReportProgress(QWidget* parent);
    ~CReportProgress();
    CReportProgress(const CReportProgress&) = delete;
    CReportProgress& operator=(const CReportProgress&) = delete;

    // Before the first of pages: the busy pointer, and the windows painted.
    void Begin(int pages);
    // Before page (from 1): false once the user has stopped the run.
    bool Page(int page);
    bool Stopped() const { return m_stopped; }
    // True while the pages of a report are being made: the windows answer
    // meanwhile, but nothing may change the document under them.
    static bool IsRunning() { return s_running > 0; }

    // What changes the document or opens a window from outside the user's
    // commands (what the instrument delivers) runs through here, so that a
    // report's pages come from one state of the document: at once when no
    // report is being made and nothing kept earlier still waits; else it is
    // kept, and what was kept runs in its order once the last report has
    // ended (its last page made, or stopped), one piece a turn of the event
    // loop, as it would have come. A piece whose context has gone is
    // dropped.
    static void RunAfterPages(QObject* context, std::function<void()> what);
    // Pages are being made, or what came meanwhile still waits to run.
    static bool IsHolding() { return s_running > 0 || !s_held.empty(); }

    // The progress dialog while it exists (for tests).
    QProgressDialog* Dialog() const;

private:
    void turnEventLoop();
    // Runs the first piece kept, unless a report is being made.
    static void runHeld();
    static void postRunHeld();

    QWidget* m_parent;
    QPointer<QProgressDialog> m_dialog;
    QElapsedTimer m_sinceShown;
    int m_pages = 0;
    bool m_stopped = false;
    bool m_busy = false;
    bool m_counted = false;
    static int s_running;
    struct Held {
        QPointer<QObject> context;
        std::function<void()> what;
    };
    static std::deque<Held> s_held;
};

// How a run of report pages ended.
enum class ReportRun { Done, Failed, Stopped };

// Draws every page of the view's chosen report on device: Failed when the
// device cannot start or take a page; with a progress, Stopped when the user
// stopped it (a printer's job is then aborted).
ReportRun PrintReportPages(CKestrelView& view, QPagedPaintDevice& device, CReportProgress* progress);
