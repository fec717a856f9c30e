/*
 * Fits report texts to cell widths, maps print-column captions to result texts or spectral values,
 * and builds the colours the painters draw from. FitText and FitLines first try lower heights of
 * the selected font, down to the floor from lowestHeight, and only then cut with an ellipsis. cut
 * and wrap measure in whatever font dc has selected at the moment, so callers select the trial
 * height before calling them. Every function here that changes the font selects the saved font
 * again before returning. CellText resolves a caption through ParamIndexOf and ParamName, which
 * read the frame context's names when there is one.
 */
#include "ReportCommon.h"

#include "KestrelDoc.h"
#include "FrameContext.h"
#include "ParamTable.h"
#include "ReportDC.h"
#include "ResultFormat.h"
#include "StringTable.h"

#include <cmath>

namespace report {

namespace {

const QChar kEllipsis(0x2026);

int lowestHeight(int height)
{
    // Three quarters of the height, rounded up and never below 1: height 20 gives (60+3)/4 = 15,
    // and height 1 gives 1.
    return qMax(1, (3 * height + 3) / 4);
}

LOGFONTW withHeight(LOGFONTW font, int height)
{
    font.lfHeight = height;
    return font;
}

// The longest start of text that fits width with "…" after it.
QString cut(CReportDC& dc, const QString& text, int width)
{
    // Binary search on the prefix length. lo always names a prefix whose text plus the ellipsis
    // fits, and mid rounds up so each pass shrinks the range. If even the ellipsis alone is too
    // wide, lo stays 0 and only the ellipsis comes back.
    int lo = 0, hi = int(text.size());
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (dc.GetTextExtent(text.left(mid) + kEllipsis).width() <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return text.left(lo).trimmed() + kEllipsis;
}

// Greedy lines no wider than width (a word that is too long is broken).
QStringList wrap(CReportDC& dc, const QString& text, int width)
{
    QStringList lines;
    QString line;
    // Grows the line one character at a time, measuring each trial. An empty line always takes its
    // first character, so a single glyph wider than width still makes a line of its own.
    for (const QChar ch : text) {
        const QString next = line + ch;
        if (line.isEmpty() || dc.GetTextExtent(next).width() <= width) {
            line = next;
            continue;
        }
        // On overflow, a line with a space after its first character breaks there: with "ab cd"
        // fitting but "ab cde" not, "ab" goes out and "cde" carries on. Otherwise the whole line
        // goes out, and an overflowing space is dropped rather than starting the next line.
        const int space = int(line.lastIndexOf(u' '));
        if (ch != u' ' && space > 0) {
            lines << line.left(space);
            line = line.mid(space + 1) + ch;
        } else {
            lines << line.trimmed();
            line = ch == u' ' ? QString() : QString(ch);
        }
    }
    // Empty or all-space input still yields one empty line, so callers always get at least one.
    if (!line.trimmed().isEmpty() || lines.isEmpty())
        lines << line.trimmed();
    return lines;
}

} // namespace

int InfoLineTop(CReportDC& dc, const LOGFONTW* fonts)
{
    const LOGFONTW selected = dc.Font();
    // Starts 50 units below the origin and moves down one "A" height per font slot, because page y
    // falls going down. fonts must hold at least 16 entries.
    int top = -50;
    for (const int slot : {11, 14, 15}) {
        dc.SelectFont(fonts[slot]);
        top -= dc.GetTextExtent(QStringLiteral("A")).height();
    }
    dc.SelectFont(selected);
    return top;
}

int DataHeadsTop(CReportDC& dc, const LOGFONTW* fonts)
{
    const LOGFONTW selected = dc.Font();
    dc.SelectFont(fonts[11]);
    const int line = dc.GetTextExtent(QStringLiteral("A")).height();
    dc.SelectFont(selected);
    return InfoLineTop(dc, fonts) - 2 * line;
}

FittedText FitText(CReportDC& dc, const QString& text, int width)
{
    const LOGFONTW selected = dc.Font();
    FittedText out{selected, text, dc.GetTextExtent(text).width()};
    if (out.width <= width || text.isEmpty())
        return out;
    const int lowest = lowestHeight(selected.lfHeight);
    // Tries each lower height in turn. From 20 it measures 19, 18, 17, 16 and 15 and stops at the
    // first that fits; at 15 it keeps that height and cuts the text. With a selected height of 1
    // or less the loop does not run, and the text comes back unfitted.
    for (int h = selected.lfHeight - 1; h >= lowest; --h) {
        dc.SelectFont(withHeight(selected, h));
        const int w = dc.GetTextExtent(text).width();
        if (w <= width || h == lowest) {
            out.font = dc.Font();
            out.width = w;
            if (w > width) {
                out.text = cut(dc, text, width);
                // The width is measured again for the cut text, while the lowest font is still
                // selected.
                out.width = dc.GetTextExtent(out.text).width();
            }
            break;
        }
    }
    dc.SelectFont(selected);
    return out;
}

void TextOutIn(CReportDC& dc, int x, int y, const QString& text, int lo, int hi)
{
    if (text.isEmpty())
        return;
    const LOGFONTW selected = dc.Font();
    const FittedText fit = FitText(dc, text, hi - lo);
    const unsigned align = dc.TextAlign();
    int left = x;
    // Masking with 6 keeps GDI's horizontal alignment bits (TA_CENTER 6, TA_RIGHT 2, TA_LEFT 0),
    // which give the left edge the text would have.
    if ((align & 6u) == TA_CENTER)
        left = x - (fit.width + 1) / 2;
    else if ((align & 6u) == TA_RIGHT)
        left = x - fit.width;
    // The shift keeps the left edge between lo and hi less the text's width; the anchor x is moved
    // by it and dc's alignment stays in force. With lo 122 and hi 244, a centred width 100 at x
    // 130 has left 80, bounded to 122, so it is drawn at x 172.
    const int moved = qBound(lo, left, qMax(lo, hi - fit.width)) - left;
    // Half the height the font lost: going from 20 to 16, the text is drawn 2 units lower.
    const int drop = (selected.lfHeight - fit.font.lfHeight) / 2;
    dc.SelectFont(fit.font);
    dc.TextOut(x + moved, y - drop, fit.text);
    dc.SelectFont(selected);
}

FittedLines FitLines(CReportDC& dc, const QString& text, int width, int maxLines, int maxHeight)
{
    const LOGFONTW selected = dc.Font();
    const int lowest = lowestHeight(selected.lfHeight);
    // Starts at the selected height capped by maxHeight, but never below the floor, so the loop
    // runs at least once and out is always filled.
    const int highest = qMax(lowest, qMin(int(selected.lfHeight), maxHeight));
    FittedLines out;
    for (int h = highest; h >= lowest; --h) {
        dc.SelectFont(withHeight(selected, h));
        QStringList lines = wrap(dc, text, width);
        if (lines.size() > maxLines && h > lowest)
            continue;
        if (lines.size() > maxLines) {
            const QString rest = QStringList(lines.mid(maxLines - 1)).join(u' ');
            lines = lines.mid(0, maxLines - 1);
            lines << cut(dc, rest, width);
        }
        // A line can still be too wide when wrap had to take an over-wide first character.
        for (QString& line : lines)
            if (dc.GetTextExtent(line).width() > width)
                line = cut(dc, line, width);
        out.font = dc.Font();
        out.lines = lines;
        // The extent of the unwrapped text gives one line's height in this font, which callers use
        // as the line pitch.
        out.height = dc.GetTextExtent(text).height();
        break;
    }
    dc.SelectFont(selected);
    return out;
}

QString TextOr(unsigned id, const QString& fallback)
{
    const QString t = LoadResString(id);
    return t.isEmpty() ? fallback : t;
}

int LayoutClass(const CKestrelDoc& doc)
{
    if (doc.m_nDataStyle[0] != 1)
        return 1;
    return doc.m_nDataStyle[1] == 1 ? 3 : 2;
}

QStringList PrintColumns()
{
    QStringList out;
    if (const CFrameContext* frame = AfxGetFrameContext()) {
        // The stored count is clamped to 0..capacity, so a negative or oversized count never reads
        // past m_strPrintParams.
        const int n = qBound(0, frame->m_nPrintParamCount, int(CFrameContext::kPrintParamCapacity));
        for (int i = 0; i < n; ++i)
            out << frame->m_strPrintParams[size_t(i)];
    }
    return out;
}

const QString& ParamName(int j)
{
    // j must lie in 0..kParamCount-1; neither table is bounds-checked here.
    if (const CFrameContext* frame = AfxGetFrameContext())
        return frame->m_strParamNames[size_t(j)];
    return g_strResultParamNames[j];
}

COLORREF SampleColor(int i)
{
    // Each channel is (i+1) times a constant modulo 255, so it stays in 0..254: i 0 gives RGB(110,
    // 87, 201). The product is taken in long long so a large i does not overflow.
    const long long k = (long long)i + 1;
    return RGB(int((k * 365) % 255), int((k * 342) % 255), int((k * 456) % 255));
}

void FormatTexts(const CKestrelDoc& doc, CColor& color, Texts& texts)
{
    // The reference is looked up under the document's second observer and illuminant entries
    // before SetWhitePoint is called. The standard, the norm and that reference then form the
    // options the texts are formatted with.
    const MilmReference milm = MilmReferenceAt(color, doc.m_nDegreeMode[1], doc.m_nGyType[1]);
    color.SetWhitePoint();
    ResultFormatOptions options(false, doc.m_pStandardColor);
    options.norm = doc.m_pNorm;
    options.refSci = milm.sci;
    options.refSce = milm.sce;
    ::FormatResultValues(color, texts.sci, texts.sce, options);
}

int ParamIndexOf(const QString& caption, CellRule rule)
{
    // ExactCutColon compares caption and name exactly as they are; the other rules trim both. When
    // names repeat, the first matching index wins.
    const bool trim = rule != CellRule::ExactCutColon;
    const QString c = trim ? caption.trimmed() : caption;
    for (int j = 0; j < kParamCount; ++j) {
        const QString& name = ParamName(j);
        if ((trim ? name.trimmed() : name) == c)
            return j;
    }
    return -1;
}

QString CellText(const QString& caption, CellRule rule, const Texts& texts, const CSourceColor& record,
                 int geometry)
{
    const int j = ParamIndexOf(caption, rule);
    if (j >= 0) {
        QString t = texts.Of(geometry, j);
        // The cut rules show only what follows the first colon, and only when that colon is past
        // the first character: "L*:52.10" becomes "52.10".
        if (rule != CellRule::TrimmedWhole) {
            const int p = t.indexOf(u':');
            if (p > 0)
                t = t.mid(p + 1);
        }
        return t;
    }
    // A wavelength: its leading digits.
    const QString c = caption.trimmed();
    int k = 0;
    long long nm = 0;
    // At most nine leading digits are read, which keeps nm well inside long long; a caption such
    // as "550nm" reads as 550.
    while (k < c.size() && c[k].isDigit() && k < 9) {
        nm = nm * 10 + c[k].digitValue();
        ++k;
    }
    if (k == 0 || nm < 360 || nm > 780)
        return QString();
    // One slot per 10 nm from 360: 550 gives 19, 780 gives 42, and 555 also falls to 19.
    const int index = int((nm - 360) / 10);
    // Geometry 0 reads the SCI data; any other value reads the SCE data.
    const float v = geometry == 0 ? record.m_fSci[index] : record.m_fSce[index];
    return QString::asprintf("%1.2f", double(v));
}

std::unique_ptr<CColor> StandardCopy(const CKestrelDoc& doc, int observer, int illuminant)
{
    if (!doc.m_pStandardColor)
        return nullptr;
    // Takes the standard's measured data under the given observer and illuminant, with no standard
    // of its own, and shares the document's norm pointer. The caller owns the result.
    auto c = std::make_unique<CColor>(static_cast<const CSourceColor&>(*doc.m_pStandardColor), observer,
                                      illuminant, nullptr);
    c->m_pNorm = doc.m_pNorm;
    return c;
}

std::unique_ptr<CColor> SampleColorOf(const CKestrelDoc& doc, const CSourceColor& record, CColor* standard)
{
    // Built under the document's first observer and illuminant entries; standard is only passed
    // on, not owned.
    auto c = std::make_unique<CColor>(record, doc.m_nDegreeMode[0], doc.m_nGyType[0], standard);
    return c;
}

} // namespace report
