// Pictures of the dialogs for docs/: run with ORVELA_SCREENSHOTS=<folder>
// (under Xvfb for real window decorations); skipped otherwise.
#include "stddb_fixture.h"

#include "ChangeDataName.h"
#include "ColorDisplay.h"
#include "KestrelDoc.h"
#include "StandardLab.h"
#include "ModifyRemarksAndName.h"
#include "MyListCtrl.h"
#include "NewStdDatabaseDlg.h"
#include "StdDatabaseOperateDlg.h"
#include "StdDbViewAccess.h"

#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>

using namespace stddbtest;

namespace {

// Supplies seven fixed result captions through SetStdDbViewAccess, so the dialogs build their
// columns without a real view.
struct Captions : IStdDbViewAccess
{
    QStringList ResultColumnCaptions() const override
    {
        return {QStringLiteral("L*"), QStringLiteral("a*"), QStringLiteral("b*"), QStringLiteral("DE*ab"),
                QStringLiteral("400nm"), QStringLiteral("550nm"), QStringLiteral("700nm")};
    }
};

class Screenshots : public StdDbFixture {};

// Shows the widget, sizes it to its contents and processes events so it is laid out and painted
// before grab(). Hiding it afterwards keeps it out of the next picture.
void save(QWidget& w, const QString& folder, const QString& name)
{
    w.show();
    w.adjustSize();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(folder + QLatin1Char('/') + name));
    w.hide();
}

TEST_F(Screenshots, Dialogs)
{
    // Pictures are written only when the environment variable names a folder.
    const QString folder = qEnvironmentVariable("ORVELA_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "ORVELA_SCREENSHOTS not set";
    Captions captions;
    // The access points to a local object, so it is cleared at the end of the test.
    SetStdDbViewAccess(&captions);
    {
        CStdRecordStore s;
        s.m_strDatabasePath = dbPath;
        s.OpenDatabase();
        const char* names[] = {"红色标样", "Blue 2024-03", "Haze film A", "白板", "Green cap", "Target"};
        for (int i = 0; i < 6; ++i) {
            // i % 3 cycles the test modes 0, 1 and 2, and the third argument rises from 10 in
            // steps of 12.
            auto c = MakeSpectral(QString::fromUtf8(names[i]), i % 3, 10.0f + 12.0f * float(i));
            c->m_strRemark = i % 2 ? QStringLiteral("批次 %1").arg(100 + i) : QString();
            s.AddRecord(c.get());
        }
        const char* similar[] = {"浅灰 01", "浅灰 02", "Stone 7", "Ivory", "Sand B"};
        for (int i = 0; i < 5; ++i) {
            // These five records use close values, 21.0 to 27.0 in steps of 1.5, all in test mode
            // 0.
            auto c = MakeSpectral(QString::fromUtf8(similar[i]), 0, 21.0f + 1.5f * float(i));
            c->m_strRemark = QStringLiteral("批次 %1").arg(200 + i);
            s.AddRecord(c.get());
        }
        s.m_strDatabaseFile = QStringLiteral("db.mdb");
        s.SaveInitParameters();
    }
    CStdDatabaseOperateDlg dlg;
    dlg.m_bAddMode = 1;
    dlg.OnInitDialog();
    // A fixed size is used here instead of adjustSize, so the list shows its columns.
    dlg.resize(980, 560);
    dlg.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg.grab().save(folder + QStringLiteral("/stddb-dialog-228.png")));
    dlg.hide();

    CChangeDataName name;
    name.m_strName = QStringLiteral("红色标样");
    name.OnInitDialog();
    save(name, folder, QStringLiteral("stddb-dialog-230.png"));

    CModify_remarks_and_name modify(&dlg);
    // Edits the record behind list row 1.
    modify.m_pRecord = dlg.m_list->RecordOf(1);
    modify.OnInitDialog();
    save(modify, folder, QStringLiteral("stddb-dialog-167.png"));

    CNewStdDatabaseDlg create;
    create.PathEdit()->setText(QStringLiteral("/home/user/标准库/2024.mdb"));
    save(create, folder, QStringLiteral("stddb-dialog-229.png"));

    CStandardLab lab;
    lab.m_pRecord = dlg.m_list->RecordOf(0);
    lab.OnInitDialog();
    save(lab, folder, QStringLiteral("stddb-dialog-218.png"));

    CKestrelDoc doc;
    doc.m_nGyType[0] = 4;
    doc.m_pCurrentColor = MakeSpectral(QStringLiteral("Sample 3"), 0, 22.0f).release();
    CColorDisplay nearest;
    nearest.m_pDoc = &doc;
    nearest.OnInitDialog();
    nearest.resize(980, 520);
    nearest.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(nearest.grab().save(folder + QStringLiteral("/stddb-dialog-216.png")));
    nearest.hide();
    SetStdDbViewAccess(nullptr);
}

} // namespace
