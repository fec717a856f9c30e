#pragma once
// The file formats behind Workbook::Load and Workbook::Save. Each reader
// fills `sheets` only on success; `detail` gets the reason of a failure.

#include "Workbook.h"

#include <memory>
#include <vector>

using SheetList = std::vector<std::unique_ptr<Worksheet>>;

// The end of every reader: the sheets read become the result, unless there
// is none, which is an error.
bool TakeSheets(SheetList& read, SheetList& sheets, QString* detail);
// The reason given when a workbook holds more than Workbook::kMaxCells.
QString TooManyCellsText();

// .xlsx through minizip and QXmlStreamReader, bounded by the limits of
// Workbook.
bool ReadXlsxFile(const QString& path, SheetList& sheets, QString* detail);

// .xls (BIFF 2 to 8): runs the reader process orvela-xls-reader, found
// beside the running executable, and takes the workbook it hands back. A
// reader that fails, crashes or runs too long gives an error.
bool ReadXlsFile(const QString& path, SheetList& sheets, QString* detail);

// The reader process's own work, through FreeXL. FreeXL is not safe with
// every damaged file, which is why it runs in a process of its own.
bool ReadXlsFileInProcess(const QString& path, SheetList& sheets, QString* detail);

// .xlsx through libxlsxwriter, straight to `file`.
bool WriteXlsxFile(const Workbook& workbook, const QString& file, QString* detail);
