/*
 * Tests a workbook wrapper, Cofficeexecl, that lays colour records out on a sheet, reads them
 * back, and opens and saves workbooks. The spectral layout puts a header in row 1 and each record
 * in a row pair n, n + 1: SCI in row n and SCE in row n + 1. Column A holds the name, B the mode
 * label, C the illuminant, D the observer, and E..AU the 43 values from 360 to 780 nm in 10 nm
 * steps. The result layout writes, per enabled set of illuminant and observer, one row per
 * measured mode, with the fixed columns followed by the result list's captions. ResultLayoutTest
 * sets up the document's three sets and a standard. Its Expected recomputes the texts with
 * FormatResultValues so the cells can be compared with them. Saved files are checked through an
 * openpyxl dump, whose cells are [type, value, number format].
 */
#include "../app/test_doc_fixture.h"
#include "../workbook/workbook_support.h"

#include "AppPaths.h"
#include "Cofficeexecl.h"
#include "Color.h"
#include "KestrelDoc.h"
#include "Language.h"
#include "MainFrm.h"
#include "ParamTable.h"
#include "RecordContext.h"
#include "ResultFormat.h"
#include "SourceColor.h"
#include "StringTable.h"

#include <QStandardItemModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <memory>

using namespace wbtest;

namespace {

using doctest::Spectrum;

// A document in a temporary program folder (the document tests' set-up) and
// what the result layout reads of the program.
class OfficeTest : public doctest::DocFixture
{
protected:
    // The result layout reads the document and the parameter names through m_context, so both are
    // set here before any test hands the context to a Cofficeexecl.
    void SetUp() override
    {
        DocFixture::SetUp();
        m_context.doc = &doc;
        for (int i = 0; i < kResultParamCount; ++i)
            m_context.paramNames[size_t(i)] = g_strResultParamNames[i];
    }

    QString Path(const QString& name) const { return path(name); }

    // A colour of the spectra under observer and illuminant, no standard.
    static std::unique_ptr<CColor> Colour(const Spectrum& sci, const Spectrum& sce, int testMode,
                                          int observer = 0, int illuminant = 4)
    {
        // No standard is given, so no colour difference is computed. The index mapping seen in the
        // tests: observer 0 prints "10°" and 1 prints "2°"; illuminant 4 prints "D65", 0 "A" and
        // 25 "B".
        return std::make_unique<CColor>(sci.v, sce.v, testMode, observer, illuminant, nullptr, 0);
    }

    // Captions are left empty here; ResultLayoutTest fills them.
    ResultListContext m_context;
};

} // namespace

