#pragma once
// Table MeasureData (ID, DataName, Testmode) of the account database,
// through g_pAccountConnection: one row's name, one row's test mode, every
// row deleted. Every value is bound. A failure (a connection that is not
// open, a missing table) is shown under the application's title with the
// exclamation icon.

#include "Database.h"

#include <QString>
#include <memory>

// The account database's connection. The program never opens the account
// database, so every statement on it fails with the connection's error.
// Tests point it at a connection of their own.
extern CDbConnection* g_pAccountConnection;

class CMeasureDataTable
{
public:
    // Sets DataName of the row with the id; true when the statement ran
    // (also when no row has the id).
    bool SetDataName(int id, const QString& name);
    // Testmode of the row with the id; 0 when there is no such row, when its
    // Testmode is NULL or after a failed query. With keepOpen the query stays
    // in m_pRecordset, positioned on the row; otherwise m_pRecordset is null
    // afterwards.
    int GetTestmode(int id, bool keepOpen);
    // Deletes every row; true when the statement ran.
    bool DeleteAll();

    // Two members without an operation: they take two numbers and do
    // nothing; the first answers 0.
    int ReservedQuery(int first, int second);
    void ReservedUpdate(int first, int second);

    std::unique_ptr<CDbRecordset> m_pRecordset;

private:
    bool execute(const QString& sql, const QVariantList& values);
    static void showError(const QString& text);
};
