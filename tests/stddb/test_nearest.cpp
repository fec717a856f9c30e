/*
 * Tests the nearest-colour search of CColorDisplay. Current() sets the document's spectral colour
 * and computes its SCI and SCE L*a*b* as the selection. Run() then builds the dialog, whose
 * OnInitDialog opens the remembered database, keeps up to kMaxNearest closest rows of the
 * selection's test mode in m_arrNearest, and fills m_listFound and m_listSelection. Tests cover
 * the distance formula, shown count and order, ties, NULL cells, captions chosen by Language.ini,
 * database failures and the command that opens the dialog. FullSearch builds a whole CColor per
 * row, and one test requires the dialog's results to match it bit for bit.
 */
#include "ColorDisplay.h"
#include "CommandRegistry.h"
#include "CommandIds.h"
#include "KestrelDoc.h"
#include "MainFrm.h"
#include "NumberFormat.h"
#include "StdDbCommands.h"
#include "StdDbStrings.h"
#include "extras_fixture.h"

#include <QAction>
#include <bit>
#include <cstdint>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

using namespace stddbtest;

namespace {

class NearestTest : public ExtrasFixture
{
protected:
    void SetUp() override
    {
        ExtrasFixture::SetUp();
        resultList.captions = {QStringLiteral("L*"), QStringLiteral("400nm")};
        doc = std::make_unique<CKestrelDoc>();
        // Observer 0 and illuminant 4 are the settings the rows show as D65/10°.
        doc->m_nDegreeMode[0] = 0;
        doc->m_nGyType[0] = 4;
        Remember(dbPath);
    }
    // The current colour: a spectral record of the test mode.
    void Current(int testMode, float offset = 30.0f)
    {
        auto c = MakeSpectral(QStringLiteral("current"), testMode, offset);
        delete doc->m_pCurrentColor;
        doc->m_pCurrentColor = c.release();
        // The probe uses observer 0 and illuminant 4, the defaults from SetUp; sel[0] gets the SCI
        // L*a*b* and sel[1] the SCE one, which test mode 1 measures against.
        CColor probe(doc->m_pCurrentColor->m_fSci, doc->m_pCurrentColor->m_fSce, testMode, 0, 4, nullptr, 0);
        sel[0] = {probe.m_resSci.m_fL, probe.m_resSci.m_fA, probe.m_resSci.m_fB};
        sel[1] = {probe.m_resSce.m_fL, probe.m_resSce.m_fA, probe.m_resSce.m_fB};
    }
    // An entered L*a*b* record at the selection's SCI values plus d.
    std::unique_ptr<CColor> Near(const QString& name, float dl, float da = 0, float db = 0)
    {
        // Offsets are added to the SCI values only, so in test mode 0 the distance is exactly the
        // length of (dl, da, db): Near(x, 3, 4, 0) lies 5 away.
        return MakeLab(name, sel[0][0] + dl, sel[0][1] + da, sel[0][2] + db);
    }
    std::unique_ptr<CColorDisplay> Run()
    {
        auto d = std::make_unique<CColorDisplay>();
        d->m_pDoc = doc.get();
        // OnInitDialog performs the whole search, so the returned dialog already holds its
        // results.
        d->OnInitDialog();
        return d;
    }
    static QStringList Column(const QTableWidget& list, int col)
    {
        QStringList texts;
        for (int r = 0; r < list.rowCount(); ++r)
            texts << (list.item(r, col) ? list.item(r, col)->text() : QString());
        return texts;
    }
    static void ChooseCount(CColorDisplay& d, const QString& count)
    {
        // Changing the combo's index alone redraws m_listFound at the new count; the tests call
        // nothing else.
        d.m_comboCount->setCurrentIndex(d.m_comboCount->findText(count));
    }

