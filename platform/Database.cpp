/*
 * Wraps SQLite for the program. CDbConnection opens a file through a Qt QSQLITE connection, takes
 * the engine's native handle from it and runs its own prepared statements directly on that handle.
 * CDbStatementCore owns one prepared statement and registers itself with its connection, so that
 * Close can finalize each live one. CDbCursor steps through rows one at a time, CDbRecordset holds
 * all rows of a Query, and CDbTransaction rolls back unless committed. The public calls that run
 * statements open a BusyCursorScope, and a shared busy handler waits for a locked file up to a
 * global timeout while showing a wait cursor. Failures are sorted into DbFailure kinds and kept on
 * the connection.
 */
#include "Database.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringDecoder>
#include <QThread>

#include <algorithm>
#include <utility>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// The error pointer is optional throughout; null means the caller wants no text.
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString errorText(const QSqlError& e)
{
    // The driver's engine text is preferred; Qt's general text is used when it is empty.
    const QString db = e.databaseText().trimmed();
    return db.isEmpty() ? e.text().trimmed() : db;
}

// The kind of an engine error, from its result code (extended codes carry
// the primary one in their low byte) and, for a plain error, its text.
DbFailure failureOf(int code, const QString& text)
{
    // An extended code keeps its primary code in the low byte: 5 | (2 << 8) masks to 5, which is
    // SQLITE_BUSY.
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbFailure::Busy;
    case SQLITE_CORRUPT:
        return DbFailure::Damaged;
    case SQLITE_NOTADB:
        return DbFailure::NotDatabase;
    default:
        break;
    }
    // A missing table or column counts as NotDatabase: the file opened but does not hold what the
    // statement asks for.
    if (text.contains(QLatin1String("no such column")) || text.contains(QLatin1String("no such table")))
        return DbFailure::NotDatabase;
    if (text.contains(QLatin1String("database is locked")))
        return DbFailure::Busy;
    if (text.contains(QLatin1String("malformed")))
        return DbFailure::Damaged;
    return DbFailure::Other;
}

DbFailure failureOf(const QSqlError& e)
{
    bool ok = false;
    // A native code that is not a number counts as SQLITE_OK, which leaves the classification to
    // the text alone.
    const int code = e.nativeErrorCode().toInt(&ok);
    return failureOf(ok ? code : SQLITE_OK, errorText(e));
}

// Text from the engine in UTF-16, taken unit for unit (a decoder would drop a
// leading U+FEFF).
QString engineText16(const void* text)
{
    // QString(const QChar*) reads up to the terminating zero unit, so the engine's NUL-terminated
    // UTF-16 is taken whole; a null pointer gives a null string.
    return text ? QString(static_cast<const QChar*>(text)) : QString();
}

// The engine's message for the last failure on db.
QString engineMessage(sqlite3* db)
{
    return engineText16(sqlite3_errmsg16(db)).trimmed();
}

// --- waiting for a locked file ------------------------------------------------------

int g_busyTimeout = 5000;
int g_busyWaits = 0;
int g_scopeDepth = 0;
bool g_cursorShown = false;
QElapsedTimer g_busyTimer;

// SQLite's busy handler: the first call of a wait starts its clock and shows
// the busy cursor; the wait ends when the file is free or the time is up.
int busyHandler(void*, int count)
{
    // count is zero on the first call of each wait, so the clock restarts for every new wait
    // instead of adding up across waits.
    if (count == 0) {
        g_busyTimer.start();
        // The cursor appears only in a GUI application and at most once until the outermost scope
        // ends; g_busyWaits counts only the waits that showed it.
        if (!g_cursorShown && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            g_cursorShown = true;
            ++g_busyWaits;
        }
    }
    // Example: with a timeout of 5000 and 4998 ms elapsed, left is 2, so the handler sleeps 2 ms
    // and retries; at 5000 ms it returns 0 and the engine gives up with SQLITE_BUSY.
    const qint64 left = g_busyTimeout - g_busyTimer.elapsed();
    if (left <= 0)
        return 0;
    // Sleeping in slices of at most 5 ms lets the wait end close to the deadline and notice a
    // freed file quickly.
    QThread::msleep(ulong(std::min<qint64>(left, 5)));
    return 1;
}

