// Reading .xlsx: the package's relationships lead to the workbook part, its
// sheet list and relationships to the worksheets and the shared strings.
// Bounded whatever the file claims: each part is read to a fixed limit and
// all parts together to another, cells must lie in the sheet grid, string
// indexes must exist, and the number of cells is capped.
#include "WorkbookIo.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <unzip.h>

#include <climits>
#include <functional>
#include <cmath>
#include <map>

namespace {

// This caps the number of entries indexed, whatever the central directory claims.
constexpr int kMaxZipEntries = 100000;

// The zip file with an index of its entries by lower-case name.
class Package
{
public:
    ~Package()
    {
        if (m_zip)
            unzClose(m_zip);
    }

    bool Open(const QString& path, QString* detail)
    {
        const QByteArray name = QFile::encodeName(path);
        m_zip = unzOpen64(name.constData());
        if (!m_zip) {
            *detail = QStringLiteral("it is not a readable zip package");
            return false;
        }
        // Each entry is indexed by its lower-cased name with its position, so that Read can jump
        // straight to a part and names match without regard to case.
        int rc = unzGoToFirstFile(m_zip);
        int count = 0;
        while (rc == UNZ_OK) {
            if (++count > kMaxZipEntries) {
                *detail = QStringLiteral("the package holds more than %1 parts").arg(kMaxZipEntries);
                return false;
            }
            char entry[1024];
            unz_file_info64 info;
            if (unzGetCurrentFileInfo64(m_zip, &info, entry, sizeof entry, nullptr, 0, nullptr, 0)
                != UNZ_OK)
                break;
            unz64_file_pos pos;
            if (unzGetFilePos64(m_zip, &pos) != UNZ_OK)
                break;
            // A name that does not fit the buffer is left out of the index, so that part later
            // reads as missing. With duplicate names, emplace keeps the first.
            if (info.size_filename < sizeof entry)
                m_index.emplace(QString::fromUtf8(entry, int(info.size_filename)).toLower(), pos);
            rc = unzGoToNextFile(m_zip);
        }
        if (rc != UNZ_END_OF_LIST_OF_FILE) {
            *detail = QStringLiteral("the zip package is damaged");
            return false;
        }
        return true;
    }

    bool Has(const QString& part) const { return m_index.count(part.toLower()) != 0; }

    bool Read(const QString& part, QByteArray& out, QString* detail)
    {
        out.clear();
        const auto it = m_index.find(part.toLower());
        if (it == m_index.end()) {
            *detail = QStringLiteral("part %1 is missing").arg(part);
            return false;
        }
        unz64_file_pos pos = it->second;
        if (unzGoToFilePos64(m_zip, &pos) != UNZ_OK || unzOpenCurrentFile(m_zip) != UNZ_OK) {
            *detail = QStringLiteral("part %1 cannot be unpacked").arg(part);
            return false;
        }
        char buffer[65536];
        int n;
        while ((n = unzReadCurrentFile(m_zip, buffer, sizeof buffer)) > 0) {
            // m_total adds up every read on this package, repeated reads of one part included, so
            // the total limit covers all parts together.
            m_total += n;
            // The limit itself is allowed: a part of exactly 64 MiB passes, and one byte more
            // fails. When both limits are exceeded, the part limit is reported.
            if (out.size() + n > Workbook::kMaxPartBytes || m_total > Workbook::kMaxTotalBytes) {
                unzCloseCurrentFile(m_zip);
                *detail = out.size() + n > Workbook::kMaxPartBytes
                              ? QStringLiteral("part %1 is larger than %2 MiB")
                                    .arg(part)
                                    .arg(Workbook::kMaxPartBytes >> 20)
                              : QStringLiteral("the package unpacks to more than %1 MiB")
                                    .arg(Workbook::kMaxTotalBytes >> 20);
                return false;
            }
            out.append(buffer, n);
        }
        // Closing checks the CRC of a part read to its end.
        if (unzCloseCurrentFile(m_zip) != UNZ_OK || n < 0) {
            *detail = QStringLiteral("part %1 is damaged").arg(part);
            return false;
        }
        return true;
    }

private:
    unzFile m_zip = nullptr;
    std::map<QString, unz64_file_pos> m_index;
    qint64 m_total = 0;
};

// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
QString RelsPartOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    // An empty source part gives "_rels/.rels", which holds the package's own relationships,
    // because lastIndexOf returns -1 and both left(0) and mid(0) contribute nothing useful.
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1)
           + QStringLiteral(".rels");
}

