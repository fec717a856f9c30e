#pragma once
// The standard-database dialogs on a remembered database, with their audit
// log in a test folder and a result list of the test's captions.

#include "stddb_fixture.h"

#include "AnsiCodec.h"
#include "AuditLog.h"
#include "MyListCtrl.h"
#include "StdDatabaseOperateDlg.h"
#include "StdDbViewAccess.h"

#include <QFileInfo>

namespace stddbtest {

// A result list with these captions from column 4 on.
struct CaptionsView : IStdDbViewAccess
{
    QStringList captions;
    QStringList ResultColumnCaptions() const override { return captions; }
};

class ExtrasFixture : public StdDbFixture
{
protected:
    void SetUp() override
    {
        StdDbFixture::SetUp();
        documentsFolder.Set(docs.path());
        CStdDatabaseOperateDlg::SetContextMenuEnabled(false);
        SetStdDbViewAccess(&ViewAccess());
    }
    void TearDown() override
    {
        SetStdDbViewAccess(nullptr);
        documentsFolder.Restore();
        StdDbFixture::TearDown();
    }
    void Remember(const QString& path)
    {
        CStdRecordStore s;
        s.m_strDatabasePath = path;
        s.m_strDatabaseFile = QFileInfo(path).fileName();
        ASSERT_TRUE(s.SaveInitParameters());
    }
    // The result list the dialogs see.
    virtual IStdDbViewAccess& ViewAccess() { return resultList; }
    // Stores the records in the test's database (in this order).
    void StoreRecords(const std::vector<CColor*>& records)
    {
        CStdRecordStore s;
        s.m_strDatabasePath = dbPath;
        s.OpenDatabase();
        for (CColor* c : records)
            ASSERT_TRUE(s.AddRecord(c));
    }
    QStringList Messages() const
    {
        const std::vector<QString> texts = prompts.MessageTexts();
        return QStringList(texts.begin(), texts.end());
    }
    QString AuditLog() const
    {
        QFile f(GetLogFolder() + GetLogFileName());
        return f.open(QIODevice::ReadOnly) ? AnsiDecode(f.readAll()) : QString();
    }

    QTemporaryDir docs;
    ScopedDocumentsFolder documentsFolder;
    CaptionsView resultList;
};

// An entered L*a*b* record.
inline std::unique_ptr<CColor> MakeLab(const QString& name, float l, float a, float b)
{
    auto c = std::make_unique<CColor>(l, a, b, 1, 0, 4, nullptr, 0);
    c->m_strName = name;
    return c;
}

} // namespace stddbtest
