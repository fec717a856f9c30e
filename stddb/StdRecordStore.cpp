/*
 * Keeps standard colour records in the SQLite table database1 and moves them between that table
 * and CColor objects. The remembered database path is read from and written to an init parameter
 * file. OpenDatabase opens that path and checks the table's columns before any row call is used.
 * Rows are added, replaced, deleted and updated through the connection, or read a page at a time
 * into m_listRows, which owns its records; PageRows and RowCells then turn a page into display
 * rows and cells. ImportDatabase copies rows from another database file in one transaction.
 * Failures go through reportDbError, which keeps the message and failure and shows a box unless
 * m_bQuiet is set.
 */
#include "StdRecordStore.h"

#include "AppPaths.h"
#include "Archive.h"
#include "Color.h"
#include "JsonWriter.h"
#include "LightSource.h"
#include "FrameContext.h"
#include "NumberFormat.h"
#include "ParamTable.h"
#include "Prompt.h"
#include "RecordContext.h"
#include "ResultFormat.h"
#include "SafeFile.h"
#include "StdDbStrings.h"
#include "StringTable.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <limits>

namespace {

// Table name passed to CheckStoredTable; the SQL texts below spell database1 out themselves.
const QString kTable = QStringLiteral("database1");

// Brackets, not double quotes: SQLite reads a double-quoted name that is no
// column as a string literal, so a source without the column would copy its
// name instead of failing.
QString quoted(const QString& column)
{
    // Example: quoted("X_L") gives "[X_L]", so names such as the non-ASCII column need no
    // escaping.
    return QLatin1Char('[') + column + QLatin1Char(']');
}


// Every column of database1 but ID, in the order a new row is filled (the
// import copies them in this order too, name first).
const QStringList& dataColumns()
{
    // Built once on first use by a static local initialiser. insertRecord pushes its values in
    // exactly this order, and the import reads rowid followed by these columns, so cursor value
    // k+1 binds to placeholder k. A new column must be added here, in insertRecord and in loadPage
    // together.
    static const QStringList columns = [] {
        QStringList c{QStringLiteral("remark"), QStringLiteral("Testmode"), QStringLiteral("name"),
                      QStringLiteral("REF_XYZ_LAB"), QStringLiteral("X_L"), QStringLiteral("Y_a"),
                      QStringLiteral("Z_b"), QStringLiteral("Standard_state"), QStringLiteral("Standard_L"),
                      QStringLiteral("Standard_A"), QStringLiteral("Standard_B"), QStringLiteral("光源角度"),
                      QStringLiteral("HAZE_FLAG"), QStringLiteral("TesttingStandard"),
                      QStringLiteral("HazeValueA"), QStringLiteral("HazeValueC"), QStringLiteral("HazeValueD65"),
                      QStringLiteral("TotalTA"), QStringLiteral("TotalTC"), QStringLiteral("TotalTD65"),
                      QStringLiteral("Clarity")};
        // Two spectrum column sets: plain names such as "360nm" first, then the "1"-suffixed ones
        // such as "360nm1". insertRecord fills the first set from m_fSci and the second from
        // m_fSce.
        for (int k = 0; k < kSpectrumPoints; ++k)
            c << SpectrumColumn(k, false);
        for (int k = 0; k < kSpectrumPoints; ++k)
            c << SpectrumColumn(k, true);
        // isHazeData receives -1 or 0. The two array columns hold the JSON texts of m_fRefSci and
        // m_fRefSce.
        c << QStringLiteral("isHazeData") << QStringLiteral("GJCalcArray") << QStringLiteral("BCDCalcArray");
        return c;
    }();
    return columns;
}

// Example: {"name", "remark"} gives "[name], [remark]".
QString columnList(const QStringList& columns)
{
    QStringList q;
    q.reserve(columns.size());
    for (const QString& c : columns)
        q << quoted(c);
    return q.join(QStringLiteral(", "));
}

QString insertStatement()
{
    // Built once, with one "?" per data column, so every value list bound to it must hold exactly
    // dataColumns().size() entries.
    static const QString sql = QStringLiteral("INSERT INTO database1 (%1) VALUES (%2)")
                                   .arg(columnList(dataColumns()),
                                        QStringList(dataColumns().size(), QStringLiteral("?")).join(QLatin1Char(',')));
    return sql;
}

QVariant floatValue(float v)
{
    // Widened to double so the bound variant is a real value.
    return QVariant(double(v));
}

// Thrown inside the reading of one row: the text of a read error.
struct RowError
{
    QString text;
};

// An absent column throws RowError, which loadPage catches for the whole page. A present column
// holding NULL is returned as a null variant.
QVariant need(const CDbRecordset& rs, const QString& column)
{
    bool ok = false;
    QVariant v = rs.Value(column, &ok);
    if (!ok)
        throw RowError{QStringLiteral("column %1 is missing in table database1").arg(column)};
    return v;
}

float readFloat(const CDbRecordset& rs, const QString& column)
{
    return float(need(rs, column).toDouble());
}

// Only ID and REF_XYZ_LAB pass nullIsError; any other NULL integer column reads as 0 through
// toLongLong.
int readInt(const CDbRecordset& rs, const QString& column, bool nullIsError = false)
{
    const QVariant v = need(rs, column);
    if (v.isNull() && nullIsError)
        throw RowError{QStringLiteral("column %1 is empty").arg(column)};
    return int(v.toLongLong());
}

// NULL gives a null QString rather than reading the variant's text.
QString readText(const CDbRecordset& rs, const QString& column)
{
    const QVariant v = need(rs, column);
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// Columns are spaced 10 nm from 360 nm. Examples: k = 0 gives "360nm", and k = 5 with second set
// gives "410nm1".
QString SpectrumColumn(int k, bool second)
{
    return QStringLiteral("%1nm%2").arg(360 + 10 * k).arg(second ? QStringLiteral("1") : QString());
}

// Strips spaces only, not tabs or other whitespace. Example: "  A B  " gives "A B". Lookups and
// deletes by name use this, while insertRecord stores m_strName untrimmed.
QString TrimBlanks(const QString& s)
{
    qsizetype end = s.size();
    while (end > 0 && s[end - 1] == QLatin1Char(' '))
        --end;
    qsizetype begin = 0;
    while (begin < end && s[begin] == QLatin1Char(' '))
        ++begin;
    return s.mid(begin, end - begin);
}

// --- JSON texts of the reference readings ------------------------------------------

QString ReferenceArrayJson(const float* values)
{
    // kSpectrumPoints floats are dumped as a JSON array and read back as Latin-1 text.
    return QString::fromLatin1(JsonValue::FromFloats(values, kSpectrumPoints).Dump());
}

// Returns false and leaves values untouched on a parse error, a non-array or an empty array.
// Otherwise it writes all kSpectrumPoints slots: missing or non-number items become 0 and extra
// items are ignored. Example: [1,"x"] gives 1, 0, 0, and so on.
bool ParseReferenceArrayJson(const QString& text, float* values)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().isEmpty())
        return false;
    const QJsonArray items = doc.array();
    for (int k = 0; k < kSpectrumPoints; ++k) {
        const QJsonValue v = k < items.size() ? items.at(k) : QJsonValue();
        values[k] = v.isDouble() ? float(v.toDouble()) : 0.0f;
    }
    return true;
}

