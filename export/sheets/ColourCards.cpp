/*
 * Finds the colour card nearest to an L*a*b* triple. It reads every row of a database table
 * through g_pColorCardConnection and keeps the card with the smallest Euclidean distance.
 * LookupColourCards loads a chosen workbook and runs this lookup for each named row in a fixed
 * range. It writes each found name into column G, saves the workbook and reports how many lookups
 * failed. Messages go through Prompts() with string-table texts.
 */
#include "ColourCards.h"

#include "Cofficeexecl.h"
#include "Database.h"
#include "Prompt.h"
#include "StringTable.h"
#include "Workbook.h"

#include <cfloat>
#include <cmath>

CDbConnection* g_pColorCardConnection = nullptr;

namespace {

constexpr unsigned int kIdLookupDone = 380;
constexpr unsigned int kIdPromptCaption = 41111;
constexpr unsigned int kIdNoSuchSheet = 64903;
constexpr unsigned int kIdLookupsFailed = 64904;

constexpr int kFirstRow = 3;
constexpr int kLastRow = 26;
constexpr int kNameColumn = 7;   // G

void ShowUnderAppTitle(const QString& text)
{
    Prompts().MessageBox(text, LoadResString(AFX_IDS_APP_TITLE), MB_OK);
}

// A card's value as a float; false for NULL or what is no number.
bool CardValue(const CDbRecordset& rs, const QString& column, float& value)
{
    // A NULL column, text that is not a number, or NaN gives false. A value beyond float's range
    // becomes infinity of its sign, as in CellTextToFloat.
    const QVariant v = rs.Value(column);
    bool ok = false;
    const double d = v.isNull() ? 0.0 : v.toDouble(&ok);
    if (!ok || std::isnan(d))
        return false;
    value = std::isfinite(d) && std::fabs(d) > double(FLT_MAX) ? (d > 0 ? HUGE_VALF : -HUGE_VALF)
                                                                : float(d);
    return true;
}

} // namespace

QString FindColourCardName(float L, float a, float b)
{
    // Callers of this form cannot tell an unreadable table from a result that is too far away.
    return FindColourCardName(L, a, b, nullptr);
}

QString FindColourCardName(float L, float a, float b, bool* ok)
{
    // ok stays false unless the query succeeds.
    if (ok)
        *ok = false;
    QString name;
    CDbConnection closed;
    // When no global connection is set, a default-constructed local one is queried instead, and
    // its Query result decides the outcome.
    CDbConnection& connection = g_pColorCardConnection ? *g_pColorCardConnection : closed;
    CDbRecordset rs;
    QString error;
    if (!connection.Query(QStringLiteral("SELECT * FROM [PANTONE C 15]"), {}, rs, &error)) {
        ShowUnderAppTitle(QStringLiteral("error: %1").arg(error));
        return name;
    }
    if (ok)
        *ok = true;
    // Cards at distance 5000 or more are never chosen. The comparison is strict, so a tie keeps
    // the earlier card.
    float best = 5000.0f;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        float cardL, cardA, cardB;
        if (!CardValue(rs, QStringLiteral("L"), cardL) || !CardValue(rs, QStringLiteral("a"), cardA)
            || !CardValue(rs, QStringLiteral("b"), cardB))
            continue;
        const float dL = L - cardL, da = a - cardA, db = b - cardB;
        float s = dL * dL;
        s += da * da;
        s += db * db;
        // Example: differences (3, 4, 0) give s = 25 and a distance of 5.
        const float distance = float(std::sqrt(double(s)));
        if (distance < best) {
            best = distance;
            // The name column is read only when a nearer card is found.
            name = rs.Value(QStringLiteral("色卡名称")).toString();
        }
    }
    return name;
}

void LookupColourCards()
{
    const QString path = Prompts().GetOpenFileName(QString(), QString(),
                                                   QStringLiteral("All Files(*.xls)|*.xls||"));
    if (path.isEmpty())
        return;

    Workbook book;
    QString error;
    if (!book.Load(path, &error)) {
        ShowUnderAppTitle(error);
        return;
    }
    Worksheet* sheet = book.Item(QStringLiteral("sheet1"));
    if (!sheet) {
        ShowUnderAppTitle(LoadResString(kIdNoSuchSheet).arg(QStringLiteral("sheet1"), path));
        return;
    }
    // The sheet is switched to text format before the names are written.
    sheet->SetTextFormat(true);
    int lookups = 0, failed = 0;
    // Rows 3 to 26 inclusive, 24 in all. A row with an empty column A is skipped and is not
    // counted as a lookup.
    for (int row = kFirstRow; row <= kLastRow; ++row) {
        if (sheet->Text(row, 1).isEmpty())
            continue;
        const float L = CellTextToFloat(sheet->Text(row, 2));
        const float a = CellTextToFloat(sheet->Text(row, 3));
        const float b = CellTextToFloat(sheet->Text(row, 4));
        bool found = false;
        // Column G is overwritten on every lookup, with "" when the table could not be read.
        sheet->SetText(row, kNameColumn, FindColourCardName(L, a, b, &found));
        ++lookups;
        if (!found)
            ++failed;
    }
    // The workbook is saved even when lookups failed. A failed save shows only its error, with no
    // summary.
    if (!book.Save(path, &error)) {
        ShowUnderAppTitle(error);
        return;
    }
    // Lookups that could not read the table are counted, not passed off as
    // done.
    if (failed)
        Prompts().MessageBox(LoadResString(kIdLookupsFailed).arg(failed).arg(lookups),
                             LoadResString(kIdPromptCaption), MB_OK | MB_ICONEXCLAMATION);
    else
        Prompts().MessageBox(LoadResString(kIdLookupDone), LoadResString(kIdPromptCaption), MB_OK);
}
