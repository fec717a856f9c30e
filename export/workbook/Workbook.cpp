/*
 * Implements the in-memory workbook. Worksheets keep their cells in an ordered map keyed by row
 * and column, and Workbook keeps its sheets in a vector addressed from 1 or by name. Load checks
 * the first eight bytes to pick the .xls or .xlsx reader from WorkbookIo.h, and it replaces the
 * sheets only after that reader has succeeded. Save always writes .xlsx into a temporary file
 * beside the target and then renames it over the target. Each failure is reported through
 * SetError.
 */
#include "Workbook.h"

#include "StringTable.h"
#include "WorkbookIo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cmath>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The read and save ids are formats that take the native path as %1 and the detail as %2, while
// the not-a-workbook text is itself used as a detail.
constexpr unsigned int kIdCannotRead = 64900;
constexpr unsigned int kIdCannotSave = 64901;
constexpr unsigned int kIdNotWorkbook = 64902;

void SetError(QString* error, unsigned int id, const QString& path, const QString& detail)
{
    // A null error pointer is allowed, and the message is then dropped.
    if (error)
        *error = LoadResString(id).arg(QDir::toNativeSeparators(path), detail);
}

} // namespace

bool TakeSheets(SheetList& read, SheetList& sheets, QString* detail)
{
    // On failure `sheets` is left untouched; on success `read` is left moved from.
    if (read.empty()) {
        *detail = QStringLiteral("the workbook has no worksheet");
        return false;
    }
    sheets = std::move(read);
    return true;
}

QString TooManyCellsText()
{
    return QStringLiteral("the workbook holds more than %1 cells").arg(Workbook::kMaxCells);
}

QString WorkbookNumberText(double value)
{
    // The comparison is also true for -0, so a negative zero never prints as "-0".
    if (value == 0)
        return QStringLiteral("0");   // also -0
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    QString text = QString::number(value, 'g', 15);
    const qsizetype e = text.indexOf(u'e');
    // QString::number writes a lower-case exponent such as "1e+20", and only that one letter is
    // raised.
    if (e >= 0)
        text[e] = u'E';
    return text;
}

bool Worksheet::SetText(int row, int column, const QString& text)
{
    if (!InGrid(row, column))
        return false;
    // operator[] creates the cell if it is missing, so the number is reset to keep an earlier
    // number cell from carrying its value into a text cell.
    WorkbookCell& cell = m_cells[Key(row, column)];
    cell.kind = WorkbookCell::Kind::Text;
    cell.number = 0;
    cell.text = text;
    return true;
}

bool Worksheet::SetNumber(int row, int column, double value)
{
    if (!InGrid(row, column))
        return false;
    WorkbookCell& cell = m_cells[Key(row, column)];
    cell.kind = WorkbookCell::Kind::Number;
    cell.number = value;
    // Clearing the text keeps a former text cell from holding stale text under the Number kind.
    cell.text.clear();
    return true;
}

const WorkbookCell* Worksheet::Cell(int row, int column) const
{
    if (!InGrid(row, column))
        return nullptr;
    // The key puts the row above 20 bits of column, and columns never exceed 16384, so keys never
    // collide and sort by row first. For example, row 2, column 3 gives 2 × 1048576 + 3 = 2097155.
    const auto it = m_cells.find(Key(row, column));
    return it == m_cells.end() ? nullptr : &it->second;
}

QString Worksheet::Text(int row, int column) const
{
    const WorkbookCell* cell = Cell(row, column);
    if (!cell)
        return {};
    // A text cell that was set to "" reads the same as a missing cell.
    return cell->kind == WorkbookCell::Kind::Number ? WorkbookNumberText(cell->number) : cell->text;
}

Worksheet* Workbook::Item(int index)
{
    // Index 1 maps to m_sheets[0]; 0, negative values and values past Count() give null.
    return index >= 1 && index <= Count() ? m_sheets[size_t(index - 1)].get() : nullptr;
}