    std::unique_ptr<CKestrelDoc> doc;
    std::array<float, 3> sel[2];
};

TEST_F(NearestTest, DistanceIsDeltaEabNotItsSquare)
{
    const float origin[3] = {0, 0, 0}, p[3] = {3, 4, 0};
    // A 3-4-0 triangle: the result must be 5, not the squared 25.
    EXPECT_EQ(NearestDistance(p, origin), 5.0f);
    // Differences and squares in single precision, the root in double.
    const float a[3] = {50.1f, -3.3f, 7.7f}, b[3] = {49.9f, -3.25f, 7.0f};
    const float dl = a[0] - b[0], da = a[1] - b[1], db = a[2] - b[2];
    // The expected value repeats the rounding exactly: squares summed in float, widened only for
    // the root, then narrowed back.
    EXPECT_EQ(NearestDistance(a, b), float(std::sqrt(double(dl * dl + da * da + db * db))));

    Current(0);
    auto c = Near(QStringLiteral("five"), 3, 4, 0);
    StoreRecords({c.get()});
    auto d = Run();
    ASSERT_EQ(d->m_nFoundCount, 1);
    // Near with 3, 4, 0 from the SCI selection gives the same 5 through the whole dialog.
    EXPECT_NEAR(d->m_arrNearest[0].m_fDist, 5.0, 1e-4);
    EXPECT_EQ(Column(*d->m_listFound, 1), QStringList{QStringLiteral("five")});
}

TEST_F(NearestTest, CountsAndOrder)
{
    Current(0);
    // 25 rows at distances 1 .. 25, stored out of order.
    std::vector<std::unique_ptr<CColor>> rows;
    std::vector<CColor*> raw;
    // Row dk lies k units above the selection in L*, so the sorted list must read d1, d2, and so
    // on, whatever the storing order.
    for (int k : {13, 2, 25, 7, 1, 19, 4, 22, 10, 16, 5, 24, 8, 3, 21, 11, 6, 18, 9, 14, 12, 20, 15, 23, 17}) {
        rows.push_back(Near(QStringLiteral("d%1").arg(k), float(k)));
        raw.push_back(rows.back().get());
    }
    StoreRecords(raw);
    auto d = Run();
    // Twenty of the 25 rows are kept, those at distances 1 to 20, while the list first shows ten.
    EXPECT_EQ(d->m_nShowCount, 10);
    EXPECT_EQ(d->m_comboCount->currentText(), QStringLiteral("10"));
    EXPECT_EQ(d->m_nFoundCount, 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR(d->m_arrNearest[i].m_fDist, i + 1, 1e-3) << i;

    // The last case goes back from 20 to 10, so shrinking the list is checked as well as growing
    // it.
    const struct { const char* count; int rows; } cases[] = {{"1", 1}, {"2", 2}, {"5", 5}, {"20", 20}, {"10", 10}};
    for (const auto& c : cases) {
        ChooseCount(*d, QString::fromLatin1(c.count));
        ASSERT_EQ(d->m_listFound->rowCount(), c.rows) << c.count;
        for (int r = 0; r < c.rows; ++r) {
            EXPECT_EQ(d->m_listFound->item(r, 0)->text(), QString::number(r + 1));
            EXPECT_EQ(d->m_listFound->item(r, 1)->text(), QStringLiteral("d%1").arg(r + 1));
        }
    }
    // A row: number, name, remark, simulated colour (empty), geometry, light
    // source, then the cells by caption.
    EXPECT_EQ(d->m_listFound->item(0, 3)->text(), QString());
    EXPECT_EQ(d->m_listFound->item(0, 4)->text(), QStringLiteral("SCI"));
    EXPECT_EQ(d->m_listFound->item(0, 5)->text(), QStringLiteral("D65/10°"));
    // Column 6 is the first caption, L*, for d1 at the selection's L* plus 1, to two places.
    EXPECT_EQ(d->m_listFound->item(0, 6)->text(), FormatFixed(sel[0][0] + 1, 2));
    EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(NearestTest, FewerRowsThanTheCountAndOnlyTheSelectionsTestMode)
{
    Current(0);
    auto a = Near(QStringLiteral("a"), 2), b = Near(QStringLiteral("b"), 1), c = Near(QStringLiteral("c"), 3);
    // Same spectra but test mode 1: rows are filtered by the selection's test mode, so only three
    // rows show although ten could.
    auto sce = MakeSpectral(QStringLiteral("sce"), 1, 30.0f);  // the same spectra, another test mode
    StoreRecords({a.get(), sce.get(), b.get(), c.get()});
    auto d = Run();
    EXPECT_EQ(Column(*d->m_listFound, 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Column(*d->m_listFound, 1), (QStringList{"b", "a", "c"}));
}

TEST_F(NearestTest, TiesByGeometry)
{
    // SCI: a later row at the same distance goes first.
    {
        Current(0);
        auto a = Near(QStringLiteral("early"), 1), b = Near(QStringLiteral("late"), 1);
        StoreRecords({a.get(), b.get()});
        // In SCI mode a later row at an equal distance is placed ahead of the equal one already
        // kept.
        EXPECT_EQ(Column(*Run()->m_listFound, 1), (QStringList{"late", "early"}));
    }
    // SCI and SCE: the same; each record gives an SCI and an SCE row.
    {
        Sql(dbPath, {QStringLiteral("DELETE FROM database1")});
        Current(2);
        // Offset 31 against the current 30 puts both records at equal distances, so both of late's
        // rows precede early's.
        auto a = MakeSpectral(QStringLiteral("early"), 2, 31.0f), b = MakeSpectral(QStringLiteral("late"), 2, 31.0f);
        StoreRecords({a.get(), b.get()});
        auto d = Run();
        EXPECT_EQ(Column(*d->m_listFound, 1), (QStringList{"late", "late", "early", "early"}));
        EXPECT_EQ(Column(*d->m_listFound, 0), (QStringList{"1", "2", "3", "4"}));
        EXPECT_EQ(Column(*d->m_listFound, 4), (QStringList{"SCI", "SCE", "SCI", "SCE"}));
        // Two selection rows.
        EXPECT_EQ(Column(*d->m_listSelection, 1), (QStringList{"SCI", "SCE"}));
        EXPECT_EQ(Column(*d->m_listSelection, 0), (QStringList{"current", "current"}));
        EXPECT_EQ(d->m_nTestMode, 2);
    }
    // SCE: only the earlier one.
    {
        Sql(dbPath, {QStringLiteral("DELETE FROM database1")});
        Current(1);
        auto a = MakeSpectral(QStringLiteral("early"), 1, 31.0f), b = MakeSpectral(QStringLiteral("late"), 1, 31.0f);
        // In test mode 1 the comparison is strict, so late, at early's distance, finds no place
        // and is dropped; far is kept.
        auto c = MakeSpectral(QStringLiteral("far"), 1, 40.0f);
        StoreRecords({a.get(), b.get(), c.get()});
        auto d = Run();
        EXPECT_EQ(Column(*d->m_listFound, 1), (QStringList{"early", "far"}));
        EXPECT_EQ(Column(*d->m_listFound, 4), (QStringList{"SCE", "SCE"}));
        // The distance is the SCE one.
        CColor probe(a->m_fSci, a->m_fSce, 1, 0, 4, nullptr, 0);
        const float lab[3] = {probe.m_resSce.m_fL, probe.m_resSce.m_fA, probe.m_resSce.m_fB};
        // The found distance must equal, bit for bit, the SCE distance between the record and
        // sel[1].
        EXPECT_EQ(d->m_arrNearest[0].m_fDist, NearestDistance(lab, sel[1].data()));
    }
}

TEST_F(NearestTest, HazeOnlyRowsAndNullColumns)
{
    Current(0);
    auto named = Near(QStringLiteral("named"), 1);
    named->m_strRemark = QStringLiteral("remark");
    auto blank = Near(QStringLiteral("blank"), 2);
    auto haze = MakeSpectral(QStringLiteral("haze"), 0, 5.0f);
    // A data type of 3 is expected to take part at L*a*b* 0, checked against the origin below.
    haze->m_dataType = 3;
    StoreRecords({named.get(), blank.get(), haze.get()});
    // The first statement blanks name and remark of one row to show NULLs are not carried over
    // from the row before; the second adds a row with a NULL REF_XYZ_LAB, which must be skipped.
    Sql(dbPath, {QStringLiteral("UPDATE database1 SET name = NULL, remark = NULL WHERE name = 'blank'"),
                 QStringLiteral("INSERT INTO database1 (ID, Testmode, REF_XYZ_LAB, name) VALUES (100, 0, NULL, 'x')")});
    auto d = Run();
    ASSERT_EQ(d->m_nFoundCount, 3);  // the row without a data type is left out
    // The haze-only row takes part at L*, a*, b* = 0.
    const float origin[3] = {0, 0, 0};
    EXPECT_EQ(d->m_arrNearest[2].m_fDist, NearestDistance(origin, sel[0].data()));
    // A NULL name or remark is empty, not the previous row's.
    EXPECT_EQ(Column(*d->m_listFound, 1), (QStringList{"named", "", "haze"}));
    EXPECT_EQ(Column(*d->m_listFound, 2), (QStringList{"remark", "", ""}));
    EXPECT_TRUE(prompts.calls.empty());
}

// The search as it was first written: a whole record built for every row.
std::vector<CColorDisplay::NearestEntry> FullSearch(const QString& path, int testMode, const float* sel, int obs,
                                                    int ill)
{
    QString columns = QStringLiteral("ID, REF_XYZ_LAB, X_L, Y_a, Z_b");
    // After ID and the three stored values, each spectrum point adds its SCI and SCE cell as a
    // pair, so point k is read at 5 + 2k and 6 + 2k.
    for (int k = 0; k < kSpectrumPoints; ++k)
        columns += QStringLiteral(", [%1], [%2]").arg(SpectrumColumn(k, false), SpectrumColumn(k, true));
    CDbConnection c;
    CDbRecordset rs;
    QString error;
    EXPECT_TRUE(c.Open(path, &error));
    EXPECT_TRUE(c.Query(QStringLiteral("SELECT %1 FROM database1 WHERE Testmode = ?").arg(columns), {testMode}, rs,
                        &error));
    // The kept list starts as kMaxNearest default entries and keeps that length, since each
    // insertion is followed by pop_back.
    std::vector<CColorDisplay::NearestEntry> kept(CColorDisplay::kMaxNearest);
    // A NULL cell reads as 0.
    auto f = [&](int col) { return rs.Value(col).isNull() ? 0.0f : float(rs.Value(col).toDouble()); };
    for (; !rs.IsEOF(); rs.MoveNext()) {
        // Rows without an ID or a REF_XYZ_LAB type are skipped.
        if (rs.Value(0).isNull() || rs.Value(1).isNull())
            continue;
        const int type = rs.Value(1).toInt();
        std::unique_ptr<CColor> r;
        // A nonzero type builds the record from X_L, Y_a and Z_b; type 0 builds it from the
        // spectra.
        if (type != 0) {
            r = std::make_unique<CColor>(f(2), f(3), f(4), type, obs, ill, nullptr, 0);
        } else {
            float sci[kSpectrumSlots] = {}, sce[kSpectrumSlots] = {};
            for (int k = 0; k < kSpectrumPoints; ++k) {
                sci[k] = f(5 + 2 * k);
                sce[k] = f(6 + 2 * k);
            }
            r = std::make_unique<CColor>(sci, sce, testMode, obs, ill, nullptr, 0);
        }
        // Test mode 1 measures the SCE result, every other mode the SCI one.
        const CColorResult& res = testMode == 1 ? r->m_resSce : r->m_resSci;
        const float lab[3] = {res.m_fL, res.m_fA, res.m_fB};
        const float d = NearestDistance(lab, sel);
        const bool strict = testMode == 1;
        int slot = -1;
        // The slot is the first k whose predecessor is strictly nearer and where d fits; in strict
        // mode an equal distance never fits. Example: kept distances 1, 3 and d = 3. Non-strict
        // takes slot 1, ahead of the old 3. Strict fails 3 < 3 at k = 1, and at k = 2 the
        // predecessor 3 is not below 3, so the row is dropped.
        for (int k = 0; k < CColorDisplay::kMaxNearest && slot < 0; ++k) {
            const bool above = k == 0 || kept[size_t(k - 1)].m_fDist < d;
            if (above && (strict ? d < kept[size_t(k)].m_fDist : d <= kept[size_t(k)].m_fDist))
                slot = k;
        }
        if (slot < 0)
            continue;
        // Inserting at the slot shifts the rest down by one; pop_back then drops the farthest
        // entry.
        kept.insert(kept.begin() + slot, CColorDisplay::NearestEntry{rs.Value(0).toInt(), d});
        kept.pop_back();
    }
    return kept;
}

TEST_F(NearestTest, TheLeanSearchFindsBitForBitWhatWholeRecordsGive)
{
    // Rows of every kind and geometry, some at equal distances, NULL cells.
    std::vector<std::unique_ptr<CColor>> rows;
    // i % 5 picks the kind (L*a*b*, three values of type 2, type-3 spectra or plain spectra) and i
    // % 3 the test mode; the modulo values make some distances repeat.
    for (int i = 0; i < 90; ++i) {
        const int mode = i % 3;
        switch (i % 5) {
        case 0:
            rows.push_back(MakeLab(QStringLiteral("lab%1").arg(i), 20.0f + float(i % 37), float(i % 11) - 5, 3));
            break;
        case 1: {
            auto c = std::make_unique<CColor>(10.0f + float(i % 13), 12.0f + float(i % 7), 9.0f, 2, 0, 4, nullptr, 0);
            c->m_strName = QStringLiteral("xyz%1").arg(i);
            rows.push_back(std::move(c));
            break;
        }
        case 2: {
            auto c = MakeSpectral(QStringLiteral("haze%1").arg(i), mode, float(i));
            c->m_dataType = 3;
            rows.push_back(std::move(c));
            break;
        }
        default:
            rows.push_back(MakeSpectral(QStringLiteral("s%1").arg(i), mode, float((i * 7) % 41) + 0.25f));
            break;
        }
        rows.back()->m_nTestMode = mode;
    }
    std::vector<CColor*> raw;
    for (auto& r : rows)
        raw.push_back(r.get());
    StoreRecords(raw);
    // NULL 500nm cells on IDs divisible by 4 and a NULL Y_a on IDs ending in 1 check that both
    // searches read NULL the same way.
    Sql(dbPath, {QStringLiteral("UPDATE database1 SET [500nm] = NULL, [500nm1] = NULL WHERE ID % 4 = 0"),
                 QStringLiteral("UPDATE database1 SET Y_a = NULL WHERE ID % 10 = 1")});
    // Three observer and illuminant pairs, each with all three test modes: nine searches in all.
    for (const auto& [obs, ill] : {std::pair{0, 4}, std::pair{1, 0}, std::pair{0, 25}}) {
        doc->m_nDegreeMode[0] = obs;
        doc->m_nGyType[0] = ill;
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(QStringLiteral("observer %1 illuminant %2 mode %3").arg(obs).arg(ill).arg(mode).toStdString());
            Current(mode, 30.0f);
            // The selection is recomputed with this pair, since sel from Current() uses the
            // defaults.
            CColor probe(doc->m_pCurrentColor->m_fSci, doc->m_pCurrentColor->m_fSce, mode, obs, ill, nullptr, 0);
            const float selSci[3] = {probe.m_resSci.m_fL, probe.m_resSci.m_fA, probe.m_resSci.m_fB};
            const float selSce[3] = {probe.m_resSce.m_fL, probe.m_resSce.m_fA, probe.m_resSce.m_fB};
            auto d = Run();
            const auto expected = FullSearch(dbPath, mode, mode == 1 ? selSce : selSci, obs, ill);
            ASSERT_EQ(d->m_nFoundCount, 20);
            for (int k = 0; k < CColorDisplay::kMaxNearest; ++k) {
                EXPECT_EQ(d->m_arrNearest[k].m_nID, expected[size_t(k)].m_nID) << k;
                // Distances are compared as raw bits, so the lean search must round exactly as the
                // whole-record one.
                EXPECT_EQ(std::bit_cast<uint32_t>(d->m_arrNearest[k].m_fDist),
                          std::bit_cast<uint32_t>(expected[size_t(k)].m_fDist))
                    << k;
            }
        }
    }
}

TEST_F(NearestTest, SelectionCaptionsFollowLanguageIni)
{
    Current(0);
    const struct { const char* index; QStringList captions; } cases[] = {
        {"0", {"名称", "测试模式"}},
        {"1", {"名稱", "測試模式"}},
        {"2", {"Name", "Test model"}},
    };
    for (const auto& c : cases) {
        // Index in Language.ini picks the first two selection captions; the third and the found
        // list's captions stay the same for every index.
        ASSERT_TRUE(testsupport::WriteAll(home.filePath(QStringLiteral("Language.ini")),
                                          QByteArray("[Default]\r\nIndex=") + c.index + "\r\n"));
        auto d = Run();
        ASSERT_EQ(d->m_listSelection->columnCount(), 5);
        EXPECT_EQ(d->m_listSelection->horizontalHeaderItem(0)->text(), c.captions[0]);
        EXPECT_EQ(d->m_listSelection->horizontalHeaderItem(1)->text(), c.captions[1]);
        EXPECT_EQ(d->m_listSelection->horizontalHeaderItem(2)->text(), LoadResString(IDS_TEST_STANDARD));
        // The found list's captions come from the string table.
        EXPECT_EQ(d->m_listFound->horizontalHeaderItem(0)->text(), QStringLiteral("序号"));
        EXPECT_EQ(d->m_listFound->horizontalHeaderItem(3)->text(), QStringLiteral("仿真色"));
        // The selection row: name, geometry, light source, L*, 400nm.
        const CColor& cur = *doc->m_pCurrentColor;
        EXPECT_EQ(d->m_listSelection->item(0, 2)->text(), QStringLiteral("D65/10°"));
        EXPECT_EQ(d->m_listSelection->item(0, 3)->text(), FormatFixed(sel[0][0], 2));
        // The last cell is the fifth SCI spectral value, shown to four places.
        EXPECT_EQ(d->m_listSelection->item(0, 4)->text(), FormatFixed(cur.m_fSci[4], 4));
    }
}

TEST_F(NearestTest, NoRememberedDatabase)
{
    Current(0);
    // Removing the parameter file forgets the remembered database: the label turns red and nothing
    // is searched, yet the selection row is still shown.
    QFile::remove(CStdRecordStore::InitParameterFile());
    auto d = Run();
    EXPECT_EQ(d->m_labelPath->text(), QStringLiteral("当前未打开任何数据库,请到数据库操作窗口打开一个数据库！"));
    EXPECT_TRUE(d->m_labelPath->styleSheet().contains(QLatin1String("200, 0, 0")));
    EXPECT_EQ(d->m_pConnection, nullptr);
    EXPECT_EQ(d->m_listFound->rowCount(), 0);
    EXPECT_EQ(d->m_listSelection->rowCount(), 1);
    // A remembered file that has gone: the same.
    Remember(home.filePath(QStringLiteral("gone.mdb")));
    d = Run();
    // A remembered path to a missing file is cleared without any prompt.
    EXPECT_TRUE(d->m_strDatabasePath.isEmpty());
    EXPECT_EQ(d->m_pConnection, nullptr);
    EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(NearestTest, DatabaseFailures)
{
    Current(0);
    // A file that is no database: its error under "提示", no connection.
    Remember(AccessFile());
    auto d = Run();
    EXPECT_EQ(d->m_pConnection, nullptr);
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].caption, QStringLiteral("提示"));

    // A table without a column it reads is no standard database: refused on
    // opening, by the column's name.
    prompts.calls.clear();
    const QString renamed = NewDatabase(QStringLiteral("renamed.mdb"));
    Sql(renamed, {QStringLiteral("ALTER TABLE database1 RENAME COLUMN X_L TO gone")});
    Remember(renamed);
    d = Run();
    EXPECT_EQ(d->m_pConnection, nullptr);
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_TRUE(prompts.calls[0].text.startsWith(LoadResString(IDS_DB_NOT_STANDARD)));
    EXPECT_TRUE(prompts.calls[0].text.contains(QLatin1String("X_L")));

    // A read that fails (the table's pages damaged, its schema whole):
    // "记录打开错误" under the application's title, once.
    prompts.calls.clear();
    std::vector<std::unique_ptr<CColor>> rows;
    std::vector<CColor*> raw;
    for (int k = 0; k < 12; ++k) {
        rows.push_back(Near(QStringLiteral("r%1").arg(k), float(k)));
        raw.push_back(rows.back().get());
    }
    StoreRecords(raw);
    QByteArray bytes = testsupport::ReadAll(dbPath);
    // The page size is the big-endian value in bytes 16 and 17 of the database header, where 1
    // stands for 65536.
    const int pageSize = (uchar(bytes[16]) << 8 | uchar(bytes[17])) == 1 ? 65536 : uchar(bytes[16]) << 8 | uchar(bytes[17]);
    ASSERT_GT(bytes.size(), 3 * pageSize);
    // Every byte from the third page on is overwritten, so the first two pages stay readable and
    // opening succeeds while reading the table fails.
    bytes.replace(2 * pageSize, bytes.size() - 2 * pageSize, QByteArray(bytes.size() - 2 * pageSize, '\xA5'));
    ASSERT_TRUE(testsupport::WriteAll(dbPath, bytes));
    Remember(dbPath);
    d = Run();
    EXPECT_EQ(d->m_nFoundCount, 0);
    // The failed read is reported once, and no row is found.
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("记录打开错误")});
    ASSERT_FALSE(prompts.calls.empty());
    EXPECT_EQ(prompts.calls[0].caption, LoadResString(AFX_IDS_APP_TITLE));
}

