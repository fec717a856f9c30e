/*
 * Holds the caption of each result parameter, indexed by parameter number, and maps captions back
 * to numbers. The table's order is the numbering: the markers every ten entries give the index.
 * The per-wavelength K/S and Haze entries run in 10 nm steps from 360 to 780 nm, starting at
 * indices 111 and 182. FindResultParam looks a whole caption up in the table.
 * WavelengthSlotFromCaption turns a leading wavelength into the 0-based 10 nm slot by which those
 * two runs are ordered.
 */
#include "ParamTable.h"

#include <QStringView>

// Every name exactly as lists, reports and exports caption their columns.
const QString g_strResultParamNames[kResultParamCount] = {
    QStringLiteral("L*"),  // 0
    QStringLiteral("DL*"),
    QStringLiteral("a*"),
    QStringLiteral("Da*"),
    QStringLiteral("b*"),
    QStringLiteral("Db*"),
    QStringLiteral("c*"),
    QStringLiteral("Dc*"),
    QStringLiteral("h"),
    QStringLiteral("DH*"),
    QStringLiteral("X"),  // 10
    QStringLiteral("DX"),
    QStringLiteral("Y"),
    QStringLiteral("DY"),
    QStringLiteral("Z"),
    QStringLiteral("DZ"),
    QStringLiteral("x"),
    QStringLiteral("Dx"),
    QStringLiteral("y"),
    QStringLiteral("Dy"),
    QStringLiteral("u*"),  // 20
    QStringLiteral("Du*"),
    QStringLiteral("v*"),
    QStringLiteral("Dv*"),
    QStringLiteral("\u0394u'v'"),
    QStringLiteral("L(Hunter)"),
    QStringLiteral("DL(Hunter)"),
    QStringLiteral("a(Hunter)"),
    QStringLiteral("Da(Hunter)"),
    QStringLiteral("b(Hunter)"),
    QStringLiteral("Db(Hunter)"),  // 30
    QStringLiteral("DE*ab"),
    QStringLiteral("DE*ch"),
    QStringLiteral("DE*uv"),
    QStringLiteral("DEcmc"),
    QStringLiteral("DE*94"),
    QStringLiteral("DE*00"),
    QStringLiteral("DEab(Hunter)"),
    QStringLiteral("555"),
    QStringLiteral("DENSITY(A) C"),
    QStringLiteral("DENSITY(A) M"),  // 40
    QStringLiteral("DENSITY(A) Y"),
    QStringLiteral("DENSITY(T) C"),
    QStringLiteral("DENSITY(T) M"),
    QStringLiteral("DENSITY(T) Y"),
    QStringLiteral("DENSITY(E) C"),
    QStringLiteral("DENSITY(E) M"),
    QStringLiteral("DENSITY(E) Y"),
    QStringLiteral("DENSITY(M) C"),
    QStringLiteral("DENSITY(M) M"),
    QStringLiteral("DENSITY(M) Y"),  // 50
    QStringLiteral("DENSITY K"),
    QStringLiteral("(D)DENSITY(A) C"),
    QStringLiteral("(D)DENSITY(A) M"),
    QStringLiteral("(D)DENSITY(A) Y"),
    QStringLiteral("(D)DENSITY(T) C"),
    QStringLiteral("(D)DENSITY(T) M"),
    QStringLiteral("(D)DENSITY(T) Y"),
    QStringLiteral("(D)DENSITY(E) C"),
    QStringLiteral("(D)DENSITY(E) M"),
    QStringLiteral("(D)DENSITY(E) Y"),  // 60
    QStringLiteral("(D)DENSITY(M) C"),
    QStringLiteral("(D)DENSITY(M) M"),
    QStringLiteral("(D)DENSITY(M) Y"),
    QStringLiteral("(D)DENSITY K"),
    QStringLiteral("Staining fastness"),
    QStringLiteral("Color fastness"),
    QStringLiteral("Tint(CIE)"),
    QStringLiteral("Tint(E313)"),
    QStringLiteral("Tint(Ganz)"),
    QStringLiteral("WI(CIE)"),  // 70
    QStringLiteral("WI(Ganz)"),
    QStringLiteral("WI(Hunter)"),
    QStringLiteral("WI(Taube)"),
    QStringLiteral("WI(Berger)"),
    QStringLiteral("WI(AATCC)"),
    QStringLiteral("WI(ASTM E313-73)"),
    QStringLiteral("WI(ASTM E313-10)"),
    QStringLiteral("YI(ASTM E313-73)"),
    QStringLiteral("YI(ASTM E313-10)"),
    QStringLiteral("YI(D1925)"),  // 80
    QStringLiteral("ISO2470"),
    QStringLiteral("DTint(CIE)"),
    QStringLiteral("DTint(E313)"),
    QStringLiteral("DTint(Ganz)"),
    QStringLiteral("DWI(CIE)"),
    QStringLiteral("DWI(Ganz)"),
    QStringLiteral("DWI(Hunter)"),
    QStringLiteral("DWI(Taube)"),
    QStringLiteral("DWI(Berger)"),
    QStringLiteral("DWI(AATCC)"),  // 90
    QStringLiteral("DWI(ASTM E313-73)"),
    QStringLiteral("DWI(ASTM E313-10)"),
    QStringLiteral("DYI(ASTM E313-73)"),
    QStringLiteral("DYI(ASTM E313-10)"),
    QStringLiteral("DYI(D1925)"),
    QStringLiteral("DISO2470"),
    QStringLiteral("8\u00B0Gloss"),
    QStringLiteral("V(Munsell)"),
    QStringLiteral("H(Munsell)"),
    QStringLiteral("C(Munsell)"),  // 100
    QStringLiteral("D8\u00B0Gloss"),
    QStringLiteral("Pt-Co/Hazen/APHA"),
    QStringLiteral("DPt-Co/Hazen/APHA"),
    QStringLiteral("Klett"),
    QStringLiteral("DKlett"),
    QStringLiteral("Appearance strength"),
    QStringLiteral("Color strength"),
    QStringLiteral("Gardner Color"),
    QStringLiteral("other strength"),
    QStringLiteral("K/S(MAX)"),  // 110
    QStringLiteral("K/S(360nm)"),
    QStringLiteral("K/S(370nm)"),
    QStringLiteral("K/S(380nm)"),
    QStringLiteral("K/S(390nm)"),
    QStringLiteral("K/S(400nm)"),
    QStringLiteral("K/S(410nm)"),
    QStringLiteral("K/S(420nm)"),
    QStringLiteral("K/S(430nm)"),
    QStringLiteral("K/S(440nm)"),
    QStringLiteral("K/S(450nm)"),  // 120
    QStringLiteral("K/S(460nm)"),
    QStringLiteral("K/S(470nm)"),
    QStringLiteral("K/S(480nm)"),
    QStringLiteral("K/S(490nm)"),
    QStringLiteral("K/S(500nm)"),
    QStringLiteral("K/S(510nm)"),
    QStringLiteral("K/S(520nm)"),
    QStringLiteral("K/S(530nm)"),
    QStringLiteral("K/S(540nm)"),
    QStringLiteral("K/S(550nm)"),  // 130
    QStringLiteral("K/S(560nm)"),
    QStringLiteral("K/S(570nm)"),
    QStringLiteral("K/S(580nm)"),
    QStringLiteral("K/S(590nm)"),
    QStringLiteral("K/S(600nm)"),
    QStringLiteral("K/S(610nm)"),
    QStringLiteral("K/S(620nm)"),
    QStringLiteral("K/S(630nm)"),
    QStringLiteral("K/S(640nm)"),
    QStringLiteral("K/S(650nm)"),  // 140
    QStringLiteral("K/S(660nm)"),
    QStringLiteral("K/S(670nm)"),
    QStringLiteral("K/S(680nm)"),
    QStringLiteral("K/S(690nm)"),
    QStringLiteral("K/S(700nm)"),
    QStringLiteral("K/S(710nm)"),
    QStringLiteral("K/S(720nm)"),
    QStringLiteral("K/S(730nm)"),
    QStringLiteral("K/S(740nm)"),
    QStringLiteral("K/S(750nm)"),  // 150
    QStringLiteral("K/S(760nm)"),
    QStringLiteral("K/S(770nm)"),
    QStringLiteral("K/S(780nm)"),
    QStringLiteral("VisibleLight(T%)"),
    QStringLiteral("Saybolt"),
    QStringLiteral("ASTM Color"),
    QStringLiteral("CP"),
    QStringLiteral("SCX"),
    QStringLiteral("TCS"),
    QStringLiteral("P/F DEcmc"),  // 160
    QStringLiteral("P/F DE*ab"),
    QStringLiteral("P/F DE*ch"),
    QStringLiteral("P/F DE*94"),
    QStringLiteral("P/F DE*00"),
    QStringLiteral("Milm"),
    QStringLiteral("Haze"),
    QStringLiteral("Brightness coefficient(Y%)"),
    QStringLiteral("My"),
    QStringLiteral("dM"),
    QStringLiteral("EBC(x)"),  // 170
    QStringLiteral("EBC(z)"),
    QStringLiteral("R"),
    QStringLiteral("G"),
    QStringLiteral("B"),
    QStringLiteral("Integrated Strength"),
    QStringLiteral("Gray"),
    QStringLiteral("Total Tran"),
    QStringLiteral("DHaze"),
    QStringLiteral("DT"),
    QStringLiteral("Clarity"),  // 180
    QStringLiteral("DClarity"),
    QStringLiteral("Haze(360nm)"),
    QStringLiteral("Haze(370nm)"),
    QStringLiteral("Haze(380nm)"),
    QStringLiteral("Haze(390nm)"),
    QStringLiteral("Haze(400nm)"),
    QStringLiteral("Haze(410nm)"),
    QStringLiteral("Haze(420nm)"),
    QStringLiteral("Haze(430nm)"),
    QStringLiteral("Haze(440nm)"),  // 190
    QStringLiteral("Haze(450nm)"),
    QStringLiteral("Haze(460nm)"),
    QStringLiteral("Haze(470nm)"),
    QStringLiteral("Haze(480nm)"),
    QStringLiteral("Haze(490nm)"),
    QStringLiteral("Haze(500nm)"),
    QStringLiteral("Haze(510nm)"),
    QStringLiteral("Haze(520nm)"),
    QStringLiteral("Haze(530nm)"),
    QStringLiteral("Haze(540nm)"),  // 200
    QStringLiteral("Haze(550nm)"),
    QStringLiteral("Haze(560nm)"),
    QStringLiteral("Haze(570nm)"),
    QStringLiteral("Haze(580nm)"),
    QStringLiteral("Haze(590nm)"),
    QStringLiteral("Haze(600nm)"),
    QStringLiteral("Haze(610nm)"),
    QStringLiteral("Haze(620nm)"),
    QStringLiteral("Haze(630nm)"),
    QStringLiteral("Haze(640nm)"),  // 210
    QStringLiteral("Haze(650nm)"),
    QStringLiteral("Haze(660nm)"),
    QStringLiteral("Haze(670nm)"),
    QStringLiteral("Haze(680nm)"),
    QStringLiteral("Haze(690nm)"),
    QStringLiteral("Haze(700nm)"),
    QStringLiteral("Haze(710nm)"),
    QStringLiteral("Haze(720nm)"),
    QStringLiteral("Haze(730nm)"),
    QStringLiteral("Haze(740nm)"),  // 220
    QStringLiteral("Haze(750nm)"),
    QStringLiteral("Haze(760nm)"),
    QStringLiteral("Haze(770nm)"),
    QStringLiteral("Haze(780nm)"),
};

