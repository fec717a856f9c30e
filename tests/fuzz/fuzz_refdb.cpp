// The reference-colour database: any file, SQLite or not, damaged or not.
#include "FuzzMain.h"

#include "AppPaths.h"
#include "RecordContext.h"
#include "ReferenceColors.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <array>

using namespace Qt::StringLiterals;

// Seeds are made only when ORVELA_FUZZ_SEEDS is set: SQLite files with typed columns, untyped
// columns, database1 as a view over another table, and a remark computed from another column, each
// holding rows of normal numbers, a NULL, text, a blob and ±1e308.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::EnsureCoreApplication();
    if (qEnvironmentVariableIsEmpty("ORVELA_FUZZ_SEEDS"))
        return 0;
    std::vector<QByteArray> seeds;
    const char* schemas[] = {
        "CREATE TABLE database1 (X_L REAL, Y_a REAL, Z_b REAL, remark TEXT)",
        "CREATE TABLE database1 (X_L, Y_a, Z_b, remark)",
        "CREATE TABLE t (X_L, Y_a, Z_b, remark); CREATE VIEW database1 AS SELECT * FROM t",
        "CREATE TABLE database1 (X_L, Y_a, Z_b, r, remark AS (hex(r)))",
    };
    int n = 0;
    for (const char* schema : schemas) {
        const QString path = fuzz::ScratchPath(QStringLiteral("seed-%1.db").arg(n++));
        QFile::remove(path);
        {
            // The path also names the connection. The inner block ends the query and the database
            // object before removeDatabase, which needs that connection no longer in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), path);
            db.setDatabaseName(path);
            db.open();
            QSqlQuery q(db);
            // The schema is split at ';' and each statement runs on its own; a failing statement
            // is ignored.
            for (const QString& statement : QString::fromLatin1(schema).split(u';'))
                q.exec(statement);
            // When database1 is a view, the rows go into its table t.
            const QString table = QString::fromLatin1(schema).contains(u"VIEW"_s) ? QStringLiteral("t") : QStringLiteral("database1");
            q.exec(QStringLiteral("INSERT INTO %1 (X_L, Y_a, Z_b) VALUES (50.5, 1.25, -3), (NULL, 'x', X'00ff'),"
                                  " (1e308, -1e308, 0)").arg(table));
            db.close();
        }
        QSqlDatabase::removeDatabase(path);
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            seeds.push_back(f.readAll());
        QFile::remove(path);
    }
    fuzz::WriteSeedsIfAsked(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes are laid where the program looks for its reference database.
    static const QString path = [] {
        // Runs once: a temporary home set through ORVELA_HOME holds the resources folder, and the
        // static directory lives as long as the process.
        static QTemporaryDir home;
        qputenv("ORVELA_HOME", QFile::encodeName(home.path()));
        QDir().mkpath(ResourcesFolder());
        return ReferenceDatabasePath();
    }();
    fuzz::Check(fuzz::WriteFile(path, fuzz::Bytes(data, size)));
    // A file that does not open skips the read but is still closed.
    if (OpenReferenceDatabase()) {
        std::array<RefColorEntry, kRefColorCount> entries{};
        // A marker in entry 5 shows whether a failed read wrote into the array.
        entries[5].m_fL = 9.0f;
        const std::array<RefColorEntry, kRefColorCount> before = entries;
        const int n = ReadReferenceColors(entries.data(), kRefColorCount);
        // The result is -1 on failure or a count from 0 up to kRefColorCount.
        fuzz::Check(n >= -1 && n <= kRefColorCount);
        // On failure, entry 5 must keep its marker and its empty name.
        if (n < 0)
            fuzz::Check(entries[5].m_fL == before[5].m_fL && entries[5].m_strName == before[5].m_strName);
    }
    CloseReferenceDatabase();
    return 0;
}
