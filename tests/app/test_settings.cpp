// setup.ini, the print columns and the print-settings files.

#include "test_doc_fixture.h"
#include "../fifo_without_writer.h"

#include "Archive.h"
#include "Norm.h"
#include "ParamTable.h"
#include "ProfileFile.h"
#include "Settings.h"

#include <QFileInfo>

#include <algorithm>
#include <clocale>

using namespace doctest;

namespace {

// Fixture for setup.ini tests: writeSetup replaces the whole file with the given bytes, so each
// case starts from a known text rather than from what an earlier call saved.
class SettingsTest : public DocFixture
{
protected:
    void writeSetup(const char* text) { ASSERT_TRUE(WriteAll(SetupIniPath(), QByteArray(text))); }
    // Latin-1 maps each byte to one character, so comparing with ASCII texts such as "l=2\r\n"
    // checks the file byte for byte.
    QString setupText() const { return QString::fromLatin1(ReadAll(SetupIniPath())); }
};

TEST_F(SettingsTest, NoSetupFileGivesTheDefaults)
{
    // Non-default values are set first, so the checks below show that OnNewDocument resets them
    // and does not merely keep the fresh object's values.
    doc.m_nGyType[1] = 7;
    doc.m_fCmcC = 3.0f;
    doc.OnNewDocument();
    EXPECT_EQ(doc.m_fCmcL, 1.0f);
    EXPECT_EQ(doc.m_fCmcC, 1.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(doc.m_nGyType[i], 0);
        EXPECT_EQ(doc.m_nDegreeMode[i], 0);
    }
    EXPECT_EQ(doc.m_nDataStyle[0], 0);
    EXPECT_EQ(doc.m_nDataStyle[1], 0);
    EXPECT_EQ(doc.m_nTestMode, 0);
    EXPECT_EQ(doc.m_nHazeStandard, 0);
    EXPECT_EQ(doc.m_nHazeCaliber, 0);
    EXPECT_EQ(doc.m_nMeasureMethod, 1);
    EXPECT_EQ(doc.m_nHazeMode, 1);
    EXPECT_TRUE(doc.GetReportTitle().isEmpty());
    EXPECT_EQ(doc.m_pNorm->m_fTolDEab, 0.5f);
}

TEST_F(SettingsTest, TheShippedDefaultIsInstalledAndHoldsColumnsOnly)
{
    // The shipped setup.ini goes into resources/; OnNewDocument is expected to install it at
    // SetupIniPath, because no setup.ini exists there yet.
    ASSERT_TRUE(QDir().mkpath(ResourcesFolder()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVELA_BINARY_DIR "/resources/setup.ini"),
                            ResourcesFolder() + QStringLiteral("setup.ini")));
    doc.OnNewDocument();
    ASSERT_TRUE(QFileInfo::exists(SetupIniPath()));
    EXPECT_EQ(doc.m_fCmcL, 1.0f);
    EXPECT_EQ(doc.m_nGyType[0], 0);

    // Every list section names known parameters; the haze types show haze.
    for (const char* section : {"strsetnor", "strsetbel", "strsettav", "printset"}) {
        // Each list section announces its length in ncount; its entries are keyed "0" to
        // "ncount-1", and every name must be one of g_strResultParamNames.
        const int n = GetPrivateProfileInt(QLatin1String(section), QStringLiteral("ncount"), 0,
                                           SetupIniPath());
        EXPECT_GT(n, 0) << section;
        for (int i = 0; i < n; ++i) {
            const QString name = GetPrivateProfileString(QLatin1String(section), QString::number(i),
                                                         {}, SetupIniPath());
            EXPECT_NE(std::find(std::begin(g_strResultParamNames), std::end(g_strResultParamNames),
                                name),
                      std::end(g_strResultParamNames)) << section << i << qPrintable(name);
        }
    }
    EXPECT_EQ(GetPrivateProfileString(QStringLiteral("strsettav"), QStringLiteral("0"), {},
                                      SetupIniPath()), u"Haze");
    EXPECT_EQ(GetPrivateProfileString(QStringLiteral("strsetbel"), QStringLiteral("0"), {},
                                      SetupIniPath()), u"L*");

