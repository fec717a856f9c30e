#pragma once
// Message boxes, file and folder dialogs and modal dialog runs behind one
// interface, so that tests answer them instead of a user.
//
// The program calls Prompts(); by default that is the widget implementation
// (PromptWidgets.h). A test installs a ScriptedPrompts with SetPromptService
// (or ScopedPromptService), queues the answers and checks the recorded calls.
//
// The message-box constants keep the values of the classic Windows API so
// that calling code reads the same way.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

class QDialog;
class QWidget;

// Who asks before a save replaces an existing file: the save dialog, or the
// caller, which asks its own question once the dialog has closed (the dialog
// then asks none, so that the user meets one question, not two).
enum class OverwriteQuestion { Dialog, Caller };

// Buttons (type & MB_TYPEMASK).
constexpr unsigned MB_OK = 0x00000000u;
constexpr unsigned MB_OKCANCEL = 0x00000001u;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x00000002u;
constexpr unsigned MB_YESNOCANCEL = 0x00000003u;
constexpr unsigned MB_YESNO = 0x00000004u;
constexpr unsigned MB_RETRYCANCEL = 0x00000005u;
constexpr unsigned MB_TYPEMASK = 0x0000000Fu;
// Icons (type & MB_ICONMASK).
constexpr unsigned MB_ICONHAND = 0x00000010u;
constexpr unsigned MB_ICONSTOP = MB_ICONHAND;
constexpr unsigned MB_ICONERROR = MB_ICONHAND;
constexpr unsigned MB_ICONQUESTION = 0x00000020u;
constexpr unsigned MB_ICONEXCLAMATION = 0x00000030u;
constexpr unsigned MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr unsigned MB_ICONASTERISK = 0x00000040u;
constexpr unsigned MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr unsigned MB_ICONMASK = 0x000000F0u;
// Default button (type & MB_DEFMASK).
constexpr unsigned MB_DEFBUTTON1 = 0x00000000u;
constexpr unsigned MB_DEFBUTTON2 = 0x00000100u;
constexpr unsigned MB_DEFBUTTON3 = 0x00000200u;
constexpr unsigned MB_DEFMASK = 0x00000F00u;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// String-table ids of the button labels of the widget message box.
constexpr unsigned IDS_BUTTON_OK = 65000;
constexpr unsigned IDS_BUTTON_CANCEL = 65001;
constexpr unsigned IDS_BUTTON_YES = 65002;
constexpr unsigned IDS_BUTTON_NO = 65003;
constexpr unsigned IDS_BUTTON_ABORT = 65004;
constexpr unsigned IDS_BUTTON_RETRY = 65005;
constexpr unsigned IDS_BUTTON_IGNORE = 65006;
// The program's name, caption of every message box shown without one.
constexpr unsigned AFX_IDS_APP_TITLE = 57344;

class IPromptService
{
public:
    virtual ~IPromptService() = default;

    // Shows text with caption; type combines MB_* buttons, icon and default
    // button. Returns the ID* of the button chosen.
    virtual int MessageBox(const QString& text, const QString& caption, unsigned type) = 0;

    // File dialogs. dir is the folder, or a path whose file name is proposed.
    // filter is either the classic form "Text (*.txt)|*.txt|All (*.*)|*.*||"
    // or Qt's "Text (*.txt);;All (*)". An empty result means cancelled.
    virtual QString GetOpenFileName(const QString& caption, const QString& dir,
                                    const QString& filter) = 0;
    // The save dialog also tells which type the user chose: chosenFilter
    // (when given) receives the patterns of the chosen filter entry as the
    // classic form writes them ("*.lus"), "" when cancelled. The dialog adds
    // no extension itself: see DefaultExtensionOf. overwrite tells whether
    // the dialog asks before an existing file is chosen.
    virtual QString GetSaveFileName(const QString& caption, const QString& dir,
                                    const QString& filter, QString* chosenFilter = nullptr,
                                    OverwriteQuestion overwrite = OverwriteQuestion::Dialog) = 0;
    virtual QString GetExistingDirectory(const QString& caption, const QString& dir) = 0;

    // Runs a dialog modally; returns IDOK when it was accepted, else IDCANCEL
    // (or the dialog's own result code when it is another ID*).
    virtual int RunModal(QDialog& dialog) = 0;
};

