/*
 * Tests for the workbook reader and writer. They cover the text a number reads as, sheet order and
 * name lookup, cell bounds, saving and loading back, reading files made by other programs, where a
 * save writes, and failed loads and saves. A Python script beside the tests makes some input files
 * and reads saved ones back with openpyxl; DumpWithOpenpyxl turns its output into sheet names and
 * cells given as [type, value, number format]. Each WorkbookTest gets its own temporary folder,
 * and Path builds names inside it. The robustness cases check that a failed Load gives an error
 * naming the file and leaves the workbook as it was.
 */
#include "Workbook.h"
#include "workbook_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace wbtest;

namespace {

// Each test gets a new QTemporaryDir that is removed with the fixture, so the "no temporary left"
// checks count only the files that test made.
class WorkbookTest : public ::testing::Test
{
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// A workbook with one sheet "Marker" holding "keep" in A1, to see that a
// failed load changes nothing.
void MakeMarked(Workbook& wb)
{
    // Rows, columns and sheet positions count from 1, and Add(name, 0) puts the sheet first, so
    // "keep" lands in cell A1 of the only sheet.
    wb.Add(QStringLiteral("Marker"), 0)->SetText(1, 1, QStringLiteral("keep"));
}

// An ASSERT here only returns from this helper; if the count is wrong, the test goes on and is
// already marked failed.
void ExpectUnchanged(Workbook& wb)
{
    ASSERT_EQ(wb.Count(), 1);
    EXPECT_EQ(wb.Item(1)->Name(), QStringLiteral("Marker"));
    EXPECT_EQ(wb.Item(1)->Text(1, 1), QStringLiteral("keep"));
}

} // namespace

// Numbers read as General-format text with at most 15 significant digits. 0.1 + 0.2 is stored as
// 0.30000000000000004 and reads "0.3". -0.0 reads "0". 123456789012345678 has 18 digits, so it
// becomes "1.23456789012346E+17", while the 15-digit 123456789012345 stays plain. The exponent
// always has at least two digits, as in "1E-07".
TEST(WorkbookNumberText, ReadsAsExcelConvertsNumbersToText)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {12.5, "12.5"}, {50, "50"}, {-7, "-7"}, {0.1 + 0.2, "0.3"}, {-0.0, "0"},
        {1e20, "1E+20"}, {1e-7, "1E-07"}, {123456789012345678.0, "1.23456789012346E+17"},
        {123456789012345.0, "123456789012345"}, {2.5e-3, "0.0025"}, {1.0 / 3, "0.333333333333333"},
    };
    // Streaming c.value makes a failing case show the number it was given.
    for (const auto& c : cases)
        EXPECT_EQ(WorkbookNumberText(c.value), QString::fromLatin1(c.text)) << c.value;
}

// Add's second argument is the position after which the sheet goes. "Sheet3" after 1 gives
// [Sheet1, Sheet3], then "Sheet2" after 1 gives [Sheet1, Sheet2, Sheet3], which Item(2) checks.
TEST(Workbook, SheetsInOrderFoundByNameWithoutCase)
{
    Workbook wb;
    ASSERT_TRUE(wb.Add(QStringLiteral("Sheet1"), 0));
    ASSERT_TRUE(wb.Add(QStringLiteral("Sheet3"), 1));
    ASSERT_TRUE(wb.Add(QStringLiteral("Sheet2"), 1));
    // Names must be unique regardless of case, and an empty name is refused; both refusals return
    // null and leave the count at 3.
    EXPECT_FALSE(wb.Add(QStringLiteral("SHEET2"), 3)) << "names are unique without case";
    EXPECT_FALSE(wb.Add(QString(), 3));
    ASSERT_EQ(wb.Count(), 3);
    EXPECT_EQ(wb.Item(2)->Name(), QStringLiteral("Sheet2"));
    // Lookup by name ignores case. Lookup by index is only valid from 1 to Count(), so 0 and 4
    // give null.
    EXPECT_EQ(wb.Item(QStringLiteral("sheet3")), wb.Item(3));
    EXPECT_EQ(wb.Item(QStringLiteral("Sheet4")), nullptr);
    EXPECT_EQ(wb.Item(0), nullptr);
    EXPECT_EQ(wb.Item(4), nullptr);

    Worksheet& s = *wb.Item(1);
    // kMaxRows and kMaxColumns are inclusive limits. Row or column 0, and anything past a limit,
    // is refused without storing a cell, so only "corner" is stored and a missing cell reads as
    // empty text.
    EXPECT_TRUE(s.SetText(Worksheet::kMaxRows, Worksheet::kMaxColumns, QStringLiteral("corner")));
    EXPECT_FALSE(s.SetText(0, 1, QStringLiteral("x")));
    EXPECT_FALSE(s.SetNumber(1, Worksheet::kMaxColumns + 1, 1));
    EXPECT_FALSE(s.SetText(Worksheet::kMaxRows + 1, 1, QStringLiteral("x")));
    EXPECT_EQ(s.Cells().size(), 1u);
    EXPECT_EQ(s.Text(0, 0), QString());
}