// --- life cycle ---------------------------------------------------------------------------

CStdRecordStore::CStdRecordStore() = default;

// The store owns the page's records.
CStdRecordStore::~CStdRecordStore()
{
    qDeleteAll(m_listRows);
    m_listRows.clear();
}

void CStdRecordStore::ShowDbError(const QString& text)
{
    Prompts().MessageBox(text, LoadResString(IDS_PROMPT_CAPTION), MB_OK);
}

// Busy, NotDatabase and Damaged each pick their own text; None, Other and any other value get the
// general failure text. A detail that is blank after trimming is left off, otherwise it follows on
// a new line.
QString DbErrorMessage(const QString& detail, DbFailure failure)
{
    unsigned id = IDS_DB_FAILED;
    switch (failure) {
    case DbFailure::Busy:
        id = IDS_DB_BUSY;
        break;
    case DbFailure::NotDatabase:
        id = IDS_DB_NOT_STANDARD;
        break;
    case DbFailure::Damaged:
        id = IDS_DB_DAMAGED;
        break;
    default:
        break;
    }
    QString text = LoadResString(id);
    if (!detail.trimmed().isEmpty())
        text += QLatin1Char('\n') + LoadResString(IDS_DB_DETAIL).arg(detail.trimmed());
    return text;
}

// Checks that the stored table exists, then lists its columns with table_xinfo. ID and every data
// column must be present, compared in lower case. failure is written on every false path, so it
// must not be null; error may be null only at the last step.
bool CheckStandardTable(CDbConnection& connection, QString* error, DbFailure* failure)
{
    if (!connection.CheckStoredTable(kTable, error)) {
        *failure = connection.LastFailure();
        return false;
    }
    CDbRecordset rs;
    if (!connection.Query(QStringLiteral("PRAGMA table_xinfo(database1)"), {}, rs, error)) {
        *failure = connection.LastFailure();
        return false;
    }
    QSet<QString> present;
    for (; !rs.IsEOF(); rs.MoveNext())
        present.insert(rs.Value(QStringLiteral("name")).toString().toLower());
    QStringList missing;
    for (const QString& column : QStringList{QStringLiteral("ID")} + dataColumns())
        if (!present.contains(column.toLower()))
            missing << column;
    if (missing.isEmpty())
        return true;
    // A table of another layout lacks most columns: the first few say enough.
    constexpr int kNamed = 5;
    // Example: eight missing columns show the first five names followed by ", …".
    QString named = QStringList(missing.mid(0, kNamed)).join(QStringLiteral(", "));
    if (missing.size() > kNamed)
        named += QStringLiteral(", …");
    if (error)
        *error = LoadResString(IDS_DB_MISSING_COLUMNS).arg(named);
    *failure = DbFailure::NotDatabase;
    return false;
}

