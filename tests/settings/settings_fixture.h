#pragma once
// The settings dialogs under test: a program folder, a main window with its
// document and a view that counts what it was asked, the scripted prompts,
// and the audit lines written.

#include "../app/test_frame_support.h"

#include "AnsiCodec.h"
#include "AppPaths.h"
#include "Color.h"
#include "Norm.h"
#include "ProfileFile.h"
#include "Settings.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QPushButton>

namespace settingstest {

using frametest::ReadAll;
using frametest::WriteAll;

struct CountingView : frametest::RecordingView
{
    int updates = 0;
    int autosizes = 0;
    void UpdateResultRows() override { ++updates; }
    void AutoSizeResultColumns() override { ++autosizes; }
};

// Clicks a dialog's push button by object name ("IDOK", "IDC_1110") and
// gives the result a modal run would give.
inline int Click(QDialog& dialog, const QString& name)
{
    auto* button = dialog.findChild<QAbstractButton*>(name);
    EXPECT_NE(button, nullptr) << qPrintable(name);
    if (button)
        button->click();
    if (dialog.result() == QDialog::Accepted)
        return IDOK;
    return dialog.result() == QDialog::Rejected ? IDCANCEL : dialog.result();
}

class SettingsTest : public frametest::ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        ASSERT_TRUE(frametest::LayOutProgramFolder(home.path()));
        doc = std::make_unique<CKestrelDoc>();
        frame = std::make_unique<CMainFrame>();
        frame->SetActiveDocument(doc.get());
        frame->SetActiveView(&view);
        frame->m_pDoc = doc.get();
        frame->m_pView = &view;
        doc->SetViewServices(&view);
        doc->SetFrameServices(frame.get());
        ASSERT_TRUE(doc->OnNewDocument());
    }
    void TearDown() override
    {
        frame.reset();
        doc.reset();
        ProgramFolderTest::TearDown();
    }

    // Every audit line written so far, without its time.
    QStringList AuditLines() const
    {
        QStringList lines;
        const QDir dir(LogFolder());
        for (const QString& name : dir.entryList({QStringLiteral("*.sd")}, QDir::Files, QDir::Name)) {
            const QString text = AnsiDecode(ReadAll(dir.filePath(name)));
            for (const QString& record : text.split(QStringLiteral("\r\r\n"), Qt::SkipEmptyParts)) {
                const qsizetype amp = record.indexOf(u'&');
                lines << record.mid(amp + 1).chopped(record.endsWith(u'%') ? 1 : 0);
            }
        }
        return lines;
    }
    // The audit lines written from a point on.
    QStringList AuditLinesFrom(qsizetype first) const { return AuditLines().mid(first); }

    QString Ini(const QString& section, const QString& key) const
    {
        return GetPrivateProfileString(section, key, QStringLiteral("<none>"), SetupIniPath());
    }

    static QString Res(unsigned id) { return LoadResString(id); }

    // A standard and one sample whose spectra differ by a little.
    void MeasureStandardAndSample(float offset = 1.0f)
    {
        float std[43];
        float smp[43];
        for (int i = 0; i < 43; ++i) {
            std[i] = 40.0f + float(i);
            smp[i] = std[i] + offset;
        }
        doc->SetColorStandard(std, std, 0, 1000);
        doc->AddColorSample(smp, smp, 0, 1001);
    }

    CountingView view;
    std::unique_ptr<CKestrelDoc> doc;
    std::unique_ptr<CMainFrame> frame;
};

} // namespace settingstest

#include "KestrelView.h"

namespace settingstest {

// The same with the program's own result view in place of the counting one.
class RealViewTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        realView = std::make_unique<CKestrelView>(doc.get());
        frame->SetActiveView(realView.get());
        frame->m_pView = realView.get();
        doc->SetViewServices(realView.get());
    }
    void TearDown() override
    {
        doc->SetViewServices(nullptr);
        frame->m_pView = nullptr;
        frame->SetActiveView(nullptr);
        realView.reset();
        SettingsTest::TearDown();
    }
    QStringList Captions() const
    {
        QStringList list;
        for (int c = 0; c < realView->ResultColumnCount(); ++c)
            list << realView->ResultColumnCaption(c);
        return list;
    }

    std::unique_ptr<CKestrelView> realView;
};

} // namespace settingstest
