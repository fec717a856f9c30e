/*
 * Binds each Save As extension to its writer function; ExportCpx itself picks the haze or colour
 * layout from the standard's data type.
 */
#include "ExportWriters.h"

#include "CpxWriter.h"
#include "CsvWriter.h"
#include "KestrelDoc.h"
#include "QtxWriter.h"

void RegisterExportWriters(CKestrelDoc& doc)
{
    doc.SetExportWriter(QStringLiteral("cpx"), CKestrelDoc::ExportWriter(ExportCpx));
    doc.SetExportWriter(QStringLiteral("csv"), CKestrelDoc::ExportWriter(ExportCsv));
    doc.SetExportWriter(QStringLiteral("qtx"), CKestrelDoc::ExportWriter(ExportQtx));
}
