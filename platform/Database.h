#pragma once
// Database files through Qt Sql's SQLite driver, in the roles of a
// connection and a recordset.
//
// - A connection opens existing files only: a path that does not exist, that
//   is an Access file or anything else but an SQLite file is refused with a
//   clear text, never created. Each open gets a connection name of its own.
//   Its statements run on the engine's handle of that connection.
// - Every value goes into a statement as a bound value; a null QString is
//   NULL. Text comes back as stored, a leading U+FEFF or U+FFFE included.
// - A statement text holds one statement, with as many "?" as values given;
//   every call that runs SQL makes these checks alike (CDbStatementCore).
// - CDbTransaction makes several statements one change: rolled back unless
//   committed.
// - Every call answers success; the error text goes to the caller, and the
//   connection tells what kind of failure it was (LastFailure).
// - A file that another program holds locked is waited for (five seconds
//   unless set otherwise); while the wait lasts the busy cursor shows.
// - The journal mode of a file is left as the file has it.
//
// User-interface thread only (one connection is used by one thread).

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

class QSqlDatabase;

// What kind of failure the last failed call met.
enum class DbFailure {
    None,
    Busy,         // the file is locked by another connection or program
    NotDatabase,  // not an SQLite file, or without the expected table or columns
    Damaged,      // the file is an SQLite file but damaged
    Other
};

class CDbConnection;
struct sqlite3;
struct sqlite3_stmt;

// One statement on the engine: the core under every call that runs SQL
// (Execute, ExecuteEach, Query, QueryValue, CDbStatement, CDbCursor), so that
// all of them make the same checks and answer the same texts:
// - the text holds one statement ("Unable to execute multiple statements at
//   a time") and not none ("No query");
// - the values are as many as the statement's parameters ("Parameter count
//   mismatch"), bound in order.
// Its connection knows it while it is prepared and finalizes it on Close();
// a statement so ended answers "the database is not open" from then on, also
// after its connection opened again.
class CDbStatementCore
{
public:
    CDbStatementCore() = default;
    ~CDbStatementCore();
    CDbStatementCore(const CDbStatementCore&) = delete;
    CDbStatementCore& operator=(const CDbStatementCore&) = delete;

    bool Prepare(CDbConnection& connection, const QString& sql);
    // Binds the values to a statement set back to its start; no step.
    bool Bind(const QVariantList& values);
    // Takes the next step: true with a row (HasRow) or at the end.
    bool Step();
    // Binds the values and takes the first step.
    bool Run(const QVariantList& values) { return Bind(values) && Step(); }
    // Sets the statement back to its start (the locks of its run go).
    void Reset();
    // Ends the statement.
    void Finalize();

    bool IsPrepared() const { return m_stmt != nullptr; }
    // True when the connection's Close() ended the statement.
    bool WasClosed() const { return m_closed; }
    // The connection the statement is prepared on; null when it is not.
    CDbConnection* Connection() const { return m_connection; }
    bool HasRow() const { return m_row; }
    sqlite3_stmt* Handle() const { return m_stmt; }
    // The failure of the last call.
    const QString& ErrorText() const { return m_error; }
    DbFailure Failure() const { return m_failure; }

private:
    friend class CDbConnection;
    // The connection closes: the statement ends for good.
    void ConnectionClosed();
    bool failed(const QString& text, int code);
    bool notPrepared();

    CDbConnection* m_connection = nullptr;  // while prepared
    sqlite3_stmt* m_stmt = nullptr;
    bool m_row = false;
    bool m_closed = false;  // ended by its connection's Close()
    QString m_error;
    DbFailure m_failure = DbFailure::None;
};

// The rows of one query read one at a time (forward only): nothing of the
// result is held but the current row, and only the values asked for are
// read from it.
class CDbCursor
{
public:
    CDbCursor() = default;
    CDbCursor(const CDbCursor&) = delete;
    CDbCursor& operator=(const CDbCursor&) = delete;

    // Moves to the next row; false at the end or on an error (Error()), also
    // when the connection was closed under the cursor.
    bool Next();
    QVariant Value(int column) const;
    // The value as a number, as Value(column).toDouble() gives it (0 for
    // NULL), read without a QVariant for stored numbers.
    double Number(int column) const;
    int ColumnIndex(const QString& name) const;
    const QStringList& Columns() const { return m_columns; }
    // The error that ended the rows early; empty at a plain end.
    QString Error() const { return m_error; }
    DbFailure Failure() const { return m_failure; }
    // Ends the statement (its locks go with it).
    void Finish() { m_statement.Finalize(); }

private:
    friend class CDbConnection;
    // Stepped directly: no row is copied but the values asked for.
    CDbStatementCore m_statement;
    QStringList m_columns;
    QString m_error;
    DbFailure m_failure = DbFailure::None;
};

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

// One statement prepared once and run for many rows of values.
class CDbStatement
{
public:
    CDbStatement() = default;
    CDbStatement(const CDbStatement&) = delete;
    CDbStatement& operator=(const CDbStatement&) = delete;

    bool Prepare(CDbConnection& connection, const QString& sql, QString* error);
    // Binds the values in order and runs the statement.
    bool Run(const QVariantList& values, QString* error);

private:
    CDbStatementCore m_statement;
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
    // Closes the file. Statements and cursors still prepared on the
    // connection end here, so that the file is let go whatever is alive.
    void Close();
    bool IsOpen() const;
    QString Path() const { return m_path; }
    // The connection's name in QSqlDatabase (empty while closed); a seam for
    // tests, which check that every open gets a name of its own.
    QString ConnectionName() const { return m_name; }

    // Runs a statement with bound values (positional "?").
    bool Execute(const QString& sql, const QVariantList& values, QString* error,
                 int* rowsAffected = nullptr);
    // Runs a statement prepared once for each of count rows of values;
    // fill(i, values) gives the values of row i. Stops at the first error.
    bool ExecuteEach(const QString& sql, int count,
                     const std::function<void(int, QVariantList&)>& fill, QString* error);
    // Runs a query and leaves its rows to be read one at a time.
    bool OpenCursor(const QString& sql, const QVariantList& values, CDbCursor& cursor, QString* error);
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

    // The kind of the last failure of this connection (None after a call
    // that succeeded).
    DbFailure LastFailure() const { return m_failure; }

    // Seams for tests. How long a locked file is waited for, in
    // milliseconds (5000 unless set); for connections opened afterwards.
    // Tests shorten it; the program never sets it.
    static void SetBusyTimeout(int milliseconds);
    static int BusyTimeout();
    // How many waits for a locked file have shown the busy cursor so far.
    static int BusyWaitCount();

private:
    friend class CDbStatement;
    friend class CDbStatementCore;
    QSqlDatabase database() const;
    bool requireOpen(QString* error);
    bool fail(QString* error, const QString& text, DbFailure failure);
    bool fail(QString* error, const CDbStatementCore& statement);

    QString m_prefix;
    QString m_name;
    QString m_path;
    sqlite3* m_db = nullptr;  // the engine's handle while open
    // The statements prepared on the connection, ended by Close().
    std::vector<CDbStatementCore*> m_statements;
    DbFailure m_failure = DbFailure::None;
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

// True when both paths name the same existing file (symbolic links and hard
// links followed).
bool IsSameFile(const QString& a, const QString& b);

// Checks the first bytes of a file: true for an SQLite file; otherwise error
// says whether it is an Access database, something else or unreadable.
bool IsSqliteFile(const QString& path, QString* error);

// The file: URI of a local path with every special character escaped.
QString SqliteFileUri(const QString& path, bool readOnly);