// One call into the engine: the busy cursor that a wait inside it showed
// goes when the outermost call ends.
class BusyCursorScope
{
public:
    // The depth counts nested scopes; only leaving the outermost one restores the cursor, so a
    // single wait cursor covers a call that makes further calls.
    BusyCursorScope() { ++g_scopeDepth; }
    ~BusyCursorScope()
    {
        // g_cursorShown pairs this restore with the single setOverrideCursor in busyHandler.
        if (--g_scopeDepth == 0 && g_cursorShown) {
            g_cursorShown = false;
            QGuiApplication::restoreOverrideCursor();
        }
    }
    BusyCursorScope(const BusyCursorScope&) = delete;
    BusyCursorScope& operator=(const BusyCursorScope&) = delete;
};

void installBusyHandler(QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        // sqlite3_busy_handler replaces any busy timeout set earlier on this handle, so
        // g_busyTimeout alone decides how long a wait lasts.
        if (sqlite3* h = *static_cast<sqlite3* const*>(handle.constData()))
            sqlite3_busy_handler(h, busyHandler, nullptr);
    }
}

// Binds the values to the statement's parameters in order.
int bindAll(sqlite3_stmt* stmt, const QVariantList& values)
{
    // SQLite numbers parameters from 1, so value i binds to parameter i + 1.
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        int rc = SQLITE_OK;
        // A null string or byte array is NULL, an empty one is an empty value.
        const int type = v.typeId();
        const bool null = v.isNull()
                          || (type == QMetaType::QString && static_cast<const QString*>(v.constData())->isNull())
                          || (type == QMetaType::QByteArray && static_cast<const QByteArray*>(v.constData())->isNull());
        switch (null ? int(QMetaType::UnknownType) : type) {
        case QMetaType::UnknownType:
            rc = sqlite3_bind_null(stmt, i + 1);
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            // Bool and UInt go through toLongLong, so true binds as 1 and a UInt of 4294967295
            // stays positive in 64 bits.
            rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes the engine copy the bytes, which is needed because b is
            // destroyed at the end of this case.
            rc = sqlite3_bind_blob(stmt, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            // As UTF-8: text bound as UTF-16 loses a leading U+FEFF (or is byte-swapped after a
            // U+FFFE), which SQLite takes for a byte-order mark.
            const QByteArray t = v.toString().toUtf8();
            // Any other type binds as the text of toString(), copied by the engine for the same
            // reason.
            rc = sqlite3_bind_text(stmt, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        }
        // The first parameter that fails to bind stops the loop, and its code is returned.
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

// The engine's handle of a Qt connection; null when it has none.
sqlite3* nativeHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
               ? *static_cast<sqlite3* const*>(handle.constData())
               : nullptr;
}

QString newConnectionName(const QString& prefix)
{
    // The atomic counter is shared by every connection, so names never repeat within the process;
    // the first is prefix-1, e.g. "db-1", then "db-2".
    static QAtomicInt counter;
    return QStringLiteral("%1-%2").arg(prefix).arg(counter.fetchAndAddRelaxed(1) + 1);
}

// The value of a column of the current row; NULL is an invalid QVariant.
// Text is read as the UTF-8 it is stored in and comes back as stored: the
// engine's UTF-16 turns U+FFFE into U+FFFD, and a plain decoder drops a
// leading U+FEFF.
QVariant columnValue(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
        // sqlite3_column_bytes is asked after sqlite3_column_text, so it gives the byte length of
        // the UTF-8 just produced; the explicit length also keeps embedded NUL characters.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        QStringDecoder utf8(QStringConverter::Utf8,
                            QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return QVariant(QString(utf8.decode(QByteArrayView(text, sqlite3_column_bytes(stmt, column)))));
    }
    case SQLITE_BLOB: {
        const auto* blob = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        return QVariant(QByteArray(blob, sqlite3_column_bytes(stmt, column)));
    }
    default:
        return QVariant();
    }
}

// A NULL cell of a recordset: a null string value (isNull()), as it has
// always been read.
QVariant nullAsString(QVariant value)
{
    // A QVariant built from the QString meta type is valid but isNull, so toString gives an empty
    // string while callers can still detect NULL.
    return value.isValid() ? value : QVariant(QMetaType::fromType<QString>());
}

