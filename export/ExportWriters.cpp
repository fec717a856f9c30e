#include "ExportWriters.h"

#include "CpxWriter.h"
#include "CsvWriter.h"
#include "KestrelDoc.h"
#include "QtxWriter.h"

void RegisterExportWriters(CKestrelDoc& doc)
{
    doc.SetExportWriter(QStringLiteral("cpx"), [](CKestrelDoc& d, const QString& path) {
        return ExportCpx(d, path);
    });
    doc.SetExportWriter(QStringLiteral("csv"), [](CKestrelDoc& d, const QString& path) {
        return ExportCsv(d, path);
    });
    doc.SetExportWriter(QStringLiteral("qtx"), [](CKestrelDoc& d, const QString& path) {
        return ExportQtx(d, path);
    });
}