const Worksheet* Workbook::Item(int index) const
{
    // The non-const overload changes nothing, so casting away const only reuses its lookup.
    return const_cast<Workbook*>(this)->Item(index);
}

Worksheet* Workbook::Item(const QString& name)
{
    for (const auto& sheet : m_sheets)
        if (sheet->Name().compare(name, Qt::CaseInsensitive) == 0)
            return sheet.get();
    return nullptr;
}

const Worksheet* Workbook::Item(const QString& name) const
{
    return const_cast<Workbook*>(this)->Item(name);
}

Worksheet* Workbook::Add(const QString& name, int after)
{
    // Because the lookup ignores case, "Data" is refused when "DATA" already exists.
    if (name.isEmpty() || Item(name))
        return nullptr;
    // An out-of-range position is clamped rather than refused. With 3 sheets, after = 10 becomes 3
    // and appends at the end, and after = -1 becomes 0 and inserts first.
    after = std::clamp(after, 0, Count());
    auto it = m_sheets.insert(m_sheets.begin() + after, std::make_unique<Worksheet>(name));
    return it->get();
}

bool Workbook::Load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(error, kIdCannotRead, path, file.errorString());
        return false;
    }
    // The file is opened only for this check; each reader opens the path again. A file shorter
    // than eight bytes matches neither signature.
    const QByteArray head = file.read(8);
    file.close();

    SheetList sheets;
    QString detail;
    bool ok = false;
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        ok = ReadXlsFile(path, sheets, &detail);
    else if (head.startsWith(QByteArray("PK\x03\x04", 4)))
        ok = ReadXlsxFile(path, sheets, &detail);
    else
        detail = LoadResString(kIdNotWorkbook);
    if (!ok) {
        SetError(error, kIdCannotRead, path, detail);
        return false;
    }
    // Only a successful reader gets this far, so any failure above leaves the old sheets in place.
    m_sheets = std::move(sheets);
    return true;
}

QString Workbook::SaveTarget(const QString& path)
{
    if (path.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
        return path.left(path.size() - 4) + QStringLiteral(".xlsx");
    return path;
}

bool Workbook::Save(const QString& path, QString* error, QString* written) const
{
    const QString target = SaveTarget(path);
    // The path is set before any check, so a caller learns which name was tried even when the save
    // fails.
    if (written)
        *written = target;
    const QFileInfo info(target);
    if (info.isDir()) {
        SetError(error, kIdCannotSave, target, QStringLiteral("it is a folder"));
        return false;
    }
    // A name in the target's folder, kept only until the rename.
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                        + QStringLiteral(".XXXXXX"));
    if (!temp.open()) {
        SetError(error, kIdCannotSave, target, temp.errorString());
        return false;
    }
    const QString tempPath = temp.fileName();
    // The handle is closed because the writer opens the file again by its path. Until the rename
    // succeeds, the temporary object still deletes this file when it is destroyed, so each failure
    // return leaves nothing behind.
    temp.close();

    QString detail;
    if (!WriteXlsxFile(*this, tempPath, &detail)) {
        SetError(error, kIdCannotSave, target, detail);
        return false;
    }
    // The mode of the file replaced, or the usual one for a new file
    // (QTemporaryFile makes its file private).
    QFile::setPermissions(tempPath, info.exists() ? QFile::permissions(info.absoluteFilePath())
                                                  : QFile::ReadOwner | QFile::WriteOwner
                                                        | QFile::ReadGroup | QFile::ReadOther);
    // rename(2) replaces the target in one step.
    if (std::rename(QFile::encodeName(tempPath).constData(),
                    QFile::encodeName(info.absoluteFilePath()).constData())
        != 0) {
        SetError(error, kIdCannotSave, target, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // After the rename the file is the target, so the temporary object must not delete anything
    // when it is destroyed.
    temp.setAutoRemove(false);
    return true;
}