void CStdRecordStore::reportDbError(const QString& detail, DbFailure failure)
{
    // A None failure becomes Other, so m_lastFailure is never None after a report. With m_bQuiet
    // set, the message is only kept in m_strLastError.
    m_lastFailure = failure == DbFailure::None ? DbFailure::Other : failure;
    m_strLastError = DbErrorMessage(detail, m_lastFailure);
    if (!m_bQuiet)
        ShowDbError(m_strLastError);
}

void CStdRecordStore::reportConnectionError(const QString& detail)
{
    // The failure kind is read from the connection at report time, so this belongs right after the
    // call that failed.
    reportDbError(detail, m_pConnection ? m_pConnection->LastFailure() : DbFailure::Other);
}

// --- remembered database ------------------------------------------------------------------

QString CStdRecordStore::InitParameterFile()
{
    return DataFolder() + QStringLiteral("standarddatabaseinitializeparameter.def");
}

// The member paths change only when both strings were read; a short or malformed file throws
// CArchiveException, which returns false and leaves them as they were. 1 << 20 is a 1 MiB limit.
bool CStdRecordStore::LoadInitParameters()
{
    QFile f(InitParameterFile());
    // Two paths: a few kilobytes at most; anything far larger is not ours,
    // and neither is anything but a regular file.
    if (!OpenRegularFile(f) || f.size() > (1 << 20))
        return false;
    try {
        CArchive ar(f.readAll());
        const QString path = ar.ReadStringAnsi();
        const QString file = ar.ReadStringAnsi();
        m_strDatabasePath = path;
        m_strDatabaseFile = file;
        return true;
    } catch (const CArchiveException&) {
        return false;
    }
}

// Fails when the data folder is not a directory. Writes path then file, the order
// LoadInitParameters reads them in.
bool CStdRecordStore::SaveInitParameters()
{
    if (!QFileInfo(DataFolder()).isDir())
        return false;
    QByteArray bytes;
    CArchive ar(&bytes);
    ar << m_strDatabasePath << m_strDatabaseFile;
    return WriteFileReplacing(InitParameterFile(), bytes);
}

// --- connection -------------------------------------------------------------------------------

void CStdRecordStore::OpenDatabase()
{
    // Without a remembered path no connection object is created or replaced.
    if (m_strDatabasePath.isEmpty())
        return;
    // Any previous connection is destroyed here.
    m_pConnection = std::make_unique<CDbConnection>();
    QString error;
    DbFailure failure = DbFailure::None;
    if (!m_pConnection->Open(m_strDatabasePath, &error)) {
        failure = m_pConnection->LastFailure();
    } else if (CheckStandardTable(*m_pConnection, &error, &failure)) {
        return;
    }
    // On a failed open or a failed table check, the connection is closed but the object is kept.
    // The failure kind comes from Open or from CheckStandardTable.
    m_pConnection->Close();
    reportDbError(error, failure);
}

void CStdRecordStore::CloseDatabase()
{
    // Later calls then find no connection and return early.
    m_pConnection.reset();
}

// --- rows by name and number ----------------------------------------------------------------

bool CStdRecordStore::FindByName(int& found, QString name)
{
    // Without a connection it returns true and leaves found as the caller set it.
    if (!m_pConnection)
        return true;
    QVariant v;
    QString error;
    if (!m_pConnection->QueryValue(QStringLiteral("SELECT EXISTS (SELECT 1 FROM database1 WHERE name = ?)"),
                                   {TrimBlanks(name)}, v, &error)) {
        // Not knowing is no "not found": the caller stores nothing.
        reportConnectionError(error);
        return false;
    }
    // EXISTS yields 0 or 1, mapped here to found.
    found = v.toInt() ? 1 : 0;
    return true;
}

// Deleting an ID that matches no row still counts as success.
bool CStdRecordStore::DeleteById(int id)
{
    if (!m_pConnection)
        return false;
    QString error;
    if (!m_pConnection->Execute(QStringLiteral("DELETE FROM database1 WHERE ID = ?"), {id}, &error)) {
        reportConnectionError(error);
        return false;
    }
    return true;
}

// Every row whose name equals the trimmed name is deleted; none matching is still success.
bool CStdRecordStore::DeleteByName(QString name)
{
    if (!m_pConnection)
        return false;
    QString error;
    if (!m_pConnection->Execute(QStringLiteral("DELETE FROM database1 WHERE name = ?"), {TrimBlanks(name)},
                                &error)) {
        reportConnectionError(error);
        return false;
    }
    return true;
}

