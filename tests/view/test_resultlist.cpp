// The rows, cell texts and columns of the result list.

#include "view_fixture.h"

#include "ColumnSections.h"
#include "NumberFormat.h"
#include "ParamTable.h"
#include "ResultFormat.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>

using namespace viewtest;

namespace {

// One expected row: record name, "SCI"/"SCE" for the labelled layout or
// empty for the one-row layout, and the set's label.
struct ExpectedRow
{
    const char* name;
    const char* geometry;
    const char* label;
};

struct RowsCase
{
    const char* what;
    int standardMode;
    std::vector<int> sampleModes;
    bool set2, set3;
    std::vector<ExpectedRow> rows;
};

class ResultRows : public ViewFixture {};

TEST_F(ResultRows, FollowGeometryAndSets)
{
    const char* d65 = "D65/10\u00B0";
    const char* a2 = "A/2\u00B0";
    const char* f11 = "F11/10\u00B0";
    const std::vector<RowsCase> cases = {
        {"all SCI, set 1", 0, {0, 0}, false, false,
         {{"Target", "", d65}, {"S1", "", d65}, {"S2", "", d65}}},
        {"all SCI, sets 1 to 3", 0, {0, 0}, true, true,
         {{"Target", "", d65}, {"Target", "", a2}, {"Target", "", f11},
          {"S1", "", d65}, {"S1", "", a2}, {"S1", "", f11},
          {"S2", "", d65}, {"S2", "", a2}, {"S2", "", f11}}},
        {"standard SCI+SCE, sample SCE", 2, {1}, false, false,
         {{"Target", "SCI", d65}, {"Target", "SCE", d65}, {"S1", "SCE", d65}}},
        {"set 3 without set 2 shows set 1 only", 0, {0}, false, true,
         {{"Target", "", d65}, {"S1", "", d65}}},
        {"SCI+SCE sample under two sets", 0, {2}, true, false,
         {{"Target", "", d65}, {"Target", "", a2}, {"S1", "SCI", d65}, {"S1", "SCE", d65},
          {"S1", "SCI", a2}, {"S1", "SCE", a2}}},
    };
    for (const RowsCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(doc.OnNewDocument());
        UseSets(c.set2, c.set3);
        MakeDocument(c.standardMode, c.sampleModes);
        View().RebuildResultList();
        ASSERT_EQ(View().ResultRowCount(), int(c.rows.size()));
        for (int r = 0; r < int(c.rows.size()); ++r) {
            SCOPED_TRACE(r);
            const ExpectedRow& e = c.rows[size_t(r)];
            const QString testStandard = View().ResultRowRecord(r)->m_strTestStandard;
            EXPECT_EQ(View().ResultCellText(r, 0), QString::number(r + 1));
            EXPECT_EQ(View().ResultCellText(r, 1), QString::fromUtf8(e.name));
            // The geometry follows the label; every other cell stays under
            // its caption.
            const QString label = QString::fromUtf8(e.label);
            EXPECT_EQ(View().ResultCellText(r, 2), *e.geometry ? label + u' ' + QString::fromUtf8(e.geometry) : label);
            EXPECT_EQ(View().ResultCellText(r, 3), testStandard);
            EXPECT_FALSE(View().ResultCellText(r, 4).isEmpty());   // L*
        }
        // The update sizes the list by the same walk.
        View().UpdateResultRows();
        EXPECT_EQ(View().ResultRowCount(), int(c.rows.size()));
    }
}

TEST_F(ResultRows, NoStandardNoRows)
{
    View().RebuildResultList();
    EXPECT_EQ(View().ResultRowCount(), 0);
    View().UpdateResultRows();
    View().AppendLatestSampleRows();
    EXPECT_EQ(View().ResultRowCount(), 0);
}

// The texts of a row are those of the colour engine's formatter for the
// record under the row's set, with "Milm" measured from the record's own
// point under set 2; writing them leaves the document's colours under set 1.
TEST_F(ResultRows, TextsAreTheFormattersForTheRowsSet)
{
    UseSets(true, true);
    MakeDocument(0, {0, 2, 0});
    View().RebuildResultList();
    CColor* standard = doc.m_pStandardColor;
    CColor* current = doc.m_pCurrentColor;
    const float standardL = standard->m_resSci.m_fL;

    // Rows: standard 0..2, S1 3..5, S2 6..11 (SCI, SCE per set), S3 12..14.
    struct Probe { int row; int set; int geometry; };
    const std::vector<Probe> probes = {{0, 0, 0}, {1, 1, 0}, {4, 1, 0}, {5, 2, 0},
                                       {8, 1, 0}, {9, 1, 1}, {13, 1, 0}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.row);
        CSourceColor* record = View().ResultRowRecord(p.row);
        ASSERT_NE(record, nullptr);
        const int obs = doc.m_nDegreeMode[p.set], ill = doc.m_nGyType[p.set];
        std::unique_ptr<CColor> sample;
        CColor* c = standard;
        if (record != doc.m_pStandard) {
            sample = std::make_unique<CColor>(*record, doc.m_nDegreeMode[0], doc.m_nGyType[0], standard);
            c = sample.get();
        }
        const MilmReference milm = MilmReferenceAt(*c, doc.m_nDegreeMode[1], doc.m_nGyType[1]);
        c->SetObserverIlluminant(obs, ill);
        if (sample)
            c->CompareWithStandard(standard);
        c->SetWhitePoint();
        ResultFormatOptions o(false, standard);
        o.norm = doc.m_pNorm;
        o.refSci = milm.sci;
        o.refSce = milm.sce;
        QString sci[kResultParamCount], sce[kResultParamCount];
        FormatResultValues(*c, sci, sce, o);
        standard->SetObserverIlluminant(doc.m_nDegreeMode[0], doc.m_nGyType[0]);
        const QString* texts = p.geometry == 0 ? sci : sce;
        // Every layout, the first value column included.
        for (const char* name : {"L*", "DE*ab", "Milm"}) {
            EXPECT_EQ(Cell(p.row, QString::fromLatin1(name)), texts[FindResultParam(QString::fromLatin1(name))])
                << name;
        }
    }

