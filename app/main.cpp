/*
 * Starts the application. It installs a factory that builds the main view inside a scroll area and
 * runs InitInstance with the command-line arguments. It then wires export, print,
 * standard-database, settings and record-list commands onto the main frame before the event loop.
 * The standard-database view access is cleared before ExitInstance, both on failure and on normal
 * exit.
 */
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
#include <QScrollArea>
#include <memory>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);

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
        // A minimum of ScrollSize makes the scroll area show scrollbars instead of shrinking the
        // form.
        view->setMinimumSize(view->ScrollSize());
        area->setWidget(view);
        view->hide();   // until its panels are laid out
        stdDbAccess = std::make_unique<CViewStdDbAccess>(view);
        SetStdDbViewAccess(stdDbAccess.get());
        mainView = view;
        return CKestrelApp::ViewParts{area, view};
    });

    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    if (!theApp.InitInstance(arguments)) {
        SetStdDbViewAccess(nullptr);
        return theApp.ExitInstance();
    }
    RegisterExportWriters(*theApp.Document());
    // mainView stays null if the factory never ran, and then no print commands are registered.
    if (mainView)
        RegisterPrintCommands(*theApp.MainFrame(), *mainView);
    InstallStdDatabaseCommands(*theApp.MainFrame());
    InstallStdDbLink(*theApp.MainFrame());
    theApp.MainFrame()->SetSettingsDialogs(CreateSettingsDialogs(*theApp.MainFrame()));
    theApp.MainFrame()->m_fnCreateRecordList = CreateRecordListDialog;

    app.exec();
    RemoveStdDbLink(*theApp.MainFrame());
    SetStdDbViewAccess(nullptr);
    return theApp.ExitInstance();
}
