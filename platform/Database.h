#pragma once
// Database files through Qt Sql's SQLite driver, in the roles of a
// connection and a recordset.
//
// - A connection opens existing files only: a path that does not exist, that
//   is an Access file or anything else but an SQLite file is refused with a
//   clear text, never created. Each open gets a connection name of its own.
// - Every value goes into a statement as a bound value.
// - CDbTransaction makes several statements one change: rolled back unless
//   committed.
// - Every call answers success; the error text goes to the caller.
//
// User-interface thread only (one connection is used by one thread).

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <vector>

class QSqlDatabase;

// The rows of one query, held in memory, with a cursor over them.
class CDbRecordset
{
public:
    CDbRecordset() = default;

    // True right after a query that found no row.
    bool IsBOF() const { return m_rows.empty(); }
    bool IsEOF() const { return m_pos >= m_rows.size(); }
    void MoveFirst() { m_pos = 0; }
    void MoveNext() { if (m_pos < m_rows.size()) ++m_pos; }
    int RecordCount() const { return int(m_rows.size()); }
    int Position() const { return int(m_pos); }

    // Columns of the result, as the statement named them.
    const QStringList& Columns() const { return m_columns; }
    // The column's index by name without regard to case; -1 when absent.
    int ColumnIndex(const QString& name) const;
    bool HasColumn(const QString& name) const { return ColumnIndex(name) >= 0; }

    // The value of a column of the current row; a NULL cell is a null
    // QVariant (isNull()). ok (when given) is false for an unknown column or
    // a cursor at the end, and the result is then invalid.
    QVariant Value(const QString& name, bool* ok = nullptr) const;
    QVariant Value(int column) const;
    const QVariantList& Row() const { return m_rows[m_pos]; }
    const QVariantList& RowAt(int i) const { return m_rows[size_t(i)]; }

    void Clear();

private:
    friend class CDbConnection;
    QStringList m_columns;
    QHash<QString, int> m_index;  // lower-case name -> column
    std::vector<QVariantList> m_rows;
    size_t m_pos = 0;
};

class CDbConnection
{
public:
    enum OpenMode { ReadWrite, ReadOnly };

    // Connection names are the prefix followed by a running number.
    explicit CDbConnection(const QString& namePrefix = QStringLiteral("orvela-db"))
        : m_prefix(namePrefix) {}
    ~CDbConnection();
    CDbConnection(const CDbConnection&) = delete;
    CDbConnection& operator=(const CDbConnection&) = delete;

    // Opens an existing SQLite file (closing what was open). The path is
    // handed over as a file: URI, so "#" or "?" in it never name another
    // file. A busy file is waited for a few seconds; the rollback journal
    // is a separate file removed after each change, so a copy of the
    // database file alone is always whole.
    bool Open(const QString& path, QString* error, OpenMode mode = ReadWrite);
    void Close();
    bool IsOpen() const;
    QString Path() const { return m_path; }
    // The connection's name in QSqlDatabase (empty while closed).
    QString ConnectionName() const { return m_name; }

    // Runs a statement with bound values (positional "?").
    bool Execute(const QString& sql, const QVariantList& values, QString* error,
                 int* rowsAffected = nullptr);
    // Runs a statement prepared once for each of count rows of values;
    // fill(i, values) gives the values of row i. Stops at the first error.
    bool ExecuteEach(const QString& sql, int count,
                     const std::function<void(int, QVariantList&)>& fill, QString* error);
    // Runs a query and reads all its rows into rs.
    bool Query(const QString& sql, const QVariantList& values, CDbRecordset& rs, QString* error);
    // The first column of the first row (null when there is none).
    bool QueryValue(const QString& sql, const QVariantList& values, QVariant& value, QString* error);

    // Refuses a table that is not a stored table of this name, or that has a
    // computed column: such a table would run SQL chosen by the file on every
    // read.
    bool CheckStoredTable(const QString& table, QString* error);

    bool BeginTransaction(QString* error);
    bool Commit(QString* error);
    bool Rollback(QString* error = nullptr);

private:
    QSqlDatabase database() const;
    bool requireOpen(QString* error) const;

    QString m_prefix;
    QString m_name;
    QString m_path;
};

// Several statements as one change: Begin, then Commit; a scope left without
// Commit rolls back.
class CDbTransaction
{
public:
    explicit CDbTransaction(CDbConnection& connection) : m_connection(connection) {}
    ~CDbTransaction();
    CDbTransaction(const CDbTransaction&) = delete;
    CDbTransaction& operator=(const CDbTransaction&) = delete;

    bool Begin(QString* error);
    bool Commit(QString* error);
    void Rollback();

private:
    CDbConnection& m_connection;
    bool m_active = false;
};

// Checks the first bytes of a file: true for an SQLite file; otherwise error
// says whether it is an Access database, something else or unreadable.
bool IsSqliteFile(const QString& path, QString* error);

// The file: URI of a local path with every special character escaped.
QString SqliteFileUri(const QString& path, bool readOnly);

// The same check on a QSqlDatabase of the caller's.
bool CheckStoredTable(QSqlDatabase& db, const QString& table, QString* error);
