/*
 * Tests the fixed table of result parameter names and two lookups on it: name to index, and
 * wavelength caption to spectral slot. Selected indices are pinned to their names. Every entry
 * must be non-empty, and all kResultParamCount entries must be distinct, which is what makes a
 * name-to-index lookup unambiguous.
 */
#include "ParamTable.h"

#include <gtest/gtest.h>

#include <QSet>

TEST(ParamTable, NamesAtFixedIndices)
{
    struct Case { int index; const char16_t* name; };
    const Case cases[] = {
        {0, u"L*"}, {9, u"DH*"}, {24, u"\u0394u'v'"}, {31, u"DE*ab"}, {38, u"555"},
        {39, u"DENSITY(A) C"}, {51, u"DENSITY K"}, {52, u"(D)DENSITY(A) C"}, {64, u"(D)DENSITY K"},
        {65, u"Staining fastness"}, {81, u"ISO2470"}, {82, u"DTint(CIE)"}, {96, u"DISO2470"},
        {97, u"8\u00B0Gloss"}, {101, u"D8\u00B0Gloss"}, {109, u"other strength"},
        {110, u"K/S(MAX)"}, {111, u"K/S(360nm)"}, {153, u"K/S(780nm)"},
        {154, u"VisibleLight(T%)"}, {157, u"CP"}, {160, u"P/F DEcmc"}, {164, u"P/F DE*00"},
        {165, u"Milm"}, {174, u"B"}, {176, u"Gray"}, {181, u"DClarity"},
        {182, u"Haze(360nm)"}, {201, u"Haze(550nm)"}, {224, u"Haze(780nm)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g_strResultParamNames[c.index], QString::fromUtf16(c.name)) << c.index;

    QSet<QString> unique;
    for (const QString& n : g_strResultParamNames) {
        EXPECT_FALSE(n.isEmpty());
        unique.insert(n);
    }
    // Set size equal to the table size proves that no two names are equal.
    EXPECT_EQ(unique.size(), kResultParamCount);
}

// Matching is on the whole string; case and a trailing space both make the lookup miss with -1.
TEST(ParamTable, LookupIsExactAndCaseSensitive)
{
    EXPECT_EQ(FindResultParam(QStringLiteral("DL*")), 1);
    EXPECT_EQ(FindResultParam(QStringLiteral("B")), 174);
    EXPECT_EQ(FindResultParam(QStringLiteral("dl*")), -1);
    EXPECT_EQ(FindResultParam(QStringLiteral("DL* ")), -1);
    EXPECT_EQ(FindResultParam(QStringLiteral("8\u00B0Gloss")), 97);
}

// Slot is (nm - 360) / 10, so 550 gives 19 and 780 gives 42, and a trailing "nm" is accepted.
// Values off the 10 nm grid or outside 360..780, leading text, empty text and numbers too large
// all give -1.
TEST(ParamTable, WavelengthCaptions)
{
    EXPECT_EQ(WavelengthSlotFromCaption(QStringLiteral("550")), 19);
    EXPECT_EQ(WavelengthSlotFromCaption(QStringLiteral("360nm")), 0);
    EXPECT_EQ(WavelengthSlotFromCaption(QStringLiteral("780nm")), 42);
    for (const char* bad : {"dl*", "355", "790", "0", "", "nm550", "99999999999"})
        EXPECT_EQ(WavelengthSlotFromCaption(QString::fromLatin1(bad)), -1) << bad;
}
