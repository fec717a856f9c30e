/*
 * Sets up, for each test, a temporary program folder whose resources folder holds a copy of the
 * built standard-database template, with an empty data folder beside it. It then points the
 * program folder there, loads the string tables from the source tree, resets the record context
 * and gives the test its own writable copy of the template as dbPath. Prompts go to scripted
 * answers for as long as the fixture lives. The static helpers open their own CDbConnection, so a
 * test can change or read the file without going through the store the dialogs use.
 */
#pragma once
// A program folder with the standard-database template and a fresh copy of
// it, string tables of the source tree and scripted prompts.

#include "AppPaths.h"
#include "Color.h"
#include "Database.h"
#include "Prompt.h"
#include "RecordContext.h"
#include "../default_record_context.h"
#include "StringTable.h"
#include "../app/test_support.h"
#include "../scoped_env.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace stddbtest {

using testsupport::EnsureApplication;

inline QString TemplatePath()
{
    // ORVELA_BINARY_DIR is a string literal joined to the suffix at compile time, so the
    // template's location is fixed when the tests are built.
    return QStringLiteral(ORVELA_BINARY_DIR "/resources/stddatabase.mdb");
}

// A spectral record: SCI k + offset, SCE k / 2 + offset, reference readings
// 90 + k / 10.
inline std::unique_ptr<CColor> MakeSpectral(const QString& name, int testMode, float offset = 10.0f)
{
    // Both arrays are sized kSpectrumSlots and zeroed, but only the first kSpectrumPoints entries
    // are filled, so any further slots stay zero. For example, with offset 10, point 4 gives SCI
    // 14 and SCE 12.
    float sci[kSpectrumSlots] = {}, sce[kSpectrumSlots] = {};
    for (int k = 0; k < kSpectrumPoints; ++k) {
        sci[k] = offset + float(k);
        sce[k] = offset + float(k) / 2.0f;
    }
    auto c = std::make_unique<CColor>(sci, sce, testMode, 0, 4, nullptr, 0);
    c->m_strName = name;
    for (int k = 0; k < kSpectrumPoints; ++k) {
        c->m_fRefSci[k] = 90.0f + float(k) / 10.0f;
        c->m_fRefSce[k] = 80.0f + float(k) / 10.0f;
    }
    return c;
}

class StdDbFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("resources")));
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("data")));
        // The template also goes into resources/ under the program folder, so code that looks for
        // it there finds the same file the tests copy.
        ASSERT_TRUE(QFile::copy(TemplatePath(), home.filePath(QStringLiteral("resources/stddatabase.mdb"))));
        programFolder.Set(home.path());
        ASSERT_TRUE(LoadStringTables(QStringLiteral(ORVELA_SOURCE_DIR "/resources/strings"), 0));
        RestoreDefaultRecordContext();
        // This must come after programFolder.Set, because the database is made from the template
        // as a file inside the test's home.
        dbPath = NewDatabase(QStringLiteral("db.mdb"));
    }
    void TearDown() override
    {
        programFolder.Restore();
        RestoreDefaultRecordContext();
    }

    // A copy of the template in the test folder.
    QString NewDatabase(const QString& name)
    {
        const QString p = home.filePath(name);
        // QFile::copy does not overwrite an existing file, so the target is removed first; calling
        // NewDatabase twice with one name gives a fresh copy each time.
        QFile::remove(p);
        EXPECT_TRUE(QFile::copy(TemplatePath(), p));
        // The copy is made owner read-write, so the store can change it whatever permissions the
        // template has.
        QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner);
        return p;
    }

    // A file with the header of an Access database ("Standard Jet DB" or
    // "Standard ACE DB").
    QString AccessFile(const char* kind = "Standard Jet DB")
    {
        QByteArray head(512, '\0');
        // Fifteen bytes at offset 4 are replaced by the kind, and both kinds named above are 15
        // characters long. The other bytes of the 512 stay zero.
        head.replace(4, 15, kind);
        const QString p = home.filePath(QStringLiteral("access.mdb"));
        EXPECT_TRUE(testsupport::WriteAll(p, head));
        return p;
    }

    // Runs statements on a database outside the store.
    static void Sql(const QString& path, const QStringList& statements)
    {
        CDbConnection c;
        QString error;
        // An ASSERT inside a void helper only returns from the helper, so statements after the
        // first failing one are not run.
        ASSERT_TRUE(c.Open(path, &error)) << error.toStdString();
        for (const QString& s : statements)
            ASSERT_TRUE(c.Execute(s, {}, &error)) << s.toStdString() << ": " << error.toStdString();
    }
    static CDbRecordset Rows(const QString& path, const QString& query)
    {
        CDbConnection c;
        CDbRecordset rs;
        QString error;
        EXPECT_TRUE(c.Open(path, &error)) << error.toStdString();
        EXPECT_TRUE(c.Query(query, {}, rs, &error)) << error.toStdString();
        return rs;
    }
    static QStringList Names(const QString& path)
    {
        // Ordering by ID gives insertion order. A null name is listed as "<null>", so it can't be
        // mistaken for an empty name.
        CDbRecordset rs = Rows(path, QStringLiteral("SELECT name FROM database1 ORDER BY ID"));
        QStringList names;
        for (; !rs.IsEOF(); rs.MoveNext())
            names << (rs.Value(0).isNull() ? QStringLiteral("<null>") : rs.Value(0).toString());
        return names;
    }

    QTemporaryDir home;
    ScopedProgramFolder programFolder;
    QString dbPath;
    ScriptedPrompts prompts;
    // Being declared after prompts, the scope is built after it and destroyed before it, so the
    // service never points at a destroyed object.
    ScopedPromptService scoped{&prompts};
};

} // namespace stddbtest