    // Every row of set 2 is at its own reference point; rows of set 1 are not.
    for (int row : {1, 4, 8, 9, 13})
        EXPECT_EQ(Cell(row, QStringLiteral("Milm")), QStringLiteral("0.00")) << row;
    for (int row : {0, 3, 6, 12})
        EXPECT_NE(Cell(row, QStringLiteral("Milm")), QStringLiteral("0.00")) << row;

    // The document's colours are back under set 1.
    EXPECT_EQ(doc.m_pStandardColor, standard);
    EXPECT_EQ(standard->m_nIlluminant, IllD65);
    EXPECT_EQ(standard->m_nObserver, Observer10);
    EXPECT_FLOAT_EQ(standard->m_resSci.m_fL, standardL);
    EXPECT_EQ(doc.m_pCurrentColor, current);
    EXPECT_EQ(current->m_nIlluminant, IllD65);
}

TEST_F(ResultRows, TextCacheIsBounded)
{
    MakeDocument(0, std::vector<int>(CResultListModel::kTextCacheEntries + 40, 0));
    View().RebuildResultList();
    for (int r = 0; r < View().ResultRowCount(); ++r)
        ASSERT_FALSE(Cell(r, QStringLiteral("L*")).isEmpty());
    EXPECT_LE(View().ResultModel().CachedEntries(), CResultListModel::kTextCacheEntries);
    // An early row is made again after it left the cache, with the same text.
    const QString first = Cell(1, QStringLiteral("DE*ab"));
    View().ResultModel().InvalidateTexts();
    EXPECT_EQ(Cell(1, QStringLiteral("DE*ab")), first);
}

class WavelengthColumns : public ViewFixture
{
protected:
    QStringList Columns() const override
    {
        return {QStringLiteral("700nm"), QStringLiteral("400nm"), QString(), QStringLiteral("abc"),
                QStringLiteral("350nm"), QStringLiteral("790nm"), QStringLiteral("705nm"),
                QStringLiteral("0700nm")};
    }
};