// Prepares the first statement of sql on db: the engine's result code;
// moreText, when asked, tells whether the text holds more than blanks after
// that statement.
int prepareStatement(sqlite3* db, const QString& sql, sqlite3_stmt** stmt, bool* moreText = nullptr)
{
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    // The size with the terminating NUL spares the engine a copy.
    const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()) + 1, stmt, &tail);
    if (moreText)
        *moreText = rc == SQLITE_OK && tail && *tail && !QString::fromUtf8(tail).trimmed().isEmpty();
    return rc;
}

// A column's name as the statement gives it.
QString columnName(sqlite3_stmt* stmt, int column)
{
    return engineText16(sqlite3_column_name16(stmt, column));
}

} // namespace

// --- CDbRecordset -------------------------------------------------------------

int CDbRecordset::ColumnIndex(const QString& name) const
{
    // Keys are lower-cased when Query builds them, so the lookup ignores case; with duplicate
    // names the later column's index is kept, because insert replaces the earlier entry.
    return m_index.value(name.toLower(), -1);
}

QVariant CDbRecordset::Value(const QString& name, bool* ok) const
{
    const int c = ColumnIndex(name);
    // ok is false both for an unknown name and when the position is past the last row.
    const bool good = c >= 0 && !IsEOF();
    if (ok)
        *ok = good;
    return good ? m_rows[m_pos][c] : QVariant();
}