// Returns the index of the first entry equal to caption, compared exactly and case-sensitively
// over the whole text: "L*" gives 0 and "DE*00" gives 36, while "l*" or " L*" give -1. Editing a
// name in the table changes which captions are recognised, and inserting an entry shifts every
// later index.
int FindResultParam(const QString& caption)
{
    // Scans in index order, so if two entries were equal the lower index would be returned.
    for (int i = 0; i < kResultParamCount; ++i)
        if (g_strResultParamNames[i] == caption)
            return i;
    // Callers must check for -1 before using the result as an index into g_strResultParamNames.
    return -1;
}

// Reads a wavelength from the decimal digits at the start of caption and returns its slot: 0 for
// 360 nm up to 42 for 780 nm, or -1.
int WavelengthSlotFromCaption(const QString& caption)
{
    // nm accumulates the digits. Since at most four digits are taken, it stays below 10000 and
    // cannot overflow.
    int nm = 0;
    int digits = 0;
    // Stops at the first non-digit, so any text after the number is ignored: "550nm" and "550 nm"
    // both read 550, while "K/S(550nm)" reads no digits at all.
    for (QChar ch : caption) {
        // Only ASCII digits count; any other Unicode digit ends the number just as a letter does.
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            break;
        nm = nm * 10 + (ch.unicode() - '0');
        // A fifth digit rejects the caption at once. Leading zeros count as digits, so "0550" is
        // read as 550 but "00550" gives -1.
        if (++digits > 4)
            return -1;
    }
    // Rejects a caption that has no leading digits, including an empty one, and a wavelength
    // outside 360..780 or off the 10 nm grid: "365" and "790" both give -1.
    if (digits == 0 || nm < 360 || nm > 780 || (nm - 360) % 10 != 0)
        return -1;
    // For example, 550 gives (550 - 360) / 10 = 19, the same offset at which K/S(550nm) (index 130
    // = 111 + 19) and Haze(550nm) (index 201 = 182 + 19) sit within their runs of the table.
    return (nm - 360) / 10;
}