TEST_F(OfficeTest, SpectralLayoutWritesAndReadsBackEachTestMode)
{
    Cofficeexecl x;
    // The header and records go to the sheet that NewWorkbook selects, which is the second one.
    ASSERT_TRUE(x.NewWorkbook());
    x.WriteSpectralHeader();

    Spectrum sci(40.0f, 0.5f), sce(38.0f, 0.25f);
    // Index 10 is 460 nm, written to column 5 + 10 = 15. It gets different SCI and SCE values so
    // the row a reading came from can be told apart.
    sci.v[10] = 12.5f;
    sce.v[10] = 7.25f;
    auto modeSci = Colour(sci, sce, 0, 0, 4);
    modeSci->m_strName = QStringLiteral("仅SCI");
    auto modeSce = Colour(sci, sce, 1, 1, 0);
    modeSce->m_strName = QStringLiteral("SCE only");
    auto both = Colour(sci, sce, 2, 0, 25);
    both->m_strName = QStringLiteral("both");
    auto odd = Colour(sci, sce, 2, 0, 4);
    odd->m_strName = QStringLiteral("odd illuminant");
    // Set after construction to an index with no name. Column C of both rows is then left without
    // a cell, while D still gets "10°".
    odd->m_nIlluminant = 26;
    // Records start at even rows 2, 4, 6, 8 because each takes the row pair n, n + 1.
    x.WriteSpectralRecord(modeSci.get(), 2);
    x.WriteSpectralRecord(modeSce.get(), 4);
    x.WriteSpectralRecord(both.get(), 6);
    x.WriteSpectralRecord(odd.get(), 8);

    const Worksheet& s = *x.Sheet();
    EXPECT_EQ(s.Text(1, 1), QStringLiteral("名称"));
    EXPECT_EQ(s.Text(1, 4), QStringLiteral("角度"));
    EXPECT_EQ(s.Text(1, 5), QStringLiteral("360nm"));
    EXPECT_EQ(s.Text(1, 47), QStringLiteral("780nm"));
    // Spectral values are written as text with six decimals, so 12.5 appears as "12.500000".
    EXPECT_EQ(s.Text(2, 15), QStringLiteral("12.500000"));
    EXPECT_EQ(s.Text(7, 15), QStringLiteral("7.250000"));

    // Test mode 0 fills only row n, mode 1 only row n + 1, and mode 2 both rows. Row 7 is the SCE
    // row of the record at 6.
    const struct {
        int n;
        const char* name;
        int mode;
        const char* rowN[4];    // A..D of row n
        const char* rowN1[4];   // A..D of row n + 1
        float sci10, sce10;     // ReadSpectra at 460 nm
    } cases[] = {
        {2, "仅SCI", 0, {"仅SCI", "SCI", "D65", "10°"}, {"", "", "", ""}, 12.5f, 12.5f},
        {4, "SCE only", 1, {"", "", "", ""}, {"SCE only", "SCE", "A", "2°"}, 7.25f, 7.25f},
        {6, "both", 2, {"both", "SCI", "B", "10°"}, {"both", "SCE", "B", "10°"}, 12.5f, 7.25f},
        {8, "odd illuminant", 2, {"odd illuminant", "SCI", "", "10°"}, {"odd illuminant", "SCE", "", "10°"},
         12.5f, 7.25f},
    };
    for (const auto& c : cases) {
        for (int col = 1; col <= 4; ++col) {
            EXPECT_EQ(s.Text(c.n, col), QString::fromUtf8(c.rowN[col - 1])) << c.name << " column " << col;
            EXPECT_EQ(s.Text(c.n + 1, col), QString::fromUtf8(c.rowN1[col - 1])) << c.name << " column " << col;
        }
        EXPECT_TRUE(x.HasRecordAt(c.n)) << c.name;
        EXPECT_EQ(x.ReadRecordName(c.n), QString::fromUtf8(c.name));
        EXPECT_EQ(x.ReadTestMode(c.n), c.mode) << c.name;
        const auto spectra = x.ReadSpectra(c.n);
        // ReadSpectra returns 86 values: 43 SCI, then 43 SCE. For a single-mode record both halves
        // come from the one row present, so index 10 and 43 + 10 are equal for modes 0 and 1.
        EXPECT_EQ(spectra[10], c.sci10) << c.name;
        EXPECT_EQ(spectra[43 + 10], c.sce10) << c.name;
        // Any other wavelength also comes from the row that is present: sce for mode 1, sci
        // otherwise.
        EXPECT_EQ(spectra[20], c.mode == 1 ? sce.v[20] : sci.v[20]) << c.name;
    }
    // The odd illuminant leaves C empty; D keeps its column.
    EXPECT_EQ(s.Cell(8, 3), nullptr);

    // An empty pair.
    EXPECT_FALSE(x.HasRecordAt(10));
    // Row 10 was never written, so each reader reports the empty case: mode -1, an all-zero array,
    // no entered values and an empty name.
    EXPECT_EQ(x.ReadTestMode(10), -1);
    EXPECT_EQ(x.ReadSpectra(10), (std::array<float, 86>{}));
    EXPECT_FALSE(x.ReadEnteredValues(10).has_value());
    EXPECT_EQ(x.ReadRecordName(10), QString());
}