    // An existing file is never replaced.
    writeSetup("[DEcmc]\r\nl=2\r\n");
    // setup.ini now exists, so OnNewDocument must read l=2 from it and leave its bytes untouched
    // rather than copy the default over it.
    doc.OnNewDocument();
    EXPECT_EQ(doc.m_fCmcL, 2.0f);
    EXPECT_EQ(setupText(), u"[DEcmc]\r\nl=2\r\n");
}

TEST_F(SettingsTest, MeasuringMethodAndHazeModeAlwaysStartAsOne)
{
    // measure_method and hazeMode are 0 in the file but load as 1, while the other keys load as
    // written. Suffixed keys map to later slots: m_nGyType2 fills m_nGyType[1] and datastyle3
    // fills m_nDataStyle[1].
    writeSetup("[setup]\r\nmeasure_method=0\r\nhazeMode=0\r\ntest_mode=2\r\nhazeStand=1\r\n"
               "hazeCaliber=1\r\nm_nGyType2=4\r\ndatastyle3=1\r\n[DEcmc]\r\nl=2\r\nc=0.5\r\n");
    doc.OnNewDocument();
    EXPECT_EQ(doc.m_nMeasureMethod, 1);
    EXPECT_EQ(doc.m_nHazeMode, 1);
    EXPECT_EQ(doc.m_nTestMode, 2);
    EXPECT_EQ(doc.m_nHazeStandard, 1);
    EXPECT_EQ(doc.m_nHazeCaliber, 1);
    EXPECT_EQ(doc.m_nGyType[1], 4);
    EXPECT_EQ(doc.m_nDataStyle[1], 1);
    EXPECT_EQ(doc.m_fCmcC, 0.5f);

    // SaveSetup writes floats with six decimals, so m_fCmcL 1.5 becomes "l=1.500000" and the
    // loaded c=0.5 becomes "c=0.500000".
    doc.m_fCmcL = 1.5f;
    doc.SaveSetup();
    const QString text = setupText();
    EXPECT_TRUE(text.contains(u"measure_method=1\r\n")) << qPrintable(text);
    EXPECT_TRUE(text.contains(u"l=1.500000\r\n")) << qPrintable(text);
    EXPECT_TRUE(text.contains(u"c=0.500000\r\n")) << qPrintable(text);
    // The illuminant keys are the illuminant dialog's: kept as they were.
    EXPECT_TRUE(text.contains(u"m_nGyType2=4\r\n")) << qPrintable(text);
}

TEST_F(SettingsTest, NumbersIgnoreTheUserLocale)
{
    // The locale name is copied into a std::string because the pointer setlocale returns may be
    // overwritten by the next setlocale call.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");   // no harm when missing
    // Under a German locale the C library writes a decimal comma, so "1.500000" and 2.25 show that
    // the settings conversions keep the point whatever the locale.
    EXPECT_EQ(SettingsFloatText(1.5), u"1.500000");
    EXPECT_EQ(SettingsTextToDouble(QStringLiteral(" 2.25x")), 2.25);
    // The locale is restored before the integer cases, so they run under the previous LC_NUMERIC.
    std::setlocale(LC_NUMERIC, saved.c_str());

    // Integers are read from the leading digits: a leading space or sign is accepted, "7abc" stops
    // at the letter and gives 7, and "abc" or "" give 0.
    const std::pair<const char*, int> ints[] = {{"12", 12}, {" -3", -3}, {"7abc", 7},
                                                {"abc", 0}, {"", 0}, {"+4", 4}};
    for (auto [text, value] : ints)
        EXPECT_EQ(SettingsTextToInt(QLatin1String(text)), value) << text;
    // A double needs its number at the start: "x1" gives 0.0, and a missing integer part is
    // allowed, so ".5" gives 0.5.
    EXPECT_EQ(SettingsTextToDouble(QStringLiteral("x1")), 0.0);
    EXPECT_EQ(SettingsTextToDouble(QStringLiteral(".5")), 0.5);
}