// "700nm" is spectrum index 34; a caption that is neither a parameter nor a
// wavelength from 360 to 780 nm in steps of 10 gives an empty cell.
TEST_F(WavelengthColumns, ShowTheSpectrumAtTheCaptionsIndex)
{
    MakeDocument(2, {});
    View().RebuildResultList();
    ASSERT_EQ(View().ResultRowCount(), 2);
    const CSourceColor& rec = *doc.m_pStandard;
    // Labelled rows: every value under its own caption, the first one too.
    const int c700 = 4, c400 = 5;
    EXPECT_EQ(View().ResultCellText(0, c700), FormatFixed(rec.m_fSci[34], 2));
    EXPECT_EQ(View().ResultCellText(1, c700), FormatFixed(rec.m_fSce[34], 2));
    EXPECT_EQ(View().ResultCellText(0, c400), FormatFixed(rec.m_fSci[4], 2));
    EXPECT_EQ(View().ResultCellText(1, c400), FormatFixed(rec.m_fSce[4], 2));
    for (int c = 6; c <= 10; ++c) {
        EXPECT_EQ(View().ResultCellText(0, c), QString()) << View().ResultColumnCaption(c).toStdString();
        EXPECT_EQ(View().ResultCellText(1, c), QString()) << c;
    }
    EXPECT_EQ(View().ResultCellText(0, 11), FormatFixed(rec.m_fSci[34], 2));   // "0700nm"

    // In the one-row layout "700nm" sits in column 4.
    ASSERT_TRUE(doc.OnNewDocument());
    MakeDocument(0, {});
    View().RebuildResultList();
    EXPECT_EQ(View().ResultCellText(0, c700), FormatFixed(doc.m_pStandard->m_fSci[34], 2));
    EXPECT_EQ(View().ResultCellText(0, c700), QStringLiteral("57.00"));
}

class ParameterColumns : public ViewFixture {};

TEST_F(ParameterColumns, ComeFromTheSectionOfTheInstrumentType)
{
    WriteColumns({QStringLiteral("L*"), QStringLiteral("a*"), QStringLiteral("b*")},
                 {QStringLiteral("Haze"), QStringLiteral("DT")});
    // Type 1286 at start: "光源/角度" and the strsetbel columns.
    EXPECT_EQ(View().ResultColumnCount(), 7);
    EXPECT_EQ(View().ResultColumnCaption(2), QStringLiteral("光源/角度"));
    EXPECT_EQ(View().ResultColumnCaption(4), QStringLiteral("L*"));
    EXPECT_EQ(View().ResultColumnCaption(6), QStringLiteral("b*"));
    // Type 1281: the strsetnor columns replace them; column 2 keeps its caption.
    doc.m_nModelCode = 1281;
    View().LoadParameterColumns();
    EXPECT_EQ(View().ResultColumnCount(), 6);
    EXPECT_EQ(View().ResultColumnCaption(2), QStringLiteral("光源/角度"));
    EXPECT_EQ(View().ResultColumnCaption(4), QStringLiteral("Haze"));
    EXPECT_EQ(View().ResultColumnCaption(5), QStringLiteral("DT"));
    // A haze-only type reads strsettav, which this file lacks.
    doc.m_nModelCode = 1284;
    View().LoadParameterColumns();
    EXPECT_EQ(View().ResultColumnCount(), CResultListModel::kFixedColumns);
}

TEST_F(ParameterColumns, ReadStopsAtTheCount)
{
    const QString ini = folder.path() + QStringLiteral("/cols.ini");
    ASSERT_TRUE(WriteAll(ini, "[strsetbel]\r\nncount=3\r\n0=L*\r\n1=a*\r\n2=b*\r\n3=x\r\n4=y\r\n5=z\r\n"
                              "[big]\r\nncount=99999999\r\n0=L*\r\n[neg]\r\nncount=-4\r\n"));
    EXPECT_EQ(ReadColumnSection(ini, QStringLiteral("strsetbel")),
              QStringList({QStringLiteral("L*"), QStringLiteral("a*"), QStringLiteral("b*")}));
    const QStringList big = ReadColumnSection(ini, QStringLiteral("big"));
    EXPECT_EQ(big.size(), kMaxSectionColumns);
    EXPECT_EQ(big[1], QString());   // a missing key: an empty caption
    EXPECT_TRUE(ReadColumnSection(ini, QStringLiteral("neg")).isEmpty());
    EXPECT_TRUE(ReadColumnSection(ini, QStringLiteral("missing")).isEmpty());
    EXPECT_TRUE(ReadColumnSection(folder.path() + QStringLiteral("/none.ini"), QStringLiteral("strsetbel")).isEmpty());
}

