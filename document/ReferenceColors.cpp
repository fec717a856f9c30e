/*
 * Opens the reference database read-only on one connection kept for the run, first checking that
 * the table and the four columns the reads use are there with a one-row select. It turns a failure
 * into a message in the active language and reads rows into an array the caller gives. Every
 * function shares the one connection. ReadReferenceColors needs an open that succeeded and returns
 * -1 before one.
 */
#include "ReferenceColors.h"

#include "AppPaths.h"
#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "RecordContext.h"
#include "StringTable.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>

#include <vector>

namespace {

CDbConnection& connection()
{
    // A function-local static, made on the first call and shared by opening, closing and reading.
    static CDbConnection c(QStringLiteral("orvela-reference"));
    return c;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

const QString kSelect = QStringLiteral("SELECT X_L, Y_a, Z_b, remark FROM database1");

// Opens the file at path as the reference database; *failure, when given,
// tells the kind of a failure.
bool openFile(const QString& path, QString* error, DbFailure* failure = nullptr)
{
    // Closing first means a failed open leaves nothing open, and a second open replaces the first.
    CloseReferenceDatabase();
    CDbConnection& c = connection();
    // The table and the columns read must be there.
    if (!c.Open(path, error, CDbConnection::ReadOnly) || !c.CheckStoredTable(QStringLiteral("database1"), error)
        || !c.Execute(kSelect + QStringLiteral(" LIMIT 1"), {}, error)) {
        // The kind of failure is read before Close.
        if (failure)
            *failure = c.LastFailure();
        c.Close();
        return false;
    }
    return true;
}

} // namespace

QString ReferenceDatabasePath()
{
    return ResourcesFolder() + QStringLiteral("DatabaseII.mdb");
}

bool OpenReferenceDatabase(QString* error)
{
    return openFile(ReferenceDatabasePath(), error);
}

QString ReferenceDatabaseErrorText(const QString& path, const QString& error, DbFailure failure)
{
    const bool missing = !QFileInfo::exists(path);
    // A missing file outranks any kind of failure: a missing file reported as Busy still gives
    // IDS_DB_CONNECT_MISSING. Other, or any kind not tested below, gives IDS_DB_CONNECT_FAILED.
    unsigned reason = IDS_DB_CONNECT_FAILED;
    if (missing)
        reason = IDS_DB_CONNECT_MISSING;
    else if (failure == DbFailure::Busy)
        reason = IDS_DB_CONNECT_BUSY;
    else if (failure == DbFailure::NotDatabase)
        reason = IDS_DB_CONNECT_NOT_OURS;
    else if (failure == DbFailure::Damaged)
        reason = IDS_DB_CONNECT_DAMAGED;
    QStringList lines{LoadResString(IDS_DB_CONNECT_ERROR),
                      LoadResString(IDS_DB_CONNECT_FILE).arg(QDir::toNativeSeparators(path)), LoadResString(reason)};
    // The engine's text is left out for a missing file, and when it is only blanks.
    if (!missing && !error.trimmed().isEmpty())
        lines << LoadResString(IDS_DB_CONNECT_DETAIL).arg(error.trimmed());
    return lines.join(u'\n');
}

bool OpenReferenceDatabaseAtStartup()
{
    QString error;
    // Stays Other unless openFile fails and sets it.
    DbFailure failure = DbFailure::Other;
    const QString path = ReferenceDatabasePath();
    if (openFile(path, &error, &failure))
        return true;
    qWarning("reference database: %s", qPrintable(error));
    AfxMessageBox(ReferenceDatabaseErrorText(path, error, failure));
    return false;
}

void CloseReferenceDatabase()
{
    connection().Close();
}

bool IsReferenceDatabaseOpen()
{
    return connection().IsOpen();
}

int ReadReferenceColors(RefColorEntry* entries, int capacity, QString* error)
{
    if (!IsReferenceDatabaseOpen()) {
        setError(error, QStringLiteral("the reference database is not open"));
        return -1;
    }
    // At most capacity rows; a query that fails changes nothing.
    CDbRecordset rs;
    // A negative capacity becomes LIMIT 0, so the query returns no rows.
    if (!connection().Query(kSelect + QStringLiteral(" LIMIT ?"), {std::max(capacity, 0)}, rs, error))
        return -1;
    // The rows go into a copy of the caller's entries. Starting from their current values is what
    // lets a NULL column leave a member as it was.
    std::vector<RefColorEntry> read(entries, entries + std::max(capacity, 0));
    int n = 0;
    for (; n < capacity && !rs.IsEOF(); rs.MoveNext()) {
        RefColorEntry& e = read[size_t(n)];
        float* const members[3] = {&e.m_fL, &e.m_fA, &e.m_fB};
        for (int c = 0; c < 3; ++c) {
            const QVariant v = rs.Value(c);
            if (!v.isNull())
                *members[c] = float(v.toDouble());
        }
        const QVariant name = rs.Value(3);
        e.m_strName = name.isNull() ? QString() : name.toString();
        ++n;
    }
    // Only the first n entries are written back. With capacity 66 and 40 rows, 40 is returned and
    // entries[40..65] are untouched.
    std::copy(read.begin(), read.begin() + n, entries);
    return n;
}
