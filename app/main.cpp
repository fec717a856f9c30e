#include "ConsolePrompts.h"
#include "ExportWriters.h"
#include "FrameStdDbLink.h"
#include "GetFileDlg.h"
#include "KestrelApp.h"
#include "KestrelView.h"
#include "MainFrm.h"
#include "PrintDialogs.h"
#include "StdDbCommands.h"
#include "ViewStdDbAccess.h"
#include "ViewSettingsDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QScrollArea>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

// Start-up hooks for tests and measurements of the executable:
//   ORVELA_REPORT_SHOWN=1     when the main window has painted for the first
//                             time, write "shown <ms since main> cpu <ms>" to
//                             stdout (the second figure is the CPU time the
//                             user-interface thread spent since main, which a
//                             busy machine inflates far less than the first);
//   ORVELA_EXIT_AFTER_SHOW=1  the same, then end the program (through
//                             ExitInstance, without the close question and
//                             without closing the document);
//   ORVELA_PROMPTS=stdout     message boxes go to stdout (ConsolePrompts.h).
long long threadCpuMs()
{
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    return static_cast<long long>(cpu.tv_sec) * 1000 + cpu.tv_nsec / 1000000;
}

class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(const QElapsedTimer& clock, long long cpuAtMain, bool exitAfter)
        : m_clock(clock), m_exit(exitAfter), m_cpuAtMain(cpuAtMain)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            watched->removeEventFilter(this);
            std::printf("shown %lld cpu %lld\n", static_cast<long long>(m_clock.elapsed()),
                        threadCpuMs() - m_cpuAtMain);
            std::fflush(stdout);
            if (m_exit)
                QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return false;
    }

private:
    const QElapsedTimer& m_clock;
    bool m_exit;
    long long m_cpuAtMain;
    bool m_done = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QElapsedTimer clock;
    clock.start();
    const long long cpuAtMain = threadCpuMs();

    QApplication app(argc, argv);

    CConsolePrompts consolePrompts;
    if (qEnvironmentVariable("ORVELA_PROMPTS") == QLatin1String("stdout"))
        SetPromptService(&consolePrompts);

    CKestrelApp theApp;
    CKestrelView* mainView = nullptr;
    std::unique_ptr<CViewStdDbAccess> stdDbAccess;
    theApp.SetViewFactory([&theApp, &stdDbAccess, &mainView](QWidget* parent) {
        // The form scrolls when the window is smaller than the size it is
        // laid out for.
        auto* area = new QScrollArea(parent);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        auto* view = new CKestrelView(theApp.Document());
        view->setMinimumSize(view->ScrollSize());
        area->setWidget(view);
        view->hide();   // until its panels are laid out
        stdDbAccess = std::make_unique<CViewStdDbAccess>(view);
        SetStdDbViewAccess(stdDbAccess.get());
        mainView = view;
        return CKestrelApp::ViewParts{area, view};
    });

    const bool exitAfterShow = qEnvironmentVariableIntValue("ORVELA_EXIT_AFTER_SHOW") == 1;
    const bool reportShown = exitAfterShow || qEnvironmentVariableIntValue("ORVELA_REPORT_SHOWN") == 1;
    FirstPaintWatch watch(clock, cpuAtMain, exitAfterShow);

    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    if (!theApp.InitInstance(arguments)) {
        SetStdDbViewAccess(nullptr);
        SetPromptService(nullptr);
        return theApp.ExitInstance();
    }
    RegisterExportWriters(*theApp.Document());
    if (mainView)
        RegisterPrintCommands(*theApp.MainFrame(), *mainView);
    InstallStdDatabaseCommands(*theApp.MainFrame());
    InstallStdDbLink(*theApp.MainFrame());
    if (reportShown)
        theApp.MainFrame()->installEventFilter(&watch);
    theApp.MainFrame()->SetSettingsDialogs(CreateSettingsDialogs(*theApp.MainFrame()));
    theApp.MainFrame()->m_fnCreateRecordList = CreateRecordListDialog;

    app.exec();
    RemoveStdDbLink(*theApp.MainFrame());
    SetStdDbViewAccess(nullptr);
    const int code = theApp.ExitInstance();
    SetPromptService(nullptr);
    return code;
}
