/*
 * Runs statements and a test-mode lookup on the MeasureData table of the account database, all
 * through the one connection object defined here and reached through g_pAccountConnection. execute
 * and GetTestmode check that pointer and then run their SQL with bound values. Any failure becomes
 * an exclamation message box and a result of false or 0.
 */
#include "MeasureDataTable.h"

#include "Prompt.h"

namespace {
CDbConnection s_accountConnection(QStringLiteral("orvela-account"));
} // namespace

CDbConnection* g_pAccountConnection = &s_accountConnection;

void CMeasureDataTable::showError(const QString& text)
{
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

bool CMeasureDataTable::execute(const QString& sql, const QVariantList& values)
{
    QString error;
    if (!g_pAccountConnection) {
        showError(QStringLiteral("the account database is not open"));
        return false;
    }
    if (!g_pAccountConnection->Execute(sql, values, &error)) {
        showError(error);
        return false;
    }
    return true;
}

bool CMeasureDataTable::SetDataName(int id, const QString& name)
{
    return execute(QStringLiteral("UPDATE MeasureData SET DataName = ? WHERE ID = ?"), {name, id});
}

bool CMeasureDataTable::DeleteAll()
{
    return execute(QStringLiteral("DELETE FROM MeasureData"), {});
}

int CMeasureDataTable::GetTestmode(int id, bool keepOpen)
{
    // Each call replaces the previous recordset, so one kept open by an earlier call with keepOpen
    // is released here.
    m_pRecordset = std::make_unique<CDbRecordset>();
    QString error;
    if (!g_pAccountConnection) {
        m_pRecordset.reset();
        showError(QStringLiteral("the account database is not open"));
        return 0;
    }
    if (!g_pAccountConnection->Query(QStringLiteral("SELECT * FROM MeasureData WHERE ID = ?"), {id},
                                     *m_pRecordset, &error)) {
        m_pRecordset.reset();
        showError(error);
        return 0;
    }
    // No row for the ID gives 0 without any message.
    if (m_pRecordset->IsBOF()) {
        m_pRecordset.reset();
        return 0;
    }
    // The result 0 stands for test mode 0 (SCI) and also for every failure, missing row or NULL
    // cell, so the value alone cannot tell these apart.
    int value = 0;
    if (!m_pRecordset->IsEOF()) {
        bool ok = false;
        const QVariant v = m_pRecordset->Value(QStringLiteral("Testmode"), &ok);
        if (!ok) {
            m_pRecordset.reset();
            showError(QStringLiteral("column Testmode is missing in table MeasureData"));
            return 0;
        }
        value = v.isNull() ? 0 : int(v.toLongLong());
    }
    // With keepOpen the recordset stays in m_pRecordset, on the row that was read, after the call
    // returns.
    if (!keepOpen)
        m_pRecordset.reset();
    return value;
}

// Returns 0 and changes nothing, whatever the arguments.
int CMeasureDataTable::ReservedQuery(int, int)
{
    return 0;
}

void CMeasureDataTable::ReservedUpdate(int, int) {}
