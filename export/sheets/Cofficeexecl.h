#pragma once
// Puts measurement records into a workbook and reads them back, in two
// layouts:
//   spectral: row 1 the header, then each record as a pair of rows (SCI at
//     n, SCE at n + 1) with name, geometry, illuminant, observer and the 43
//     spectral values 360..780 nm ("%lf");
//   result: row 1 the header, then the rows of each record per
//     illuminant/observer set and geometry, with one cell per column of the
//     main result list, the record compared with the document's standard.
//
// The object holds one open workbook and the worksheet in use. Opening it
// (NewWorkbook, OpenWorkbookSheet1/2) answers false with an error text when
// the file cannot be read or lacks the worksheet, and while a workbook is
// already open (that workbook stays). On a closed object writes do nothing
// and readers give "", 0, false or nothing. SaveAndQuit replaces the file
// (an .xls name is saved as .xlsx beside it) and closes; QuitWithoutSaving
// closes.

#include "ResultColumns.h"
#include "Workbook.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>

class CColor;

// A cell's text as a number, as the C library converts text (leading blanks
// skipped, the longest number that follows, "." whatever the locale, no
// number 0), narrowed to float (beyond its range: infinity).
float CellTextToFloat(const QString& text);

class Cofficeexecl
{
public:
    Cofficeexecl();
    explicit Cofficeexecl(const QString& fileName);
    virtual ~Cofficeexecl();
    Cofficeexecl(const Cofficeexecl&) = delete;
    Cofficeexecl& operator=(const Cofficeexecl&) = delete;

    // A blank workbook ("Sheet1") with a second worksheet added after it,
    // which is the one written.
    bool NewWorkbook(QString* error = nullptr);
    // m_strFileName, worksheet "Sheet1" or "Sheet2" (found without case).
    bool OpenWorkbookSheet1(QString* error = nullptr);
    bool OpenWorkbookSheet2(QString* error = nullptr);

    void SetCellText(int row, int column, const QString& text);

    void WriteSpectralHeader();
    void WriteSpectralRecord(CColor* record, int n);
    void WriteResultHeader();
    // Rows n + 1 to n + r (r = sets in use x 1, or x 2 for test mode 2).
    // Afterwards the document's standard colour is under set 1 again.
    void WriteResultRecord(CColor* record, int n);

    // Readers of the spectral layout; n is the first row of a pair.
    bool HasRecordAt(int n) const;
    QString ReadRecordName(int n) const;
    // 0, 1, 2; -1 when both geometry cells are empty.
    int ReadTestMode(int n) const;
    // Kind (0 spectral, 1 L*a*b*, 2 XYZ) and three values; nothing for a
    // pair of no known label.
    std::optional<std::array<float, 4>> ReadEnteredValues(int n) const;
    // 43 SCI values, then 43 SCE values; zeros for an empty pair.
    std::array<float, 86> ReadSpectra(int n) const;

    bool SaveAndQuit(QString* error = nullptr);
    void QuitWithoutSaving();

    bool IsOpen() const { return m_book != nullptr; }
    const Workbook* Book() const { return m_book.get(); }
    const Worksheet* Sheet() const { return m_sheet; }

    // What the result layout reads of the program; by default the running
    // program's (CurrentResultListContext at each call).
    void SetResultListContext(const ResultListContext& context);

    QString m_strFileName;

private:
    bool OpenWithSheet(const QString& sheetName, QString* error);
    ResultListContext Context() const;
    QString CellText(int row, int column) const;
    float CellFloat(int row, int column) const;
    void WriteResultRows(CColor* record, int set, int& row, const ResultListContext& context);

    std::unique_ptr<Workbook> m_book;
    Worksheet* m_sheet = nullptr;
    std::optional<ResultListContext> m_context;
};
