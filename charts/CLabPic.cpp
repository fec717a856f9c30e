#include "CLabPic.h"

#include "Color.h"
#include "GdiPaint.h"
#include "KestrelDoc.h"
#include "LightSource.h"
#include "FrameContext.h"
#include "NumberFormat.h"
#include "PixelMath.h"
#include "ScreenFont.h"
#include "StringTable.h"

#include <QGroupBox>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QRadioButton>
#include <cmath>
#include <memory>

namespace {

// Control ids of the statics, in the order of m_statics.
constexpr int kStaticIds[19] = {1145, 1146, 1147, 1148, 1149, 1150, 1153, 1154, 1155, 1156,
                                1157, 1158, 1166, 1167, 1168, 1169, 1170, 1171, 1159};

// Dialog texts of the window.
enum : unsigned {
    IDS_LABPIC_CAPTION = 64740,
    IDS_LABPIC_CURRENT = 64741,
    IDS_LABPIC_ALL = 64742,
    IDS_LABPIC_STANDARD = 64743,
    IDS_LABPIC_SAMPLE = 64744,
    IDS_LABPIC_LIGHT = 64745,
};

struct ValueText { int id; const char* label; };
// The bare label of each value static.
constexpr ValueText kLabels[18] = {
    {1145, "SCI-L*:"}, {1146, "SCI-a*:"}, {1147, "SCI-b*:"},
    {1153, "SCE-L*:"}, {1154, "SCE-a*:"}, {1155, "SCE-b*:"},
    {1148, "  SCI-L*:"}, {1149, "  SCI-a*:"}, {1150, "  SCI-b*:"},
    {1166, "SCI-DL*:"}, {1167, "SCI-Da*:"}, {1168, "SCI-Db*:"},
    {1156, "  SCE-L*:"}, {1157, "  SCE-a*:"}, {1158, "  SCE-b*:"},
    {1169, "SCE-DL*:"}, {1170, "SCE-Da*:"}, {1171, "SCE-Db*:"},
};

// Rounds half away from zero to two decimals. For example, -1.234 gives trunc(123.9) / 100 =
// -1.23, and 1.236 gives trunc(124.1) / 100 = 1.24.
float roundAway(float v)
{
    const float sign = v < 0 ? -1.0f : 1.0f;
    return sign * std::trunc((std::fabs(v) + 0.005f) * 100.0f) / 100.0f;
}

} // namespace

CLabPic::CLabPic(QWidget* parent, DocumentSource source)
    : QDialog(parent), m_source(std::move(source))
{
    setWindowTitle(LoadResString(IDS_LABPIC_CAPTION));
    m_radioCurrent = new QRadioButton(LoadResString(IDS_LABPIC_CURRENT), this);
    m_radioAll = new QRadioButton(LoadResString(IDS_LABPIC_ALL), this);
    m_radioCurrent->adjustSize();
    m_radioAll->adjustSize();
    connect(m_radioCurrent, &QRadioButton::clicked, this, &CLabPic::OnClickedCurrent);
    connect(m_radioAll, &QRadioButton::clicked, this, &CLabPic::OnClickedAll);

    auto* standard = new QGroupBox(LoadResString(IDS_LABPIC_STANDARD), this);
    // At x = 800, right of the 720-pixel chart and its L* bar, which ends at 780.
    standard->setGeometry(800, 40, 190, 150);
    auto* sample = new QGroupBox(LoadResString(IDS_LABPIC_SAMPLE), this);
    sample->setGeometry(800, 200, 190, 300);
    for (int k = 0; k < 19; ++k) {
        const int id = kStaticIds[k];
        QLabel* label = nullptr;
        if (id == 1159) {
            label = new QLabel(LoadResString(IDS_LABPIC_LIGHT), this);
            label->setGeometry(800, 510, 190, 20);
        } else {
            QString text;
            // Every "D" becomes Δ, so "SCI-DL*:" shows as "SCI-ΔL*:".
            for (const ValueText& v : kLabels)
                if (v.id == id)
                    text = QString::fromUtf8(v.label).replace(QStringLiteral("D"), QStringLiteral("Δ"));
            // In the standard box, rows 0-2 are SCI and rows 3-5 SCE. In the sample box, rows 0-2
            // are SCI values, 3-5 SCI differences, 6-8 SCE values and 9-11 SCE differences; the
            // last branch covers 1169..1171.
            const bool inStandard = (id >= 1145 && id <= 1147) || (id >= 1153 && id <= 1155);
            int row = 0;
            if (inStandard)
                row = id <= 1147 ? id - 1145 : 3 + id - 1153;
            else if (id >= 1148 && id <= 1150)
                row = id - 1148;
            else if (id >= 1166 && id <= 1168)
                row = 3 + id - 1166;
            else if (id >= 1156 && id <= 1158)
                row = 6 + id - 1156;
            else
                row = 9 + id - 1169;
            label = new QLabel(text, inStandard ? standard : sample);
            // 21 pixels a row; row 11 is at y = 251, inside the sample box's 300-pixel height.
            label->setGeometry(10, 20 + 21 * row, 170, 20);
        }
        label->setProperty("controlId", id);
        m_statics[std::size_t(k)] = label;
    }
    OnInitDialog();
}

