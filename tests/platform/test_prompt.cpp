/*
 * Tests the layer through which the program asks the user things. Prompts() returns the current
 * service; a ScopedPromptService puts a ScriptedPrompts in charge for its lifetime, after which
 * the widget service is back. The scripted service answers from queued values, otherwise with the
 * box's first button or an empty result, and records each call with its text, caption, type,
 * folder and filter. Widget tests show real Qt dialogs and act on them from zero-delay timers,
 * which fire once the dialog's modal loop runs. Helpers that split and convert file filter strings
 * are checked separately.
 */
#include "Prompt.h"
#include "StringTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// String tables come from the source tree, so the ids used below resolve to the texts the tests
// expect.
const QString kSourceStrings = QStringLiteral(ORVELA_SOURCE_DIR "/resources/strings");

// argc and argv are static because QApplication keeps references to them for its whole life. The
// offscreen platform, unless one is already chosen, has to be set before the application exists so
// the dialogs need no display; the application is made once and kept for all later tests.
QApplication* widgetApp()
{
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

} // namespace

TEST(Prompt, ScriptedAnswersAndRecords)
{
    ASSERT_TRUE(LoadStringTables(kSourceStrings, 0));
    ScriptedPrompts script;
    {
        ScopedPromptService scope(&script);
        EXPECT_EQ(&Prompts(), &script);
        script.QueueAnswer(IDNO);
        EXPECT_EQ(AfxMessageBox(u"你是否保存现有数据"_s, MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
        // Without queued answers: the first button of the box.
        EXPECT_EQ(AfxMessageBox(41111, MB_OKCANCEL), IDOK);
        EXPECT_EQ(Prompts().MessageBox("t", "c", MB_YESNO), IDYES);
        EXPECT_EQ(Prompts().MessageBox("t", "c", MB_RETRYCANCEL), IDRETRY);

        // One queued path serves only the next file prompt, so the open and folder prompts after
        // it get empty strings, as if cancelled.
        script.QueuePath("/tmp/a.csv");
        EXPECT_EQ(Prompts().GetSaveFileName("Save", "/tmp/x.csv", "CSV (*.csv)|*.csv||"), "/tmp/a.csv");
        EXPECT_EQ(Prompts().GetOpenFileName("Open", "/tmp", ""), QString());
        EXPECT_EQ(Prompts().GetExistingDirectory("Dir", "/tmp"), QString());
    }
    EXPECT_EQ(&Prompts(), &WidgetPromptService());

    // Seven calls: four message boxes at indexes 0 to 3, then the save, open and folder prompts at
    // 4, 5 and 6.
    ASSERT_EQ(script.calls.size(), 7u);
    const auto& first = script.calls[0];
    EXPECT_EQ(first.kind, ScriptedPrompts::Kind::MessageBox);
    EXPECT_EQ(first.text, u"你是否保存现有数据"_s);
    EXPECT_EQ(first.caption, "Prompt");  // string 57344
    EXPECT_EQ(first.type, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(script.calls[1].text, u"提示"_s);
    EXPECT_EQ(script.calls[4].kind, ScriptedPrompts::Kind::SaveFile);
    EXPECT_EQ(script.calls[4].dir, "/tmp/x.csv");
    EXPECT_EQ(script.calls[4].filter, "CSV (*.csv)|*.csv||");
    EXPECT_EQ(script.calls[6].kind, ScriptedPrompts::Kind::Directory);
    EXPECT_EQ(script.MessageTexts().size(), 4u);
}

TEST(Prompt, SaveDialogTellsTheChosenFilter)
{
    ScriptedPrompts script;
    ScopedPromptService scope(&script);
    const QString filter = u"色差文件(*.cpx)|*.cpx|色差文件(*.lus)|*.lus|(*.csv)|*.csv|"_s;
    QString chosen = "stale";
    // Cancelled: no filter.
    EXPECT_EQ(Prompts().GetSaveFileName("Save", "", filter, &chosen), QString());
    EXPECT_EQ(chosen, QString());
    // Nothing queued: the first entry, as the dialog opens with it.
    script.QueuePath("/tmp/a");
    EXPECT_EQ(Prompts().GetSaveFileName("Save", "", filter, &chosen), "/tmp/a");
    EXPECT_EQ(chosen, "*.cpx");
    script.QueuePath("/tmp/b");
    script.QueueFilter("*.lus");
    EXPECT_EQ(Prompts().GetSaveFileName("Save", "", filter, &chosen), "/tmp/b");
    EXPECT_EQ(chosen, "*.lus");
    EXPECT_EQ(script.calls.back().chosenFilter, "*.lus");
    // Callers that do not ask still compile and work.
    script.QueuePath("/tmp/c");
    EXPECT_EQ(Prompts().GetSaveFileName("Save", "", filter), "/tmp/c");
}

TEST(Prompt, FilterPatternsAndDefaultExtensions)
{
    // Both "description|patterns|" pairs and the Qt ";;" form are accepted; in the Qt form the
    // patterns come from the parentheses, and blanks between them become ";", so "(*.b *.c)" gives
    // "*.b;*.c".
    const std::pair<QString, QStringList> filters[] = {
        {u"色差文件(*.cpx)|*.cpx|色差文件(*.lus)|*.lus|(*.csv)|*.csv|"_s, {"*.cpx", "*.lus", "*.csv"}},
        {"A (*.a)|*.a|B|*.b;*.c||", {"*.a", "*.b;*.c"}},
        {"A (*.a);;B (*.b *.c);;All (*)", {"*.a", "*.b;*.c", "*"}},
        {"", {}},
    };
    for (const auto& [filter, patterns] : filters)
        EXPECT_EQ(FilterPatterns(filter), patterns) << filter.toStdString();

    // Only a first pattern made of "*." and one plain extension gives its own extension;
    // wildcards, a named file, a "?" and a double extension such as "*.tar.gz" all give the
    // fallback.
    const std::pair<const char*, const char*> extensions[] = {
        {"*.lus", ".lus"}, {"*.csv;*.txt", ".csv"}, {"*.*", ".cpx"}, {"*", ".cpx"},
        {"", ".cpx"}, {"data.*", ".cpx"}, {"*.t?t", ".cpx"}, {"*.tar.gz", ".cpx"},
    };
    for (auto [patterns, extension] : extensions)
        EXPECT_EQ(DefaultExtensionOf(patterns, ".cpx"), extension) << patterns;
}

TEST(Prompt, ScriptedModalRun)
{
    widgetApp();
    ScriptedPrompts script;
    ScopedPromptService scope(&script);
    QDialog dialog;
    dialog.setWindowTitle(u"名称"_s);
    EXPECT_EQ(Prompts().RunModal(dialog), IDCANCEL);  // nothing queued
    // The queued function receives the dialog itself, so it can change it before its return value
    // becomes the answer.
    script.QueueModal([](QDialog& d) {
        d.setObjectName("filled");
        return IDOK;
    });
    EXPECT_EQ(Prompts().RunModal(dialog), IDOK);
    EXPECT_EQ(dialog.objectName(), "filled");
    ASSERT_EQ(script.calls.size(), 2u);
    EXPECT_EQ(script.calls[0].kind, ScriptedPrompts::Kind::Modal);
    EXPECT_EQ(script.calls[0].caption, u"名称"_s);
    EXPECT_EQ(script.calls[0].dialogClass, "QDialog");
}

TEST(Prompt, ClassicFileFilters)
{
    struct Case { const char* in; const char* out; };
    // Classic pairs become Qt "description (patterns)" entries joined by ";;": a description that
    // already has parentheses is kept, ";" between patterns becomes a blank, "*.*" becomes "*",
    // and a string already in Qt form passes through unchanged.
    const Case cases[] = {
        {"CSV Files (*.csv)|*.csv||", "CSV Files (*.csv)"},
        {"Data|*.lus|All files (*.*)|*.*||", "Data (*.lus);;All files (*)"},
        {"Excel (*.xls)|*.xls;*.xlsx|", "Excel (*.xls *.xlsx)"},
        {"JSON (*.cpx);;All (*)", "JSON (*.cpx);;All (*)"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtFileFilter(c.in), c.out) << c.in;
}

TEST(Prompt, WidgetMessageBoxButtons)
{
    widgetApp();
    ASSERT_TRUE(LoadStringTables(kSourceStrings, 0));
    // Passing nullptr puts the widget service back, so the box below is a real QMessageBox.
    SetPromptService(nullptr);
    QStringList labels;
    QString caption, text;
    // The timer fires inside the box's modal loop, records what the box shows and clicks No, which
    // lets the call below return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        text = box->text();
        QAbstractButton* no = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            labels << b->text();
            if (b->text() == u"否(&N)"_s)
                no = b;
        }
        ASSERT_NE(no, nullptr);
        no->click();
    });
    const int answer = Prompts().MessageBox(u"是否关闭?\r\n(请确认)"_s, u"提示"_s,
                                            MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(caption, u"提示"_s);
    EXPECT_EQ(text, u"是否关闭?\n(请确认)"_s);
    // Both lists are sorted because the order of buttons depends on the platform's button layout.
    labels.sort();
    QStringList expected{u"是(&Y)"_s, u"否(&N)"_s};
    expected.sort();
    EXPECT_EQ(labels, expected);

    // Closing an OK/Cancel box without a button answers Cancel.
    QTimer::singleShot(0, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            qobject_cast<QDialog*>(w)->reject();
    });
    EXPECT_EQ(Prompts().MessageBox("t", "c", MB_OKCANCEL), IDCANCEL);
}

// A box with a short text is still wide enough for its title bar to show the
// title whole: the title in the bold title-bar font, beside the window's
// icon and its three buttons (about 120 pixels on the desktops the program
// runs on). An empty title shows the program's name.
TEST(Prompt, WidgetMessageBoxIsWideEnoughForItsTitle)
{
    widgetApp();
    ASSERT_TRUE(LoadStringTables(kSourceStrings, 0));
    SetPromptService(nullptr);
    const struct { QString text, caption; } boxes[] = {
        {u"导入成功！"_s, u"提示"_s},
        {u"沒有選擇路徑"_s, QString()},
        {u"OK"_s, u"Instrument information (haze calibration timed out)"_s},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.text.toStdString());
        int width = 0;
        QString title;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            width = box->width();
            title = box->windowTitle().isEmpty() ? QApplication::applicationName() : box->windowTitle();
            box->reject();
        });
        // The answer is ignored; the timer above measured the box and then closed it.
        Prompts().MessageBox(b.text, b.caption, MB_OK | MB_ICONINFORMATION);
        QFont bold = QApplication::font("QMessageBox");
        bold.setBold(true);
        EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(title) + 120) << title.toStdString();
    }
}

