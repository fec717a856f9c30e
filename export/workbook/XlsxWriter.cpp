// Saving through libxlsxwriter: texts as strings, numbers as numbers, a
// sheet in the text number format with "@" on every column and cell.
#include "WorkbookIo.h"

#include <QFile>

#include <xlsxwriter.h>

#include <cmath>

namespace {

// Turns a libxlsxwriter error code into the library's own message, read as UTF-8, for the detail
// text of a failure.
QString ErrorText(lxw_error err)
{
    return QString::fromUtf8(lxw_strerror(err));
}

// U+FFFE and U+FFFF cannot stand in XML; a file holding them would not
// load again. (Control characters the writer escapes itself.)
QByteArray XmlSafeUtf8(QString text)
{
    // Iterates UTF-16 code units, so surrogate pairs (D800–DFFF, below U+FFFE) pass through
    // untouched; only U+FFFE and U+FFFF units become U+FFFD.
    for (QChar& c : text)
        if (c.unicode() >= 0xFFFE)
            c = QChar::ReplacementCharacter;
    return text.toUtf8();
}

// Names are refused, not repaired: any code unit below U+0020 or at U+FFFE/U+FFFF makes this true,
// e.g. a name holding a tab.
bool NameHasForbiddenCharacters(const QString& name)
{
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() >= 0xFFFE)
            return true;
    return false;
}

} // namespace

// Writes every worksheet in Item order and stops at the first failure, returning false with the
// reason in detail; detail is written without a null check, so callers pass a valid pointer.
bool WriteXlsxFile(const Workbook& workbook, const QString& file, QString* detail)
{
    // encodeName gives the path in the local 8-bit form that the C library's file open takes.
    const QByteArray fileName = QFile::encodeName(file);
    // With constant_memory off the library keeps each sheet in memory, so cells need not arrive
    // row by row, whatever order Cells() yields them in.
    lxw_workbook_options options = {};
    options.constant_memory = LXW_FALSE;
    options.use_zip64 = LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(fileName.constData(), &options);
    if (!wb) {
        *detail = QStringLiteral("the workbook writer could not start");
        return false;
    }
    // workbook_close writes the file and frees everything; call it on every
    // path once the workbook exists.
    auto fail = [&](const QString& reason) {
        // The status of this close is dropped; the first reason found is the one reported.
        workbook_close(wb);
        *detail = reason;
        return false;
    };

    // One "@" format is shared by all text-format sheets, made on the first one that asks for it;
    // it stays null when none does, and cells are then written with no format.
    lxw_format* textFormat = nullptr;
    for (int i = 1; i <= workbook.Count(); ++i) {
        const Worksheet& sheet = *workbook.Item(i);
        const QByteArray name = sheet.Name().toUtf8();
        // This check runs before the library's own name rules, which are reported with the
        // library's message.
        if (NameHasForbiddenCharacters(sheet.Name()))
            return fail(QStringLiteral("worksheet \"%1\": the name holds characters that cannot be stored")
                            .arg(sheet.Name()));
        const lxw_error nameError = workbook_validate_sheet_name(wb, name.constData());
        if (nameError != LXW_NO_ERROR)
            return fail(QStringLiteral("worksheet \"%1\": %2").arg(sheet.Name(), ErrorText(nameError)));
        lxw_worksheet* ws = workbook_add_worksheet(wb, name.constData());
        if (!ws)
            return fail(QStringLiteral("worksheet \"%1\" could not be added").arg(sheet.Name()));

        lxw_format* format = nullptr;
        if (sheet.TextFormat()) {
            if (!textFormat) {
                textFormat = workbook_add_format(wb);
                format_set_num_format(textFormat, "@");
            }
            format = textFormat;
            // The column default covers all kMaxColumns columns at the default width, so cells
            // left empty here carry the text format too.
            worksheet_set_column(ws, 0, Worksheet::kMaxColumns - 1, LXW_DEF_COL_WIDTH, format);
        }

        for (const auto& [key, cell] : sheet.Cells()) {
            // Keys hold 1-based rows and columns, the library counts from 0: row 1, column 1 is
            // written at (0, 0).
            const lxw_row_t row = lxw_row_t(Worksheet::RowOfKey(key) - 1);
            const lxw_col_t col = lxw_col_t(Worksheet::ColumnOfKey(key) - 1);
            lxw_error err;
            // Only finite numbers are stored as numbers; NaN and infinities go out as the text
            // WorkbookNumberText makes of them.
            if (cell.kind == WorkbookCell::Kind::Number && std::isfinite(cell.number)) {
                err = worksheet_write_number(ws, row, col, cell.number, format);
            } else {
                const QString text = cell.kind == WorkbookCell::Kind::Number
                                         ? WorkbookNumberText(cell.number)
                                         : cell.text;
                // The writer takes an empty string as a blank cell.
                const QByteArray utf8 = XmlSafeUtf8(text);
                err = worksheet_write_string(ws, row, col, utf8.constData(), format);
            }
            // The reported row and column are turned back to 1-based.
            if (err != LXW_NO_ERROR)
                return fail(QStringLiteral("worksheet \"%1\", row %2, column %3: %4")
                                .arg(sheet.Name())
                                .arg(row + 1)
                                .arg(col + 1)
                                .arg(ErrorText(err)));
        }
    }
    // Errors in writing the file itself, such as a destination that cannot be created, appear only
    // here.
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        *detail = ErrorText(err);
        return false;
    }
    return true;
}