// Gives null for an id outside kStaticIds. FillValueTexts calls setText on the result, so it must
// pass listed ids only.
QLabel* CLabPic::Static(int id) const
{
    for (int k = 0; k < 19; ++k)
        if (kStaticIds[k] == id)
            return m_statics[std::size_t(k)];
    return nullptr;
}

CKestrelDoc* CLabPic::Document() const
{
    // An injected source takes precedence over the frame's document.
    if (m_source)
        return m_source();
    CFrameContext* frame = AfxGetFrameContext();
    return frame ? frame->m_pDoc : nullptr;
}

void CLabPic::InitFonts()
{
    // Only entries 0, 5 and 6 are read in this file. Index 7 keeps its zeroed default.
    m_lfChart = {};
    m_lfChart[0] = {15, 500, false};
    m_lfChart[1] = {12, 500, true};
    m_lfChart[2] = {12, 500, false};
    m_lfChart[3] = {25, 700, true};
    m_lfChart[4] = {20, 700, true};
    m_lfChart[5] = {16, 600, false};
    m_lfChart[6] = {16, 600, false};
    m_lfChart[8] = {16, 500, false};
}

bool CLabPic::OnInitDialog()
{
    InitFonts();
    m_radioCurrent->setChecked(true);
    CKestrelDoc* doc = Document();
    if (doc) {
        m_strLightSource = GetLightSourceText(doc->m_nDegreeMode[0], doc->m_nGyType[0], doc->m_nModelCode);
        if (doc->m_pStandardColor) {
            // Puts the standard under set 1, the same observer and illuminant that DrawChart uses
            // to rebuild each sample.
            doc->m_pStandardColor->SetObserver(doc->m_nDegreeMode[0]);
            doc->m_pStandardColor->SetIlluminant(doc->m_nGyType[0]);
        }
    }
    return true;
}

void CLabPic::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    OnPaint(dc);
}

void CLabPic::OnPaint(QPainter& dc)
{
    DrawChart(dc, 0, 0, 2);
    // The radios are re-placed on every paint, so they follow the dialog's bottom edge after a
    // resize.
    LayoutRadios();
}

void CLabPic::LayoutRadios()
{
    const int h = height();
    m_radioCurrent->move(20, h - m_radioCurrent->height() - 10);
    m_radioAll->move(m_radioCurrent->width() + 30, h - m_radioAll->height() - 10);
}

void CLabPic::InvalidatePlot() { update(PlotRect()); }
void CLabPic::OnClickedCurrent() { InvalidatePlot(); }
void CLabPic::OnClickedAll() { InvalidatePlot(); }

// Runs the callback, then hides the dialog without destroying it.
void CLabPic::OnCancel()
{
    if (m_onCancel)
        m_onCancel();
    hide();
    setResult(QDialog::Rejected);
}

QString CLabPic::TickValueText(int j) const
{
    // Tick j stands at (j + 1) x tick pixels. With U = (S - 80) / (2R) that is (j + 1) x R / 5
    // units; for example, R = 6 labels the ticks 1.20 to 4.80.
    return FormatFixed(double(j + 1) * double(m_fRange) / 5.0, 2);
}

float CLabPic::MaxAbs(float a, float b)
{
    return std::max(std::fabs(a), std::fabs(b));
}

