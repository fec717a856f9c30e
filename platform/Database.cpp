#include "Database.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString errorText(const QSqlError& e)
{
    const QString db = e.databaseText().trimmed();
    return db.isEmpty() ? e.text().trimmed() : db;
}

QString newConnectionName(const QString& prefix)
{
    static QAtomicInt counter;
    return QStringLiteral("%1-%2").arg(prefix).arg(counter.fetchAndAddRelaxed(1) + 1);
}

// Runs a prepared statement with its values bound in order.
bool runQuery(QSqlQuery& q, const QString& sql, const QVariantList& values, QString* error)
{
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        setError(error, errorText(q.lastError()));
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec()) {
        setError(error, errorText(q.lastError()));
        return false;
    }
    return true;
}

} // namespace

// --- CDbRecordset -------------------------------------------------------------

int CDbRecordset::ColumnIndex(const QString& name) const
{
    return m_index.value(name.toLower(), -1);
}

QVariant CDbRecordset::Value(const QString& name, bool* ok) const
{
    const int c = ColumnIndex(name);
    const bool good = c >= 0 && !IsEOF();
    if (ok)
        *ok = good;
    return good ? m_rows[m_pos][c] : QVariant();
}

QVariant CDbRecordset::Value(int column) const
{
    if (IsEOF() || column < 0 || column >= m_columns.size())
        return QVariant();
    return m_rows[m_pos][column];
}

void CDbRecordset::Clear()
{
    m_columns.clear();
    m_index.clear();
    m_rows.clear();
    m_pos = 0;
}

// --- checks ---------------------------------------------------------------------

