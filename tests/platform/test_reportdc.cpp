// The report canvas on an image at one pixel per unit: y up from the top
// edge, shapes by their bounding boxes, text placed by its alignment in its
// own frame, state kept between calls and reset by a new page.

#include "ReportDC.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Creates a QApplication only when no application object exists yet, since drawing text needs one;
// argc and argv are static so they outlive it.
void ensureApp()
{
    static int argc = 1;
    static char arg0[] = "test_platform";
    static char* argv[] = {arg0, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
}

// A white 400 x 400 page; one unit per pixel.
struct Page
{
    // Members are destroyed in reverse order, so the canvas built on the painter goes first, then
    // the painter, then the image it paints on.
    QImage image{400, 400, QImage::Format_RGB32};
    QPainter painter;
    std::unique_ptr<CReportDC> dc;
    Page()
    {
        ensureApp();
        image.fill(Qt::white);
        painter.begin(&image);
        dc = std::make_unique<CReportDC>(painter, 1.0);
    }
    // Ends painting before handing out the image, so all drawing is in it.
    QImage Done()
    {
        painter.end();
        return image;
    }
};

bool dark(const QImage& img, int x, int y)
{
    return qGray(img.pixel(x, y)) < 128;
}

// Bounding box of the non-white pixels.
QRect inked(const QImage& img)
{
    // A null rectangle to start with, so an all-white image gives an empty box.
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                r |= QRect(x, y, 1, 1);
    return r;
}

} // namespace

TEST(ReportDC, UnitsRunUpwardsFromTheTopEdgeWithoutMirroringThePainter)
{
    Page page;
    page.dc->SelectBrush(ReportBrush{false, RGB(0, 0, 255)});
    page.dc->SelectPen(ReportPen{PS_SOLID, 1, RGB(0, 0, 255)});
    // Units map to pixels with y negated, so corners (10, -235) and (20, -245) land on pixel rows
    // 235 to 245; the one-pixel tolerances below allow for the pen's edge.
    page.dc->Rectangle(10, -235, 20, -245);
    // The painter's transform is still the identity, so the canvas maps coordinates itself instead
    // of mirroring the painter, which would turn text upside down.
    EXPECT_TRUE(page.painter.transform().isIdentity());
    const QImage img = page.Done();
    const QRect box = inked(img);
    EXPECT_NEAR(box.left(), 10, 1);
    EXPECT_NEAR(box.right(), 20, 1);
    EXPECT_NEAR(box.top(), 235, 1);
    EXPECT_NEAR(box.bottom(), 245, 1);
    EXPECT_EQ(img.pixel(15, 240), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(15, 230), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(25, 240), qRgb(255, 255, 255));
}

