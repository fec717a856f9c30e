/*
 * Builds CSV text in memory one cell at a time, each cell followed by a comma; the cell "\n" ends
 * a line with CR LF. Open resets the text and sets m_nState to 0, which enables writing. Close
 * encodes the text and writes the whole file at once, then sets m_nState to 1 so later writes are
 * ignored. The header and the records follow the result layout, using the context captured at
 * construction. Each record is written once per illuminant/observer set, in the sets' order.
 */
#include "CsvFile.h"

#include "AnsiCodec.h"
#include "Color.h"
#include "ColorimetryTables.h"
#include "KestrelDoc.h"
#include "ResultFormat.h"
#include "SafeFile.h"
#include "StringTable.h"

#include <array>

namespace {

constexpr unsigned kIdName = 32812;
constexpr unsigned kIdTestMode = 41169;
constexpr unsigned kIdIlluminantKind = 41170;
constexpr unsigned kIdObserver = 41171;

QString trimSpaces(const QString& s)
{
    // Only blanks (U+0020) are trimmed; tabs and other white space stay.
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == u' ')
        ++a;
    while (b > a && s[b - 1] == u' ')
        --b;
    return s.mid(a, b - a);
}

} // namespace

CCsvFile::CCsvFile() : m_context(CurrentResultListContext()) {}

CCsvFile::CCsvFile(const QString& fileName) : m_context(CurrentResultListContext()), m_strFileName(fileName) {}

bool CCsvFile::SetFileName(const QString& name)
{
    const QString trimmed = trimSpaces(name);
    // An all-blank name is refused, and the previous name is kept.
    if (trimmed.isEmpty())
        return false;
    m_strFileName = trimmed;
    return true;
}

bool CCsvFile::Open(const QString& name)
{
    const QString trimmed = trimSpaces(name);
    // An empty argument reopens the current name, but only if that name is not blank. Open("  ")
    // after "a.csv" reopens "a.csv".
    if (!trimmed.isEmpty())
        m_strFileName = trimmed;
    else if (trimSpaces(m_strFileName).isEmpty())
        return false;
    // Reopening discards any text not yet written.
    m_text.clear();
    m_nState = 0;
    return true;
}

void CCsvFile::WriteCell(int row, int column, const QString& text)
{
    (void)row;
    (void)column;
    // Row and column are ignored; cells are placed in the order they are written.
    if (m_nState != 0)
        return;
    // Because every data cell is followed by a comma, each line ends ",\r\n".
    if (text == QLatin1String("\n")) {
        m_text += QLatin1String("\r\n");
        return;
    }
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n')) {
        QString quoted = text;
        quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
        // Quotes are doubled inside the quoted cell: a"b is written "a""b",.
        m_text += u'"' + quoted + u'"';
    } else {
        m_text += text;
    }
    m_text += u',';
}

void CCsvFile::WriteHeader()
{
    int column = 0;
    for (unsigned id : {kIdName, kIdTestMode, kIdIlluminantKind, kIdObserver})
        WriteCell(1, column++, LoadResString(id));
    for (const QString& caption : m_context.captions)
        WriteCell(1, column++, caption.trimmed());
    WriteCell(1, column, QStringLiteral("\n"));
}

void CCsvFile::WriteRecord(CColor* record, int* row)
{
    if (!record || !m_context.doc || m_nState != 0)
        return;
    const CKestrelDoc& doc = *m_context.doc;
    for (const int set : SetsInUse(doc)) {
        // A record with Lab offsets keeps its values. Unlike the workbook layout, no record is
        // compared with the standard.
        if (!record->m_bLabOffset) {
            record->SetObserver(doc.m_nDegreeMode[set]);
            record->SetIlluminant(doc.m_nGyType[set]);
        }
        writeRows(record, set, row);
    }
}

void CCsvFile::writeRows(CColor* record, int set, int* row)
{
    const CKestrelDoc& doc = *m_context.doc;
    std::array<QString, kResultColumnParamCount> sci, sce;
    FormatRowTexts(doc, *record, true, sci.data(), sce.data());

    const int gy = doc.m_nGyType[set];
    // An illuminant or observer without a name keeps its (empty) cell, so
    // the row keeps the header's columns.
    const QString illuminant = gy >= 0 && gy <= 25 ? IlluminantName(gy) : QString();
    const QString observer = ObserverText(doc.m_nDegreeMode[set]);
    auto writeRow = [&](bool isSce) {
        // With a null row pointer the row stays 0, which WriteCell ignores anyway.
        const int r = row ? ++*row : 0;
        int c = 0;
        WriteCell(r, c++, record->m_strName);
        WriteCell(r, c++, GeometryLabel(isSce, record->m_dataType));
        WriteCell(r, c++, illuminant);
        WriteCell(r, c++, observer);
        const QString* texts = isSce ? sce.data() : sci.data();
        const float* spectrum = isSce ? record->m_fSce : record->m_fSci;
        for (const QString& caption : m_context.captions)
            WriteCell(r, c++, ResultColumnCell(caption, ResultParamIndex(caption, m_context.paramNames), texts,
                                               spectrum));
        WriteCell(r, c, QStringLiteral("\n"));
    };
    ForEachGeometry(record->m_nTestMode, writeRow);
}

bool CCsvFile::Close(QString* error)
{
    bool ok = true;
    // Only the first Close after Open writes the file; a second Close returns true without
    // writing. The text is cleared even when the write fails, so it cannot be written again.
    if (m_nState == 0)
        ok = WriteFileReplacing(m_strFileName, AnsiEncode(m_text), error);
    m_text.clear();
    m_nState = 1;
    return ok;
}