// Values follow dataColumns order. REF_XYZ_LAB is 1 with L, a, b for Lab data, 2 with X, Y, Z for
// XYZ data, and otherwise the data type itself with three NULLs. loadPage reads those NULLs back
// as 0 and rebuilds type 0 from the spectra.
bool CStdRecordStore::insertRecord(const CColor& c, QString* error)
{
    QVariantList v;
    v.reserve(dataColumns().size());
    const bool haze = c.m_bHaze != 0;
    v << c.m_strRemark << c.m_nTestMode << c.m_strName;
    if (c.m_dataType == DataTypeLab)
        v << 1 << floatValue(c.m_resSci.m_fL) << floatValue(c.m_resSci.m_fA) << floatValue(c.m_resSci.m_fB);
    else if (c.m_dataType == DataTypeXyz)
        v << 2 << floatValue(c.m_resSci.m_fX) << floatValue(c.m_resSci.m_fY) << floatValue(c.m_resSci.m_fZ);
    else
        v << c.m_dataType << QVariant() << QVariant() << QVariant();
    // Standard_state gets m_bLabOffset cut to 16 bits and widened to int.
    v << int(qint16(c.m_bLabOffset)) << floatValue(c.m_fOffsetL) << floatValue(c.m_fOffsetA)
      << floatValue(c.m_fOffsetB);
    v << c.GetIlluminantLabel();
    v << int(c.m_bHaze);
    // For a haze record: the test standard, then the three haze values and three total
    // transmittances in column order (A, C, D65). Otherwise seven NULLs stand for the same seven
    // columns, keeping the count equal to the placeholders.
    if (haze) {
        v << c.m_strTestStandard;
        for (float f : c.m_fHaze)
            v << floatValue(f);
        for (float f : c.m_fTotalTrans)
            v << floatValue(f);
    } else {
        for (int i = 0; i < 7; ++i)
            v << QVariant();
    }
    v << floatValue(c.m_fClarity);
    for (int k = 0; k < kSpectrumPoints; ++k)
        v << floatValue(c.m_fSci[k]);
    for (int k = 0; k < kSpectrumPoints; ++k)
        v << floatValue(c.m_fSce[k]);
    v << (haze ? -1 : 0);
    v << ReferenceArrayJson(c.m_fRefSci) << ReferenceArrayJson(c.m_fRefSce);
    // Callers check that the connection exists first.
    return m_pConnection->Execute(insertStatement(), v, error);
}

bool CStdRecordStore::AddRecord(CColor* pColor)
{
    // A missing connection or record returns false without a report.
    if (!m_pConnection || !pColor)
        return false;
    QString error;
    if (!insertRecord(*pColor, &error)) {
        reportConnectionError(error);
        return false;
    }
    return true;
}

bool CStdRecordStore::ReplaceByName(const QString& name, CColor* pColor)
{
    if (!m_pConnection || !pColor)
        return false;
    QString error;
    CDbTransaction t(*m_pConnection);
    // Delete and insert share one transaction. If any step fails, the rollback keeps the old rows
    // of that name. The failure kind is taken before Rollback runs.
    if (!t.Begin(&error)
        || !m_pConnection->Execute(QStringLiteral("DELETE FROM database1 WHERE name = ?"), {TrimBlanks(name)},
                                   &error)
        || !insertRecord(*pColor, &error) || !t.Commit(&error)) {
        const DbFailure failure = m_pConnection->LastFailure();
        t.Rollback();
        reportDbError(error, failure);
        return false;
    }
    return true;
}

// Failed means the statement could not run or there is no connection. Gone means no row has that
// ID. Done means at least one row changed.
CStdRecordStore::RowUpdate CStdRecordStore::updateRow(const QString& sql, const QVariantList& values)
{
    QString error;
    if (!m_pConnection) {
        reportDbError(QString(), DbFailure::Other);
        return RowUpdate::Failed;
    }
    int changed = 0;
    if (!m_pConnection->Execute(sql, values, &error, &changed)) {
        reportConnectionError(error);
        return RowUpdate::Failed;
    }
    // The row may have left the file since the page was read (another
    // program deleted it): then nothing was changed.
    return changed > 0 ? RowUpdate::Done : RowUpdate::Gone;
}

CStdRecordStore::RowUpdate CStdRecordStore::UpdateNameRemark(int id, const QString& name, const QString& remark)
{
    // Name and remark are stored as given, without TrimBlanks.
    return updateRow(QStringLiteral("UPDATE database1 SET name = ?, remark = ? WHERE ID = ?"), {name, remark, id});
}

CStdRecordStore::RowUpdate CStdRecordStore::UpdateLabOffsets(int id, int flag, float offsetL, float offsetA,
                                                             float offsetB)
{
    // flag goes into Standard_state, the column loadPage turns into m_bLabOffset.
    return updateRow(QStringLiteral("UPDATE database1 SET Standard_state = ?, Standard_L = ?, Standard_A = ?, "
                                    "Standard_B = ? WHERE ID = ?"),
                     {flag, double(offsetL), double(offsetA), double(offsetB), id});
}