// Column B of rows n and n + 1 holds labels such as "SCI(Lab)". The first of the four floats is
// the kind (1 Lab, 2 XYZ) and the other three are the values. XYZ is read from columns 36/38/40
// (AJ, AL, AN) and Lab from 42/44/46 (AP, AR, AT).
TEST_F(OfficeTest, ReadEnteredValuesByLabel)
{
    Cofficeexecl x;
    ASSERT_TRUE(x.NewWorkbook());
    // Row n: AJ, AL, AN = 1, 2, 3; AP, AR, AT = 4, 5, 6; row n + 1: 7 .. 12.
    auto fill = [&](int n) {
        for (int i = 0; i < 3; ++i) {
            x.SetCellText(n, 36 + 2 * i, QString::number(1 + i));
            x.SetCellText(n, 42 + 2 * i, QString::number(4 + i));
            x.SetCellText(n + 1, 36 + 2 * i, QString::number(7 + i));
            x.SetCellText(n + 1, 42 + 2 * i, QString::number(10 + i));
        }
    };
    const struct {
        const char* a;
        const char* b;
        bool some;
        std::array<float, 4> values;
    } cases[] = {
        {"SCI(XYZ)", "", true, {2, 1, 2, 3}},
        {"SCI(Lab)", "", true, {1, 4, 5, 6}},
        {"SCI(Lab)", "SCE(Lab)", true, {1, 4, 5, 6}},
        {"SCI(XYZ)", "SCE(XYZ)", true, {2, 1, 2, 3}},
        {"SCI", "", true, {0, 0, 0, 0}},
        {"", "SCE", true, {0, 0, 0, 0}},
        {"SCI(Lab)", "SCE", true, {0, 0, 0, 0}},
        // only an SCE label: the SCE row, kind by that label
        {"", "SCE(XYZ)", true, {2, 7, 8, 9}},
        {"", "SCE(Lab)", true, {1, 10, 11, 12}},
        {"", "", false, {}},
        {"Lab", "xyz", false, {}},
    };
    // Each case gets its own row pair, so labels from an earlier case cannot leak into a later
    // one.
    int n = 2;
    for (const auto& c : cases) {
        fill(n);
        x.SetCellText(n, 2, QString::fromLatin1(c.a));
        x.SetCellText(n + 1, 2, QString::fromLatin1(c.b));
        const auto got = x.ReadEnteredValues(n);
        EXPECT_EQ(got.has_value(), c.some) << c.a << "/" << c.b;
        if (got && c.some) {
            EXPECT_EQ(*got, c.values) << c.a << "/" << c.b;
        }
        n += 2;
    }

    // Texts as the C library reads them; no number gives 0, a value beyond
    // float its infinity.
    x.SetCellText(n, 2, QStringLiteral("SCI(Lab)"));
    // Lab columns: "  12.5abc" gives 12.5, because leading blanks are skipped and trailing text is
    // ignored. "L*" has no number and gives 0.
    x.SetCellText(n, 42, QStringLiteral("  12.5abc"));
    x.SetCellText(n, 44, QStringLiteral("L*"));
    x.SetCellText(n, 46, QStringLiteral("1e999"));
    EXPECT_EQ(*x.ReadEnteredValues(n), (std::array<float, 4>{1, 12.5f, 0, HUGE_VALF}));
}

