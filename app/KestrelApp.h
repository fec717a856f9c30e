#pragma once
// The application: start-up and shut-down.
//
// InitInstance opens the reference-colour database, reads the language,
// makes sure that no other copy runs (a lock file in the user's runtime
// folder), writes the first audit line and creates the document, the main
// window and the view. ExitInstance releases the lock.

#include "FrameTimings.h"
#include "ViewServices.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

struct StringTableCheck;
class CKestrelDoc;
class CMainFrame;
class QLockFile;
class QWidget;

// The program folder, ending in "/" (set by start-up).
extern QString g_strAppFolder;

class CKestrelApp : public QObject
{
    Q_OBJECT
public:
    // The main view: its widget and its services.
    struct ViewParts {
        QWidget* widget = nullptr;
        IViewServices* services = nullptr;
    };
    using ViewFactory = std::function<ViewParts(QWidget* parent)>;

    // The main window is made with the frame timings given.
    explicit CKestrelApp(const FrameTimings& frameTimings = {});
    ~CKestrelApp() override;
    CKestrelApp(const CKestrelApp&) = delete;
    CKestrelApp& operator=(const CKestrelApp&) = delete;

    // Makes the main view (without one the frame shows an empty form).
    void SetViewFactory(ViewFactory factory) { m_viewFactory = std::move(factory); }

    // Start-up; arguments without the program name. True when the main
    // window is up; false ends the program (nothing shown, nothing written).
    bool InitInstance(const QStringList& arguments);
    // Shut-down: releases what start-up holds. Returns the exit code: 0,
    // also after a start refused because another copy runs; 1 after a start
    // that failed (a file of resources/ missing or unusable, or the window
    // or document could not be made).
    int ExitInstance();
    // Releases the single-instance lock and the reference database.
    void ReleaseInstanceResources();

    // The About box (command 57664).
    void OnAppAbout();

    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    CKestrelDoc* Document() const { return m_pDoc.get(); }
    bool HoldsInstanceLock() const;

    // The lock file that keeps a second copy from starting.
    static QString InstanceLockPath();
    // The message a second copy shows, by language index.
    static QString AlreadyRunningText(int language);
    // The start-up message naming string tables that are missing, cannot be
    // read or hold faulty lines; empty when the tables are sound. Built in:
    // the tables are what may be missing.
    static QString StringTableFaultText(int language, const StringTableCheck& check);
    // The start-up message naming what of resources/ the program cannot
    // start without is missing, with its path: the folder itself, or the
    // reference database when no string table can say so; empty otherwise.
    // Built in, in the language of the index (Language.ini lies beside the
    // program, not in resources/).
    static QString MissingResourcesText(int language);

private:
    bool acquireInstanceLock();

    // The single-instance lock; null until start-up takes it.
    std::unique_ptr<QLockFile> m_hMutex;
    std::unique_ptr<CKestrelDoc> m_pDoc;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::unique_ptr<IViewServices> m_pBlankViewServices;
    ViewFactory m_viewFactory;
    FrameTimings m_frameTimings;
    bool m_bReferenceDatabaseOpened = false;
    int m_nExitCode = 0;
};