// --- pages ----------------------------------------------------------------------------------------

void CStdRecordStore::ClearList()
{
    qDeleteAll(m_listRows);
    m_listRows.clear();
}

// Appends the keyword to values and returns the clause, or nothing when no search is on. Any
// column choice other than "remark" searches name. Example: keyword "ab" gives name LIKE '%ab%'.
QString CStdRecordStore::whereClause(QVariantList& values) const
{
    if (!m_bSearch)
        return QString();
    // The column comes from the drop-down only; the keyword is a value, its
    // "%" and "_" keep their meaning as wildcards.
    const QString column = m_strSearchColumn == QLatin1String("remark") ? QStringLiteral("remark")
                                                                         : QStringLiteral("name");
    // This value must come before LIMIT and OFFSET in the bound list, matching the order of the
    // placeholders.
    values << m_strKeyword;
    return QStringLiteral(" WHERE %1 LIKE '%' || ? || '%'").arg(column);
}

bool CStdRecordStore::LoadFirstPage()
{
    return loadPage(Move::First);
}

bool CStdRecordStore::LoadPreviousPage()
{
    return loadPage(Move::Previous);
}

bool CStdRecordStore::LoadNextPage()
{
    return loadPage(Move::Next);
}

bool CStdRecordStore::LoadLastPage()
{
    return loadPage(Move::Last);
}

bool CStdRecordStore::ReloadPage()
{
    return loadPage(Move::Current);
}

