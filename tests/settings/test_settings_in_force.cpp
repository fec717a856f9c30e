// The OK of every settings dialog, through its command: what the user chose
// is in force, whether or not the settings file could take it, also after
// New, and the audit log says that the settings were saved (291) only when
// the file holds them.

#include "settings_fixture.h"
#include "../app/user_who_may_not_write.h"

#include "CaliberSetting.h"
#include "ColumnSections.h"
#include "LightDegreeSet.h"
#include "NewNormDlg.h"
#include "PrintDialogs.h"
#include "SelectOpption.h"
#include "SetTestMode.h"
#include "ViewSettingsDialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include <functional>

using namespace settingstest;

namespace {

class SettingsInForceTest : public RealViewTest
{
protected:
    void SetUp() override
    {
        RealViewTest::SetUp();
        frame->SetSettingsDialogs(CreateSettingsDialogs(*frame));
    }

    // The column dialog in a mode, its choice made the one caption given.
    void chooseColumn(int mode, const QString& caption)
    {
        prompts.QueueModal([caption](QDialog& d) {
            auto& dlg = dynamic_cast<CSelectOpption&>(d);
            dlg.Button(CSelectOpption::IDC_REMOVE_ALL)->click();
            const auto found = dlg.Available()->findItems(caption, Qt::MatchExactly);
            EXPECT_EQ(found.size(), 1) << qPrintable(caption);
            if (!found.isEmpty())
                found.first()->setSelected(true);
            dlg.Button(CSelectOpption::IDC_ADD)->click();
            return Click(dlg, "IDOK");
        });
        if (mode == 0)
            frame->OnListOptions();
        else
            frame->OnPrintOptions();
    }
    // What the column dialog shows when it opens again (closed with Cancel).
    QStringList columnsShownAgain(int mode)
    {
        QStringList shown;
        prompts.QueueModal([&shown](QDialog& d) {
            shown = dynamic_cast<CSelectOpption&>(d).ChosenCaptions();
            return Click(d, "IDCANCEL");
        });
        if (mode == 0)
            frame->OnListOptions();
        else
            frame->OnPrintOptions();
        return shown;
    }
    // The illuminant of set 1 the dialog shows when it opens again.
    QString illuminantShownAgain()
    {
        QString shown;
        prompts.QueueModal([&shown](QDialog& d) {
            shown = dynamic_cast<CLIGHTDEGREESET&>(d).List(CLIGHTDEGREESET::IDC_ILLUMINANT1)->currentText();
            return Click(d, "IDCANCEL");
        });
        frame->OnIlluminantSetting();
        return shown;
    }

    struct Case {
        const char* what;
        // Its OK writes 291 when the file holds the setting (the tolerance
        // dialog never does: its command says 177 after it).
        bool savedLine;
        // The command run, choice 0 or 1 made and OK pressed.
        std::function<void(int)> ok;
        // That choice is in force.
        std::function<void(int)> expectInForce;
    };

    std::vector<Case> cases()
    {
        const QString wavelengths[2] = {QStringLiteral("400nm"), QStringLiteral("410nm")};
        return {
            {"list options", true, [=, this](int c) { chooseColumn(0, wavelengths[c]); },
             [=, this](int c) {
                 EXPECT_EQ(Captions().mid(4), QStringList{wavelengths[c]});
                 realView->LoadParameterColumns();
                 EXPECT_EQ(Captions().mid(4), QStringList{wavelengths[c]});
                 EXPECT_EQ(columnsShownAgain(0), QStringList{wavelengths[c]});
             }},
            {"print options", true, [=, this](int c) { chooseColumn(1, wavelengths[c]); },
             [=, this](int c) {
                 // Opening the dialog again loads the table anew.
                 EXPECT_EQ(columnsShownAgain(1), QStringList{wavelengths[c]});
                 EXPECT_EQ(frame->m_nPrintParamCount, 1);
                 EXPECT_EQ(frame->m_strPrintParams[0], wavelengths[c]);
             }},
            {"illuminant", true,
             [this](int c) {
                 prompts.QueueModal([c](QDialog& d) {
                     auto& dlg = dynamic_cast<CLIGHTDEGREESET&>(d);
                     dlg.List(CLIGHTDEGREESET::IDC_ILLUMINANT1)->setCurrentIndex(c == 0 ? 2 : 0);
                     return Click(dlg, "IDOK");
                 });
                 frame->OnIlluminantSetting();
             },
             [this](int c) {
                 EXPECT_EQ(doc->m_nGyType[0], c == 0 ? 4 : 0);
                 EXPECT_EQ(illuminantShownAgain(), c == 0 ? "D65" : "A");
             }},
            {"test standard", true,
             [this](int c) {
                 prompts.QueueAnswer(IDCANCEL);   // no calibration now
                 prompts.QueueModal([c](QDialog& d) {
                     auto& dlg = dynamic_cast<Csettestmode&>(d);
                     (c == 0 ? dlg.Iso() : dlg.Astm())->click();
                     return Click(dlg, "IDC_1003");
                 });
                 frame->OnTestStandard();
             },
             [this](int c) { EXPECT_EQ(doc->m_nHazeStandard, c == 0 ? 1 : 0); }},
            {"tolerance", false,
             [this](int c) {
                 prompts.QueueModal([c](QDialog& d) {
                     auto& dlg = dynamic_cast<CNewNormDlg&>(d);
                     dlg.Edit(1016)->setText(c == 0 ? QStringLiteral("1.50") : QStringLiteral("2.50"));
                     return Click(dlg, "IDOK");
                 });
                 frame->OnToleranceSetting();
             },
             [this](int c) { EXPECT_FLOAT_EQ(doc->m_pNorm->m_fTolDHaze, c == 0 ? 1.5f : 2.5f); }},
            {"report header", false,
             [this](int c) {
                 prompts.QueueModal([c](QDialog& d) {
                     auto& dlg = dynamic_cast<CRemarksDlg&>(d);
                     dlg.m_editCompany->setText(c == 0 ? QStringLiteral("Alpha") : QStringLiteral("Beta"));
                     dlg.OnOK();
                     return IDOK;
                 });
                 OnPrintHeaderSetup(*doc);
             },
             [this](int c) { EXPECT_EQ(doc->GetCompany().toStdString(), c == 0 ? "Alpha" : "Beta"); }},
            {"aperture", false,
             [this](int c) {
                 prompts.QueueModal([c](QDialog& d) {
                     auto& dlg = dynamic_cast<CaliberSetting&>(d);
                     (c == 0 ? dlg.Radio7mm() : dlg.Radio21mm())->setChecked(true);
                     dlg.accept();
                     return IDOK;
                 });
                 frame->OnApertureSetting();
             },
             [this](int c) { EXPECT_EQ(doc->m_nHazeCaliber, c == 0 ? 1 : 0); }},
        };
    }