bool IsSqliteFile(const QString& path, QString* error)
{
    QFile f(path);
    if (!QFileInfo(path).isFile()) {
        setError(error, QStringLiteral("%1: the file does not exist").arg(path));
        return false;
    }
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

QString SqliteFileUri(const QString& path, bool readOnly)
{
    const QByteArray utf8 = QFileInfo(path).absoluteFilePath().toUtf8();
    QByteArray uri = "file:";
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/'
            || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += char(c);
        } else {
            static const char hex[] = "0123456789ABCDEF";
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    uri += readOnly ? "?mode=ro" : "?mode=rw";
    return QString::fromLatin1(uri);
}

bool CheckStoredTable(QSqlDatabase& db, const QString& table, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Views and virtual tables have no pages of their own (root page 0).
    q.prepare(QStringLiteral("SELECT type, rootpage FROM sqlite_master WHERE name = ? COLLATE NOCASE"));
    q.addBindValue(table);
    if (!q.exec()) {
        setError(error, errorText(q.lastError()));
        return false;
    }
    if (!q.next()) {
        setError(error, QStringLiteral("no table %1").arg(table));
        return false;
    }
    if (q.value(0).toString() != QLatin1String("table") || q.value(1).toLongLong() <= 0) {
        setError(error, QStringLiteral("%1 is not a stored table").arg(table));
        return false;
    }
    // Column 6 of table_xinfo ("hidden") is 2 or 3 for a computed column.
    QString quoted = table;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    if (!q.exec(QStringLiteral("PRAGMA table_xinfo(\"%1\")").arg(quoted))) {
        setError(error, errorText(q.lastError()));
        return false;
    }
    while (q.next()) {
        if (q.value(6).toInt() >= 2) {
            setError(error, QStringLiteral("%1 has a computed column (%2)").arg(table, q.value(1).toString()));
            return false;
        }
    }
    return true;
}

// --- CDbConnection ----------------------------------------------------------------

CDbConnection::~CDbConnection()
{
    Close();
}

QSqlDatabase CDbConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool CDbConnection::Open(const QString& path, QString* error, OpenMode mode)
{
    Close();
    if (!IsSqliteFile(path, error))
        return false;
    const QString name = newConnectionName(m_prefix);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(SqliteFileUri(path, mode == ReadOnly));
        QString options = QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000");
        if (mode == ReadOnly)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        db.setConnectOptions(options);
        if (!db.open()) {
            setError(error, QStringLiteral("%1: %2").arg(path, errorText(db.lastError())));
        } else {
            QSqlQuery q(db);
            // Reading the schema proves the file is a database, not only its
            // header.
            if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
                setError(error, QStringLiteral("%1: %2").arg(path, errorText(q.lastError())));
            else if (mode == ReadWrite && !q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")))
                setError(error, QStringLiteral("%1: %2").arg(path, errorText(q.lastError())));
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
    m_name = name;
    m_path = path;
    return true;
}

void CDbConnection::Close()
{
    if (m_name.isEmpty())
        return;
    {
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
    m_path.clear();
}

bool CDbConnection::IsOpen() const
{
    return !m_name.isEmpty() && database().isOpen();
}

bool CDbConnection::requireOpen(QString* error) const
{
    if (IsOpen())
        return true;
    setError(error, QStringLiteral("the database is not open"));
    return false;
}

bool CDbConnection::Execute(const QString& sql, const QVariantList& values, QString* error,
                            int* rowsAffected)
{
    if (!requireOpen(error))
        return false;
    QSqlQuery q(database());
    if (!runQuery(q, sql, values, error))
        return false;
    if (rowsAffected)
        *rowsAffected = q.numRowsAffected();
    return true;
}

bool CDbConnection::ExecuteEach(const QString& sql, int count,
                                const std::function<void(int, QVariantList&)>& fill, QString* error)
{
    if (!requireOpen(error))
        return false;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        setError(error, errorText(q.lastError()));
        return false;
    }
    QVariantList values;
    for (int i = 0; i < count; ++i) {
        values.clear();
        fill(i, values);
        for (int v = 0; v < values.size(); ++v)
            q.bindValue(v, values[v]);
        if (!q.exec()) {
            setError(error, errorText(q.lastError()));
            return false;
        }
    }
    return true;
}

bool CDbConnection::Query(const QString& sql, const QVariantList& values, CDbRecordset& rs,
                          QString* error)
{
    rs.Clear();
    if (!requireOpen(error))
        return false;
    QSqlQuery q(database());
    if (!runQuery(q, sql, values, error))
        return false;
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    for (int c = 0; c < n; ++c) {
        rs.m_columns << rec.fieldName(c);
        rs.m_index.insert(rec.fieldName(c).toLower(), c);
    }
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int c = 0; c < n; ++c)
            row << q.value(c);
        rs.m_rows.push_back(std::move(row));
    }
    if (q.lastError().isValid()) {
        setError(error, errorText(q.lastError()));
        rs.Clear();
        return false;
    }
    return true;
}

bool CDbConnection::QueryValue(const QString& sql, const QVariantList& values, QVariant& value,
                               QString* error)
{
    value = QVariant();
    if (!requireOpen(error))
        return false;
    QSqlQuery q(database());
    if (!runQuery(q, sql, values, error))
        return false;
    if (q.next())
        value = q.value(0);
    if (q.lastError().isValid()) {
        setError(error, errorText(q.lastError()));
        return false;
    }
    return true;
}

bool CDbConnection::CheckStoredTable(const QString& table, QString* error)
{
    if (!requireOpen(error))
        return false;
    QSqlDatabase db = database();
    return ::CheckStoredTable(db, table, error);
}

bool CDbConnection::BeginTransaction(QString* error)
{
    return Execute(QStringLiteral("BEGIN IMMEDIATE"), {}, error);
}

bool CDbConnection::Commit(QString* error)
{
    return Execute(QStringLiteral("COMMIT"), {}, error);
}

bool CDbConnection::Rollback(QString* error)
{
    return Execute(QStringLiteral("ROLLBACK"), {}, error);
}

// --- CDbTransaction -----------------------------------------------------------------

CDbTransaction::~CDbTransaction()
{
    Rollback();
}

bool CDbTransaction::Begin(QString* error)
{
    m_active = m_connection.BeginTransaction(error);
    return m_active;
}

bool CDbTransaction::Commit(QString* error)
{
    if (!m_active) {
        setError(error, QStringLiteral("no transaction"));
        return false;
    }
    if (!m_connection.Commit(error))
        return false;  // still active: the destructor rolls back
    m_active = false;
    return true;
}

void CDbTransaction::Rollback()
{
    if (m_active)
        m_connection.Rollback();
    m_active = false;
}
