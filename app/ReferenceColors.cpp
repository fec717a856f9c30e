#include "ReferenceColors.h"

#include "AppPaths.h"
#include "Language.h"
#include "Prompt.h"
#include "RecordContext.h"
#include "StringTable.h"

#include <QAtomicInt>
#include <QFile>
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
    return QStringLiteral("orvela-reference-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// The first bytes tell an SQLite file from anything else (an Access file
// among them).
bool looksLikeSqlite(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("%1: %2").arg(path, f.errorString()));
        return false;
    }
    const QByteArray head = f.read(32);
    if (head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return true;
    if (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB")
        setError(error, QStringLiteral("%1 is an Access database; an SQLite file is needed").arg(path));
    else
        setError(error, QStringLiteral("%1 is not an SQLite database").arg(path));
    return false;
}

// database1 must be a stored table. A view, a virtual table or a computed
// column would run SQL of the file's own choosing on every read: a query
// without end or an allocation of any size at start-up.
bool isStoredTable(QSqlDatabase& db, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Views and virtual tables have no pages of their own (root page 0).
    if (!q.exec(QStringLiteral("SELECT type, rootpage FROM sqlite_master WHERE name = 'database1' COLLATE NOCASE"))) {
        setError(error, q.lastError().text());
        return false;
    }
    if (!q.next()) {
        setError(error, QStringLiteral("no table database1"));
        return false;
    }
    if (q.value(0).toString() != QLatin1String("table") || q.value(1).toLongLong() <= 0) {
        setError(error, QStringLiteral("database1 is not a stored table"));
        return false;
    }
    // Column 6 of table_xinfo ("hidden") is 2 for a column computed on read.
    if (!q.exec(QStringLiteral("PRAGMA table_xinfo(database1)"))) {
        setError(error, q.lastError().text());
        return false;
    }
    while (q.next()) {
        if (q.value(6).toInt() == 2) {
            setError(error, QStringLiteral("database1 has a computed column (%1)").arg(q.value(1).toString()));
            return false;
        }
    }
    return true;
}

} // namespace

QString ReferenceDatabasePath()
{
    return ResourcesFolder() + QStringLiteral("DatabaseII.mdb");
}

bool OpenReferenceDatabaseFile(const QString& path, QString* error)
{
    CloseReferenceDatabase();
    if (!QFileInfo(path).isFile()) {
        setError(error, QStringLiteral("%1 does not exist").arg(path));
        return false;
    }
    if (!looksLikeSqlite(path, error))
        return false;

    const QString name = newConnectionName();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            setError(error, db.lastError().text());
        } else if (isStoredTable(db, error)) {
            QSqlQuery probe(db);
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
    if (query.lastError().isValid()) {
        setError(error, query.lastError().text());
        return -1;
    }
    std::copy(read.begin(), read.begin() + n, entries);
    return n;
}
