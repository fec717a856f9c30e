#pragma once
// QTX files: the SCI curves of the document's standard and samples in
// profile-file form, code page 936, CR LF, written in one pass:
//
//   [STANDARD_DATA 0]          [BATCH_DATA n]   (n = 0, 1, ... per sample)
//   STD_NAME=<name>            STD_NAME=<name>
//   STD_DATETIME=<time>,       BAT_DATETIME=<time>,
//   STD_REFLPOINTS=43,         BAT_REFLPOINTS=43,
//   STD_REFLINTERVAL=10,       BAT_REFLINTERVAL=10,
//   STD_REFLLOW=360,           BAT_REFLLOW=360,
//   STD_R= 55.50, ... 88.00,   BAT_R= ...
//
// The time is the record's integer time stamp; the curve is 360 to 780 nm in
// 10 nm steps, each value " %1.2f,". A name ends at its first NUL character,
// and a line break in it becomes a blank.
// A save replaces the whole file.

#include <QByteArray>
#include <QList>
#include <QString>

class CKestrelDoc;
class CSourceColor;

QByteArray QtxText(const CSourceColor& standard, const QList<CSourceColor*>& samples);

// Writes the document's file through a temporary file and a rename. False,
// leaving an existing file whole, when the document has no standard colour
// or the file cannot be written (error says why).
bool ExportQtx(const CKestrelDoc& doc, const QString& path, QString* error = nullptr);