QVariant CDbRecordset::Value(int column) const
{
    if (IsEOF() || column < 0 || column >= m_columns.size())
        return QVariant();
    // Rows hold values passed through nullAsString, so a NULL cell comes back as a null string,
    // not an invalid variant.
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
    // The existence check comes first, so a missing file gets its own message instead of an open
    // error.
    if (!QFileInfo(path).isFile()) {
        setError(error, QStringLiteral("%1: the file does not exist").arg(path));
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("%1: %2").arg(path, f.errorString()));
        return false;
    }
    // At most 32 bytes are read; a shorter file simply fails the prefix test.
    const QByteArray head = f.read(32);
    // The SQLite header is 16 bytes including its trailing NUL, so the literal's length is given
    // explicitly.
    if (head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return true;
    // A file whose bytes 4 to 18 hold either of these two signatures gets a message of its own.
    if (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB")
        setError(error, QStringLiteral("%1 is an Access database; an SQLite file is needed").arg(path));
    else
        setError(error, QStringLiteral("%1 is not an SQLite database").arg(path));
    return false;
}

bool IsSameFile(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    // If either stat fails the result is false, so a missing path never matches anything, not even
    // itself.
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    // Equal device and inode numbers match hard links and different spellings of one path.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QString SqliteFileUri(const QString& path, bool readOnly)
{
    // The absolute path keeps the URI independent of the working directory.
    const QByteArray utf8 = QFileInfo(path).absoluteFilePath().toUtf8();
    QByteArray uri = "file:";
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        // Every byte except letters, digits, - . _ ~ and / is percent-encoded: a space becomes
        // %20, '?' becomes %3F and '#' becomes %23, so neither can end the path; a UTF-8 byte 0xC3
        // becomes %C3.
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
    // mode=rw opens an existing file for writing but never creates one; mode=ro refuses writes.
    uri += readOnly ? "?mode=ro" : "?mode=rw";
    return QString::fromLatin1(uri);
}

// --- CDbStatementCore -----------------------------------------------------------------

CDbStatementCore::~CDbStatementCore()
{
    // Finalize also removes the statement from its connection's list.
    Finalize();
}

bool CDbStatementCore::failed(const QString& text, int code)
{
    // The kind comes from the code first and then from the text; returning false lets callers
    // write return failed(...).
    m_error = text;
    m_failure = failureOf(code, text);
    m_row = false;
    return false;
}

bool CDbStatementCore::notPrepared()
{
    // m_closed separates a statement cut off by Close from one that was never prepared.
    return failed(m_closed ? QStringLiteral("the database is not open") : QStringLiteral("the statement is not prepared"),
                  SQLITE_OK);
}

bool CDbStatementCore::Prepare(CDbConnection& connection, const QString& sql)
{
    // Finalizing first releases and unregisters any earlier statement, so one object can be
    // prepared again, as CheckStoredTable does.
    Finalize();
    m_closed = false;
    m_error.clear();
    m_failure = DbFailure::None;
    sqlite3* db = connection.m_db;
    if (!db)
        return failed(QStringLiteral("the database is not open"), SQLITE_OK);
    bool moreText = false;
    const int rc = prepareStatement(db, sql, &m_stmt, &moreText);
    if (rc != SQLITE_OK) {
        // Finalizing a null handle does nothing in SQLite, so this is harmless when prepare
        // produced no statement.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        return failed(engineMessage(db), rc);
    }
    if (moreText) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        return failed(QStringLiteral("Unable to execute multiple statements at a time"), SQLITE_MISUSE);
    }
    if (!m_stmt)  // blank text, or a comment alone
        return failed(QStringLiteral("No query"), SQLITE_OK);
    // A statement is registered only after it succeeds, so m_connection is set whenever m_stmt is
    // non-null.
    m_connection = &connection;
    connection.m_statements.push_back(this);
    return true;
}

bool CDbStatementCore::Bind(const QVariantList& values)
{
    m_row = false;
    if (!m_stmt)
        return notPrepared();
    // The count must match exactly: "a = ? AND b = ?" with one value fails before anything is
    // bound.
    if (sqlite3_bind_parameter_count(m_stmt) != values.size())
        return failed(QStringLiteral("Parameter count mismatch"), SQLITE_OK);
    // SQLite refuses to bind to a statement that has run and not been reset, so the reset must
    // come first.
    sqlite3_reset(m_stmt);
    // Every parameter gets a value: nothing of an earlier run is left.
    const int rc = bindAll(m_stmt, values);
    if (rc != SQLITE_OK)
        return failed(engineMessage(m_connection->m_db), rc);
    return true;
}

bool CDbStatementCore::Step()
{
    if (!m_stmt)
        return notPrepared();
    const int rc = sqlite3_step(m_stmt);
    // SQLITE_DONE returns true with HasRow false, which ends a row loop without an error.
    m_row = rc == SQLITE_ROW;
    if (rc == SQLITE_ROW || rc == SQLITE_DONE)
        return true;
    return failed(engineMessage(m_connection->m_db), rc);
}

void CDbStatementCore::Reset()
{
    m_row = false;
    if (m_stmt)
        sqlite3_reset(m_stmt);
}

void CDbStatementCore::Finalize()
{
    m_row = false;
    if (!m_stmt)
        return;
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    // Removal swaps in the last element, so the list's order is not kept.
    std::vector<CDbStatementCore*>& live = m_connection->m_statements;
    const auto it = std::find(live.begin(), live.end(), this);
    if (it != live.end()) {
        *it = live.back();
        live.pop_back();
    }
    m_connection = nullptr;
}

void CDbStatementCore::ConnectionClosed()
{
    // The connection has already emptied its list, so the list is left alone; after this, Finalize
    // returns at once.
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_connection = nullptr;
    m_row = false;
    m_closed = true;
    // The closed message is stored so that ErrorText explains any later call.
    failed(QStringLiteral("the database is not open"), SQLITE_OK);
}

// --- CDbCursor -------------------------------------------------------------------------

bool CDbCursor::Next()
{
    if (!m_statement.IsPrepared()) {
        // Rows that the connection's Close() cut short end with its error.
        if (m_statement.WasClosed() && m_error.isEmpty()) {
            m_error = m_statement.ErrorText();
            m_failure = m_statement.Failure();
        }
        return false;
    }
    // The step may wait for a locked file, so it runs inside a scope.
    BusyCursorScope scope;
    if (m_statement.Step()) {
        if (m_statement.HasRow())
            return true;
    } else {
        m_error = m_statement.ErrorText();
        m_failure = m_statement.Failure();
    }
    // Both the end of the rows and a failure end the cursor through Finish.
    Finish();
    return false;
}

QVariant CDbCursor::Value(int column) const
{
    if (!m_statement.HasRow() || column < 0 || column >= m_columns.size())
        return QVariant();
    // The value is read from the live statement, so it reflects the current row only until the
    // next Next.
    return columnValue(m_statement.Handle(), column);
}

double CDbCursor::Number(int column) const
{
    if (!m_statement.HasRow() || column < 0 || column >= m_columns.size())
        return 0.0;
    sqlite3_stmt* stmt = m_statement.Handle();
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return 0.0;
    case SQLITE_INTEGER:
        return double(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, column);
    default:
        return Value(column).toDouble();
    }
}