TEST_F(OfficeTest, NewWorkbookSavesSheet2AndOpenpyxlReadsIt)
{
    const QString path = Path(QStringLiteral("new.xlsx"));
    // The path given to the constructor is the target used by SaveAndQuit.
    Cofficeexecl x(path);
    ASSERT_TRUE(x.NewWorkbook());
    ASSERT_EQ(x.Book()->Count(), 2);
    // Item is 1-based here: the selected sheet is Item(2), the second of the two sheets.
    EXPECT_EQ(x.Sheet(), x.Book()->Item(2));
    // Once a workbook is open, both NewWorkbook and OpenWorkbookSheet1 refuse without adding a
    // sheet, as the count of 2 that follows shows.
    EXPECT_FALSE(x.NewWorkbook()) << "an open object opens nothing";
    EXPECT_FALSE(x.OpenWorkbookSheet1());
    EXPECT_EQ(x.Book()->Count(), 2);

    x.WriteSpectralHeader();
    Spectrum sci(50.0f);
    sci.v[0] = 12.5f;
    auto c = Colour(sci, sci, 0);
    c->m_strName = QStringLiteral("样品");
    x.WriteSpectralRecord(c.get(), 2);
    // The target already exists, so a successful save here writes over a file that is not a
    // workbook.
    ASSERT_TRUE(WriteBytes(path, "old file"));
    QString error;
    ASSERT_TRUE(x.SaveAndQuit(&error)) << error.toStdString();
    // Saving also closes the workbook, so the writes that follow fall on a closed object.
    EXPECT_FALSE(x.IsOpen());

    const Dumped d = DumpWithOpenpyxl(path);
    EXPECT_EQ(d.names, (QStringList{QStringLiteral("Sheet1"), QStringLiteral("Sheet2")}));
    EXPECT_EQ(d.CellCount(QStringLiteral("Sheet1")), 0);
    const QString s2 = QStringLiteral("Sheet2");
    EXPECT_EQ(d.Cell(s2, QStringLiteral("A1"))[1].toString(), QStringLiteral("名称"));
    EXPECT_EQ(d.Cell(s2, QStringLiteral("E1"))[1].toString(), QStringLiteral("360nm"));
    EXPECT_EQ(d.Cell(s2, QStringLiteral("AU1"))[1].toString(), QStringLiteral("780nm"));
    EXPECT_EQ(d.Cell(s2, QStringLiteral("A2"))[1].toString(), QStringLiteral("样品"));
    // The value is stored as a string with the "General" format, not as a number.
    EXPECT_EQ(d.Cell(s2, QStringLiteral("E2")),
              (QJsonArray{QStringLiteral("str"), QStringLiteral("12.500000"), QStringLiteral("General")}));

    // Closed: writes do nothing, readers give nothing, nothing to save.
    x.SetCellText(1, 1, QStringLiteral("x"));
    x.WriteSpectralRecord(c.get(), 2);
    EXPECT_FALSE(x.HasRecordAt(2));
    EXPECT_EQ(x.ReadRecordName(2), QString());
    EXPECT_EQ(x.ReadTestMode(2), -1);
    // With nothing open, there is nothing to save and SaveAndQuit returns false.
    EXPECT_FALSE(x.SaveAndQuit());

    // Open it again, read the record back, change it, save over it.
    Cofficeexecl y(path);
    // Reopening the saved file reads the same record back: its name, test mode 0 and the first
    // value.
    ASSERT_TRUE(y.OpenWorkbookSheet2(&error)) << error.toStdString();
    EXPECT_EQ(y.ReadRecordName(2), QStringLiteral("样品"));
    EXPECT_EQ(y.ReadTestMode(2), 0);
    EXPECT_EQ(y.ReadSpectra(2)[0], 12.5f);
    y.SetCellText(2, 1, QStringLiteral("renamed"));
    ASSERT_TRUE(y.SaveAndQuit(&error)) << error.toStdString();
    EXPECT_EQ(DumpWithOpenpyxl(path).Cell(s2, QStringLiteral("A2"))[1].toString(), QStringLiteral("renamed"));

    Cofficeexecl z(path);
    ASSERT_TRUE(z.OpenWorkbookSheet1(&error));
    EXPECT_EQ(z.Sheet()->Name(), QStringLiteral("Sheet1"));
    // QuitWithoutSaving closes the workbook without writing to the file.
    z.QuitWithoutSaving();
    EXPECT_FALSE(z.IsOpen());
}

