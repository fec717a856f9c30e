// Pictures of the settings dialogs for the documentation, in Simplified
// Chinese and in English. Disabled in the test runs; made on demand under a
// real X server (one line):
//   ORVELA_SCREENSHOTS=<folder> QT_QPA_PLATFORM=xcb xvfb-run -a build/bin/test_settings
//   --gtest_also_run_disabled_tests --gtest_filter='*Screenshots*'

#include "settings_fixture.h"

#include "ChangeDataCaption.h"
#include "LightDegreeSet.h"
#include "NewNormDlg.h"
#include "SelectOpption.h"
#include "SetTestMode.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPixmap>

using namespace settingstest;

namespace {

// Three fixed rows, all selected, with no records behind them. Renames are dropped, which lets the
// rename dialog be shown without a view.
class FixedRows : public IResultRows
{
public:
    int RowCount() const override { return 3; }
    QList<int> SelectedRows() const override { return {0, 1, 2}; }
    QString RowText(int row, int column) const override
    {
        static const char* names[] = {"Target", "Sample001", "Sample002"};
        // Column 0 shows the row number plus one; other columns show the row's name.
        return column == 0 ? QString::number(row + 1) : QString::fromLatin1(names[row]);
    }
    CSourceColor* RowRecord(int) const override { return nullptr; }
    void SetRowName(int, const QString&) override {}
};

class SettingsScreenshots : public SettingsTest
{
protected:
    // The dialog is shown and events are processed a few times so that layout and painting finish
    // before the grab. Each picture is saved as folder/name-lang.png.
    void shoot(QDialog& dlg, const QString& name, const QString& lang)
    {
        dlg.show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QString folder = qEnvironmentVariable("ORVELA_SCREENSHOTS");
        const QString file = QStringLiteral("%1/%2-%3.png").arg(folder, name, lang);
        EXPECT_TRUE(dlg.grab().save(file)) << qPrintable(file);
        dlg.hide();
    }
};

TEST_F(SettingsScreenshots, DISABLED_EachDialogInBothLanguages)
{
    // Without the folder variable there is nowhere to save, so the test stops.
    ASSERT_FALSE(qEnvironmentVariable("ORVELA_SCREENSHOTS").isEmpty());
    // Language 0 is saved as zh_CN and language 2 as en.
    for (int language : {0, 2}) {
        const QString lang = language == 0 ? QStringLiteral("zh_CN") : QStringLiteral("en");
        ASSERT_TRUE(LoadStringTables(frametest::BuildResources() + QStringLiteral("/strings"), language));
        // A fresh document is made after each string table is loaded. The size file is removed so
        // that the tolerance dialog opens at its default size.
        doc = std::make_unique<CKestrelDoc>();
        frame->SetActiveDocument(doc.get());
        frame->m_pDoc = doc.get();
        ASSERT_TRUE(doc->OnNewDocument());
        QFile::remove(CNewNormDlg::SizeFilePath());

        doc->m_nModelCode = 1281;
        doc->m_pNorm->m_nFormula = 2;
        {
            CNewNormDlg dlg(*doc);
            shoot(dlg, QStringLiteral("tolerance-dialog"), lang);
        }
        doc->m_nModelCode = 1286;
        {
            CLIGHTDEGREESET dlg(*doc);
            dlg.Set2()->click();
            dlg.Set3()->click();
            dlg.List(1036)->setCurrentIndex(2);
            shoot(dlg, QStringLiteral("illuminant-dialog"), lang);
        }
        {
            Csettestmode dlg(*doc, *frame);
            shoot(dlg, QStringLiteral("test-standard-dialog"), lang);
        }
        {
            // Mode 0 shows the list options. The same dialog is then set up again in mode 1 for
            // the print options.
            frame->m_nSelectOpptionMode = 0;
            CSelectOpption dlg(*frame);
            dlg.OnInitDialog();
            dlg.FillColorSpace();
            dlg.Available()->item(0)->setSelected(true);
            shoot(dlg, QStringLiteral("list-options-dialog"), lang);
            frame->m_nSelectOpptionMode = 1;
            dlg.OnInitDialog();
            shoot(dlg, QStringLiteral("print-options-dialog"), lang);
        }
        {
            FixedRows rows;
            CChangeDataCaption dlg(rows, *doc);
            shoot(dlg, QStringLiteral("rename-dialog"), lang);
        }
    }
}

} // namespace
