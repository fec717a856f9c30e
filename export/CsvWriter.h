#pragma once
// The result-list CSV: the main view's result list as the screen shows it,
// in code page 936, every line ended by CR LF.
//
// Line 1 holds the caption of every column (trimmed), then one line per row
// with the text of every cell, joined by ",". A cell that holds a comma, a
// double quote or a line break is put in double quotes with its quotes
// doubled; every other cell is written as it stands. A character that the
// code page cannot represent is written as "?".

#include <QByteArray>
#include <QString>

class CKestrelDoc;
class QAbstractItemModel;

// The file text of a list: captions from the horizontal header, cells from
// the display role.
QByteArray ResultListCsvText(const QAbstractItemModel& list);

// Writes the result list of the document's view through a temporary file and
// a rename. False, leaving an existing file whole, when the document has no
// standard colour, its view no result list (error empty) or the file cannot
// be written (error says why).
bool ExportCsv(const CKestrelDoc& doc, const QString& path, QString* error = nullptr);