TEST_F(SettingsTest, AHandEditedFileWithMixedCaseKeysLoads)
{
    // Section and key names match regardless of case, spaces around keys and values are dropped
    // ("L = 2.5" gives 2.5, "C=0.8 " gives 0.8), and the ';' line is skipped.
    writeSetup("; edited by hand\r\n[SETUP]\r\nM_NGYTYPE = 4\r\n  Degree_Mode=1\r\nTEST_mode=1\r\n"
               "[decmc]\r\nL = 2.5\r\nC=0.8 \r\n");
    doc.OnNewDocument();
    EXPECT_EQ(doc.m_nGyType[0], 4);
    EXPECT_EQ(doc.m_nDegreeMode[0], 1);
    EXPECT_EQ(doc.m_nTestMode, 1);
    EXPECT_EQ(doc.m_fCmcL, 2.5f);
    EXPECT_EQ(doc.m_fCmcC, 0.8f);
}

TEST_F(SettingsTest, PrintColumnsAreBoundedByTheTable)
{
    QByteArray text = "[printset]\r\nncount=20\r\n";
    for (int i = 0; i < 20; ++i)
        text += QByteArray::number(i) + "=P" + QByteArray::number(i) + "\r\n";
    ASSERT_TRUE(WriteAll(SetupIniPath(), text));
    QString names[kMaxPrintColumns];
    // ncount says 20, but only as many columns as the table holds are loaded: 15, from P0 to P14.
    EXPECT_EQ(LoadPrintColumns(names), 15);
    EXPECT_EQ(names[0], u"P0");
    EXPECT_EQ(names[14], u"P14");

    writeSetup("[printset]\r\nncount=3\r\n0=L*\r\n2=b*\r\n");
    // The count comes from ncount, not from the keys present. Missing key 1 leaves slot 1 empty,
    // and slot 3, which held P3 from the previous load, is cleared.
    EXPECT_EQ(LoadPrintColumns(names), 3);
    EXPECT_EQ(names[0], u"L*");
    EXPECT_TRUE(names[1].isEmpty());
    EXPECT_EQ(names[2], u"b*");
    EXPECT_TRUE(names[3].isEmpty());

    writeSetup("[printset]\r\nncount=-4\r\n");
    // A negative count loads nothing.
    EXPECT_EQ(LoadPrintColumns(names), 0);
}

class PrintSettingsTest : public SettingsTest
{
protected:
    // fillAndSave stores five report texts, including Chinese ones, plus two tolerance values in
    // the document, then writes them with SavePrintSettings.
    void fillAndSave()
    {
        doc.SetReportTitle(QStringLiteral("报告"));
        doc.SetSampleName(QStringLiteral("样品"));
        doc.SetCompany(QStringLiteral("Company"));
        doc.SetDepartment(QStringLiteral("QA"));
        doc.SetTester(QStringLiteral("Lin"));
        doc.m_pNorm->m_fTolDEcmc = 0.8f;
        doc.m_pNorm->m_strFailDEab = QStringLiteral("NG");
        doc.SavePrintSettings();
    }
};

TEST_F(PrintSettingsTest, TextsAndTolerancesLastBetweenRuns)
{
    // data/ is absent at first, so the check that follows shows SavePrintSettings creating the
    // folder.
    ASSERT_FALSE(QFileInfo::exists(DataFolder()));
    fillAndSave();   // data/ is created
    const QString file = DataFolder() + QStringLiteral("chineseprintsettings.def");
    ASSERT_TRUE(QFileInfo::exists(file));

    // A second document reads the file on OnNewDocument, so each value must survive a write and a
    // fresh read.
    CKestrelDoc next;
    next.OnNewDocument();
    EXPECT_EQ(next.GetReportTitle(), u"报告");
    EXPECT_EQ(next.GetSampleName(), u"样品");
    EXPECT_EQ(next.GetCompany(), u"Company");
    EXPECT_EQ(next.GetDepartment(), u"QA");
    EXPECT_EQ(next.GetTester(), u"Lin");
    EXPECT_EQ(next.m_pNorm->m_fTolDEcmc, 0.8f);
    EXPECT_EQ(next.m_pNorm->m_strFailDEab, u"NG");
}

