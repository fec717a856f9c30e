// The first data page of the graphics-and-text report: the page header's
// line of company, department and tester stands a blank line above the
// tables' head row, in both Chinese interfaces, read back word by word from its PDF.

#include "print_fixture.h"

#include "Language.h"
#include "StringTable.h"

using namespace printtest;

namespace {

class ReportDataHead : public PrintFixture {};

} // namespace

TEST_F(ReportDataHead, TheInfoLineStandsClearOfTheHeadRow)
{
    SetPrintColumns({QStringLiteral("L*"), QStringLiteral("a*"), QStringLiteral("b*"), QStringLiteral("DE*ab"),
                     QStringLiteral("WI(ASTM E313-73)")});
    MakeSeries(0, 3, 0);
    doc.SetCompany(QStringLiteral("检测中心"));
    doc.SetDepartment(QStringLiteral("光学部"));
    doc.SetTester(QStringLiteral("王工"));
    CKestrelView& v = View();
    v.m_cReportKind = CKestrelView::kReportGraphics;
    v.m_bPrintLabChart = v.m_bPrintSpectrum = v.m_bPrintChromaticity = 0;
    v.m_bPrintData = 1;
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(LoadStringTables(QStringLiteral(ORVELA_BINARY_DIR "/resources/strings"), language));
        g_nLanguage = language;
        const std::vector<Word> words = Words(WritePdf(), 1);
        const QString company = LoadResString(59395), head = LoadResString(61449);
        const auto find = [&](const QString& start) -> const Word* {
            for (const Word& w : words)
                if (w.text.startsWith(start))
                    return &w;
            return nullptr;
        };
        const Word* info = find(company);
        const Word* heads = find(head);
        ASSERT_NE(info, nullptr) << company.toStdString();
        ASSERT_NE(heads, nullptr) << head.toStdString();
        // Every word of the head rows' band (the tables' first head row and
        // the captions split over two lines) a blank line (of the info line's
        // 15 units) below the info line's words.
        double infoBottom = 0, headTop = 1e9;
        for (const Word& w : words) {
            if (std::abs(w.box.center().y() - info->box.center().y()) < 2)
                infoBottom = std::max(infoBottom, w.box.bottom());
            else if (w.box.top() > info->box.top() && w.box.top() < heads->box.bottom())
                headTop = std::min(headTop, w.box.top());
        }
        EXPECT_GE(headTop - infoBottom, 14 * 0.72) << "the info line ends at " << infoBottom / 0.72
                                                  << " units, the head row begins at " << headTop / 0.72;
    }
    LoadStringTables(QStringLiteral(ORVELA_BINARY_DIR "/resources/strings"), 0);
    g_nLanguage = 0;
}

namespace {

// Points per report unit.
constexpr double kPt = 0.72;

} // namespace

