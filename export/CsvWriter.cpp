/*
 * Builds a CSV text from a table model and writes it for the document. The text is a header line
 * of trimmed captions, then one line per row of display texts. ExportCsv finds the model through
 * the document's view services and replaces the file with the encoded text.
 */
#include "CsvWriter.h"

#include "AnsiCodec.h"
#include "ExportCommon.h"
#include "KestrelDoc.h"
#include "SafeFile.h"
#include "ViewServices.h"

#include <QAbstractItemModel>

namespace {

// Quotes only when needed and doubles each quote, so a"b,c becomes "a""b,c"; text with none of
// those four characters goes in unchanged.
void appendCell(QString& line, const QString& text)
{
    const bool quote = text.contains(u',') || text.contains(u'"') || text.contains(u'\r')
                       || text.contains(u'\n');
    if (!quote) {
        line += text;
        return;
    }
    line += u'"';
    for (const QChar c : text) {
        if (c == u'"')
            line += u'"';
        line += c;
    }
    line += u'"';
}

} // namespace

// With no columns the result is rows + 1 bare CR LF lines.
QByteArray ResultListCsvText(const QAbstractItemModel& list)
{
    const int columns = list.columnCount();
    const int rows = list.rowCount();
    QString text;
    QString line;
    for (int c = 0; c < columns; ++c) {
        if (c)
            line += u',';
        appendCell(line, list.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().trimmed());
    }
    line += QLatin1String("\r\n");
    text += line;
    for (int r = 0; r < rows; ++r) {
        line.clear();
        for (int c = 0; c < columns; ++c) {
            if (c)
                line += u',';
            appendCell(line, list.data(list.index(r, c), Qt::DisplayRole).toString());
        }
        line += QLatin1String("\r\n");
        text += line;
    }
    // A character outside the code page becomes "?" and the export goes on.
    return AnsiEncode(text);
}

bool ExportCsv(const CKestrelDoc& doc, const QString& path, QString* error)
{
    if (!ReadyToExport(doc.m_pStandardColor != nullptr, error))
        return false;
    const IViewServices* view = doc.GetViewServices();
    const QAbstractItemModel* list = view ? view->ResultListModel() : nullptr;
    // With no view or no result list this returns false, and error stays empty because
    // ReadyToExport cleared it.
    if (!list)
        return false;
    return WriteFileReplacing(path, ResultListCsvText(*list), error);
}
