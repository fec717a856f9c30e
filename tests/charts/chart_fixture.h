#pragma once
// Shared set-up of the chart tests: the document fixture of the app tests,
// colours with chosen values, and panels rendered into images.

#include "../app/test_doc_fixture.h"

#include "ChartPanel.h"
#include "Color.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace charttest {

// A colour with the given differences and lightness, no spectra; the
// document takes it as its current colour (and owns it).
inline CColor* MakeCurrent(CKestrelDoc& doc, int mode, float daSci, float dbSci, float daSce = 0,
                           float dbSce = 0, float lSci = 50, float lSce = 50)
{
    auto* c = new CColor();
    c->m_nTestMode = mode;
    c->m_strName = QStringLiteral("Red-1");
    c->m_resSci.m_fDa = daSci;
    c->m_resSci.m_fDb = dbSci;
    c->m_resSce.m_fDa = daSce;
    c->m_resSce.m_fDb = dbSce;
    c->m_resSci.m_fL = lSci;
    c->m_resSce.m_fL = lSce;
    doc.SetCurrentColor(c);
    return c;
}

// The widget as it paints itself (children included).
inline QImage Render(QWidget& w)
{
    QImage image(w.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    w.render(&image);
    return image;
}

inline QRgb Rgb(int r, int g, int b) { return qRgb(r, g, b); }
inline QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }

// Pixels of exactly this colour in the rectangle.
inline int CountColour(const QImage& image, QRect r, QRgb c)
{
    r = r.intersected(image.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (image.pixel(x, y) | 0xFF000000u) == (c | 0xFF000000u);
    return n;
}

class ChartFixture : public doctest::DocFixture
{
protected:
    // Before the panels that fixtures hold as members.
    ChartFixture() { doctest::EnsureApplication(); }

    template <typename Panel>
    void Attach(Panel& panel)
    {
        panel.SetDocumentSource([this] { return &doc; });
    }
};

} // namespace charttest