TEST_F(NearestTest, TheCommand)
{
    auto frame = std::make_unique<CMainFrame>();
    ASSERT_EQ(frame->OnCreate(), 0);
    frame->SetActiveDocument(doc.get());
    InstallStdDatabaseCommands(*frame);
    // No menu item, key or button.
    ASSERT_TRUE(frame->Commands().Contains(ID_CMD_FIND_NEAREST_COLOR));
    QAction* action = frame->Commands().Action(ID_CMD_FIND_NEAREST_COLOR);
    // The command exists but has no shortcut and is attached to no widget.
    EXPECT_TRUE(action->shortcut().isEmpty());
    EXPECT_TRUE(action->associatedObjects().isEmpty());

    // Without a current colour, then with a non-spectral one.
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_FIND_NEAREST_COLOR));
    auto lab = MakeLab(QStringLiteral("lab"), 50, 0, 0);
    doc->m_pCurrentColor = lab.release();
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_FIND_NEAREST_COLOR));
    // Both calls refuse with the same message and write nothing to the audit log.
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("没有选择数据,或数据类型不对！"),
                                       QStringLiteral("没有选择数据,或数据类型不对！")}));
    EXPECT_EQ(prompts.calls[0].caption, QStringLiteral("提示"));
    EXPECT_FALSE(AuditLog().contains(QStringLiteral("查找相近色")));

    Current(0);
    QString title;
    // The modal handler checks the log while the dialog is up: the opening entry is written before
    // it shows, the closing one only after.
    prompts.QueueModal([&](QDialog& d) {
        title = d.windowTitle();
        EXPECT_TRUE(AuditLog().contains(QStringLiteral("打开从标准库中查找相近色窗口： 通过安全检查！")));
        EXPECT_FALSE(AuditLog().contains(QStringLiteral("关闭从标准库中查找相近色窗口")));
        return IDCANCEL;
    });
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_FIND_NEAREST_COLOR));
    EXPECT_EQ(title, QStringLiteral("查找到的相近颜色"));
    EXPECT_TRUE(AuditLog().contains(QStringLiteral("关闭从标准库中查找相近色窗口： 通过安全检查！")));
}

} // namespace