// 2,000 rows of 47 cells make 94,000 stored cells. Every number is a multiple of 1/8, so it has a
// short exact decimal form and must come back equal, not just close.
TEST_F(WorkbookTest, LargeWorkbookRoundTripsAndOpenpyxlReadsIt)
{
    // 2,000 rows of 47 cells: a CJK name, three texts, 43 numbers.
    Workbook wb;
    Worksheet& s = *wb.Add(QStringLiteral("Sheet2"), 0);
    // Added at position 0 after "Sheet2", this sheet goes in front, so the saved order is Sheet1,
    // Sheet2.
    wb.Add(QStringLiteral("Sheet1"), 0);
    for (int r = 1; r <= 2000; ++r) {
        s.SetText(r, 1, QStringLiteral("样品 %1 颜色").arg(r));
        s.SetText(r, 2, QStringLiteral("SCI"));
        s.SetText(r, 3, QStringLiteral("D65"));
        s.SetText(r, 4, QStringLiteral("10°"));
        for (int c = 5; c <= 47; ++c)
            s.SetNumber(r, c, r * 0.25 + c / 8.0);
    }
    const QString path = Path(QStringLiteral("big.xlsx"));
    QString error;
    ASSERT_TRUE(wb.Save(path, &error)) << error.toStdString();

    Workbook back;
    ASSERT_TRUE(back.Load(path, &error)) << error.toStdString();
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Item(1)->Name(), QStringLiteral("Sheet1"));
    const Worksheet& b = *back.Item(2);
    ASSERT_EQ(b.Cells().size(), 2000u * 47);
    for (int r = 1; r <= 2000; ++r) {
        ASSERT_EQ(b.Text(r, 1), QStringLiteral("样品 %1 颜色").arg(r));
        ASSERT_EQ(b.Text(r, 4), QStringLiteral("10°"));
        for (int c = 5; c <= 47; ++c) {
            const WorkbookCell* cell = b.Cell(r, c);
            ASSERT_TRUE(cell && cell->kind == WorkbookCell::Kind::Number);
            ASSERT_EQ(cell->number, r * 0.25 + c / 8.0);
        }
    }

    // AU is column 47 (26 + 21), so AU3 holds 3 * 0.25 + 47 / 8.0 = 6.625. A2000 holds the text of
    // row 2000, which openpyxl reports as a "str" in General format.
    const Dumped d = DumpWithOpenpyxl(path);
    EXPECT_EQ(d.names, (QStringList{QStringLiteral("Sheet1"), QStringLiteral("Sheet2")}));
    EXPECT_EQ(d.CellCount(QStringLiteral("Sheet2")), 2000 * 47);
    EXPECT_EQ(d.Cell(QStringLiteral("Sheet2"), QStringLiteral("A2000")),
              (QJsonArray{QStringLiteral("str"), QStringLiteral("样品 2000 颜色"), QStringLiteral("General")}));
    EXPECT_EQ(d.Cell(QStringLiteral("Sheet2"), QStringLiteral("AU3"))[1].toDouble(), 3 * 0.25 + 47 / 8.0);
}