int CDbCursor::ColumnIndex(const QString& name) const
{
    // The search is linear and ignores case; unlike a recordset, the first matching column wins.
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// --- CDbStatement ----------------------------------------------------------------------

bool CDbStatement::Prepare(CDbConnection& connection, const QString& sql, QString* error)
{
    // The old statement is finalized first, so a failed prepare leaves none behind.
    m_statement.Finalize();
    if (!connection.requireOpen(error))
        return false;
    BusyCursorScope scope;
    if (!m_statement.Prepare(connection, sql))
        return connection.fail(error, m_statement);
    connection.m_failure = DbFailure::None;
    return true;
}

bool CDbStatement::Run(const QVariantList& values, QString* error)
{
    BusyCursorScope scope;
    CDbConnection* connection = m_statement.Connection();
    const bool ok = m_statement.Run(values);
    // The run ends here: no lock stays with the statement between runs.
    m_statement.Reset();
    // A statement with no connection (never prepared, or cut off by Close) has nowhere to record a
    // failure kind, so only the text is reported.
    if (!connection) {
        setError(error, m_statement.ErrorText());
        return false;
    }
    if (!ok)
        return connection->fail(error, m_statement);
    connection->m_failure = DbFailure::None;
    return true;
}

// --- CDbConnection ----------------------------------------------------------------

CDbConnection::~CDbConnection()
{
    Close();
}

void CDbConnection::SetBusyTimeout(int milliseconds)
{
    // The timeout is shared by every connection; a negative value is clamped to 0, which makes the
    // busy handler give up on its first call.
    g_busyTimeout = std::max(0, milliseconds);
}

int CDbConnection::BusyTimeout()
{
    return g_busyTimeout;
}

int CDbConnection::BusyWaitCount()
{
    // Counts the waits, across all connections, that showed the wait cursor.
    return g_busyWaits;
}

QSqlDatabase CDbConnection::database() const
{
    // Passing false means looking up the connection never opens it.
    return QSqlDatabase::database(m_name, false);
}

bool CDbConnection::fail(QString* error, const QString& text, DbFailure failure)
{
    setError(error, text);
    m_failure = failure;
    return false;
}

bool CDbConnection::fail(QString* error, const CDbStatementCore& statement)
{
    return fail(error, statement.ErrorText(), statement.Failure());
}

bool CDbConnection::Open(const QString& path, QString* error, OpenMode mode)
{
    Close();
    BusyCursorScope scope;
    if (!IsSqliteFile(path, error)) {
        // NotDatabase when the file exists and can be read but has the wrong header; Other when it
        // is missing or unreadable.
        m_failure = QFileInfo(path).isFile() && QFile(path).open(QIODevice::ReadOnly) ? DbFailure::NotDatabase
                                                                                        : DbFailure::Other;
        return false;
    }
    const QString name = newConnectionName(m_prefix);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(SqliteFileUri(path, mode == ReadOnly));
        // QSQLITE_OPEN_URI makes the driver parse the file: URI, so its percent-encoding and mode
        // parameter take effect.
        QString options = QStringLiteral("QSQLITE_OPEN_URI");
        if (mode == ReadOnly)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        db.setConnectOptions(options);
        if (!db.open()) {
            fail(error, QStringLiteral("%1: %2").arg(path, errorText(db.lastError())), failureOf(db.lastError()));
        } else {
            installBusyHandler(db);
            m_db = nativeHandle(db);
            if (!m_db)
                fail(error, QStringLiteral("%1: the database is not open").arg(path), DbFailure::Other);
        }
        if (!m_db)
            db.close();
    }
    if (!m_db) {
        QSqlDatabase::removeDatabase(name);
        return false;
    }
    // The name and path are set before the schema read, because Prepare needs m_db and Close needs
    // m_name to remove the Qt connection if the read fails.
    m_name = name;
    m_path = path;
    // Reading the schema proves the file is a database, not only its
    // header. The journal mode stays the file's own.
    CDbStatementCore s;
    if (!s.Prepare(*this, QStringLiteral("SELECT count(*) FROM sqlite_master")) || !s.Run({})) {
        const QString text = QStringLiteral("%1: %2").arg(path, s.ErrorText());
        const DbFailure failure = s.Failure();
        // The text and kind are saved first, and s is finalized before Close so that Close does
        // not reach it and overwrite its error with "not open".
        s.Finalize();
        Close();
        return fail(error, text, failure);
    }
    m_failure = DbFailure::None;
    return true;
}

