// The widget side of the prompt service: QMessageBox and QFileDialog. This is
// the only file of the platform layer that uses Qt Widgets.

#include "Prompt.h"
#include "StringTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHash>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace {

// Only a QApplication can show widgets. Under a QGuiApplication or a bare QCoreApplication, each
// method answers without opening a window.
bool haveWidgets()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Falls back to the English label when the string table gives an empty text for the id.
QString label(unsigned id, const char* fallback)
{
    const QString text = LoadResString(id);
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

// What the window manager puts in the title bar beside the title: the
// window's icon and its buttons, with their spacing.
constexpr int kTitleBarControls = 120;

// Keeps a message box at least as wide as its title bar needs to show the
// title whole (the box is otherwise only as wide as its text, and a short
// text leaves the title cut to "..." or to nothing).
void FitTitle(QMessageBox& box)
{
    // Appends a new bottom row that spans every column and holds a fixed-width, zero-height
    // spacer, so the box can be no narrower than the title needs. A layout that is not a
    // QGridLayout is left as it is.
    const int width = TitleBarWidth(box);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

class WidgetPrompts : public IPromptService
{
public:
    int MessageBox(const QString& text, const QString& caption, unsigned type) override
    {
        if (!haveWidgets()) {
            qWarning("message box without a widget application: %s", qPrintable(text));
            // Without widgets the answer is the type's cancel button (IDOK for MB_OK), and the
            // text is logged.
            return CancelButtonOf(type);
        }
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // The icon bits are compared whole, so a value that is not one of the four gives no icon.
        switch (type & MB_ICONMASK) {
        case MB_ICONHAND: icon = QMessageBox::Critical; break;
        case MB_ICONQUESTION: icon = QMessageBox::Question; break;
        case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
        case MB_ICONASTERISK: icon = QMessageBox::Information; break;
        default: break;
        }
        QString body = text;
        // CR LF breaks become LF. Plain-text format shows characters such as "<" as they are, not
        // as rich-text markup.
        body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QMessageBox box(icon, caption, body, QMessageBox::NoButton, QApplication::activeWindow());
        box.setTextFormat(Qt::PlainText);

        struct Button { int id; unsigned label; const char* fallback; QMessageBox::ButtonRole role; };
        std::vector<Button> buttons;
        const Button ok{IDOK, IDS_BUTTON_OK, "OK", QMessageBox::AcceptRole};
        const Button cancel{IDCANCEL, IDS_BUTTON_CANCEL, "Cancel", QMessageBox::RejectRole};
        const Button yes{IDYES, IDS_BUTTON_YES, "&Yes", QMessageBox::YesRole};
        const Button no{IDNO, IDS_BUTTON_NO, "&No", QMessageBox::NoRole};
        const Button abort{IDABORT, IDS_BUTTON_ABORT, "&Abort", QMessageBox::RejectRole};
        const Button retry{IDRETRY, IDS_BUTTON_RETRY, "&Retry", QMessageBox::AcceptRole};
        const Button ignore{IDIGNORE, IDS_BUTTON_IGNORE, "&Ignore", QMessageBox::AcceptRole};
        // The buttons are listed in the classic order, because the default-button index below
        // counts into this order.
        switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: buttons = {ok, cancel}; break;
        case MB_ABORTRETRYIGNORE: buttons = {abort, retry, ignore}; break;
        case MB_YESNOCANCEL: buttons = {yes, no, cancel}; break;
        case MB_YESNO: buttons = {yes, no}; break;
        case MB_RETRYCANCEL: buttons = {retry, cancel}; break;
        default: buttons = {ok}; break;
        }
        QHash<QAbstractButton*, int> ids;
        std::vector<QPushButton*> made;
        for (const Button& b : buttons) {
            QPushButton* pb = box.addButton(label(b.label, b.fallback), b.role);
            ids.insert(pb, b.id);
            made.push_back(pb);
        }
        // MB_DEFBUTTON2 (0x100) shifts to 1, the second button. MB_DEFBUTTON3 on a Yes/No box is
        // out of range and falls back to the first button.
        const size_t def = (type & MB_DEFMASK) >> 8;
        box.setDefaultButton(made[def < made.size() ? def : 0]);
        // Escape closes the box like its cancel button; boxes without one
        // (OK only) close as OK.
        const int escapeId = CancelButtonOf(type);
        for (QPushButton* pb : made) {
            if (ids.value(pb) == escapeId)
                box.setEscapeButton(pb);
        }
        FitTitle(box);
        box.exec();
        // When the box closes without clicking one of the buttons made here, the answer is
        // escapeId.
        return ids.value(box.clickedButton(), escapeId);
    }

    QString GetOpenFileName(const QString& caption, const QString& dir, const QString& filter) override
    {
        if (!haveWidgets())
            return QString();
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, dir,
                                            QtFileFilter(filter));
    }

    QString GetSaveFileName(const QString& caption, const QString& dir, const QString& filter,
                            QString* chosenFilter, OverwriteQuestion overwrite) override
    {
        // Cleared first so that the no-widget and cancel paths leave "".
        if (chosenFilter)
            chosenFilter->clear();
        if (!haveWidgets())
            return QString();
        const QString qtFilter = QtFileFilter(filter);
        QString selected;
        // With Caller, the dialog is told not to confirm, so the user meets only the caller's
        // question.
        const QFileDialog::Options options = overwrite == OverwriteQuestion::Caller
                                                 ? QFileDialog::DontConfirmOverwrite
                                                 : QFileDialog::Options();
        const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), caption,
                                                          dir, qtFilter, &selected, options);
        if (chosenFilter && !path.isEmpty()) {
            // The chosen entry by its place in the list, in the caller's form.
            const qsizetype index = qtFilter.split(QStringLiteral(";;")).indexOf(selected);
            const QStringList patterns = FilterPatterns(filter);
            if (index >= 0 && index < patterns.size())
                *chosenFilter = patterns[index];
            else if (!selected.isEmpty())
                *chosenFilter = FilterPatterns(selected).value(0);
        }
        return path;
    }

    QString GetExistingDirectory(const QString& caption, const QString& dir) override
    {
        if (!haveWidgets())
            return QString();
        return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, dir);
    }

    int RunModal(QDialog& dialog) override
    {
        const int r = dialog.exec();
        // Rejected (0) maps to IDCANCEL. Accepted (1) equals IDOK, and any other code passed to
        // done() is returned unchanged.
        return r == QDialog::Rejected ? IDCANCEL : r;
    }
};

} // namespace

int TitleBarWidth(const QWidget& window)
{
    // An empty title is measured as the application display name.
    const QString title = window.windowTitle().isEmpty() ? QGuiApplication::applicationDisplayName()
                                                          : window.windowTitle();
    QFont font = window.font();
    font.setBold(true);
    // The bold font of the window approximates the title-bar font; kTitleBarControls adds a fixed
    // allowance for the icon and the buttons.
    return QFontMetrics(font).horizontalAdvance(title) + kTitleBarControls;
}

IPromptService& WidgetPromptService()
{
    // One instance, built on first use.
    static WidgetPrompts service;
    return service;
}

int ScriptedPrompts::RunModal(QDialog& dialog)
{
    // Uses the metaObject for the class name, so a dialog declared with Q_OBJECT is recorded under
    // its own class name.
    calls.push_back({Kind::Modal, {}, dialog.windowTitle(), 0, {}, {},
                     QString::fromLatin1(dialog.metaObject()->className()), {}, false});
    if (modals.empty())
        return IDCANCEL;
    // The handler is moved out and popped before it runs. A queued empty std::function answers
    // IDCANCEL.
    auto handler = std::move(modals.front());
    modals.pop_front();
    return handler ? handler(dialog) : IDCANCEL;
}