// The script writes one file with openpyxl, one by hand and one .xls with xlwt. The table then
// checks the text each cell reads as, including empty text for gaps and for a formula with no
// cached value.
TEST_F(WorkbookTest, ReadsFilesOfOtherPrograms)
{
    const QString openpyxl = Path(QStringLiteral("openpyxl.xlsx"));
    const QString hand = Path(QStringLiteral("hand.xlsx"));
    const QString xls = Path(QStringLiteral("xlwt.xls"));
    MakeFixture(QStringLiteral("openpyxl"), openpyxl);
    MakeFixture(QStringLiteral("handmade"), hand);
    MakeFixture(QStringLiteral("xls"), xls);

    struct Case {
        const char* file;
        const char* sheet;
        int row, column;
        const char* text;
    } cases[] = {
        // openpyxl: shared strings, numbers, gaps, the last cell of the grid
        {"openpyxl.xlsx", "sheet1", 1, 1, "名称"},
        {"openpyxl.xlsx", "Sheet1", 2, 2, "12.5"},
        {"openpyxl.xlsx", "Sheet1", 3, 3, "50"},
        {"openpyxl.xlsx", "Sheet1", 4, 3, ""},
        {"openpyxl.xlsx", "Sheet1", 10, 4, "text with, comma"},
        {"openpyxl.xlsx", "Sheet1", 5, 5, "-0.000123"},
        {"openpyxl.xlsx", "Sheet1", 6, 6, "1.23456789012346E+17"},
        {"openpyxl.xlsx", "Sheet1", 7, 7, "TRUE"},
        {"openpyxl.xlsx", "Sheet1", 8, 8, ""},      // a formula without a cached value
        {"openpyxl.xlsx", "Sheet1", 1048576, 16384, "last cell"},
        {"openpyxl.xlsx", "DATA", 1, 2, "0.3"},
        // by hand: rich text without its phonetic run, escapes, inline
        // strings, formula results, cells without references
        {"hand.xlsx", "Hand", 2, 1, "plain"},
        {"hand.xlsx", "Hand", 2, 2, "rich text "},
        {"hand.xlsx", "Hand", 2, 3, "line\r\nbreak"},
        {"hand.xlsx", "Hand", 3, 1, "色卡"},
        {"hand.xlsx", "Hand", 3, 2, "inline"},
        {"hand.xlsx", "Hand", 3, 3, "formula text"},
        {"hand.xlsx", "Hand", 3, 4, "TRUE"},
        {"hand.xlsx", "Hand", 3, 5, "#DIV/0!"},
        {"hand.xlsx", "Hand", 3, 6, "0.0025"},
        {"hand.xlsx", "Hand", 3, 7, ""},
        {"hand.xlsx", "Hand", 4, 1, "7"},
        {"hand.xlsx", "Hand", 4, 2, "8"},
        // xlwt's BIFF 8
        {"xlwt.xls", "Sheet1", 1, 1, "名称"},
        {"xlwt.xls", "sheet1", 2, 2, "12.5"},
        {"xlwt.xls", "Sheet1", 3, 3, "50"},
        {"xlwt.xls", "Sheet1", 5, 5, "-7"},
        {"xlwt.xls", "Sheet1", 6, 4, ""},
        {"xlwt.xls", "Sheet1", 10, 4, "gap before"},
        {"xlwt.xls", "Data", 1, 1, "second"},
    };
    // The cases are grouped by file, so each file is loaded once and each Load replaces what the
    // workbook held before. Mixed-case sheet names such as "sheet1" check that lookup ignores case
    // after every reader.
    QString current;
    Workbook wb;
    for (const auto& c : cases) {
        if (current != QLatin1String(c.file)) {
            current = QLatin1String(c.file);
            QString error;
            ASSERT_TRUE(wb.Load(Path(current), &error)) << error.toStdString();
        }
        const Worksheet* s = wb.Item(QString::fromUtf8(c.sheet));
        ASSERT_TRUE(s) << c.file << " " << c.sheet;
        EXPECT_EQ(s->Text(c.row, c.column), QString::fromUtf8(c.text))
            << c.file << " row " << c.row << " column " << c.column;
    }
    // Load also works without an error string. The hand-made file has a chart sheet that is not
    // counted, and the .xls has two worksheets.
    ASSERT_TRUE(wb.Load(hand));
    EXPECT_EQ(wb.Count(), 1) << "a chart sheet is no worksheet";
    ASSERT_TRUE(wb.Load(xls));
    EXPECT_EQ(wb.Count(), 2);
}