// Counts the matching rows, picks the target page, reads it, and only then replaces m_listRows. It
// returns false whenever no new page was loaded.
bool CStdRecordStore::loadPage(Move move)
{
    if (!m_pConnection)
        return false;
    QVariantList values;
    const QString where = whereClause(values);
    QVariant count;
    QString error;
    if (!m_pConnection->QueryValue(QStringLiteral("SELECT COUNT(*) FROM database1") + where, values, count,
                                   &error)) {
        reportConnectionError(error);
        return false;
    }
    const qlonglong rows = count.toLongLong();
    if (rows <= 0) {
        // The first-page move and a reload show the empty result as an
        // empty list.
        if (move == Move::First || move == Move::Current) {
            // Other moves on an empty result leave the shown page, m_nCurPage and m_nPageCount as
            // they were.
            ClearList();
            OnPageRead();
        }
        return false;
    }
    // Ceiling division. Example: with a page size of 20, 45 rows give (45 + 19) / 20 = 3 pages.
    const int pageCount = int((rows + kPageSize - 1) / kPageSize);
    int page = m_nCurPage;
    switch (move) {
    case Move::First:
        page = 1;
        break;
    case Move::Previous:
        if (m_nCurPage <= 1) {
            // At the first page only the page count is refreshed.
            m_nPageCount = pageCount;
            return false;
        }
        // Past a page count that shrank: the last page.
        page = std::min(m_nCurPage - 1, pageCount);
        break;
    case Move::Next:
        if (m_nCurPage == pageCount) {
            m_nPageCount = pageCount;
            return false;
        }
        // A current page past a shrunk count jumps to the last page instead of moving forward.
        page = m_nCurPage > pageCount ? pageCount : m_nCurPage + 1;
        break;
    case Move::Last:
        if (m_nCurPage == pageCount) {
            m_nPageCount = pageCount;
            return false;
        }
        page = pageCount;
        break;
    case Move::Current:
        // Example: page 0 becomes 1, and page 7 of 4 becomes 4.
        page = std::clamp(m_nCurPage, 1, pageCount);
        break;
    }
    CDbRecordset rs;
    // Example: page 3 with a page size of 20 gives OFFSET 40. The product is taken in qlonglong so
    // it cannot overflow int.
    values << kPageSize << qlonglong(page - 1) * kPageSize;
    if (!m_pConnection->Query(QStringLiteral("SELECT * FROM database1%1 ORDER BY ID LIMIT ? OFFSET ?").arg(where),
                              values, rs, &error)) {
        reportConnectionError(error);
        return false;
    }
    // Build the page's records first: a failed read leaves the page shown.
    const RecordContext& ctx = GetRecordContext();
    QList<CColor*> records;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        // Zeroed kSpectrumSlots arrays, of which the loops below fill the first kSpectrumPoints.
        float sci[kSpectrumSlots] = {}, sce[kSpectrumSlots] = {};
        try {
            const int id = readInt(rs, QStringLiteral("ID"), true);
            const QString name = readText(rs, QStringLiteral("name"));
            const QString remark = readText(rs, QStringLiteral("remark"));
            const int testMode = readInt(rs, QStringLiteral("Testmode"));
            for (int k = 0; k < kSpectrumPoints; ++k)
                sci[k] = readFloat(rs, SpectrumColumn(k, false));
            for (int k = 0; k < kSpectrumPoints; ++k)
                sce[k] = readFloat(rs, SpectrumColumn(k, true));
            const int type = readInt(rs, QStringLiteral("REF_XYZ_LAB"), true);
            const float x = readFloat(rs, QStringLiteral("X_L"));
            const float y = readFloat(rs, QStringLiteral("Y_a"));
            const float z = readFloat(rs, QStringLiteral("Z_b"));
            const int labOffset = readInt(rs, QStringLiteral("Standard_state")) != 0 ? 1 : 0;
            const float offL = readFloat(rs, QStringLiteral("Standard_L"));
            const float offA = readFloat(rs, QStringLiteral("Standard_A"));
            const float offB = readFloat(rs, QStringLiteral("Standard_B"));
            const bool hazeFlag = readInt(rs, QStringLiteral("HAZE_FLAG")) != 0;
            QString testStandard;
            float haze[3] = {}, total[3] = {};
            if (hazeFlag) {
                testStandard = readText(rs, QStringLiteral("TesttingStandard"));
                haze[0] = readFloat(rs, QStringLiteral("HazeValueA"));
                haze[1] = readFloat(rs, QStringLiteral("HazeValueC"));
                haze[2] = readFloat(rs, QStringLiteral("HazeValueD65"));
                total[0] = readFloat(rs, QStringLiteral("TotalTA"));
                total[1] = readFloat(rs, QStringLiteral("TotalTC"));
                total[2] = readFloat(rs, QStringLiteral("TotalTD65"));
            }
            // Clarity is read only when the context's model code equals 1286; for any other model
            // it stays 0 and the column is not required.
            const bool readClarity = ctx.m_nModelCode == 1286;
            const float clarity = readClarity ? readFloat(rs, QStringLiteral("Clarity")) : 0.0f;
            const bool isHaze = readInt(rs, QStringLiteral("isHazeData")) != 0;
            const QVariant gj = need(rs, QStringLiteral("GJCalcArray"));
            const QVariant bcd = need(rs, QStringLiteral("BCDCalcArray"));

            // Type 0 is built from both spectra; any other type is built from x, y, z and the
            // type. Both use the store's m_nObserver and m_nIlluminant.
            auto* c = type == 0
                          ? new CColor(sci, sce, testMode, m_nObserver, m_nIlluminant, nullptr, 0)
                          : new CColor(x, y, z, type, m_nObserver, m_nIlluminant, nullptr, 0);
            if (type == 0)
                c->m_nTestMode = testMode;
            if (readClarity)
                c->m_fClarity = clarity;
            // m_bHaze first follows isHazeData, so CalcHaze runs for flagged spectral records. The
            // HAZE_FLAG branch below then sets the final m_bHaze.
            c->m_bHaze = isHaze ? 1 : 0;
            c->m_dataType = type;
            if (!gj.isNull())
                ParseReferenceArrayJson(gj.toString(), c->m_fRefSci);
            if (!bcd.isNull())
                ParseReferenceArrayJson(bcd.toString(), c->m_fRefSce);
            if (c->m_bHaze && c->m_dataType == 0)
                c->CalcHaze(true);
            c->m_strName = name;
            c->m_strRemark = remark;
            c->m_nDbID = id;
            c->m_bLabOffset = labOffset;
            c->m_fOffsetL = offL;
            c->m_fOffsetA = offA;
            c->m_fOffsetB = offB;
            if (hazeFlag) {
                c->m_bHaze = 1;
                c->m_strTestStandard = testStandard;
                // An ISO record's reference readings, stored with it, are
                // its own pass at the compensation port: its copies are
                // computed under ISO too.
                c->m_bOwnPass = testStandard == QLatin1String("ISO");
                std::copy(haze, haze + 3, c->m_fHaze);
                std::copy(total, total + 3, c->m_fTotalTrans);
            } else {
                c->m_bHaze = 0;
            }
            records << c;
        } catch (const RowError& e) {
            qDeleteAll(records);
            reportDbError(e.text, DbFailure::NotDatabase);
            return false;
        }
    }
    // The old records are deleted only now, and OnPageRead sees the new list with page and count
    // already updated.
    ClearList();
    m_listRows = records;
    m_nPageCount = pageCount;
    m_nCurPage = page;
    OnPageRead();
    return true;
}

// An SCI record yields one unmarked geometry-0 row, an SCE record one marked geometry-1 row, and a
// record with both yields two marked rows. The rows point into m_listRows and stay valid only
// until the list is next cleared.
std::vector<CStdRecordStore::PageRow> CStdRecordStore::PageRows() const
{
    std::vector<PageRow> rows;
    rows.reserve(size_t(m_listRows.size()) * 2);
    for (CColor* c : m_listRows) {
        switch (c->m_nTestMode) {
        case TestModeSci:
            rows.push_back({c, 0, false});
            break;
        case TestModeSce:
            rows.push_back({c, 1, true});
            break;
        case TestModeBoth:
            rows.push_back({c, 0, true});
            rows.push_back({c, 1, true});
            break;
        default:
            break;  // no row; the record stays in the page
        }
    }
    return rows;
}