void CLabPic::DrawChart(QPainter& dc, int x0, int y0, int sizeCode)
{
    // Example: size code 2 gives S = 720, a frame from 40 to 680, a centre at 360 and a tick of
    // 64. Five ticks reach each edge.
    const int S = sizeCode == 0 ? 360 : sizeCode == 1 ? 480 : 720;
    const int left = x0 + 40, right = x0 + S - 40, top = y0 + 40, bottom = y0 + S - 40;
    const int cx = x0 + S / 2, cy = y0 + S / 2;
    const int tick = (S - 80) / 10;
    const CKestrelDoc* doc = Document();
    const CColor* cur = doc ? doc->m_pCurrentColor : nullptr;
    const bool all = m_radioAll->isChecked();

    // Sample colours against the document's standard under set 1, built afresh.
    auto forEachSample = [&](const std::function<void(const CColor&, int)>& use) {
        if (!doc)
            return;
        int k = 0;
        for (const CSourceColor* rec : doc->m_listSamples) {
            const CColor c(*rec, doc->m_nDegreeMode[0], doc->m_nGyType[0], doc->m_pStandardColor);
            use(c, k++);
        }
    };
    // The largest |Δa*| or |Δb*| over the geometries the test mode covers; any other mode counts
    // as 0.
    auto maxOf = [](const CColor& c) {
        switch (c.m_nTestMode) {
        case 0: return MaxAbs(c.m_resSci.m_fDa, c.m_resSci.m_fDb);
        case 1: return MaxAbs(c.m_resSce.m_fDa, c.m_resSce.m_fDb);
        case 2: return std::max(MaxAbs(c.m_resSci.m_fDa, c.m_resSci.m_fDb),
                                MaxAbs(c.m_resSce.m_fDa, c.m_resSce.m_fDb));
        default: return 0.0f;
        }
    };
    float m = 0.0f;
    if (!all) {
        if (cur)
            m = maxOf(*cur);
    } else {
        forEachSample([&](const CColor& c, int) { m = std::max(m, maxOf(c)); });
    }
    // The 1.2 margin keeps the farthest mark at (S - 80) / 2.4 from the centre, inside the frame.
    const float R = 1.2f * m;
    // With a range of 0 every mark stands at the centre.
    const float U = R > 0.0f && std::isfinite(R) ? float(S - 80) / (2.0f * R) : 0.0f;
    m_fRange = R;
    m_fPixelsPerUnit = U;

    // Quadrants.
    auto triangle = [&](COLORREF c, QPoint a, QPoint b) {
        const QPoint pts[3] = {a, b, QPoint(cx, cy)};
        gdi::Polygon(dc, pts, 3, c, c);
    };
    triangle(RGB(221, 227, 251), {right, bottom}, {left, bottom});
    triangle(RGB(225, 251, 221), {left, top}, {left, bottom});
    triangle(RGB(251, 248, 221), {left + 2, top - 1}, {right - 2, top - 1});
    triangle(RGB(251, 221, 228), {right, bottom}, {right, top});

    // Frame, axes and ticks.
    dc.setPen(QPen(QColor(100, 100, 100), 1));
    gdi::Line(dc, left, top, right, top);
    gdi::Line(dc, right, top, right, bottom);
    gdi::Line(dc, right, bottom, left, bottom);
    gdi::Line(dc, left, bottom, left, top);
    gdi::Line(dc, cx, top, cx, bottom);
    gdi::Line(dc, left, cy, right, cy);
    dc.setFont(ScreenFont(QString(), 16, 700));
    dc.setBackgroundMode(Qt::OpaqueMode);
    dc.setBackground(Qt::white);
    // Four ticks on each half-axis. Without a range they carry no labels.
    for (int j = 0; j < 4; ++j) {
        const int d = (j + 1) * tick;
        dc.setPen(QPen(QColor(100, 100, 100), 1));
        gdi::Line(dc, cx - d, cy - 5, cx - d, cy + 5);
        gdi::Line(dc, cx + d, cy - 5, cx + d, cy + 5);
        gdi::Line(dc, cx - 5, cy - d, cx + 5, cy - d);
        gdi::Line(dc, cx - 5, cy + d, cx + 5, cy + d);
        if (R == 0.0f)
            continue;
        const QString pos = TickValueText(j), neg = u'-' + pos;
        dc.setPen(Qt::black);
        QSize e = gdi::TextExtent(dc, neg);
        gdi::TextOut(dc, cx - d - e.width() / 2, bottom + 2, neg);
        e = gdi::TextExtent(dc, pos);
        gdi::TextOut(dc, cx + d - e.width() / 2, bottom + 2, pos);
        gdi::TextOut(dc, left - e.width(), cy - d - e.height() / 2, pos);
        e = gdi::TextExtent(dc, neg);
        gdi::TextOut(dc, left - e.width(), cy + d - e.height() / 2, neg);
    }

    // Axis names.
    dc.setBackgroundMode(Qt::TransparentMode);
    struct AxisName { int font; unsigned id; QColor colour; };
    const AxisName names[4] = {{5, 32852, QColor(200, 200, 0)}, {5, 32853, QColor(0, 0, 255)},
                               {6, 32854, QColor(0, 255, 0)}, {6, 32855, QColor(255, 0, 0)}};
    for (int k = 0; k < 4; ++k) {
        const FontSpec& f = m_lfChart[std::size_t(names[k].font)];
        dc.setFont(ScreenFont(QStringLiteral("宋体"), f.height, f.weight, f.underline));
        dc.setPen(names[k].colour);
        const QString text = LoadResString(names[k].id);
        const QSize e = gdi::TextExtent(dc, text);
        // Centred on x, top at y.
        const QPoint at = k == 0 ? QPoint(cx, top - e.height())
                        : k == 1 ? QPoint(cx, bottom)
                        : k == 2 ? QPoint(left - e.width() / 2, cy - e.height() / 2)
                                 : QPoint(right + e.width() / 2 + 2, cy - e.height() / 2);
        gdi::TextOut(dc, at.x() - e.width() / 2, at.y(), text);
    }
    dc.setPen(Qt::black);

    // L* bar.
    const int barL = right + 50, barR = right + 100;
    dc.setPen(QPen(QColor(100, 100, 100), 1));
    gdi::Line(dc, barL, top, barR, top);
    gdi::Line(dc, barR, top, barR, bottom);
    gdi::Line(dc, barR, bottom, barL, bottom);
    gdi::Line(dc, barL, bottom, barL, top);
    dc.setFont(ScreenFont(QStringLiteral("宋体"), m_lfChart[0].height, m_lfChart[0].weight));
    // Lines at top + tick x (k + 1) are labelled 90 down to 10. For S = 720, the frame's top is L*
    // 100 and its bottom is 0, as DrawMark's 320 - 6.4 x L places them.
    for (int k = 0; k <= 8; ++k) {
        const int y = top + tick * (k + 1);
        dc.setPen(QPen(Qt::black, 1));
        gdi::Line(dc, barL, y, barL + 15, y);
        const QString label = QString::number(90 - 10 * k);
        const QSize e = gdi::TextExtent(dc, label);
        gdi::TextOut(dc, barL + 25 - e.width() / 2, y - e.height() / 2, label);
        gdi::Line(dc, barL + 35, y, barR, y);
    }

    // Marks.
    if (!cur)
        return;
    // centre puts marks of both geometries at the centre, however large their differences.
    auto marksOf = [&](const CColor& c, float ppu, bool centre, COLORREF colour) {
        const int mode = c.m_nTestMode;
        for (int g = 0; g < 2; ++g) {
            if (!(mode == 2 || mode == g))
                continue;
            const CColorResult& r = c.Result(g);
            DrawMark(dc, cx, cy, ppu, r.m_fL, centre ? 0.0f : r.m_fDa, centre ? 0.0f : r.m_fDb,
                     GetRValue(colour), GetGValue(colour), GetBValue(colour), (unsigned char)g);
        }
    };
    if (const CColor* s = cur->GetStandard()) {
        // The standard's marks by its own test mode.
        marksOf(*s, 0.0f, true, RGB(255, 0, 0));
        if (!all) {
            marksOf(*cur, U, false, RGB(0, 255, 0));
        } else {
            forEachSample([&](const CColor& c, int k) {
                // Each sample's colour comes from its index; for example, k = 0 gives (110, 87,
                // 201) and k = 1 gives (220, 174, 147).
                marksOf(c, U, false, RGB((k + 1) * 365 % 255, (k + 1) * 342 % 255, (k + 1) * 456 % 255));
            });
        }
    } else {
        // With no standard, the current colour itself is the red centre mark.
        marksOf(*cur, 0.0f, true, RGB(255, 0, 0));
    }
    FillValueTexts(cur);
}