// Only a ".xls" ending, in any case, becomes ".xlsx"; ".xlsx" and ".xlsm" targets stay as given.
TEST_F(WorkbookTest, SaveReplacesTheTargetAndWritesXlsxInPlaceOfXls)
{
    Workbook wb;
    Worksheet& s = *wb.Add(QStringLiteral("Sheet1"), 0);
    s.SetText(1, 1, QStringLiteral("12.5"));
    s.SetNumber(1, 2, 12.5);
    // An empty text sets no cell: three Set calls leave two cells in the saved file, which the
    // CellCount check below confirms.
    s.SetText(2, 1, QString());

    EXPECT_EQ(Workbook::SaveTarget(QStringLiteral("/d/a.xls")), QStringLiteral("/d/a.xlsx"));
    EXPECT_EQ(Workbook::SaveTarget(QStringLiteral("/d/a.XLS")), QStringLiteral("/d/a.xlsx"));
    EXPECT_EQ(Workbook::SaveTarget(QStringLiteral("/d/a.xlsx")), QStringLiteral("/d/a.xlsx"));
    EXPECT_EQ(Workbook::SaveTarget(QStringLiteral("/d/a.xlsm")), QStringLiteral("/d/a.xlsm"));

    // An .xls stays as it was; the .xlsx beside it is replaced.
    const QString xls = Path(QStringLiteral("a.xls"));
    // Saving to an .xls name writes the .xlsx beside it, replaces its "old" bytes and reports that
    // path in written. The .xls must stay byte for byte as it was.
    MakeFixture(QStringLiteral("xls"), xls);
    const QByteArray xlsBytes = ReadBytes(xls);
    ASSERT_TRUE(WriteBytes(Path(QStringLiteral("a.xlsx")), "old"));
    QString error, written;
    ASSERT_TRUE(wb.Save(xls, &error, &written)) << error.toStdString();
    EXPECT_EQ(written, Path(QStringLiteral("a.xlsx")));
    EXPECT_EQ(ReadBytes(xls), xlsBytes);
    const Dumped d = DumpWithOpenpyxl(written);
    EXPECT_EQ(d.Cell(QStringLiteral("Sheet1"), QStringLiteral("A1")),
              (QJsonArray{QStringLiteral("str"), QStringLiteral("12.5"), QStringLiteral("General")}));
    // The text "12.5" stays a string and the number 12.5 stays a float, so saving never turns one
    // into the other.
    EXPECT_EQ(d.Cell(QStringLiteral("Sheet1"), QStringLiteral("B1"))[0].toString(), QStringLiteral("float"));
    EXPECT_EQ(d.CellCount(QStringLiteral("Sheet1")), 2);
    // Only a.xls and a.xlsx may remain, so the save leaves no temporary file behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary left";
    EXPECT_EQ(QFileInfo(written).permissions() & QFile::ReadOther, QFile::ReadOther);
}

// A1 holds control characters, a tab and CR LF, which must all load back unchanged. U+FFFF and
// U+FFFE cannot be stored and come back as U+FFFD each. A control character in a sheet name makes
// the save fail instead.
TEST_F(WorkbookTest, TextsXmlCannotHoldStillLoadBack)
{
    Workbook wb;
    Worksheet& s = *wb.Add(QStringLiteral("Sheet1"), 0);
    const QString control = QStringLiteral("a") + QChar(1) + QStringLiteral("b\tc\r\nd");
    s.SetText(1, 1, control);
    s.SetText(1, 2, QStringLiteral("x") + QChar(0xFFFF) + QChar(0xFFFE));
    const QString path = Path(QStringLiteral("odd.xlsx"));
    QString error;
    ASSERT_TRUE(wb.Save(path, &error)) << error.toStdString();
    Workbook back;
    ASSERT_TRUE(back.Load(path, &error)) << error.toStdString();
    EXPECT_EQ(back.Item(1)->Text(1, 1), control);
    EXPECT_EQ(back.Item(1)->Text(1, 2), QStringLiteral("x\uFFFD\uFFFD"));

    Workbook badName;
    badName.Add(QStringLiteral("a") + QChar(2), 0);
    EXPECT_FALSE(badName.Save(path, &error));
}