// The service in use (the widget implementation unless one is set).
IPromptService& Prompts();
// Installs a service (not owned); nullptr restores the widget implementation.
void SetPromptService(IPromptService* service);

// Installs a service for the lifetime of the object, then restores the one
// that was in use.
class ScopedPromptService
{
public:
    explicit ScopedPromptService(IPromptService* service);
    ~ScopedPromptService();
    ScopedPromptService(const ScopedPromptService&) = delete;
    ScopedPromptService& operator=(const ScopedPromptService&) = delete;

private:
    IPromptService* m_previous;
};

// The framework's message box: caption string 57344 of the active language.
int AfxMessageBox(const QString& text, unsigned type = MB_OK);
// The same with the text of a string id.
int AfxMessageBox(unsigned int idPrompt, unsigned type = MB_OK);

// The first button of a message-box type (IDOK, IDABORT, IDYES or IDRETRY).
int FirstButtonOf(unsigned type);
// The button that means "no" or "cancel" for a type (IDOK for MB_OK).
int CancelButtonOf(unsigned type);

// A test double: records every prompt and answers from queues.
class ScriptedPrompts : public IPromptService
{
public:
    enum class Kind { MessageBox, OpenFile, SaveFile, Directory, Modal };
    struct Call {
        Kind kind;
        QString text;     // message text; empty for dialogs
        QString caption;  // caption; for modal runs the dialog's window title
        unsigned type;    // message-box type; 0 for dialogs
        QString dir;      // initial folder of file and folder dialogs
        QString filter;   // filter of file dialogs
        QString dialogClass;  // class name of a modal dialog
        QString chosenFilter;  // the filter a save dialog answered with
        // Save dialogs: whether the dialog itself would have asked before
        // an existing file was chosen.
        bool dialogAsksOverwrite = false;
    };

    // Every prompt, in order.
    std::vector<Call> calls;
    // Answers of message boxes; when empty, the box's first button (IDOK for
    // MB_OK and MB_OKCANCEL, IDYES for MB_YESNO and MB_YESNOCANCEL).
    std::deque<int> answers;
    // Answers of file and folder dialogs, in order; when empty, "" (cancel).
    std::deque<QString> paths;
    // Filters the user chooses in save dialogs ("*.lus"), in order; when
    // empty, the dialog's first filter.
    std::deque<QString> filters;
    // Handlers of modal runs: each gets the dialog (it may fill and accept
    // it) and returns the result; when empty, IDCANCEL.
    std::deque<std::function<int(QDialog&)>> modals;

    void QueueAnswer(int answer) { answers.push_back(answer); }
    void QueuePath(const QString& path) { paths.push_back(path); }
    void QueueFilter(const QString& patterns) { filters.push_back(patterns); }
    void QueueModal(std::function<int(QDialog&)> handler) { modals.push_back(std::move(handler)); }

    int MessageBox(const QString& text, const QString& caption, unsigned type) override;
    QString GetOpenFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString GetSaveFileName(const QString& caption, const QString& dir, const QString& filter,
                            QString* chosenFilter = nullptr,
                            OverwriteQuestion overwrite = OverwriteQuestion::Dialog) override;
    QString GetExistingDirectory(const QString& caption, const QString& dir) override;
    int RunModal(QDialog& dialog) override;

    // The message boxes only, their texts in order.
    std::vector<QString> MessageTexts() const;

private:
    QString nextPath();
};

// The widget implementation (PromptWidgets.cpp).
IPromptService& WidgetPromptService();
// The width a window needs for its title bar to show its title whole (an
// empty title shows the program's name): the title in the bold font of the
// window, as title bars draw it, beside the window manager's icon and buttons.
int TitleBarWidth(const QWidget& window);

// Turns a classic filter ("Text (*.txt)|*.txt|All (*.*)|*.*||") into Qt's
// form ("Text (*.txt);;All (*.*)"); a filter without "|" is returned as is.
QString QtFileFilter(const QString& filter);

// The patterns of each entry of a filter in either form, as the classic form
// writes them: "A (*.a)|*.a|B|*.b;*.c||" and "A (*.a);;B (*.b *.c)" both give
// {"*.a", "*.b;*.c"}.
QStringList FilterPatterns(const QString& filter);

// The extension (".lus") that a name typed without one takes when the user
// chose the filter entry of these patterns: the first pattern's, when it is a
// plain "*.ext"; else fallback.
QString DefaultExtensionOf(const QString& patterns, const QString& fallback);