// A relationship target resolved against the part that holds it; empty when
// it leaves the package.
QString ResolveTarget(const QString& sourcePart, const QString& target)
{
    QStringList parts;
    // A relative target starts from the source's folder: from "xl/workbook.xml",
    // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml". A target beginning with "/"
    // starts from the root.
    if (!target.startsWith(u'/'))
        parts = sourcePart.left(sourcePart.lastIndexOf(u'/') + 1).split(u'/', Qt::SkipEmptyParts);
    for (const QString& p : target.split(u'/', Qt::SkipEmptyParts)) {
        if (p == QStringLiteral("."))
            continue;
        if (p == QStringLiteral("..")) {
            if (parts.isEmpty())
                return {};
            parts.removeLast();
        } else {
            parts.append(p);
        }
    }
    return parts.join(u'/');
}

QString XmlError(const QString& part, const QXmlStreamReader& xml)
{
    return QStringLiteral("part %1 is not well-formed XML (line %2: %3)")
        .arg(part)
        .arg(xml.lineNumber())
        .arg(xml.errorString());
}

// An attribute by local name, whatever its namespace.
QString Attribute(const QXmlStreamReader& xml, QStringView localName)
{
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name() == localName)
            return a.value().toString();
    return {};
}

// Reads a part and calls onElement at each start element of that local
// name; false with the reason when the part cannot be read or is no XML.
bool ScanPart(Package& zip, const QString& part, QStringView element,
              const std::function<void(QXmlStreamReader&)>& onElement, QString* detail)
{
    QByteArray bytes;
    if (!zip.Read(part, bytes, detail))
        return false;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        // onElement may move the reader on, as ReadRichText does, and scanning then resumes from
        // wherever the callback left it.
        if (xml.isStartElement() && xml.name() == element)
            onElement(xml);
    }
    if (xml.hasError()) {
        *detail = XmlError(part, xml);
        return false;
    }
    return true;
}

struct Relationship
{
    QString type, target;
};

bool ReadRelationships(Package& zip, const QString& sourcePart, QHash<QString, Relationship>& rels,
                       QString* detail)
{
    const QString part = RelsPartOf(sourcePart);
    // A part without relationships is not an error, and `rels` is then left unchanged.
    if (!zip.Has(part))
        return true;
    return ScanPart(zip, part, u"Relationship", [&](QXmlStreamReader& xml) {
        // External targets are left out. With a repeated Id, insert keeps the last one.
        if (Attribute(xml, u"TargetMode").compare(QStringLiteral("External"), Qt::CaseInsensitive) != 0)
            rels.insert(Attribute(xml, u"Id"),
                        {Attribute(xml, u"Type"), ResolveTarget(sourcePart, Attribute(xml, u"Target"))});
    }, detail);
}

// Texts in OOXML strings may hold "_xHHHH_" for a UTF-16 unit.
QString DecodeEscapes(const QString& text)
{
    // This check lets most strings pass through without being copied.
    if (!text.contains(QStringLiteral("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The escape has exactly seven characters, so the closing "_" must lie at i + 6.
        // "a_x0041_" decodes to "aA", while "_xZZZZ_" fails the hex parse and is copied literally.
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const uint unit = QStringView(text).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out.append(QChar(char16_t(unit)));
                i += 6;
                continue;
            }
        }
        out.append(text[i]);
    }
    return out;
}

// The text of an <si> or <is> element: its <t> elements, runs included,
// phonetic runs left out. The reader stands on the element's start.
QString ReadRichText(QXmlStreamReader& xml)
{
    QString text;
    // readElementText and skipCurrentElement consume their own end tags, so only other elements
    // change the depth, which reaches 0 at the end of the <si> or <is> element.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QStringLiteral("t")) {
                text += xml.readElementText(QXmlStreamReader::SkipChildElements);
            } else if (xml.name() == QStringLiteral("rPh") || xml.name() == QStringLiteral("phoneticPr")) {
                xml.skipCurrentElement();
            } else {
                ++depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return DecodeEscapes(text);
}