// The heads of the standard and sample tables in English are whole: each of
// "Standard Name", "Sample Name" and "Test Standard" in its own column (on
// one line or two), "Illuminant" in the column between them, no word on
// another and heads side by side a blank apart, with every set in use and every geometry of the standard, with
// five print columns and with eight. The Chinese heads stand on one line
// centred where the tables place them: x 70, 148 and 226.
TEST_F(ReportDataHead, EnglishHeadsStandWholeBesideTheIlluminant)
{
    CKestrelView& v = View();
    v.m_cReportKind = CKestrelView::kReportGraphics;
    v.m_bPrintLabChart = v.m_bPrintSpectrum = v.m_bPrintChromaticity = 0;
    v.m_bPrintData = 1;
    const QStringList five = {QStringLiteral("L*"), QStringLiteral("a*"), QStringLiteral("b*"),
                              QStringLiteral("DE*ab"), QStringLiteral("WI(ASTM E313-73)")};
    const QStringList heads = {QStringLiteral("Standard"), QStringLiteral("Sample"), QStringLiteral("Name"),
                               QStringLiteral("Illuminant"), QStringLiteral("Test")};
    struct Case { bool set2, set3; int standardMode; int columns; };
    for (const Case& c : {Case{false, false, 0, 5}, Case{true, false, 2, 5}, Case{true, true, 1, 8},
                          Case{true, true, 2, 5}, Case{false, false, 2, 8}}) {
        QStringList columns = five;
        if (c.columns == 8)
            columns << QStringLiteral("P/F DE*ab") << QStringLiteral("Brightness coefficient(Y%)")
                    << QStringLiteral("550nm");
        SetPrintColumns(columns);
        UseSets(c.set2, c.set3);
        doc.DeleteAllSamples();
        MakeDocument(c.standardMode, {0, 1, 2});
        for (int language : {2, 0}) {
            SCOPED_TRACE(testing::Message() << "language " << language << ", sets 2/3 " << c.set2 << c.set3
                                            << ", standard mode " << c.standardMode << ", " << c.columns
                                            << " columns");
            ASSERT_TRUE(LoadStringTables(QStringLiteral(ORVELA_BINARY_DIR "/resources/strings"), language));
            g_nLanguage = language;
            const std::vector<Word> words = Words(WritePdf(), 1);
            const QStringList overlaps = Overlaps(words);
            EXPECT_TRUE(overlaps.isEmpty()) << overlaps.join(u'\n').toStdString();
            if (language == 2) {
                // The head words of a column band (report units) between the
                // page header's info line and the first sample's name, top to
                // bottom and left to right.
                double firstSample = 1e9;
                for (const Word& w : words)
                    if (w.text == QLatin1String("S1"))
                        firstSample = std::min(firstSample, w.box.top() / kPt);
                const auto band = [&](double left, double right) {
                    std::vector<Word> in;
                    for (const Word& w : words) {
                        const double x = w.box.center().x() / kPt;
                        if (x >= left && x <= right && w.box.top() / kPt > 130 && w.box.top() / kPt < firstSample
                            && (heads.contains(w.text) || w.text.contains(QChar(0x2026))))
                            in.push_back(w);
                    }
                    std::sort(in.begin(), in.end(), [](const Word& a, const Word& b) {
                        return std::pair(std::round(a.box.top()), a.box.left())
                               < std::pair(std::round(b.box.top()), b.box.left());
                    });
                    QStringList out;
                    for (const Word& w : in)
                        out << w.text;
                    return out.join(u' ').toStdString();
                };
                // Heads of two columns side by side stand a blank apart (6
                // units at least; the head font's blank is 10).
                std::vector<Word> headWords;
                for (const Word& w : words)
                    if (heads.contains(w.text) && w.box.top() / kPt > 130 && w.box.top() / kPt < firstSample)
                        headWords.push_back(w);
                for (size_t i = 0; i < headWords.size(); ++i)
                    for (size_t j = i + 1; j < headWords.size(); ++j) {
                        const QRectF& a = headWords[i].box;
                        const QRectF& b = headWords[j].box;
                        if (std::abs(a.center().y() - b.center().y()) > a.height() / 2)
                            continue;
                        const double gap = (std::max(a.left(), b.left()) - std::min(a.right(), b.right())) / kPt;
                        EXPECT_GE(gap, 6.0) << headWords[i].text.toStdString() << " / " << headWords[j].text.toStdString();
                    }
                EXPECT_EQ(band(22, 109), "Standard Name Sample Name");
                EXPECT_EQ(band(110, 187), "Illuminant Illuminant");
                EXPECT_EQ(band(188, 268), "Test Standard Test Standard");
            } else {
                for (const auto& [id, x] : {std::pair{61449u, 70.0}, std::pair{61447u, 70.0},
                                            std::pair{61448u, 148.0}, std::pair{367u, 226.0}}) {
                    const QString text = LoadResString(id);
                    int found = 0;
                    for (const Word& w : words)
                        if (w.text == text) {
                            ++found;
                            EXPECT_NEAR(w.box.center().x() / kPt, x, 1.0) << text.toStdString();
                        }
                    EXPECT_GE(found, 1) << text.toStdString();
                }
            }
        }
    }
    LoadStringTables(QStringLiteral(ORVELA_BINARY_DIR "/resources/strings"), 0);
    g_nLanguage = 0;
}