// On a text-format sheet every written cell gets the "@" number format, including the number in
// B3.
TEST_F(WorkbookTest, TextFormatSheetKeepsTheFormatOnEveryCell)
{
    Workbook wb;
    Worksheet& s = *wb.Add(QStringLiteral("sheet1"), 0);
    s.SetTextFormat(true);
    s.SetText(3, 7, QStringLiteral("PANTONE 100 C"));
    s.SetNumber(3, 2, 55);
    const QString path = Path(QStringLiteral("fmt.xlsx"));
    ASSERT_TRUE(wb.Save(path));
    const Dumped d = DumpWithOpenpyxl(path);
    EXPECT_EQ(d.Cell(QStringLiteral("sheet1"), QStringLiteral("G3"))[2].toString(), QStringLiteral("@"));
    EXPECT_EQ(d.Cell(QStringLiteral("sheet1"), QStringLiteral("B3"))[2].toString(), QStringLiteral("@"));
}

// The failing save must name the sheet in its error, keep the old bytes of the target and leave no
// other file. A missing folder, or a folder with the target's name, also fails, and the folder is
// left in place.
TEST_F(WorkbookTest, FailedSaveLeavesTheTargetWhole)
{
    const QString target = Path(QStringLiteral("keep.xlsx"));
    ASSERT_TRUE(WriteBytes(target, "old contents"));
    Workbook bad;
    bad.Add(QStringLiteral("a[b]"), 0);   // no sheet of a workbook may be so named
    QString error;
    EXPECT_FALSE(bad.Save(target, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("a[b]"))) << error.toStdString();
    EXPECT_EQ(ReadBytes(target), QByteArray("old contents"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary left";

    Workbook good;
    good.Add(QStringLiteral("Sheet1"), 0);
    EXPECT_FALSE(good.Save(Path(QStringLiteral("missing/x.xlsx")), &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.xlsx")));
    EXPECT_FALSE(good.Save(Path(QStringLiteral("folder.xlsx")), &error));
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("folder.xlsx"))).isDir());
}

// Run again with the address space capped (tests/CMakeLists.txt).
class RobustnessWorkbook : public WorkbookTest
{
};

// Every case is written to case.xlsx and loaded into a marked workbook. The load must fail, the
// error must name the path in native form, and the marker sheet must survive.
TEST_F(RobustnessWorkbook, DamagedFilesGiveAnErrorAndChangeNothing)
{
    // Our own file, to cut and spoil.
    Workbook wb;
    Worksheet& s = *wb.Add(QStringLiteral("Sheet1"), 0);
    for (int r = 1; r <= 200; ++r)
        s.SetText(r, 1, QStringLiteral("row %1").arg(r));
    const QString good = Path(QStringLiteral("good.xlsx"));
    ASSERT_TRUE(wb.Save(good));
    const QByteArray goodBytes = ReadBytes(good);
    const QString xls = Path(QStringLiteral("good.xls"));
    MakeFixture(QStringLiteral("xls"), xls);
    const QByteArray xlsBytes = ReadBytes(xls);
    MakeFixture(QStringLiteral("bomb"), Path(QStringLiteral("bomb.xlsx")));

    const QString ws = QStringLiteral("xl/worksheets/sheet1.xml=");
    // These parts make a minimal package: a workbook part with one sheet "S", its relationships
    // and a one-entry shared-string table. Cases mix them with a broken or missing sheet part.
    const QString wbxml = QStringLiteral(
        "xl/workbook.xml=<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships\"><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>");
    const QString rels = QStringLiteral(
        "xl/_rels/workbook.xml.rels=<Relationships><Relationship Id=\"rId1\" "
        "Type=\"http://x/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
        "Type=\"http://x/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
    const QString sst = QStringLiteral("xl/sharedStrings.xml=<sst><si><t>one</t></si></sst>");
    // A case gives either package parts as "name=content" for the script's zip command, or raw
    // bytes; the loop picks the zip when the list is not empty.
    const struct {
        const char* name;
        QStringList zipParts;   // a package made of these parts, or
        QByteArray bytes;       // these bytes
    } cases[] = {
        {"empty", {}, QByteArray()},
        {"text", {}, QByteArray("name,L,a,b\r\n1,2,3,4\r\n")},
        {"zip header only", {}, QByteArray("PK\x03\x04", 4)},
        {"truncated xlsx", {}, goodBytes.left(goodBytes.size() / 2)},
        {"xlsx without its end", {}, goodBytes.left(goodBytes.size() - 10)},
        {"ole header only", {}, xlsBytes.left(8)},
        {"truncated xls", {}, xlsBytes.left(xlsBytes.size() / 2)},
        {"xls with a spoilt sector table", {}, xlsBytes.left(76) + QByteArray(436, '\xFF') + xlsBytes.mid(512)},
        {"no workbook part", {QStringLiteral("a.txt=hello")}, {}},
        {"no worksheet", {wbxml.left(wbxml.indexOf(u'<') ) + QStringLiteral("<workbook/>")}, {}},
        {"sheet part missing", {wbxml, rels, sst}, {}},
        {"malformed sheet", {wbxml, rels, sst, ws + QStringLiteral("<worksheet><sheetData><row>")}, {}},
        {"string index out of range",
         {wbxml, rels, sst, ws + QStringLiteral("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c></row></sheetData></worksheet>")}, {}},
        {"negative string index",
         {wbxml, rels, sst, ws + QStringLiteral("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>-1</v></c></row></sheetData></worksheet>")}, {}},
        {"column beyond XFD",
         {wbxml, rels, sst, ws + QStringLiteral("<worksheet><sheetData><row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row></sheetData></worksheet>")}, {}},
        {"row beyond the grid",
         {wbxml, rels, sst, ws + QStringLiteral("<worksheet><sheetData><row r=\"1048577\"><c><v>1</v></c></row></sheetData></worksheet>")}, {}},
        {"row 0", {wbxml, rels, sst, ws + QStringLiteral("<worksheet><sheetData><row r=\"1\"><c r=\"A0\"><v>1</v></c></row></sheetData></worksheet>")}, {}},
        {"huge row number",
         {wbxml, rels, sst, ws + QStringLiteral("<worksheet><sheetData><row r=\"99999999999999999999\"/></sheetData></worksheet>")}, {}},
        {"target outside the package",
         {wbxml, QString(rels).replace(QStringLiteral("worksheets/sheet1.xml"), QStringLiteral("../../x.xml")), sst}, {}},
        {"oversized part", {}, ReadBytes(Path(QStringLiteral("bomb.xlsx")))},
        // Makes the BIFF library read past a buffer: its reader process
        // may fail or stop, this one goes on.
        {"xls that upsets the BIFF library", {},
         ReadBytes(QStringLiteral(ORVELA_SOURCE_DIR "/tests/workbook/data/freexl-overread.xls"))},
    };
    for (const auto& c : cases) {
        const QString path = Path(QStringLiteral("case.xlsx"));
        // Removing the previous case's file makes every case start from no file at all.
        QFile::remove(path);
        if (!c.zipParts.isEmpty())
            RunFixtureScript(QStringList{QStringLiteral("zip"), path} + c.zipParts);
        else
            ASSERT_TRUE(WriteBytes(path, c.bytes));
        Workbook target;
        MakeMarked(target);
        QString error;
        EXPECT_FALSE(target.Load(path, &error)) << c.name;
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path))) << c.name << ": " << error.toStdString();
        ExpectUnchanged(target);
    }
    // A file that does not exist must fail like a damaged one: with a non-empty error and the
    // marker unchanged.
    Workbook target;
    MakeMarked(target);
    QString error;
    EXPECT_FALSE(target.Load(Path(QStringLiteral("absent.xlsx")), &error));
    EXPECT_FALSE(error.isEmpty());
    ExpectUnchanged(target);
}