bool ReadSharedStrings(Package& zip, const QString& part, QStringList& strings, QString* detail)
{
    // The position of each <si> in the list is the index that an "s" cell refers to.
    return ScanPart(zip, part, u"si", [&](QXmlStreamReader& xml) { strings.append(ReadRichText(xml)); },
                    detail);
}

// "AB12" -> column 28, row 12; false when it is no cell of the grid.
bool ParseCellReference(QStringView ref, int& row, int& column)
{
    qsizetype i = 0;
    qint64 c = 0;
    // At most four ASCII letters, in either case, are read as a base-26 column: "AB12" gives A =
    // 1, then 1 × 26 + 2 = 28. A reference such as "$A$1" fails at once.
    while (i < ref.size() && i < 4 && ref[i].isLetter() && ref[i].unicode() < 128) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        ++i;
    }
    // A reference needs at least one letter and one to seven digits, so "A" and "A12345678" are
    // both refused.
    if (i == 0 || i == ref.size() || ref.size() - i > 7)
        return false;
    qint64 r = 0;
    for (qsizetype j = i; j < ref.size(); ++j) {
        if (ref[j] < u'0' || ref[j] > u'9')
            return false;
        r = r * 10 + (ref[j].unicode() - '0');
    }
    // The row fits in seven digits and the column in four letters, so clamping never changes a
    // value, and InGrid rejects "A0" and columns beyond 16384.
    if (!Worksheet::InGrid(int(std::min<qint64>(r, INT_MAX)), int(std::min<qint64>(c, INT_MAX))))
        return false;
    row = int(r);
    column = int(c);
    return true;
}

bool ReadSheet(Package& zip, const QString& part, const QStringList& strings, Worksheet& sheet,
               qint64& cellCount, QString* detail)
{
    QByteArray bytes;
    if (!zip.Read(part, bytes, detail))
        return false;
    QXmlStreamReader xml(bytes);
    int row = 0, column = 0;
    auto fail = [&](const QString& what) {
        *detail = QStringLiteral("part %1, line %2: %3").arg(part).arg(xml.lineNumber()).arg(what);
        return false;
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QStringLiteral("row")) {
            const QString r = Attribute(xml, u"r");
            bool ok = true;
            // A row without r follows the previous one, and the column count restarts at each row.
            row = r.isEmpty() ? row + 1 : r.toInt(&ok);
            if (!ok || row < 1 || row > Worksheet::kMaxRows)
                return fail(QStringLiteral("row number outside the sheet"));
            column = 0;
        } else if (xml.name() == QStringLiteral("c")) {
            const QString ref = Attribute(xml, u"r");
            if (ref.isEmpty()) {
                // A cell without r is placed after the previous cell, and one that appears before
                // any row goes into row 1. For example, <row r="3"><c r="B3"/><c/> places the
                // second cell at C3.
                ++column;
                if (row < 1)
                    row = 1;
            } else if (!ParseCellReference(ref, row, column)) {
                return fail(QStringLiteral("cell reference \"%1\" outside the sheet").arg(ref.left(32)));
            }
            if (!Worksheet::InGrid(row, column))
                return fail(QStringLiteral("cell outside the sheet"));
            const QString type = Attribute(xml, u"t");
            QString value;
            bool hasValue = false;
            int depth = 1;
            // Only <v> and <is> are kept; formulas and other children are skipped. The loop ends
            // on the cell's own end tag.
            while (depth > 0 && !xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement()) {
                    if (xml.name() == QStringLiteral("v")) {
                        value = xml.readElementText(QXmlStreamReader::SkipChildElements);
                        hasValue = true;
                    } else if (xml.name() == QStringLiteral("is")) {
                        value = ReadRichText(xml);
                        hasValue = true;
                    } else {
                        xml.skipCurrentElement();
                    }
                } else if (xml.isEndElement()) {
                    --depth;
                }
            }
            // A cell with no value, such as a style-only cell, is neither stored nor counted.
            if (!hasValue)
                continue;
            if (type == QStringLiteral("s")) {
                bool ok = false;
                const qint64 index = value.trimmed().toLongLong(&ok);
                // The index must fall within the shared strings already read; an "s" cell in a
                // package without shared strings always fails here.
                if (!ok || index < 0 || index >= strings.size())
                    return fail(QStringLiteral("shared string %1 does not exist").arg(value.left(32)));
                sheet.SetText(row, column, strings[index]);
            } else if (type == QStringLiteral("inlineStr") || type == QStringLiteral("str")
                       || type == QStringLiteral("e") || type == QStringLiteral("d")) {
                // Inline strings were already decoded by ReadRichText, so only the other types are
                // decoded here, which keeps "_x" from being decoded twice.
                sheet.SetText(row, column, type == QStringLiteral("inlineStr") ? value : DecodeEscapes(value));
            } else if (type == QStringLiteral("b")) {
                // Only "1" reads as TRUE; any other value reads as FALSE.
                sheet.SetText(row, column, value.trimmed() == QStringLiteral("1") ? QStringLiteral("TRUE")
                                                                                 : QStringLiteral("FALSE"));
            } else {
                bool ok = false;
                const double number = value.trimmed().toDouble(&ok);
                // A value that does not parse or is infinite is kept as text, and an empty value
                // is skipped without being counted.
                if (ok && std::isfinite(number))
                    sheet.SetNumber(row, column, number);
                else if (!value.isEmpty())
                    sheet.SetText(row, column, value);
                else
                    continue;
            }
            // cellCount is shared by every sheet of the call, so the cap applies to the whole
            // workbook.
            if (++cellCount > Workbook::kMaxCells)
                return fail(TooManyCellsText());
        }
    }
    if (xml.hasError()) {
        *detail = XmlError(part, xml);
        return false;
    }
    return true;
}

