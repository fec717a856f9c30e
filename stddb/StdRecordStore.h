#pragma once
// The record store of one open standard database (table database1): the
// connection, finding, deleting, storing and renaming records, reading pages
// of records, importing another database, and the remembered database file.
//
// It touches no widget: the standard-database dialog derives from it and
// shows what it reads, and the instrument-memory dialog uses one that is
// never shown. Database errors are shown through Prompts() with the caption
// "提示" (one box per failed operation).

#include "Database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class CColor;

class CStdRecordStore
{
public:
    static constexpr int kPageSize = 20;

    CStdRecordStore();
    virtual ~CStdRecordStore();
    CStdRecordStore(const CStdRecordStore&) = delete;
    CStdRecordStore& operator=(const CStdRecordStore&) = delete;

    // --- remembered database ------------------------------------------------
    // data/standarddatabaseinitializeparameter.def: the path and the file
    // name of the last database, as two archive strings.
    static QString InitParameterFile();
    // False (members unchanged) when the file cannot be read or is damaged.
    bool LoadInitParameters();
    // False when the file cannot be written (the data folder is not made).
    bool SaveInitParameters();

    // --- connection -----------------------------------------------------------
    // (Re)opens the connection on m_strDatabasePath; an empty path does
    // nothing. A failed open is shown and leaves a connection object that is
    // not open: it counts as present, and statements on it fail with an
    // error that is shown.
    void OpenDatabase();
    // Closes and drops the connection (no database open afterwards).
    void CloseDatabase();
    bool HasConnection() const { return m_pConnection != nullptr; }
    CDbConnection* Connection() const { return m_pConnection.get(); }

    // --- rows by name and number ---------------------------------------------
    // found = 1 when a row's name equals name trimmed of blanks (exactly),
    // else 0. Without a connection found keeps its value. False when the
    // lookup failed (shown): found is then unchanged and nothing is known.
    bool FindByName(int& found, QString name);
    // True when the statement ran (also when it matched no row).
    bool DeleteById(int id);
    bool DeleteByName(QString name);
    // Stores the record as a new row; false after a shown error or without
    // a connection (the table is then unchanged).
    bool AddRecord(CColor* pColor);
    // Deletes the rows named name (trimmed) and stores the record, as one
    // change: on an error nothing is deleted or stored.
    bool ReplaceByName(const QString& name, CColor* pColor);
    // What a change of one stored row came to.
    enum class RowUpdate {
        Done,    // the row was changed
        Gone,    // no row has the number any more: nothing was changed
        Failed   // an error (shown)
    };
    // The rename of one row: name and remark as they stand.
    RowUpdate UpdateNameRemark(int id, const QString& name, const QString& remark);
    // The L*a*b* offsets of one row and whether they apply.
    RowUpdate UpdateLabOffsets(int id, int flag, float offsetL, float offsetA, float offsetB);

    // --- pages ------------------------------------------------------------------
    // Each move counts the rows of the query, reads one page of at most 20
    // records (ordered by ID) into m_listRows and answers whether it read a
    // page. Without a connection, or on an error (shown), nothing changes.
    bool LoadFirstPage();
    bool LoadPreviousPage();
    bool LoadNextPage();
    bool LoadLastPage();
    // Reads the page shown again from the file (the last page when it has
    // fewer pages now); an empty result empties the list.
    bool ReloadPage();
    // Empties the records of the page shown.
    virtual void ClearList();

    // One shown row of a record: geometry 0 SCI, 1 SCE; marked rows carry
    // "SCI"/"SCE" and their values start one column further on.
    struct PageRow {
        CColor* record = nullptr;
        int geometry = 0;
        bool marked = false;
    };
    // The rows of the records of m_listRows in list order.
    std::vector<PageRow> PageRows() const;
    // The cell texts of a row: column 0 the name, 1 the remark, then the
    // light-source, test-standard and parameter columns for the captions
    // (the result list's columns from 4 on).
    QStringList RowCells(const PageRow& row, const QStringList& captions) const;

    // --- import -------------------------------------------------------------------
    // Copies every row of database1 of the file into the open database as one
    // change, asking once how to settle clashing names. False when the file
    // cannot be read, the user cancels or an error occurred (shown); the open
    // database is then unchanged.
    bool ImportDatabase(QString path);

    // --- errors ---------------------------------------------------------------------
    // The message of the last failure: what failed, in the active language,
    // with the engine's text as detail; empty after none.
    QString LastError() const { return m_strLastError; }
    DbFailure LastFailure() const { return m_lastFailure; }
    // While quiet, failures are remembered (LastError) but not shown.
    void SetQuiet(bool quiet) { m_bQuiet = quiet; }

    // --- state ------------------------------------------------------------------------
    QString m_strDatabasePath;
    QString m_strDatabaseFile;
    std::unique_ptr<CDbConnection> m_pConnection;
    int m_nCurPage = 1;
    int m_nPageCount = 1;
    QList<CColor*> m_listRows;  // owned
    QString m_strKeyword;
    bool m_bSearch = false;
    QString m_strSearchColumn;  // "name" or "remark"

    // Observer and illuminant of the records read (set 1 of the document);
    // the light-source text follows them.
    int m_nObserver = 0;
    int m_nIlluminant = 4;

protected:
    // Shows a database error (caption "提示", OK, no icon).
    virtual void ShowDbError(const QString& text);
    // Remembers a failure and shows it (unless quiet) in the active language,
    // the engine's text as detail.
    void reportDbError(const QString& detail, DbFailure failure);
    // The same for the last failure of the open connection.
    void reportConnectionError(const QString& detail);
    // A page was read into m_listRows (the dialog fills its list).
    virtual void OnPageRead() {}

private:
    enum class Move { First, Previous, Next, Last, Current };
    RowUpdate updateRow(const QString& sql, const QVariantList& values);
    bool loadPage(Move move);
    // The WHERE clause of the search and its value.
    QString whereClause(QVariantList& values) const;
    bool insertRecord(const CColor& color, QString* error);

    QString m_strLastError;
    DbFailure m_lastFailure = DbFailure::None;
    bool m_bQuiet = false;
};

// The message of a database failure in the active language: what failed,
// then the engine's text as detail (when there is one).
QString DbErrorMessage(const QString& detail, DbFailure failure);

// Whether the open database is a standard database: table database1 is a
// stored table (CDbConnection::CheckStoredTable) with every column of the
// standard layout, names compared without regard to case. Otherwise false,
// with *error saying what is wrong (the columns it lacks, by name) and
// *failure its kind (a missing column: NotDatabase).
bool CheckStandardTable(CDbConnection& connection, QString* error, DbFailure* failure);

// The text of a value column of a record list: text i of texts when the
// caption (trimmed) is result-parameter name i, else the spectral value at
// the caption's leading wavelength (360 to 780 nm) with that many decimals,
// else empty.
QString CaptionCellText(const QString& caption, const QString* texts, const float* spectrum, int decimals);

// The column of spectrum point k (360 + 10 k nm) in table database1:
// "400nm" for the first spectrum, "400nm1" for the second.
QString SpectrumColumn(int k, bool second);

// The text without the blanks (U+0020 only) at both ends.
QString TrimBlanks(const QString& s);

// The JSON text of the 43 reference readings of a spectrum.
QString ReferenceArrayJson(const float* values);
// Reads such a text into values[0..42]: false (values untouched) for text
// that is not a non-empty JSON array; items beyond its end or that are not
// numbers give 0.
bool ParseReferenceArrayJson(const QString& text, float* values);