void CLabPic::DrawMark(QPainter& dc, int cx, int cy, float ppu, float l, float da, float db,
                       unsigned char red, unsigned char green, unsigned char blue,
                       unsigned char geometry)
{
    // Rounded before placing, so the mark's position matches the two-decimal values in the texts.
    l = roundAway(l);
    da = roundAway(da);
    db = roundAway(db);
    const int px = PixelTrunc(float(cx) + da * ppu);
    // b* is subtracted because y grows downward, so positive b* plots above the centre.
    const int py = PixelTrunc(float(cy) - db * ppu);
    const int ly = PixelTrunc(float(cy) + 320.0f - 6.4f * l);
    const COLORREF c = RGB(red, green, blue);
    // Geometry 0 is a circle and 1 a square, each drawn on the plot and on the L* bar at fixed
    // offsets from cx.
    if (geometry == 0) {
        gdi::Ellipse(dc, px - 3, py - 3, px + 3, py + 3, c, c);
        gdi::Ellipse(dc, cx + 363, ly - 3, cx + 369, ly + 3, c, c);
    } else {
        gdi::Rectangle(dc, px - 3, py - 3, px + 3, py + 3, c, c);
        gdi::Rectangle(dc, cx + 422, ly - 3, cx + 428, ly + 3, c, c);
    }
}