    // Runs each case with a choice; stored: the files can be written.
    void runCases(int choice, bool stored)
    {
        for (const Case& c : cases()) {
            SCOPED_TRACE(std::string(c.what) + (stored ? ", stored" : ", not stored"));
            const qsizetype before = AuditLines().size();
            c.ok(choice);
            EXPECT_EQ(AuditLinesFrom(before).count(Res(291)), stored && c.savedLine ? 1 : 0);
            c.expectInForce(choice);
        }
    }
};

TEST_F(SettingsInForceTest, EachDialogSaysSavedOnlyWhenTheFileHoldsWhatIsInForce)
{
    runCases(0, true);
    frametest::UserWhoMayNotWrite user(home.path(), {docs.path(), runtime.path()});
    if (!user.Active())
        GTEST_SKIP() << user.why.toStdString();
    runCases(1, false);
}

// A setting the file could not take is kept for the run; the next write
// the file takes stores it with the writer's own keys, so that a restart
// finds it, and 291 is written only then. Each pair: the dialog whose
// choice is kept while setup.ini cannot be written, the dialog that writes
// once it can, and what the file alone then holds.
TEST_F(SettingsInForceTest, AKeptSettingIsStoredByTheNextWriteTheFileTakes)
{
    const QString listSection = ResultColumnSection(doc->m_nModelCode);
    const auto fileColumns = [&] { return ReadColumnSection(SetupIniPath(), listSection); };
    struct Pair {
        size_t kept;     // index into cases()
        int keptChoice;
        size_t writer;
        int writerChoice;   // each a change (the test standard asks only then)
        std::function<void()> expectInFile;
    } pairs[] = {
        // 列表选项 kept, 打印选项 writes.
        {0, 0, 1, 1, [&] { EXPECT_EQ(fileColumns(), QStringList{QStringLiteral("400nm")}); }},
        // 光源设置 kept, the test standard's SaveSetup writes.
        {2, 0, 3, 0, [&] { EXPECT_EQ(Ini(QStringLiteral("setup"), QStringLiteral("m_nGyType")), QStringLiteral("4")); }},
        // The test standard kept, 列表选项 writes.
        {3, 1, 0, 1, [&] { EXPECT_EQ(Ini(QStringLiteral("setup"), QStringLiteral("hazeStand")), QStringLiteral("0")); }},
    };
    const std::vector<Case> all = cases();
    for (const Pair& p : pairs) {
        const Case& kept = all[p.kept];
        const Case& writer = all[p.writer];
        SCOPED_TRACE(std::string(kept.what) + " kept, " + writer.what + " writes");
        {
            frametest::UserWhoMayNotWrite user(home.path(), {docs.path(), runtime.path()});
            if (!user.Active())
                GTEST_SKIP() << user.why.toStdString();
            const qsizetype before = AuditLines().size();
            kept.ok(p.keptChoice);
            EXPECT_EQ(AuditLinesFrom(before).count(Res(291)), 0);
        }
        // The file can be written again.
        const qsizetype before = AuditLines().size();
        writer.ok(p.writerChoice);
        EXPECT_EQ(AuditLinesFrom(before).count(Res(291)), 1);
        p.expectInFile();
        kept.expectInForce(p.keptChoice);
        writer.expectInForce(p.writerChoice);
    }
}

// New reads the settings files again: what the files could not take is
// read over them.
TEST_F(SettingsInForceTest, WhatWasChosenStaysInForceThroughNew)
{
    runCases(0, true);
    frametest::UserWhoMayNotWrite user(home.path(), {docs.path(), runtime.path()});
    if (!user.Active())
        GTEST_SKIP() << user.why.toStdString();
    runCases(1, false);
    frame->OnNew();
    for (const Case& c : cases()) {
        SCOPED_TRACE(std::string(c.what) + ", after New");
        c.expectInForce(1);
    }
}

} // namespace
