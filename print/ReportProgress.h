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

    // Who is told when the first report begins making pages (true) and when
    // the last one has ended (false): the frame keeps what the instrument
    // delivers meanwhile. One observer; an empty function removes it.
    static void SetPagesObserver(std::function<void(bool making)> observer);

private:
    void turnEventLoop();

    QWidget* m_parent;
    QPointer<QProgressDialog> m_dialog;
    QElapsedTimer m_sinceShown;
    int m_pages = 0;
    bool m_stopped = false;
    bool m_busy = false;
    bool m_counted = false;
    static int s_running;
    static std::function<void(bool)> s_observer;
};

// How a run of report pages ended.
enum class ReportRun { Done, Failed, Stopped };

// Draws every page of the view's chosen report on device: Failed when the
// device cannot start or take a page; with a progress, Stopped when the user
// stopped it (a printer's job is then aborted).
ReportRun PrintReportPages(CKestrelView& view, QPagedPaintDevice& device, CReportProgress* progress);
