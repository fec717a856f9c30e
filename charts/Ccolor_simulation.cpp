/*
 * Paints four equal columns of flat colour from the stored RGB of the current colour and its
 * standard. Columns 1 and 2 show the standard and the sample from Result(0), columns 3 and 4 from
 * Result(1). The test mode picks which columns are filled, and grey dividers and header texts are
 * drawn over them.
 */
#include "Ccolor_simulation.h"

#include "Color.h"
#include "GdiPaint.h"
#include "KestrelDoc.h"
#include "ScreenFont.h"
#include "StringTable.h"

#include <QPaintEvent>
#include <QPainter>

Ccolor_simulation::Ccolor_simulation(QWidget* parent)
    : CChartPanel(parent)
{
}

void Ccolor_simulation::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    OnPaint(dc);
}

void Ccolor_simulation::OnPaint(QPainter& dc)
{
    const int w = width(), h = height();
    gdi::FillRect(dc, 0, 0, w, h, kPanelBackground);
    // Column width; e.g. w = 400 gives q = 100, so slot 2 spans x 100 to 200 below the 15-pixel
    // header band.
    const int q = w / 4;
    const CKestrelDoc* doc = Document();
    // Without a document or colour only the background is painted, with no dividers or headers.
    if (!doc || !doc->m_pCurrentColor)
        return;
    const CColor& cur = *doc->m_pCurrentColor;
    const CColor* std_ = cur.GetStandard();
    auto patch = [&](int slot, const CColor& c, int geometry) {
        const uint8_t* rgb = c.Result(geometry).m_byRgb;
        gdi::FillRect(dc, (slot - 1) * q, 15, slot * q, h, RGB(rgb[0], rgb[1], rgb[2]));
    };
    // Only mode 0 consults this: its Result(0) patches are skipped for model code 1281 and for
    // haze models.
    const bool sciAllowed = doc->m_nModelCode != 1281 && !doc->IsHazeModel();
    switch (cur.m_nTestMode) {
    case 0:
        if (sciAllowed) {
            // Without a standard the current colour fills the standard's column, and the sample's
            // column stays background.
            patch(1, std_ ? *std_ : cur, 0);
            if (std_)
                patch(2, cur, 0);
        }
        break;
    case 1:
        patch(3, std_ ? *std_ : cur, 1);
        if (std_)
            patch(4, cur, 1);
        break;
    case 2:
        patch(1, std_ ? *std_ : cur, 0);
        patch(3, std_ ? *std_ : cur, 1);
        if (std_) {
            patch(2, cur, 0);
            patch(4, cur, 1);
        }
        break;
    default:
        break;
    }

    dc.setFont(ScreenFont(QStringLiteral("宋体"), 14, 400));
    dc.setBackgroundMode(Qt::TransparentMode);
    dc.setPen(QPen(ToQColor(RGB(172, 168, 153)), 1));
    for (int k = 1; k <= 3; ++k)
        gdi::Line(dc, k * q, 0, k * q, h);
    dc.setPen(Qt::black);
    // The headers repeat the same pair over the left and right halves.
    const QString standard = LoadResString(32856), sample = LoadResString(32857);
    gdi::TextOut(dc, 0, 0, standard);
    gdi::TextOut(dc, q, 0, sample);
    gdi::TextOut(dc, 2 * q, 0, standard);
    gdi::TextOut(dc, 3 * q, 0, sample);
}
