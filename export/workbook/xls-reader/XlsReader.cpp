// Reading .xls (BIFF) through FreeXL: every worksheet with its name, numbers
// as numbers, texts, dates and times as the texts FreeXL gives.
#include "WorkbookIo.h"

#include <QFile>
#include <QFileInfo>

#include <freexl.h>

namespace {

// Codes with no message of their own keep their number in the text.
QString FreeXlError(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND: return QStringLiteral("the file cannot be opened");
    case FREEXL_INSUFFICIENT_MEMORY: return QStringLiteral("not enough memory");
    case FREEXL_UNSUPPORTED_CHARSET:
        return QStringLiteral("the workbook's code page is not supported");
    case FREEXL_INVALID_CHARACTER:
        return QStringLiteral("the workbook holds text that is not valid in its code page");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("the compound file holds no workbook");
    default: return QStringLiteral("the file is damaged (error %1)").arg(code);
    }
}

// Closes the FreeXL handle on every return below; h stays null when the open fails, and nothing is
// closed.
struct Handle
{
    const void* h = nullptr;
    ~Handle()
    {
        if (h)
            freexl_close(h);
    }
};

} // namespace

bool ReadXlsFileInProcess(const QString& path, SheetList& sheets, QString* detail)
{
    // Checked before opening; the shift by 20 gives the limit in whole MiB, rounded down.
    if (QFileInfo(path).size() > Workbook::kMaxXlsFileBytes) {
        *detail = QStringLiteral("the file is larger than %1 MiB")
                      .arg(Workbook::kMaxXlsFileBytes >> 20);
        return false;
    }
    Handle xls;
    int rc = freexl_open(QFile::encodeName(path).constData(), &xls.h);
    if (rc != FREEXL_OK) {
        *detail = FreeXlError(rc);
        return false;
    }
    unsigned int info = 0;
    if (freexl_get_info(xls.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK
        && info == FREEXL_BIFF_OBFUSCATED) {
        *detail = QStringLiteral("the workbook is protected by a password");
        return false;
    }
    unsigned int count = 0;
    if ((rc = freexl_get_info(xls.h, FREEXL_BIFF_SHEET_COUNT, &count)) != FREEXL_OK) {
        *detail = FreeXlError(rc);
        return false;
    }

    SheetList result;
    qint64 cellCount = 0;
    // FreeXL takes the sheet index as an unsigned short, so sheets past index 0xFFFF are skipped.
    for (unsigned int s = 0; s < count && s <= 0xFFFF; ++s) {
        const char* name = nullptr;
        // The sheet is made active before its dimensions and cells are read, since those calls act
        // on the active sheet.
        if ((rc = freexl_get_worksheet_name(xls.h, (unsigned short)s, &name)) != FREEXL_OK
            || (rc = freexl_select_active_worksheet(xls.h, (unsigned short)s)) != FREEXL_OK) {
            *detail = FreeXlError(rc);
            return false;
        }
        // A sheet whose name FreeXL does not give gets an empty name.
        auto sheet = std::make_unique<Worksheet>(name ? QString::fromUtf8(name) : QString());
        unsigned int rows = 0;
        unsigned short columns = 0;
        if ((rc = freexl_worksheet_dimensions(xls.h, &rows, &columns)) != FREEXL_OK) {
            *detail = FreeXlError(rc);
            return false;
        }
        // Rows and columns past the Worksheet limits are dropped without an error.
        for (unsigned int r = 0; r < rows && r < unsigned(Worksheet::kMaxRows); ++r) {
            for (unsigned short c = 0; c < columns && c < Worksheet::kMaxColumns; ++c) {
                FreeXL_CellValue v;
                if ((rc = freexl_get_cell_value(xls.h, r, c, &v)) != FREEXL_OK) {
                    *detail = FreeXlError(rc);
                    return false;
                }
                // FreeXL counts from 0, the worksheet from 1: FreeXL cell (0, 0) becomes row 1,
                // column 1.
                const int row = int(r) + 1, col = int(c) + 1;
                switch (v.type) {
                case FREEXL_CELL_INT: sheet->SetNumber(row, col, v.value.int_value); break;
                case FREEXL_CELL_DOUBLE: sheet->SetNumber(row, col, v.value.double_value); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    sheet->SetText(row, col, v.value.text_value ? QString::fromUtf8(v.value.text_value)
                                                                : QString());
                    break;
                // Skipping here keeps empty cells out of the cell count.
                default: continue;   // empty
                }
                // The count runs across all sheets; one cell past kMaxCells fails the whole read.
                if (++cellCount > Workbook::kMaxCells) {
                    *detail = TooManyCellsText();
                    return false;
                }
            }
        }
        result.push_back(std::move(sheet));
    }
    // The sheets reach the caller only through TakeSheets, whose result is returned.
    return TakeSheets(result, sheets, detail);
}
