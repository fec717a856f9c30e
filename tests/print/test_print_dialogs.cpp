// The print dialogs offscreen: the selection dialog's kinds and the preview
// it queues, the content dialog of the graphics-and-text report, the header
// dialog and its settings file, and a printer that cannot start.

#include "print_fixture.h"

#include "CommandIds.h"
#include "CommandRegistry.h"
#include "PrintDialogs.h"
#include "PrintIds.h"
#include "Settings.h"
#include "StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

using namespace printtest;

namespace {

// Adds helpers that answer modal dialogs through the fixture's scripted prompts and count the
// dialogs that ran. Answers queued with QueueModal are used in order, and the last one queued is
// used last.
class PrintDialogs : public PrintFixture
{
protected:
    // Answers the next preview: records its page count and closes it.
    void ExpectPreview()
    {
        // updatePreview lays out the pages before pageCount is read. If the dialog has no preview
        // widget, previewPages keeps its last value. Answering IDCANCEL closes the preview without
        // printing.
        prompts.QueueModal([this](QDialog& dialog) {
            auto* widget = dialog.findChild<QPrintPreviewWidget*>();
            if (widget) {
                widget->updatePreview();
                previewPages = widget->pageCount();
            }
            return IDCANCEL;
        });
    }
    // Each recorded call adds 1 when it was a modal run of the named class and 0 otherwise, so a
    // class that never ran counts 0.
    int ModalRuns(const char* className) const
    {
        int n = 0;
        for (const auto& call : prompts.calls)
            n += call.kind == ScriptedPrompts::Kind::Modal && call.dialogClass == QLatin1String(className);
        return n;
    }
    // Runs the selection dialog: choose picks the kind, then it is confirmed.
    // It answers first; the dialogs queued before answer after it.
    void RunSelection(const std::function<void(Cprint_selections&)>& choose)
    {
        // push_front puts this answer ahead of any answers queued earlier, so an ExpectPreview
        // queued before RunSelection still answers the preview that comes later. The reply comes
        // from the dialog's own result, so a confirm that does not accept still reads as IDCANCEL.
        prompts.modals.push_front([choose](QDialog& d) {
            auto& dlg = static_cast<Cprint_selections&>(d);
            choose(dlg);
            dlg.m_btnConfirm->click();
            return d.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
        // OnPrintReport shows the selection dialog modally, and the scripted answer above handles
        // it.
        OnPrintReport(View());
    }
    // Runs calls that were posted to the event loop, such as the preview that the selection dialog
    // queues after confirming.
    void RunQueued() { QCoreApplication::processEvents(); }

    // Stays -1 until a preview widget is answered.
    int previewPages = -1;
};

} // namespace

TEST_F(PrintDialogs, SelectionPresetsAllDataAndHidesCurrentData)
{
    MakeSeries(0, 20, 0);
    Cprint_selections dlg(View());
    EXPECT_EQ(View().m_cReportKind, CKestrelView::kReportAll);
    EXPECT_TRUE(dlg.m_radioAll->isChecked());
    EXPECT_TRUE(dlg.m_radioCurrent->isHidden());
    EXPECT_FALSE(dlg.m_radioGraphics->isHidden());
    EXPECT_EQ(dlg.m_radioAll->text(), QStringLiteral("打印所有数据"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("打印"));
    dlg.OnRadioCurrent();
    EXPECT_EQ(View().m_cReportKind, CKestrelView::kReportCurrent);

    // Confirming at once previews the multiple test report.
    ExpectPreview();
    RunSelection([](Cprint_selections&) {});
    // Confirming only posts the preview, so no preview has run before the events are processed.
    EXPECT_EQ(ModalRuns("QPrintPreviewDialog"), 0) << "the preview is a queued call";
    RunQueued();
    EXPECT_EQ(ModalRuns("QPrintPreviewDialog"), 1);
    // The expected preview for twenty samples in the multiple test report has two pages.
    EXPECT_EQ(previewPages, 2);
    EXPECT_GT(View().m_tPrintTime, 0);
}

TEST_F(PrintDialogs, GraphicsOnTheSpectralTypePrintsSpectrumAndData)
{
    MakeSeries(0, 30, 0);
    // With model code 1281, choosing graphics sets its flags directly and shows no content dialog,
    // as the zero count of CCPrintPT runs shows.
    doc.m_nModelCode = 1281;
    ExpectPreview();
    RunSelection([](Cprint_selections& dlg) { dlg.m_radioGraphics->click(); });
    CKestrelView& v = View();
    EXPECT_EQ(v.m_cReportKind, CKestrelView::kReportGraphics);
    EXPECT_EQ(v.m_bPrintSpectrum, 1);
    EXPECT_EQ(v.m_bPrintData, 1);
    EXPECT_EQ(v.m_bPrintLabChart, 0);
    EXPECT_EQ(v.m_bPrintChromaticity, 0);
    EXPECT_EQ(ModalRuns("CCPrintPT"), 0);
    RunQueued();
    EXPECT_EQ(previewPages, 1 + 2);
}

TEST_F(PrintDialogs, ContentDialogChoosesThePagesAndItsCancelPrintsNothing)
{
    MakeSeries(0, 3, 0);
    doc.m_nModelCode = 1286;
    CKestrelView& v = View();

    // The first content dialog checks the defaults: the four checkboxes on and the difference
    // options and size combos hidden. Cancelling it must also cancel the preview.
    prompts.QueueModal([](QDialog& d) {
        auto& pt = static_cast<CCPrintPT&>(d);
        EXPECT_TRUE(pt.m_checkLab->isChecked() && pt.m_checkSpectrum->isChecked() &&
                    pt.m_checkChroma->isChecked() && pt.m_checkData->isChecked());
        for (QWidget* hidden : std::initializer_list<QWidget*>{pt.m_checkDeltaLab, pt.m_checkDeltaE, pt.m_checkDEcmc,
                                                               pt.m_checkCmc21, pt.m_comboLabSize,
                                                               pt.m_comboSpectrumSize, pt.m_comboDataMode})
            EXPECT_FALSE(hidden->isVisibleTo(&pt)) << hidden->objectName().toStdString();
        EXPECT_FALSE(pt.m_checkDEcmc->isChecked());
        pt.m_btnCancel->click();
        return d.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    RunSelection([](Cprint_selections& dlg) { dlg.m_radioGraphics->click(); });
    RunQueued();
    EXPECT_EQ(ModalRuns("CCPrintPT"), 1);
    EXPECT_EQ(ModalRuns("QPrintPreviewDialog"), 0);

    // All four off: one page with the header and footer only.
    prompts.QueueModal([](QDialog& d) {
        auto& pt = static_cast<CCPrintPT&>(d);
        for (QCheckBox* c : {pt.m_checkLab, pt.m_checkSpectrum, pt.m_checkChroma, pt.m_checkData})
            c->setChecked(false);
        pt.m_btnOk->click();
        return d.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    ExpectPreview();
    RunSelection([](Cprint_selections& dlg) { dlg.m_radioGraphics->click(); });
    RunQueued();
    EXPECT_EQ(previewPages, 1);
    EXPECT_EQ(v.m_bPrintData, 0);

    // The hidden combos' handlers store their index.
    CCPrintPT pt(v);
    pt.m_comboSpectrumSize->setCurrentIndex(2);
    pt.OnSelchangeSpectrumSize();
    EXPECT_EQ(v.m_bPrintSpectrum, 2);
}

TEST_F(PrintDialogs, HeaderDialogEditsTheTextsAndAlwaysWritesTheSettingsFile)
{
    const QString path = PrintSettingsPath(g_nLanguage);
    ASSERT_FALSE(path.isEmpty());
    // The file is removed first so that its existence afterwards shows a write made by this test.
    QFile::remove(path);
    doc.SetCompany(QStringLiteral("ACME"));
    doc.SetTester(QString());

    // Cancel changes nothing and writes nothing.
    prompts.QueueModal([](QDialog& d) {
        static_cast<CRemarksDlg&>(d).m_editCompany->setText(QStringLiteral("Other"));
        return IDCANCEL;
    });
    OnPrintHeaderSetup(doc);
    EXPECT_EQ(doc.GetCompany(), QStringLiteral("ACME"));
    EXPECT_FALSE(QFile::exists(path));

    // OK unchanged still writes the file.
    prompts.QueueModal([](QDialog& d) {
        auto& dlg = static_cast<CRemarksDlg&>(d);
        EXPECT_EQ(dlg.m_editCompany->text(), QStringLiteral("ACME"));
        EXPECT_EQ(dlg.m_editTester->text(), QString());
        // The OK button is found by its object name "1" and clicked, so the dialog's own accept
        // path runs.
        dlg.findChild<QPushButton*>(QStringLiteral("1"))->click();
        return IDOK;
    });
    OnPrintHeaderSetup(doc);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(doc.GetCompany(), QStringLiteral("ACME"));

    prompts.QueueModal([](QDialog& d) {
        auto& dlg = static_cast<CRemarksDlg&>(d);
        dlg.m_editTitle->setText(QStringLiteral("Batch 9"));
        dlg.m_editTester->setText(QStringLiteral("Li"));
        // OnOK is called directly rather than through the button. It must store the edits just as
        // the click does.
        dlg.OnOK();
        return IDOK;
    });
    OnPrintHeaderSetup(doc);
    EXPECT_EQ(doc.GetReportTitle(), QStringLiteral("Batch 9"));
    EXPECT_EQ(doc.GetTester(), QStringLiteral("Li"));
    // Clearing the title and then loading proves that the title came back from the settings file
    // and was not left over in memory.
    doc.SetReportTitle(QString());
    doc.LoadPrintSettings();
    EXPECT_EQ(doc.GetReportTitle(), QStringLiteral("Batch 9")) << "read back from the file";
}

TEST_F(PrintDialogs, APrinterThatCannotStartIsReported)
{
    MakeSeries(0, 2, 0);
    CKestrelView& v = View();
    v.m_cReportKind = CKestrelView::kReportAll;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so the PDF printer cannot begin and OnFilePrint must report
    // IDS_PRINT_CANNOT_START as its only message.
    printer.setOutputFileName(folder.path() + QStringLiteral("/missing/folder/report.pdf"));
    v.OnFilePrint(&printer);
    EXPECT_EQ(prompts.MessageTexts(), std::vector<QString>{LoadResString(IDS_PRINT_CANNOT_START)});

    // The same printer on a writable file prints without a word.
    printer.setOutputFileName(folder.path() + QStringLiteral("/report.pdf"));
    v.OnFilePrint(&printer);
    // The count stays at 1, so the successful print added no message.
    EXPECT_EQ(prompts.MessageTexts().size(), 1u);
    EXPECT_EQ(PageCount(folder.path() + QStringLiteral("/report.pdf")), 1);
}

TEST_F(PrintDialogs, CommandsRunTheSelectionAndHeaderDialogs)
{
    MakeSeries(0, 1, 0);
    // The frame's commands exist once it is created; the handlers come after.
    mainFrame->Commands().Add(ID_CMD_PRINT, QStringLiteral("Print"), QKeySequence(Qt::CTRL | Qt::Key_P));
    mainFrame->Commands().Add(ID_CMD_PRINT_SETUP, QStringLiteral("Setup"), QKeySequence());
    RegisterPrintCommands(*mainFrame, View());
    EXPECT_TRUE(mainFrame->Commands().HasHandler(ID_CMD_PRINT));
    EXPECT_TRUE(mainFrame->Commands().HasHandler(ID_CMD_PRINT_SETUP));
    EXPECT_TRUE(mainFrame->Commands().Execute(ID_CMD_PRINT));
    EXPECT_TRUE(mainFrame->Commands().Execute(ID_CMD_PRINT_SETUP));
    EXPECT_EQ(ModalRuns("Cprint_selections"), 1);
    EXPECT_EQ(ModalRuns("CRemarksDlg"), 1);
    // No answer was queued for the selection, so it ends cancelled and nothing is posted to
    // preview.
    RunQueued();
    EXPECT_EQ(ModalRuns("QPrintPreviewDialog"), 0) << "a cancelled selection previews nothing";
}
