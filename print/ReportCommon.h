#pragma once
// What the report painters share: the illuminant/observer sets in use, the
// print columns and their cell texts, the mark colour of a sample, and the
// colours a page paints from.
//
// Painters paint from colours of their own: the document's standard and
// current colours are never moved to another set, and nothing is written
// into the document.

#include "Color.h"
#include "GdiTypes.h"
#include "LogFont.h"

#include <QString>
#include <QStringList>
#include <memory>

class CKestrelDoc;
class CReportDC;

namespace report {

constexpr int kParamCount = 225;

// The right edge of the area every report keeps inside: A4 less the 1/6
// inch that printers leave unprinted on each side, from the printable
// area's top-left corner (the report's origin).
constexpr int kPrintableRight = 793;

// A text fitted to a width: in the selected font, or in a lower one down to
// three quarters of its height, and cut at the end with "…" when even that
// is too wide.
struct FittedText
{
    LOGFONTW font;
    QString text;
    int width = 0;
};
FittedText FitText(CReportDC& dc, const QString& text, int width);

// Draws a text with its top at y in the space from lo to hi: at x by the
// selected alignment where it fits there, else moved inwards, and fitted to
// the space when it is wider. A lower font keeps the text's middle on the
// line of the selected one. The selected font stays selected.
void TextOutIn(CReportDC& dc, int x, int y, const QString& text, int lo, int hi);

// A text broken into at most maxLines lines no wider than width, in the
// selected font or a lower one: never higher than maxHeight, never lower than
// three quarters of the selected font; the last line is cut with "…" when
// the text is still too long. Breaks after a space where a line has one.
struct FittedLines
{
    LOGFONTW font;
    QStringList lines;
    int height = 0;   // line height
};
FittedLines FitLines(CReportDC& dc, const QString& text, int width, int maxLines, int maxHeight);

// The string-table text of an id, or fallback when the table lacks it.
QString TextOr(unsigned id, const QString& fallback);

// The top of the graphics report's info line (company, department, tester):
// under the date, the title and the sample name, a line each of font slots
// 11, 14 and 15 of fonts.
int InfoLineTop(CReportDC& dc, const LOGFONTW* fonts);
// The highest the first data page's head rows may reach: a blank line of the
// info line's font under that line, so that the line does not read as part
// of the tables.
int DataHeadsTop(CReportDC& dc, const LOGFONTW* fonts);

// Side of a chart square by its size code: 0 360, 1 480, else 720.
inline int ChartSide(signed char size) { return size == 0 ? 360 : size == 1 ? 480 : 720; }

// Sets in use: 1 (set 1 alone, also with set 3 but not set 2), 2 or 3.
int LayoutClass(const CKestrelDoc& doc);

// The print columns the main frame keeps (none without a main frame).
QStringList PrintColumns();
// The name of result parameter j.
const QString& ParamName(int j);

// Sample i's colour in the printed tables and charts; the standard's is red.
COLORREF SampleColor(int i);

// The 225 SCI and SCE texts of a colour as the result list makes them: the
// document's offsets and tolerances, the colour's own "Milm" point under
// set 2, the engine's white that of this colour.
struct Texts
{
    QString sci[kParamCount];
    QString sce[kParamCount];
    const QString& Of(int geometry, int j) const { return geometry == 0 ? sci[j] : sce[j]; }
};
void FormatTexts(const CKestrelDoc& doc, CColor& color, Texts& texts);

// How a caption is compared with the parameter names and how a found text
// is shown.
enum class CellRule {
    ExactCutColon,     // exact comparison; only what follows a colon after the first character
    TrimmedCutColon,   // trimmed comparison; the same cut
    TrimmedWhole,      // trimmed comparison; the whole text
};
// Index of the parameter a caption names, -1 for none.
int ParamIndexOf(const QString& caption, CellRule rule);
// The cell text of a caption for a record in one geometry: the parameter's
// text, or the spectral value "%1.2f" of a wavelength caption from 360 to
// 780 nm; any other caption gives "".
QString CellText(const QString& caption, CellRule rule, const Texts& texts, const CSourceColor& record,
                 int geometry);

// A colour of the document's standard under a set, without a standard of
// its own (null without a standard colour).
std::unique_ptr<CColor> StandardCopy(const CKestrelDoc& doc, int observer, int illuminant);
// A colour of a record under set 1 against standard (may be null).
std::unique_ptr<CColor> SampleColorOf(const CKestrelDoc& doc, const CSourceColor& record, CColor* standard);

// The test mode's geometries: 0 SCI, 1 SCE, 2 both; others none.
inline bool HasSci(int mode) { return mode == 0 || mode == 2; }
inline bool HasSce(int mode) { return mode == 1 || mode == 2; }

} // namespace report