QStringList CStdRecordStore::RowCells(const PageRow& row, const QStringList& captions) const
{
    const CColor& c = *row.record;
    const QString light = GetLightSourceText(m_nObserver, m_nIlluminant);
    // Cells are name, remark, then "SCI"/"SCE" for a marked row, then light source text and test
    // standard.
    QStringList cells{c.m_strName, c.m_strRemark};
    if (row.marked)
        cells << (row.geometry == 0 ? QStringLiteral("SCI") : QStringLiteral("SCE"));
    cells << light << c.m_strTestStandard;

    QString sci[kResultParamCount], sce[kResultParamCount];
    // Raw values (L*a*b* not reduced by offsets), through the main frame as
    // every list does, or with the plain options when there is none.
    if (CFrameContext* frame = AfxGetFrameContext())
        frame->FormatResultValues(c, sci, sce, true);
    else
        FormatResultValues(c, sci, sce, ResultFormatOptions(true, nullptr));
    // The row's geometry picks which formatted texts and which spectrum the caption cells use.
    const QString* texts = row.geometry == 0 ? sci : sce;
    const float* spectrum = row.geometry == 0 ? c.m_fSci : c.m_fSce;

    // Column 4 onward; a marked row has used column 4 already.
    for (int col = row.marked ? 1 : 0; col < captions.size(); ++col)
        cells << CaptionCellText(captions[col], texts, spectrum, 2);
    return cells;
}

QString CaptionCellText(const QString& caption, const QString* texts, const float* spectrum, int decimals)
{
    const QString trimmed = caption.trimmed();
    // A caption naming a result parameter returns that parameter's formatted text.
    const int i = FindResultParam(trimmed);
    if (i >= 0)
        return texts[i];
    // A wavelength: its leading whole number in nm.
    qsizetype n = 0;
    // At most nine digits are read, so toInt cannot overflow int.
    while (n < trimmed.size() && n < 9 && trimmed[n].isDigit())
        ++n;
    const int nm = n ? trimmed.left(n).toInt() : -1;
    // Example: "550nm" gives index (550 - 360) / 10 = 19, and "365" gives index 0. "800nm", or a
    // caption with no leading digits, gives an empty cell.
    return nm >= 360 && nm <= 780 ? FormatFixed(spectrum[(nm - 360) / 10], decimals) : QString();
}

// --- import ---------------------------------------------------------------------------------------------

