#pragma once
// A workbook held in memory: ordered worksheets of sparse cells, each cell a
// text or a number. It loads .xls (BIFF) and .xlsx files, chosen by their
// first bytes, and saves .xlsx through a temporary file beside the target.
// Every operation that can fail answers false and gives an error text fit to
// show the user.

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

struct WorkbookCell
{
    enum class Kind : uint8_t { Text, Number };
    Kind kind = Kind::Text;
    double number = 0;
    QString text;
};

// The text a number reads as: at most 15 significant digits, "." whatever
// the locale, an exponent only for very large or small values (12.5 ->
// "12.5", 50 -> "50", 1e20 -> "1E+20").
QString WorkbookNumberText(double value);

class Worksheet
{
public:
    // The grid of a sheet; rows and columns count from 1.
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;

    explicit Worksheet(QString name) : m_name(std::move(name)) {}

    const QString& Name() const { return m_name; }

    // Outside the grid nothing is stored and the call answers false.
    bool SetText(int row, int column, const QString& text);
    bool SetNumber(int row, int column, double value);

    // The cell, or null when it was never set.
    const WorkbookCell* Cell(int row, int column) const;
    // The cell as text: a text as stored, a number by WorkbookNumberText,
    // an empty or missing cell "".
    QString Text(int row, int column) const;

    // Every cell of the sheet has the text number format ("@").
    void SetTextFormat(bool on) { m_textFormat = on; }
    bool TextFormat() const { return m_textFormat; }

    // Cells in row order, then column order.
    using CellMap = std::map<uint64_t, WorkbookCell>;
    const CellMap& Cells() const { return m_cells; }
    static int RowOfKey(uint64_t key) { return int(key >> 20); }
    static int ColumnOfKey(uint64_t key) { return int(key & 0xFFFFF); }
    static bool InGrid(int row, int column)
    {
        return row >= 1 && row <= kMaxRows && column >= 1 && column <= kMaxColumns;
    }

private:
    static uint64_t Key(int row, int column) { return (uint64_t(row) << 20) | uint64_t(column); }

    QString m_name;
    CellMap m_cells;
    bool m_textFormat = false;
};

class Workbook
{
public:
    Workbook() = default;
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    int Count() const { return int(m_sheets.size()); }
    // 1-based, as Excel counts; null outside 1..Count().
    Worksheet* Item(int index);
    const Worksheet* Item(int index) const;
    // The first worksheet of that name, compared without case; null if none.
    Worksheet* Item(const QString& name);
    const Worksheet* Item(const QString& name) const;

    // Adds an empty worksheet after the one at index `after` (0 puts it
    // first). Null when the name is empty or already taken.
    Worksheet* Add(const QString& name, int after);

    // Replaces the contents with the file's. A file that starts as an OLE2
    // compound file is read as .xls, one that starts "PK\3\4" as .xlsx;
    // anything else, or a damaged file, answers false with the reason and
    // leaves the workbook as it was.
    bool Load(const QString& path, QString* error = nullptr);

    // Writes the workbook as .xlsx to SaveTarget(path) through a temporary
    // file in the same folder, renamed over the target. A failure leaves
    // any existing target whole. `written` gets the path written.
    bool Save(const QString& path, QString* error = nullptr, QString* written = nullptr) const;

    // The file a save of `path` writes: a name ending ".xls" (any case) gets
    // ".xlsx" in its place, since only .xlsx is written; others unchanged.
    static QString SaveTarget(const QString& path);

    // Limits of the .xlsx reader.
    static constexpr qint64 kMaxPartBytes = 64ll << 20;     // one part, unpacked
    static constexpr qint64 kMaxTotalBytes = 256ll << 20;   // all parts read
    static constexpr qint64 kMaxCells = 4'000'000;          // all sheets
    static constexpr qint64 kMaxXlsFileBytes = 64ll << 20;  // an .xls file

private:
    std::vector<std::unique_ptr<Worksheet>> m_sheets;
};