TEST(ReportDC, PensKeepTheirWidthInUnitsAndWideDottedPensDrawSolid)
{
    // At two pixels per unit a 3-unit pen is 6 pixels wide.
    ensureApp();
    QImage img(200, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    CReportDC dc(p, 2.0);
    // At scale 2 the line at y = -20 lies on pixel row 40; six dark rows between 30 and 49 at x =
    // 100 mean 3 units times 2.
    dc.SelectPen(ReportPen{PS_SOLID, 3, 0});
    dc.MoveTo(10, -20);
    dc.LineTo(90, -20);
    dc.SelectPen(ReportPen{PS_DOT, 4, 0});
    // The dotted line at y = -60 lies on row 120; the scan from x = 22 to 177 stays inside its
    // span of 20 to 180 pixels, so the line's ends count as no gaps.
    dc.MoveTo(10, -60);
    dc.LineTo(90, -60);
    p.end();
    int rows = 0;
    for (int y = 30; y < 50; ++y)
        rows += dark(img, 100, y);
    EXPECT_EQ(rows, 6);
    int gaps = 0;
    for (int x = 22; x < 178; ++x)
        gaps += !dark(img, x, 120);
    EXPECT_EQ(gaps, 0) << "a 4-unit dotted pen draws solid";
}

TEST(ReportDC, TextIsPlacedByItsAlignmentAlsoWhenTurned)
{
    struct Case { unsigned align; int escapement; };
    const Case cases[] = {{TA_LEFT | TA_TOP, 0}, {TA_CENTER | TA_TOP, 0}, {TA_RIGHT | TA_TOP, 0},
                          {TA_CENTER | TA_TOP, -900}, {TA_CENTER | TA_TOP, 900}};
    for (const Case& c : cases) {
        Page page;
        LOGFONTW lf;
        lf.lfHeight = 40;
        lf.lfWeight = 700;
        // Escapement is in tenths of a degree, so 900 and -900 turn the text a quarter turn each
        // way.
        lf.lfEscapement = c.escapement;
        lf.lfFaceName = QStringLiteral("宋体");
        page.dc->SelectFont(lf);
        page.dc->SetBkMode(TRANSPARENT);
        page.dc->SetTextAlign(c.align);
        const QSize ext = page.dc->GetTextExtent(QStringLiteral("HHHH"));
        // Unit point (200, -200) is pixel (200, 200); with top alignment the ink may start up to
        // 12 pixels lower, room for the space above the letters in the text cell.
        page.dc->TextOut(200, -200, QStringLiteral("HHHH"));
        const QRect box = inked(page.Done());
        SCOPED_TRACE(testing::Message() << "align " << c.align << " escapement " << c.escapement);
        ASSERT_FALSE(box.isEmpty());
        EXPECT_NEAR(ext.height(), 40, 1);
        if (c.escapement == 0) {
            EXPECT_GE(box.top(), 200);
            EXPECT_LE(box.top(), 200 + 12);
            if (c.align == (TA_LEFT | TA_TOP))
                EXPECT_NEAR(box.left(), 200, 4);
            else if (c.align == (TA_RIGHT | TA_TOP))
                EXPECT_NEAR(box.right(), 200, 4);
            else
                EXPECT_NEAR(box.center().x(), 200, 3);
        } else if (c.escapement == -900) {
            // Reads downwards, its top facing right: centred on y, left of x.
            EXPECT_GT(box.height(), box.width());
            EXPECT_NEAR(box.center().y(), 200, 3);
            EXPECT_LE(box.right(), 200);
            EXPECT_GE(box.right(), 200 - 12);
        } else {
            // Reads upwards, its top facing left: right of x.
            EXPECT_GT(box.height(), box.width());
            EXPECT_NEAR(box.center().y(), 200, 3);
            EXPECT_GE(box.left(), 200);
            EXPECT_LE(box.left(), 200 + 12);
        }
    }
}

TEST(ReportDC, StatePersistsBetweenCallsAndANewPageStartsFromTheDefaults)
{
    Page page;
    CReportDC& dc = *page.dc;
    LOGFONTW lf;
    lf.lfHeight = 13;
    dc.SelectFont(lf);
    dc.SelectPen(ReportPen{PS_DOT, 1, RGB(1, 2, 3)});
    dc.SelectBrush(ReportBrush{true, 0});
    dc.SetTextColor(RGB(9, 9, 9));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_CENTER | TA_BASELINE);
    dc.MoveTo(5, -5);
    EXPECT_EQ(dc.Font().lfHeight, 13);
    EXPECT_EQ(dc.Pen(), (ReportPen{PS_DOT, 1, RGB(1, 2, 3)}));
    EXPECT_EQ(dc.CurrentPosition(), QPoint(5, -5));
    // SetTextAlign hands back the alignment that was set before this call.
    EXPECT_EQ(dc.SetTextAlign(TA_LEFT), TA_CENTER | TA_BASELINE);
    dc.BeginPage();
    EXPECT_EQ(dc.Font(), LOGFONTW{});
    EXPECT_EQ(dc.Pen(), ReportPen{});
    EXPECT_EQ(dc.Brush(), ReportBrush{});
    EXPECT_EQ(dc.TextColor(), COLORREF(0));
    EXPECT_EQ(dc.BkMode(), OPAQUE);
    EXPECT_EQ(dc.TextAlign(), TA_LEFT | TA_TOP);
    EXPECT_EQ(dc.CurrentPosition(), QPoint());
    page.Done();
}

TEST(ReportDC, APositiveHeightLaysTheImagesFirstRowAtTheBottom)
{
    QImage src(4, 4, QImage::Format_RGB32);
    src.fill(Qt::black);
    for (int x = 0; x < 4; ++x)
        src.setPixel(x, 0, qRgb(255, 0, 0));   // first row red
    Page page;
    // The 4 x 4 image is stretched to 40 x 40 units, 10 pixels per source row, reaching up from
    // row 300 to row 260: the first row covers rows 290 to 299, row 265 lies in the last, black
    // row, and row 255 is above the picture.
    page.dc->StretchBlt(100, -300, 40, 40, src, 0, 0, 4, 4);
    const QImage img = page.Done();
    EXPECT_EQ(img.pixel(120, 295), qRgb(255, 0, 0)) << "first row along y = -300";
    EXPECT_EQ(img.pixel(120, 265), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(120, 255), qRgb(255, 255, 255));
}