// Choosing an existing file in the save dialog: the dialog asks its
// "replace?" only when the caller asks nothing of its own.
TEST(Prompt, WidgetSaveDialogAsksBeforeReplacingOnlyForItsCaller)
{
    widgetApp();
    SetPromptService(nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath(QStringLiteral("x.lus"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    for (const OverwriteQuestion overwrite : {OverwriteQuestion::Caller, OverwriteQuestion::Dialog}) {
        int questions = 0;
        bool dontConfirm = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dontConfirm = dialog->testOption(QFileDialog::DontConfirmOverwrite);
            dialog->selectFile(existing);
            // A question, if one comes, is answered "Yes".
            QTimer::singleShot(0, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    ++questions;
                    box->button(QMessageBox::Yes)->click();
                }
            });
            static_cast<QDialog*>(dialog)->accept();   // QFileDialog::accept, as the Save button
        });
        const QString chosen = Prompts().GetSaveFileName(QStringLiteral("Save"), dir.path(),
                                                         QStringLiteral("(*.lus)|*.lus||"), nullptr, overwrite);
        EXPECT_EQ(chosen, existing);
        // Caller mode switches the dialog's own overwrite question off, so a question comes only
        // in Dialog mode, exactly once.
        EXPECT_EQ(dontConfirm, overwrite == OverwriteQuestion::Caller);
        EXPECT_EQ(questions, overwrite == OverwriteQuestion::Caller ? 0 : 1);
    }
}
