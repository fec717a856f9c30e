/*
 * Keeps one read-only SQLite connection to the reference colour database and reads its database1
 * table into a caller's array. The connection is known only by a name held in a function-local
 * static, which is empty while nothing is open. Opening first closes any earlier connection,
 * checks the file, opens it read-only and probes the four columns before publishing the name; a
 * failed open removes the new connection again. Reading needs an open connection and returns the
 * row count or -1, with a text through the optional error pointer.
 */
#include "ReferenceColors.h"

#include "AppPaths.h"
#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "RecordContext.h"
#include "StringTable.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <vector>

namespace {

QString& connectionName()
{
    static QString name;
    return name;
}

QString newConnectionName()
{
    static QAtomicInt counter;
    // Each open gets a new name, so a removed connection never clashes with the next one; the
    // first call gives suffix 1.
    return QStringLiteral("orvela-reference-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

QString ReferenceDatabasePath()
{
    return ResourcesFolder() + QStringLiteral("DatabaseII.mdb");
}

bool OpenReferenceDatabaseFile(const QString& path, QString* error)
{
    // Closing first means a failed open leaves nothing open, even a connection that worked before.
    CloseReferenceDatabase();
    if (!QFileInfo(path).isFile()) {
        setError(error, QStringLiteral("%1 does not exist").arg(path));
        return false;
    }
    if (!IsSqliteFile(path, error))
        return false;

    const QString name = newConnectionName();
    bool ok = false;
    {
        // db lives in this inner block so that no handle to the connection is still alive when
        // removeDatabase runs below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            setError(error, db.lastError().text());
        } else if (CheckStoredTable(db, QStringLiteral("database1"), error)) {
            QSqlQuery probe(db);
            // The probe refuses a file whose table lacks any of the four columns that
            // ReadReferenceColors reads later.
            if (!probe.exec(QStringLiteral("SELECT X_L, Y_a, Z_b, remark FROM database1 LIMIT 1")))
                setError(error, probe.lastError().text());
            else
                ok = true;
        }
        if (!ok)
            db.close();
    }
    if (!ok) {
        QSqlDatabase::removeDatabase(name);
        return false;
    }
    connectionName() = name;
    return true;
}

bool OpenReferenceDatabase(QString* error)
{
    return OpenReferenceDatabaseFile(ReferenceDatabasePath(), error);
}

bool OpenReferenceDatabaseAtStartup()
{
    QString error;
    if (OpenReferenceDatabase(&error))
        return true;
    qWarning("reference database: %s", qPrintable(error));
    AfxMessageBox(LoadResString(IDS_DB_CONNECT_ERROR));
    return false;
}

void CloseReferenceDatabase()
{
    QString& name = connectionName();
    if (name.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    name.clear();
}

bool IsReferenceDatabaseOpen()
{
    return !connectionName().isEmpty() && QSqlDatabase::database(connectionName(), false).isOpen();
}

int ReadReferenceColors(RefColorEntry* entries, int capacity, QString* error)
{
    if (!IsReferenceDatabaseOpen()) {
        setError(error, QStringLiteral("the reference database is not open"));
        return -1;
    }
    QSqlQuery query(QSqlDatabase::database(connectionName(), false));
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT X_L, Y_a, Z_b, remark FROM database1"))) {
        setError(error, query.lastError().text());
        return -1;
    }
    // Read into copies first: a query that fails half-way changes nothing.
    std::vector<RefColorEntry> read(entries, entries + std::max(capacity, 0));
    // read starts as a copy of entries, so a NULL value column keeps that entry's old number; a
    // negative capacity gives an empty buffer and a result of 0.
    int n = 0;
    while (n < capacity && query.next()) {
        RefColorEntry& e = read[size_t(n)];
        float* const members[3] = {&e.m_fL, &e.m_fA, &e.m_fB};
        for (int c = 0; c < 3; ++c) {
            const QVariant v = query.value(c);
            if (!v.isNull())
                *members[c] = float(v.toDouble());
        }
        const QVariant name = query.value(3);
        e.m_strName = name.isNull() ? QString() : name.toString();
        ++n;
    }
    // A failure during the row walk returns -1 and leaves entries unchanged.
    if (query.lastError().isValid()) {
        setError(error, query.lastError().text());
        return -1;
    }
    // Only the first n entries are written; with capacity 5 and 3 rows, entries 3 and 4 keep their
    // contents.
    std::copy(read.begin(), read.begin() + n, entries);
    return n;
}