bool EndsWithType(const QString& type, QStringView last)
{
    // Prefixing "/" matches only a whole last segment: ".../relationships/worksheet" matches
    // "worksheet", while a type ending in "xworksheet" does not.
    return type.endsWith(QStringLiteral("/") + last.toString());
}

} // namespace

bool ReadXlsxFile(const QString& path, SheetList& sheets, QString* detail)
{
    Package zip;
    if (!zip.Open(path, detail))
        return false;

    // The package's relationships name the workbook part.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    QHash<QString, Relationship> packageRels;
    // The empty source part selects the package relationships, "_rels/.rels".
    if (!ReadRelationships(zip, QString(), packageRels, detail))
        return false;
    for (const Relationship& r : std::as_const(packageRels))
        if (EndsWithType(r.type, u"officeDocument") && !r.target.isEmpty())
            workbookPart = r.target;

    QHash<QString, Relationship> rels;
    if (!ReadRelationships(zip, workbookPart, rels, detail))
        return false;

    // The sheet list, in order: name and relationship id.
    std::vector<std::pair<QString, QString>> sheetList;
    const bool listed = ScanPart(zip, workbookPart, u"sheet", [&](QXmlStreamReader& xml) {
        QString id;
        for (const QXmlStreamAttribute& a : xml.attributes())
            if (a.name() == QStringLiteral("id") && !a.namespaceUri().isEmpty())
                id = a.value().toString();
        sheetList.emplace_back(Attribute(xml, u"name"), id);
    }, detail);
    if (!listed)
        return false;

    QStringList strings;
    for (const Relationship& r : std::as_const(rels))
        if (EndsWithType(r.type, u"sharedStrings") && !r.target.isEmpty()) {
            if (!ReadSharedStrings(zip, r.target, strings, detail))
                return false;
            break;
        }

    SheetList result;
    qint64 cellCount = 0;
    // Sheets keep their order in the workbook part. A workbook whose sheets are all skipped ends
    // with no worksheet, which TakeSheets reports.
    for (const auto& [name, id] : sheetList) {
        const auto rel = rels.constFind(id);
        // Chart sheets, dialog sheets and macro sheets are no worksheets.
        if (rel == rels.constEnd() || !EndsWithType(rel->type, u"worksheet"))
            continue;
        if (rel->target.isEmpty()) {
            *detail = QStringLiteral("worksheet \"%1\" lies outside the package").arg(name);
            return false;
        }
        auto sheet = std::make_unique<Worksheet>(name);
        if (!ReadSheet(zip, rel->target, strings, *sheet, cellCount, detail))
            return false;
        result.push_back(std::move(sheet));
    }
    return TakeSheets(result, sheets, detail);
}