// The list shows the section as the file holds it: every name up to the
// count is a column, one that is no parameter or wavelength (or a missing
// key: an empty caption) too, with empty cells; a hand-edited count is taken
// up to kMaxSectionColumns. Nothing is put in their place.
TEST_F(ParameterColumns, EveryNameUpToTheCountIsAColumn)
{
    ASSERT_TRUE(WriteAll(folder.path() + QStringLiteral("/resources/setup.ini"),
                         "[strsetbel]\r\nncount=2\r\n0=L*\r\n1=Haze\r\n"));
    const struct {
        const char* section;
        QStringList captions;
    } cases[] = {
        {"ncount=3\r\n0=DE*ab\r\n2=Hase\r\n", {QStringLiteral("DE*ab"), QString(), QStringLiteral("Hase")}},
        {"ncount=2\r\n0=\r\n1=705nm\r\n", {QString(), QStringLiteral("705nm")}},
        {"ncount=0\r\n0=L*\r\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        ASSERT_TRUE(WriteAll(folder.path() + QStringLiteral("/setup.ini"),
                             QByteArray("[strsetbel]\r\n") + c.section));
        MakeDocument(0, {});
        View().LoadParameterColumns();
        View().RebuildResultList();
        QStringList captions;
        for (int col = CResultListModel::kFixedColumns; col < View().ResultColumnCount(); ++col)
            captions << View().ResultColumnCaption(col);
        EXPECT_EQ(captions, c.captions);
        for (int col = CResultListModel::kFixedColumns; col < View().ResultColumnCount(); ++col)
            if (captions[col - CResultListModel::kFixedColumns] != QStringLiteral("DE*ab")) {
                EXPECT_EQ(View().ResultCellText(0, col), QString()) << col;
            }
        ASSERT_TRUE(doc.OnNewDocument());
    }

    // 99999 columns without names: the first kMaxSectionColumns of them.
    ASSERT_TRUE(WriteAll(folder.path() + QStringLiteral("/setup.ini"), "[strsetbel]\r\nncount=99999\r\n"));
    View().LoadParameterColumns();
    ASSERT_EQ(View().ResultColumnCount(), CResultListModel::kFixedColumns + kMaxSectionColumns);
    EXPECT_EQ(View().ResultColumnCaption(CResultListModel::kFixedColumns), QString());
}

TEST_F(ParameterColumns, WidthsFollowTheRuleOnASampleOfRows)
{
    // "L*" texts are short: 75; a column whose texts are long but under 300
    // keeps its width; one over 300 becomes 150.
    MakeDocument(0, {0});
    View().RebuildResultList();
    doc.m_pStandard->m_strName = QString(60, u'W');
    View().AutoSizeResultColumns();
    const QFontMetrics fm(View().m_listResult->font());
    const int longName = fm.horizontalAdvance(QString(60, u'W')) + 12;
    ASSERT_GT(longName, 300);
    EXPECT_EQ(View().m_listResult->columnWidth(1), 150);
    EXPECT_EQ(View().m_listResult->columnWidth(ColumnOf(QStringLiteral("L*"))), 75);
    doc.m_pStandard->m_strName = QString(12, u'W');
    View().AutoSizeResultColumns();
    const int midName = fm.horizontalAdvance(QString(12, u'W')) + 12;
    ASSERT_GT(midName, 75);
    ASSERT_LE(midName, 300);
    EXPECT_EQ(View().m_listResult->columnWidth(1), midName);
}

class ModelChecks : public ViewFixture {};

TEST_F(ModelChecks, ModelTesterPassesThroughTheWriters)
{
    UseSets(true, false);
    MakeDocument(2, {0, 1});
    CResultListModel& model = View().ResultModel();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    View().RebuildResultList();
    EXPECT_EQ(model.rowCount(), 8);
    Spectrum a(45.0f, 0.2f), b(43.0f, 0.2f);
    doc.AddColorSample(a.v, b.v, TestModeBoth, 1700000500);
    View().AppendLatestSampleRows();
    EXPECT_EQ(model.rowCount(), 12);
    EXPECT_EQ(View().ResultCellText(11, 0), QStringLiteral("12"));
    EXPECT_TRUE(View().ResultCellText(11, 2).endsWith(QStringLiteral(" SCE")));
    doc.RemoveSample(doc.m_listSamples.first());
    View().UpdateResultRows();
    EXPECT_EQ(model.rowCount(), 10);
    doc.AddColorSample(a.v, b.v, TestModeSci, 1700000600);
    View().UpdateResultRows();
    EXPECT_EQ(model.rowCount(), 12);
    View().LoadParameterColumns();
    View().RebuildResultList();
    ASSERT_TRUE(doc.OnNewDocument());
    View().RebuildResultList();
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
