/*
 * Keeps a four-series CTChart filling the panel and refills it from the document's current colour
 * each time the chart paints. The chart's m_beforePaint hook runs OnPaint, which resizes the chart
 * and calls LoadSpectra to copy SCI and SCE spectra into m_fSpectra. It then sets the left axis
 * from the largest copied value and re-adds the points of the series the test mode asks for.
 * Refresh does the same refill and then schedules the chart's repaint. m_fSpectra and m_fMaxValue
 * are shared by these steps and are rewritten by each refill that finds a current colour.
 */
#include "CMySpecPic.h"

#include "CTChart.h"
#include "Color.h"
#include "KestrelDoc.h"

#include <QPaintEvent>

namespace {
// Point colour per series index 0..3, passed with each AddXY.
constexpr COLORREF kPointColour[4] = {0xFF0000, 0x0000FF, 0x400040, 0x00FF00};
}

CMySpecPic::CMySpecPic(QWidget* parent)
    : CChartPanel(parent)
{
    // The titles this constructor gives series 0 and 1 are replaced by OnInitDialog, called at the
    // end, which also deactivates series 2 and 3.
    m_chartSpectrum = new CTChart(4, this);
    m_chartSpectrum->setAttribute(Qt::WA_OpaquePaintEvent);
    m_chartSpectrum->setGeometry(0, 0, 284, 268);
    CChartModel& m = m_chartSpectrum->Model();
    const char* titles[4] = {"T-SCI", "S-SCI", "T-SCE", "S-SCE"};
    const COLORREF colours[4] = {RGB(0, 0, 255), RGB(255, 0, 0), 0x400040, RGB(7, 140, 7)};
    for (int i = 0; i < 4; ++i) {
        m.Series(i).SetTitle(QString::fromLatin1(titles[i]));
        m.Series(i).m_crColor = colours[i];
    }
    m.m_bLegendVisible = true;
    m.m_margins = {0, 5, 0, 0};
    // The chart covers the whole panel: its paints are the panel's.
    m_chartSpectrum->m_beforePaint = [this] { OnPaint(); };
    OnInitDialog();
}

bool CMySpecPic::OnInitDialog()
{
    m_chartSpectrum->SetPanelColor(0xEFF4F5);
    m_chartSpectrum->Series(0).SetTitle(QStringLiteral("Target"));
    m_chartSpectrum->Series(1).SetTitle(QStringLiteral("Sample"));
    m_chartSpectrum->Series(2).SetActive(false);
    m_chartSpectrum->Series(3).SetActive(false);
    return true;
}

void CMySpecPic::resizeEvent(QResizeEvent*)
{
    // Two pixels wider and taller than the panel, the same rectangle OnPaint puts back if the
    // chart's geometry differs.
    m_chartSpectrum->setGeometry(0, 0, width() + 2, height() + 2);
}

void CMySpecPic::paintEvent(QPaintEvent*)
{
    // Covered by the chart, which refills itself from OnPaint when it paints.
}

void CMySpecPic::Refresh()
{
    OnPaint();
    m_chartSpectrum->update();
}

void CMySpecPic::UpdateMaxValue(const float* values)
{
    // This only raises m_fMaxValue, so the caller zeroes it first; all 43 entries count, not only
    // the plotted ones.
    for (int i = 0; i < 43; ++i)
        if (values[i] >= m_fMaxValue)
            m_fMaxValue = values[i];
}

void CMySpecPic::LoadSpectra()
{
    const CKestrelDoc* doc = Document();
    const CColor* c = doc ? doc->m_pCurrentColor : nullptr;
    // With no current colour nothing changes, and the slots keep the last colour's values.
    if (!c)
        return;
    m_fMaxValue = 0.0f;
    // With a standard, slots 0 and 1 hold its SCI and SCE and slots 2 and 3 the sample's. Without
    // one, the sample's SCI and SCE go into slots 0 and 1, and slots 2 and 3 keep what they held.
    if (const CColor* s = c->GetStandard()) {
        for (int i = 0; i < 43; ++i) {
            m_fSpectra[0][i] = s->m_fSci[i];
            m_fSpectra[1][i] = s->m_fSce[i];
            m_fSpectra[2][i] = c->m_fSci[i];
            m_fSpectra[3][i] = c->m_fSce[i];
        }
        for (int k = 0; k < 4; ++k)
            UpdateMaxValue(m_fSpectra[k]);
    } else {
        for (int i = 0; i < 43; ++i) {
            m_fSpectra[0][i] = c->m_fSci[i];
            m_fSpectra[1][i] = c->m_fSce[i];
        }
        UpdateMaxValue(m_fSpectra[0]);
        UpdateMaxValue(m_fSpectra[1]);
    }
}

void CMySpecPic::OnPaint()
{
    const CKestrelDoc* doc = Document();
    // No document or a haze model leaves the chart's series as they were.
    if (!doc || doc->IsHazeModel())
        return;
    const QRect target(0, 0, width() + 2, height() + 2);
    if (m_chartSpectrum->geometry() != target)
        m_chartSpectrum->setGeometry(target);
    LoadSpectra();

    const double M = m_fMaxValue;
    CChartAxis& left = m_chartSpectrum->GetLeftAxis();
    // The axis top is 10% over the largest value and the floor drops as it grows. For example, M =
    // 8 gives -1 to 8.8; zero, negative or NaN gives 0 to 5.5.
    if (!(M > 0))
        left.SetMinMax(0, 5 * 1.1);
    else if (M <= 5)
        left.SetMinMax(-0.5, 1.1 * M);
    else if (M <= 10)
        left.SetMinMax(-1, 1.1 * M);
    else
        left.SetMinMax(-3, 1.1 * M);

    for (int k = 0; k < 4; ++k)
        m_chartSpectrum->Series(k).Clear();
    const CColor* c = doc->m_pCurrentColor;
    // No colour: 31 zero points in the panel colour keep the wavelength labels, and the axis is
    // fixed at 0 to 5.
    if (!c) {
        for (int i = 0; i <= 30; ++i)
            m_chartSpectrum->Series(0).AddXY(i, 0, QStringLiteral("%1nm").arg(400 + 10 * i), 0xEFF4F5);
        left.SetMinMax(0, 5);
        return;
    }
    const bool hasStandard = c->GetStandard() != nullptr;
    std::vector<int> filled;
    // Mode 0 plots SCI, 1 SCE, 2 both. Without a standard only the even series are used, and
    // slotOf sends them to slots 0 and 1, where LoadSpectra put the sample's own SCI and SCE. Any
    // other mode leaves the chart empty.
    switch (c->m_nTestMode) {
    case 0: filled = hasStandard ? std::vector<int>{0, 1} : std::vector<int>{0}; break;
    case 1: filled = hasStandard ? std::vector<int>{2, 3} : std::vector<int>{2}; break;
    case 2: filled = hasStandard ? std::vector<int>{0, 2, 1, 3} : std::vector<int>{0, 2}; break;
    default: break;
    }
    // Series 0..3 show slots 0 (standard SCI), 2 (sample SCI), 1, 3.
    static const int slotOf[4] = {0, 2, 1, 3};
    // Point i is labelled 400 + 10i nm and reads entry i + 4, so entries 4..34 are plotted; e.g. i
    // = 10 labels 500nm from entry 14.
    for (int i = 0; i <= 30; ++i) {
        const QString label = QStringLiteral("%1nm").arg(400 + 10 * i);
        for (int k : filled)
            m_chartSpectrum->Series(k).AddXY(i, m_fSpectra[slotOf[k]][i + 4], label, kPointColour[k]);
    }
}
