#pragma once
// The file formats behind Workbook::Load and Workbook::Save. Each reader
// fills `sheets` only on success; `detail` gets the reason of a failure.

#include "Workbook.h"

#include <memory>
#include <vector>

using SheetList = std::vector<std::unique_ptr<Worksheet>>;

// .xlsx through minizip and QXmlStreamReader, bounded by the limits of
// Workbook.
bool ReadXlsxFile(const QString& path, SheetList& sheets, QString* detail);

// .xls (BIFF 2 to 8) through FreeXL.
bool ReadXlsFile(const QString& path, SheetList& sheets, QString* detail);

// .xlsx through libxlsxwriter, straight to `file`.
bool WriteXlsxFile(const Workbook& workbook, const QString& file, QString* detail);