void CDbConnection::Close()
{
    // The engine keeps the file open while any statement is prepared on it:
    // those still alive end first.
    for (CDbStatementCore* s : std::exchange(m_statements, {}))
        s->ConnectionClosed();
    m_db = nullptr;
    if (m_name.isEmpty())
        return;
    {
        QSqlDatabase db = database();
        // The copy is closed and released inside the braces before removeDatabase, for the same
        // reason as in Open.
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
    m_path.clear();
}

bool CDbConnection::IsOpen() const
{
    // Both the native handle and the Qt side must be open.
    return m_db && database().isOpen();
}

bool CDbConnection::requireOpen(QString* error)
{
    if (IsOpen())
        return true;
    return fail(error, QStringLiteral("the database is not open"), DbFailure::Other);
}

bool CDbConnection::Execute(const QString& sql, const QVariantList& values, QString* error,
                            int* rowsAffected)
{
    if (!requireOpen(error))
        return false;
    BusyCursorScope scope;
    CDbStatementCore s;
    if (!s.Prepare(*this, sql) || !s.Run(values))
        return fail(error, s);
    // sqlite3_changes counts the rows of the most recent INSERT, UPDATE or DELETE on this
    // connection; after a statement of another kind it still reports the earlier count.
    if (rowsAffected)
        *rowsAffected = sqlite3_changes(m_db);
    m_failure = DbFailure::None;
    return true;
}

bool CDbConnection::ExecuteEach(const QString& sql, int count,
                                const std::function<void(int, QVariantList&)>& fill, QString* error)
{
    if (!requireOpen(error))
        return false;
    BusyCursorScope scope;
    CDbStatementCore s;
    if (!s.Prepare(*this, sql))
        return fail(error, s);
    QVariantList values;
    // fill receives the index and a cleared list; a count of 0 or less runs nothing and succeeds;
    // the first failing run stops the loop, and earlier runs are not undone here.
    for (int i = 0; i < count; ++i) {
        values.clear();
        fill(i, values);
        if (!s.Run(values))
            return fail(error, s);
    }
    m_failure = DbFailure::None;
    return true;
}

bool CDbConnection::OpenCursor(const QString& sql, const QVariantList& values, CDbCursor& cursor, QString* error)
{
    // The cursor is emptied before any check, so a failed open leaves no stale columns or error
    // behind.
    cursor.Finish();
    cursor.m_columns.clear();
    cursor.m_error.clear();
    cursor.m_failure = DbFailure::None;
    if (!requireOpen(error))
        return false;
    BusyCursorScope scope;
    CDbStatementCore& s = cursor.m_statement;
    // The values are only bound, with no step, so the first row arrives with the first Next.
    if (!s.Prepare(*this, sql) || !s.Bind(values)) {
        fail(error, s);
        s.Finalize();
        return false;
    }
    // Column names come from the prepared statement before any step.
    const int n = sqlite3_column_count(s.Handle());
    for (int c = 0; c < n; ++c)
        cursor.m_columns << columnName(s.Handle(), c);
    m_failure = DbFailure::None;
    return true;
}

bool CDbConnection::Query(const QString& sql, const QVariantList& values, CDbRecordset& rs,
                          QString* error)
{
    rs.Clear();
    if (!requireOpen(error))
        return false;
    BusyCursorScope scope;
    CDbStatementCore s;
    if (!s.Prepare(*this, sql) || !s.Run(values))
        return fail(error, s);
    sqlite3_stmt* stmt = s.Handle();
    const int n = sqlite3_column_count(stmt);
    // A recordset's column names leave out double quotes.
    for (int c = 0; c < n; ++c) {
        // Every double quote is removed from the name, and the lower-cased result then indexes the
        // column.
        rs.m_columns << columnName(stmt, c).remove(QLatin1Char('"'));
        rs.m_index.insert(rs.m_columns.last().toLower(), c);
    }
    // After Run the first row, if any, is current; each pass stores the current row and then
    // steps.
    while (s.HasRow()) {
        QVariantList row;
        row.reserve(n);
        for (int c = 0; c < n; ++c)
            row << nullAsString(columnValue(stmt, c));
        rs.m_rows.push_back(std::move(row));
        // On failure the recordset is cleared, so the caller never sees part of the rows.
        if (!s.Step()) {
            rs.Clear();
            return fail(error, s);
        }
    }
    m_failure = DbFailure::None;
    return true;
}

bool CDbConnection::QueryValue(const QString& sql, const QVariantList& values, QVariant& value,
                               QString* error)
{
    value = QVariant();
    if (!requireOpen(error))
        return false;
    BusyCursorScope scope;
    CDbStatementCore s;
    if (!s.Prepare(*this, sql) || !s.Run(values))
        return fail(error, s);
    // Only the first column of the first row is taken; no row or no column leaves an invalid value
    // but still succeeds.
    if (s.HasRow() && sqlite3_column_count(s.Handle()) > 0)
        value = nullAsString(columnValue(s.Handle(), 0));
    m_failure = DbFailure::None;
    return true;
}

bool CDbConnection::CheckStoredTable(const QString& table, QString* error)
{
    if (!requireOpen(error))
        return false;
    BusyCursorScope scope;
    // A schema that cannot be read says why (locked, damaged); one that reads
    // but lacks the table, or holds it in another form, is not ours.
    auto refused = [&](const QString& text, DbFailure failure) {
        // Only Busy and Damaged are passed on; every other failure becomes NotDatabase.
        return fail(error, text,
                    failure == DbFailure::Busy || failure == DbFailure::Damaged ? failure : DbFailure::NotDatabase);
    };
    CDbStatementCore s;
    // Views and virtual tables have no pages of their own (root page 0).
    if (!s.Prepare(*this, QStringLiteral("SELECT type, rootpage FROM sqlite_master WHERE name = ? COLLATE NOCASE"))
        || !s.Run({table}))
        return refused(s.ErrorText(), s.Failure());
    // No row means no object of that name exists in any letter case.
    if (!s.HasRow())
        return refused(QStringLiteral("no table %1").arg(table), DbFailure::NotDatabase);
    // Only type "table" with a positive root page passes, which rules out views, indexes, triggers
    // and virtual tables.
    if (columnValue(s.Handle(), 0).toString() != QLatin1String("table") || sqlite3_column_int64(s.Handle(), 1) <= 0)
        return refused(QStringLiteral("%1 is not a stored table").arg(table), DbFailure::NotDatabase);
    // Column 6 of table_xinfo ("hidden") is 2 or 3 for a computed column.
    QString quoted = table;
    // Doubling the quotes keeps the name inside the identifier: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    // Preparing the same s again finalizes the first query.
    if (!s.Prepare(*this, QStringLiteral("PRAGMA table_xinfo(\"%1\")").arg(quoted)) || !s.Run({}))
        return refused(s.ErrorText(), s.Failure());
    // A failed step clears the row and ends the loop, so the error is checked after the loop.
    for (; s.HasRow(); s.Step()) {
        if (sqlite3_column_int(s.Handle(), 6) >= 2)
            return refused(QStringLiteral("%1 has a computed column (%2)").arg(table, columnValue(s.Handle(), 1).toString()),
                           DbFailure::NotDatabase);
    }
    if (!s.ErrorText().isEmpty())
        return refused(s.ErrorText(), s.Failure());
    m_failure = DbFailure::None;
    return true;
}

bool CDbConnection::BeginTransaction(QString* error)
{
    // IMMEDIATE takes the write lock at BEGIN, so any lock wait happens here rather than at a
    // later write inside the transaction.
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
    // The transaction counts as active only when BEGIN succeeded.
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
    // The destructor calls this; the outcome of the rollback is not reported.
    if (m_active)
        m_connection.Rollback();
    m_active = false;
}