TEST_F(OfficeTest, OpeningFailsWithAReasonAndShowsNothing)
{
    const QString xls = Path(QStringLiteral("book.xls"));
    // The fixture has no sheet named "Sheet2".
    MakeFixture(QStringLiteral("xls"), xls);   // sheets "Sheet1" and "Data"
    QString error;

    Cofficeexecl missingSheet(xls);
    // The error names the missing sheet, and the object is left closed.
    EXPECT_FALSE(missingSheet.OpenWorkbookSheet2(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("Sheet2"))) << error.toStdString();
    EXPECT_FALSE(missingSheet.IsOpen());

    Cofficeexecl absent(Path(QStringLiteral("absent.xlsx")));
    EXPECT_FALSE(absent.OpenWorkbookSheet1(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(absent.IsOpen());

    // An .xls is saved as .xlsx beside it and stays as it was.
    const QByteArray before = ReadBytes(xls);
    Cofficeexecl x(xls);
    // An .xls is opened, but the save target becomes book.xlsx beside it. The original bytes must
    // match afterwards, and the second sheet "Data" is carried over.
    ASSERT_TRUE(x.OpenWorkbookSheet1(&error)) << error.toStdString();
    EXPECT_EQ(x.Sheet()->Text(2, 2), QStringLiteral("12.5"));
    x.SetCellText(1, 2, QStringLiteral("added"));
    ASSERT_TRUE(x.SaveAndQuit(&error)) << error.toStdString();
    EXPECT_EQ(ReadBytes(xls), before);
    const Dumped d = DumpWithOpenpyxl(Path(QStringLiteral("book.xlsx")));
    EXPECT_EQ(d.names, (QStringList{QStringLiteral("Sheet1"), QStringLiteral("Data")}));
    EXPECT_EQ(d.Cell(QStringLiteral("Sheet1"), QStringLiteral("B1"))[1].toString(), QStringLiteral("added"));
    // B2 is still a number after the round trip, not text.
    EXPECT_EQ(d.Cell(QStringLiteral("Sheet1"), QStringLiteral("B2"))[1].toDouble(), 12.5);

    // A target that cannot be written: false, the workbook stays open.
    Cofficeexecl y(Path(QStringLiteral("no/such/folder/book.xlsx")));
    ASSERT_TRUE(y.NewWorkbook());
    // The folder does not exist, so the save fails. The workbook stays open, so the caller can
    // still close it with QuitWithoutSaving or try again.
    EXPECT_FALSE(y.SaveAndQuit(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(y.IsOpen());
}

namespace {

// The document of the result-layout tests: a standard of test mode 2, sets
// 1 (D65/10°), 2 (A/2°) and 3 (F2/10°), and the list's captions.
class ResultLayoutTest : public OfficeTest
{
protected:
    // Set 1 is illuminant 4 with observer 0 (D65/10°), set 2 is 0/1 (A/2°), and set 3 is 7/0
    // (F2/10°). m_nDataStyle[0] and [1] switch on sets 2 and 3. The standard has test mode 2 and
    // the name "STD".
    void SetUp() override
    {
        OfficeTest::SetUp();
        doc.m_nGyType[0] = 4;
        doc.m_nDegreeMode[0] = 0;
        doc.m_nGyType[1] = 0;
        doc.m_nDegreeMode[1] = 1;
        doc.m_nGyType[2] = 7;
        doc.m_nDegreeMode[2] = 0;
        doc.m_nDataStyle[0] = 1;
        doc.m_nDataStyle[1] = 1;
        const Spectrum sci(60.0f, 0.4f), sce(58.0f, 0.4f);
        doc.SetColorStandard(sci.v, sce.v, 2, 0);
        ASSERT_TRUE(doc.m_pStandardColor);
        doc.m_pStandardColor->m_strName = QStringLiteral("STD");
        // " DE*ab " checks that captions are trimmed. "405nm" is a wavelength between steps,
        // "bogus" names nothing, and "355nm" is below the range.
        m_context.captions = {QStringLiteral("L*"), QStringLiteral(" DE*ab "), QStringLiteral("700nm"),
                              QStringLiteral("405nm"), QStringLiteral("bogus"), QStringLiteral("355nm")};
    }

    // The texts a colour of `record` compared with a fresh standard under
    // set k (or with none) gives.
    std::array<QString, kResultParamCount> Expected(const CSourceColor& record, int set, bool compare,
                                                    bool sce)
    {
        // The standard is rebuilt under the set's observer and illuminant, so the difference
        // matches a fresh comparison under that set.
        const int obs = doc.m_nDegreeMode[set], ill = doc.m_nGyType[set];
        CColor standard(*doc.m_pStandard, obs, ill, nullptr);
        CColor c(record, obs, ill, compare ? &standard : nullptr);
        std::array<QString, kResultParamCount> texts[2];
        ResultFormatOptions options(false, doc.m_pStandardColor);
        options.norm = doc.m_pNorm;
        // The MILM references are taken under set 2's observer and illuminant (index 1), whatever
        // set is asked for.
        const MilmReference milm = MilmReferenceAt(c, doc.m_nDegreeMode[1], doc.m_nGyType[1]);
        options.refSci = milm.sci;
        options.refSce = milm.sce;
        FormatResultValues(c, texts[0].data(), texts[1].data(), options);
        // texts[0] holds the SCI texts and texts[1] the SCE texts.
        return texts[sce ? 1 : 0];
    }

    void Open(Cofficeexecl& x)
    {
        x.SetResultListContext(m_context);
        EXPECT_TRUE(x.NewWorkbook());
    }
};

} // namespace

TEST_F(ResultLayoutTest, RowsPerSetAndGeometryWithTheListsColumns)
{
    Cofficeexecl x;
    x.SetResultListContext(m_context);
    ASSERT_TRUE(x.NewWorkbook());
    x.WriteResultHeader();
    const Worksheet& s = *x.Sheet();
    const QStringList header = {QStringLiteral("名称"), QStringLiteral("测试模式"), QStringLiteral("光源类型"),
                                QStringLiteral("角度"), QStringLiteral("L*"), QStringLiteral("DE*ab"),
                                QStringLiteral("700nm"), QStringLiteral("405nm"), QStringLiteral("bogus"),
                                QStringLiteral("355nm")};
    for (int c = 0; c < header.size(); ++c)
        EXPECT_EQ(s.Text(1, c + 1), header[c]);
    // No cell exists past the last caption column.
    EXPECT_EQ(s.Cell(1, 11), nullptr);

    Spectrum sci(45.0f, 0.3f), sce(44.0f, 0.3f);
    sci.v[34] = 12.5f;   // 700 nm
    sci.v[4] = 3.125f;   // 400 nm, for "405nm"
    CColor sample(sci.v, sce.v, 2, 0, 4, doc.m_pStandardColor, 0);
    sample.m_strName = QStringLiteral("样品1");
    CSourceColor record(sample);
    // A record given row 1 starts at row 2. Test mode 2 with three enabled sets gives six rows, 2
    // to 7, with SCI rows even and SCE rows odd.
    x.WriteResultRecord(&sample, 1);

    const struct {
        int row;
        const char* label;
        const char* illuminant;
        const char* observer;
        int set;
    } rows[] = {
        {2, "SCI", "D65", "10°", 0}, {3, "SCE", "D65", "10°", 0},
        {4, "SCI", "A", "2°", 1},    {5, "SCE", "A", "2°", 1},
        {6, "SCI", "F2", "10°", 2},  {7, "SCE", "F2", "10°", 2},
    };
    for (const auto& r : rows) {
        const bool isSce = r.row % 2 == 1;
        const auto texts = Expected(record, r.set, true, isSce);
        EXPECT_EQ(s.Text(r.row, 1), QStringLiteral("样品1"));
        EXPECT_EQ(s.Text(r.row, 2), QString::fromLatin1(r.label));
        EXPECT_EQ(s.Text(r.row, 3), QString::fromLatin1(r.illuminant));
        EXPECT_EQ(s.Text(r.row, 4), QString::fromUtf8(r.observer));
        EXPECT_EQ(s.Text(r.row, 5), texts[0]) << "L*, row " << r.row;
        EXPECT_EQ(s.Text(r.row, 6), texts[FindResultParam(QStringLiteral("DE*ab"))]) << "row " << r.row;
        // Wavelength columns use two decimals. 700 nm is index (700 - 360) / 10 = 34, and 12.5
        // gives "12.50".
        EXPECT_EQ(s.Text(r.row, 7), isSce ? QString::asprintf("%1.2f", double(sce.v[34])) : QStringLiteral("12.50"));
        // The "405nm" caption takes the 400 nm value at index 4.
        EXPECT_EQ(s.Text(r.row, 8), isSce ? QString::asprintf("%1.2f", double(sce.v[4])) : QStringLiteral("3.13"));
        EXPECT_EQ(s.Text(r.row, 9), QString()) << "a caption of no parameter or wavelength";
        EXPECT_EQ(s.Text(r.row, 10), QString()) << "below 360 nm";
    }
    EXPECT_FALSE(x.HasRecordAt(8));
    // Rows 2 and 4 are both SCI, under sets 1 and 2. The record is compared with the standard
    // again under each set, so their differences differ.
    EXPECT_NE(s.Text(2, 6), s.Text(4, 6)) << "compared again under set 2";
}

TEST_F(ResultLayoutTest, TheStandardAndASampleOfItsNameAreNotComparedAgain)
{
    Cofficeexecl x;
    Open(x);
    CColor* standard = doc.m_pStandardColor;
    x.WriteResultRecord(standard, 1);
    const Worksheet& s = *x.Sheet();
    const int de = FindResultParam(QStringLiteral("DE*ab"));
    // Row r belongs to set (r - 2) / 2 and is the SCE row when r is odd. For the standard itself,
    // no difference is computed under any set.
    for (int row = 2; row <= 7; ++row)
        EXPECT_EQ(s.Text(row, 6), Expected(*doc.m_pStandard, (row - 2) / 2, false, row % 2)[de]) << row;

    // A sample named as the standard: compared under set 1 only, so its
    // set-2 and set-3 rows keep the set-1 difference.
    const Spectrum sci(47.0f, 0.2f), sce(46.0f, 0.2f);
    CColor twin(sci.v, sce.v, 0, 0, 4, standard, 0);
    twin.m_strName = QStringLiteral("STD");
    // The twin has test mode 0, so it gets one SCI row per set: rows 11, 12 and 13.
    x.WriteResultRecord(&twin, 10);
    EXPECT_EQ(s.Text(11, 3), QStringLiteral("D65"));
    EXPECT_EQ(s.Text(12, 3), QStringLiteral("A"));
    EXPECT_EQ(s.Text(13, 3), QStringLiteral("F2"));
    const QString set1 = Expected(twin, 0, true, false)[de];
    EXPECT_EQ(s.Text(11, 6), set1);
    EXPECT_EQ(s.Text(12, 6), set1);
    EXPECT_EQ(s.Text(13, 6), set1);
    EXPECT_NE(Expected(twin, 1, true, false)[de], set1) << "a real comparison under set 2 would differ";
    // Its own values, such as L*, are still computed under each set's observer and illuminant.
    EXPECT_EQ(s.Text(12, 5), Expected(twin, 1, true, false)[0]) << "but its own values follow the set";
}

TEST_F(ResultLayoutTest, TheStandardColourIsUnderSet1Afterwards)
{
    Cofficeexecl x;
    Open(x);
    CColor* standard = doc.m_pStandardColor;
    const float L = standard->m_resSci.m_fL, X = standard->m_resSci.m_fX;
    const Spectrum sci(47.0f, 0.2f), sce(46.0f, 0.2f);
    CColor sample(sci.v, sce.v, 1, 0, 4, standard, 0);
    // Test mode 1 gives one row per set, so row 4 (the third row) is set 3, F2.
    x.WriteResultRecord(&sample, 1);
    EXPECT_EQ(x.Sheet()->Text(4, 3), QStringLiteral("F2"));
    // The standard's observer, illuminant and results match set 1's values after the record is
    // written.
    EXPECT_EQ(standard->m_nIlluminant, 4);
    EXPECT_EQ(standard->m_nObserver, 0);
    EXPECT_EQ(standard->m_resSci.m_fL, L);
    EXPECT_EQ(standard->m_resSci.m_fX, X);

    // Set 3 without set 2; test mode 0; only the fixed columns.
    doc.m_nDataStyle[0] = 0;
    m_context.captions.clear();
    // The context is handed over again so the cleared captions are used.
    x.SetResultListContext(m_context);
    CColor other(sci.v, sce.v, 0, 0, 4, standard, 0);
    x.WriteResultRecord(&other, 10);
    const Worksheet& s = *x.Sheet();
    EXPECT_EQ(s.Text(11, 3), QStringLiteral("D65"));
    EXPECT_EQ(s.Text(12, 3), QStringLiteral("F2"));
    EXPECT_EQ(s.Text(12, 4), QStringLiteral("10°"));
    // With no captions, nothing is written past column D, and only two rows are used.
    EXPECT_EQ(s.Cell(12, 5), nullptr);
    EXPECT_EQ(s.Cell(13, 1), nullptr);

    // An illuminant index outside the table leaves column C empty.
    doc.m_nGyType[2] = 26;
    // Set 3's row is row 22, after set 1 on row 21. Its C cell is missing, while B and D are still
    // filled.
    x.WriteResultRecord(&other, 20);
    EXPECT_EQ(s.Cell(22, 3), nullptr);
    EXPECT_EQ(s.Text(22, 2), QStringLiteral("SCI"));
    EXPECT_EQ(s.Text(22, 4), QStringLiteral("10°"));
}

TEST_F(ResultLayoutTest, NumbersKeepTheirPointUnderAGermanLocale)
{
    const std::string old = std::setlocale(LC_ALL, nullptr);
    // A German locale uses a decimal comma. The skip covers systems that do not have that locale
    // installed.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    Cofficeexecl x;
    Open(x);
    Spectrum sci(45.0f);
    sci.v[34] = 12.5f;
    CColor sample(sci.v, sci.v, 0, 0, 4, doc.m_pStandardColor, 0);
    x.WriteResultRecord(&sample, 1);
    x.WriteSpectralRecord(&sample, 20);
    x.SetCellText(30, 2, QStringLiteral("SCI(Lab)"));
    x.SetCellText(30, 42, QStringLiteral("1.5"));
    const auto entered = x.ReadEnteredValues(30);
    // The old locale is restored before the checks, so a failing check does not leave later tests
    // under the German locale.
    std::setlocale(LC_ALL, old.c_str());
    EXPECT_EQ(x.Sheet()->Text(2, 7), QStringLiteral("12.50"));
    // Row 20, column 5 + 34 = 39 is the 700 nm value of the spectral record.
    EXPECT_EQ(x.Sheet()->Text(20, 39), QStringLiteral("12.500000"));
    EXPECT_TRUE(x.Sheet()->Text(2, 5).contains(u'.')) << x.Sheet()->Text(2, 5).toStdString();
    ASSERT_TRUE(entered);
    // The entered text "1.5" is still read as 1.5 under the German locale.
    EXPECT_EQ((*entered)[1], 1.5f);
}

TEST_F(ResultLayoutTest, ByDefaultReadsTheMainWindowsDocumentAndListCaptions)
{
    // Only ResultListModel is overridden; the header captions are read from its model.
    struct ListView : IViewServices
    {
        QStandardItemModel list{0, 7};
        const QAbstractItemModel* ResultListModel() const override { return &list; }
    } view;
    view.list.setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("光源"),
                                         QStringLiteral("测试标准"), QStringLiteral(" L* "),
                                         QStringLiteral("700nm"), QStringLiteral("Dc*")});
    auto frame = std::make_unique<CMainFrame>();
    frame->m_pDoc = &doc;
    // No context is set on x, so the layout reads the document and the list from this frame.
    frame->m_pView = &view;

    Cofficeexecl x;
    ASSERT_TRUE(x.NewWorkbook());
    x.WriteResultHeader();
    Spectrum sci(45.0f);
    sci.v[34] = 12.5f;
    CColor sample(sci.v, sci.v, 0, 0, 4, doc.m_pStandardColor, 0);
    x.WriteResultRecord(&sample, 1);
    frame->m_pView = nullptr;
    frame->m_pDoc = nullptr;

    const Worksheet& s = *x.Sheet();
    // The list's first four columns are skipped, and the rest are trimmed and follow A..D.
    EXPECT_EQ(s.Text(1, 5), QStringLiteral("L*"));
    EXPECT_EQ(s.Text(1, 6), QStringLiteral("700nm"));
    EXPECT_EQ(s.Text(1, 7), QStringLiteral("Dc*"));
    EXPECT_EQ(s.Cell(1, 8), nullptr);
    EXPECT_EQ(s.Text(2, 5), Expected(sample, 0, true, false)[0]);
    EXPECT_EQ(s.Text(2, 6), QStringLiteral("12.50"));
    EXPECT_EQ(s.Text(2, 7), Expected(sample, 0, true, false)[FindResultParam(QStringLiteral("Dc*"))]);
    // The sample has test mode 0, so rows 2, 3 and 4 are one row each for the document's three
    // sets.
    EXPECT_EQ(s.Text(4, 3), QStringLiteral("F2")) << "the document's sets";
}