TEST_F(PrintSettingsTest, EachLanguageHasItsFile)
{
    const std::pair<int, const char*> cases[] = {
        {0, "chineseprintsettings.def"}, {1, "chineseprintsettings.def"},
        {2, "englishprintsettings.def"}, {5, nullptr}};
    for (auto [language, name] : cases) {
        EXPECT_EQ(PrintSettingsPath(language),
                  name ? DataFolder() + QLatin1String(name) : QString()) << language;
    }
    g_nLanguage = 2;
    fillAndSave();
    EXPECT_TRUE(QFileInfo::exists(DataFolder() + QStringLiteral("englishprintsettings.def")));
    EXPECT_FALSE(QFileInfo::exists(DataFolder() + QStringLiteral("chineseprintsettings.def")));
    g_nLanguage = 5;   // another index has no file: nothing is read or written
    CKestrelDoc next;
    next.OnNewDocument();
    EXPECT_TRUE(next.GetReportTitle().isEmpty());
    next.SetReportTitle(QStringLiteral("x"));
    next.SavePrintSettings();
    EXPECT_EQ(QDir(DataFolder()).entryList(QDir::Files),
              QStringList{QStringLiteral("englishprintsettings.def")});
}

TEST_F(PrintSettingsTest, ADamagedFileGivesTheDefaults)
{
    fillAndSave();
    const QString file = DataFolder() + QStringLiteral("chineseprintsettings.def");
    const QByteArray whole = ReadAll(file);
    // Cut inside the tolerance record, cut inside the texts, and a string
    // whose length runs past the end.
    QByteArray absurd("\xFF\xFE\xFF\xFF\xFF\xFF\xFF\x00\x00\x00\x40", 11);
    // Each damaged form must give the full defaults: no part of a file that fails to read, such as
    // texts read before the cut, is applied.
    for (const QByteArray& damaged : {whole.left(whole.size() - 3), whole.left(12), absurd}) {
        ASSERT_TRUE(WriteAll(file, damaged));
        CKestrelDoc next;
        next.OnNewDocument();
        EXPECT_TRUE(next.GetReportTitle().isEmpty());
        EXPECT_TRUE(next.GetTester().isEmpty());
        // The defaults are a ΔEcmc tolerance of 0.5 and the built-in failure text.
        EXPECT_EQ(next.m_pNorm->m_fTolDEcmc, 0.5f);
        EXPECT_EQ(next.m_pNorm->m_strFailDEab, u"不合格");
    }
}

// A print-settings file that is no regular file (a fifo, a folder) cannot
// be read: the report texts and the tolerances are the defaults. The fifo
// is not opened: that would wait for a writer.
TEST_F(PrintSettingsTest, ANoRegularFileGivesTheDefaults)
{
    const QString file = DataFolder() + QStringLiteral("chineseprintsettings.def");
    ASSERT_TRUE(QDir().mkpath(DataFolder()));
    {
        FifoWithoutWriter fifo(file);
        ASSERT_TRUE(fifo.Made());
        CKestrelDoc next;
        next.OnNewDocument();
        // The reader must not open the fifo at all, which shows it checks the file type before
        // opening.
        EXPECT_FALSE(fifo.OpenedByReader());
        EXPECT_TRUE(next.GetReportTitle().isEmpty());
        EXPECT_EQ(next.m_pNorm->m_fTolDEcmc, 0.5f);
    }
    // The fifo is replaced by a folder of the same name, the second kind of file that is not
    // regular.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    CKestrelDoc next;
    next.OnNewDocument();
    EXPECT_TRUE(next.GetReportTitle().isEmpty());
    EXPECT_EQ(next.m_pNorm->m_strFailDEab, u"不合格");
}

} // namespace