bool CStdRecordStore::ImportDatabase(QString path)
{
    // Without a connection nothing is imported and nothing is reported.
    if (!m_pConnection)
        return false;
    QString error;
    // The open database chosen as its own source is read through its own
    // connection: a second one would wait for the lock the copy holds.
    CDbConnection other;
    CDbConnection* src = m_pConnection.get();
    // A different file is opened read-only as a second connection and must pass the same column
    // check as the open database.
    if (!m_pConnection->IsOpen() || !IsSameFile(path, m_pConnection->Path())) {
        DbFailure failure = DbFailure::None;
        if (!other.Open(path, &error, CDbConnection::ReadOnly)) {
            reportDbError(error, other.LastFailure());
            return false;
        }
        if (!CheckStandardTable(other, &error, &failure)) {
            reportDbError(error, failure);
            return false;
        }
        src = &other;
    }
    // Reports a failure and returns false, letting the early exits below return in one statement.
    auto sourceFailed = [&](const QString& text, DbFailure failure) {
        reportDbError(text, failure);
        return false;
    };

    // The source rows are those there now (a copy into the same table is
    // never read back); an empty source changes nothing.
    QVariant last;
    // rowid <= lastSource bounds every later read of the source. When source and target are the
    // same table, the rows inserted here get higher rowids and are not read again.
    if (!src->QueryValue(QStringLiteral("SELECT max(rowid) FROM database1"), {}, last, &error))
        return sourceFailed(error, src->LastFailure());
    if (last.isNull())
        return true;
    const qlonglong lastSource = last.toLongLong();

    // Names of the open database that a source name equals exactly.
    QStringList clashing;
    qlonglong lastTarget = 0;
    {
        QSet<QString> sourceNames;
        CDbCursor c;
        if (!src->OpenCursor(QStringLiteral("SELECT name FROM database1 WHERE name IS NOT NULL AND rowid <= ?"),
                             {lastSource}, c, &error))
            return sourceFailed(error, src->LastFailure());
        // Source names are compared with the open database's names by exact, case-sensitive text
        // equality.
        while (c.Next())
            sourceNames.insert(c.Value(0).toString());
        if (!c.Error().isEmpty())
            return sourceFailed(c.Error(), c.Failure());
        c.Finish();

        QVariant target;
        if (!m_pConnection->QueryValue(QStringLiteral("SELECT max(rowid) FROM database1"), {}, target, &error)) {
            reportConnectionError(error);
            return false;
        }
        // The target's highest rowid before the import; the overwrite step deletes only rows at or
        // below it.
        lastTarget = target.isNull() ? 0 : target.toLongLong();
        if (!m_pConnection->OpenCursor(QStringLiteral("SELECT DISTINCT name FROM database1 WHERE name IS NOT NULL"),
                                       {}, c, &error)) {
            reportConnectionError(error);
            return false;
        }
        while (c.Next()) {
            const QString name = c.Value(0).toString();
            if (sourceNames.contains(name))
                clashing << name;
        }
        if (!c.Error().isEmpty())
            return sourceFailed(c.Error(), c.Failure());
    }

    enum class Mode { None, Overwrite, Rename } mode = Mode::None;
    if (!clashing.isEmpty()) {
        const int answer = Prompts().MessageBox(LoadResString(IDS_IMPORT_CLASH), LoadResString(IDS_PROMPT_CAPTION),
                                                MB_YESNOCANCEL | MB_ICONQUESTION);
        // Yes overwrites, No renames, and any other answer cancels before anything is written.
        if (answer == IDYES)
            mode = Mode::Overwrite;
        else if (answer == IDNO)
            mode = Mode::Rename;
        else
            return false;
    }
    // A timestamp of twelve digits in parentheses. Example: "Red" is imported as "Red(" followed
    // by those digits and ")".
    const QString suffix = QDateTime::currentDateTime().toString(QStringLiteral("(yyMMddHHmmss)"));

    // One change: the rows are read a chunk at a time (the chunk's query
    // ends before its rows are written) and stored through one statement.
    constexpr int kChunk = 512;
    // Reads the source by rowid ranges: each chunk takes up to kChunk rows above the last rowid
    // read, so no OFFSET is needed.
    const QString select = QStringLiteral("SELECT rowid, %1 FROM database1 WHERE rowid > ? AND rowid <= ? "
                                          "ORDER BY rowid LIMIT %2")
                               .arg(columnList(dataColumns()))
                               .arg(kChunk);
    // Index into a value list, which holds no rowid, so no shift by one is needed here.
    const int nameColumn = int(dataColumns().indexOf(QStringLiteral("name")));
    const int columns = int(dataColumns().size());
    DbFailure failure = DbFailure::None;
    CDbTransaction t(*m_pConnection);
    CDbStatement insert;
    // If the transaction or the prepared insert fails, the loop never runs and the failure kind is
    // kept for the report.
    bool ok = t.Begin(&error) && insert.Prepare(*m_pConnection, insertStatement(), &error);
    if (!ok)
        failure = m_pConnection->LastFailure();
    std::vector<QVariantList> chunk;
    chunk.reserve(kChunk);
    // Starts below any rowid and stops on a short chunk or an error. Example: 1100 rows give
    // chunks of 512, 512 and 76; exactly 1024 rows end on an empty third chunk.
    for (qlonglong after = std::numeric_limits<qlonglong>::min(); ok;) {
        chunk.clear();
        CDbCursor c;
        if (!src->OpenCursor(select, {after, lastSource}, c, &error)) {
            failure = src->LastFailure();
            ok = false;
            break;
        }
        while (c.Next()) {
            after = c.Value(0).toLongLong();
            QVariantList values;
            values.reserve(columns);
            for (int k = 0; k < columns; ++k)
                values << c.Value(k + 1);
            chunk.push_back(std::move(values));
        }
        if (!c.Error().isEmpty()) {
            error = c.Error();
            failure = c.Failure();
            ok = false;
            break;
        }
        c.Finish();
        for (QVariantList& values : chunk) {
            // A NULL name stays NULL.
            QVariant& name = values[nameColumn];
            // In rename mode every non-null imported name gets the suffix, not only the clashing
            // ones.
            if (mode == Mode::Rename && !name.isNull())
                name = name.toString() + suffix;
            if (!insert.Run(values, &error)) {
                failure = m_pConnection->LastFailure();
                ok = false;
                break;
            }
        }
        if (int(chunk.size()) < kChunk)
            break;
    }
    // Overwriting removes the rows of the clashing names that were there
    // before the import, and only those.
    if (ok && mode == Mode::Overwrite) {
        CDbStatement remove;
        // Imported rows take rowids above lastTarget, so the old rows of a clashing name are
        // deleted and the imported rows of that name are kept.
        ok = remove.Prepare(*m_pConnection, QStringLiteral("DELETE FROM database1 WHERE name = ? AND rowid <= ?"),
                            &error);
        for (int i = 0; ok && i < clashing.size(); ++i)
            ok = remove.Run({clashing[i], lastTarget}, &error);
        if (!ok)
            failure = m_pConnection->LastFailure();
    }
    // The commit covers the inserts and deletes together, so a failure anywhere leaves the open
    // database as it was before the import.
    if (ok) {
        ok = t.Commit(&error);
        if (!ok)
            failure = m_pConnection->LastFailure();
    }
    if (!ok) {
        t.Rollback();
        reportDbError(error, failure);
        return false;
    }
    return true;
}