void CLabPic::FillValueTexts(const CColor* pColor)
{
    if (!pColor)
        return;
    Static(1159)->setText(LoadResString(61448) + u':' + m_strLightSource);
    const CColor* standard = pColor->GetStandard();
    // The standard column shows the standard when there is one, and the colour itself otherwise.
    const CColor& stdShown = standard ? *standard : *pColor;
    const int mode = pColor->m_nTestMode;
    // A geometry has values only when the test mode covers it. Otherwise its label keeps just its
    // bare name.
    auto covered = [&](int g) { return mode == 2 || mode == g; };
    auto set = [&](int id, const char* label, bool withValue, float v) {
        QString text = QString::fromUtf8(label);
        if (withValue)
            text += FormatFixed(double(v), 2);
        Static(id)->setText(text);
    };
    static const char* const kStandardNames[2][3] = {{"SCI-L*:", "SCI-a*:", "SCI-b*:"},
                                                     {"SCE-L*:", "SCE-a*:", "SCE-b*:"}};
    static const char* const kSampleNames[2][6] = {
        {"  SCI-L*:", "  SCI-a*:", "  SCI-b*:", "SCI-DL*:", "SCI-Da*:", "SCI-Db*:"},
        {"  SCE-L*:", "  SCE-a*:", "  SCE-b*:", "SCE-DL*:", "SCE-Da*:", "SCE-Db*:"}};
    for (int g = 0; g < 2; ++g) {
        const CColorResult& r = stdShown.Result(g);
        const int base = g == 0 ? 1145 : 1153;
        set(base, kStandardNames[g][0], covered(g), r.m_fL);
        set(base + 1, kStandardNames[g][1], covered(g), r.m_fA);
        set(base + 2, kStandardNames[g][2], covered(g), r.m_fB);
    }
    for (int g = 0; g < 2; ++g) {
        // Sample values and differences are shown only against a standard.
        const bool show = standard && covered(g);
        const CColorResult& r = pColor->Result(g);
        const int vbase = g == 0 ? 1148 : 1156, dbase = g == 0 ? 1166 : 1169;
        const char* const* names = kSampleNames[g];
        set(vbase, names[0], show, r.m_fL);
        set(vbase + 1, names[1], show, r.m_fA);
        set(vbase + 2, names[2], show, r.m_fB);
        set(dbase, names[3], show, r.m_fDL);
        set(dbase + 1, names[4], show, r.m_fDa);
        set(dbase + 2, names[5], show, r.m_fDb);
    }
}
