#pragma once
// The report canvas: a page drawn in report units on any QPainter (printer,
// preview, PDF).
//
// One unit is 0.01 inch; x grows to the right and y upwards from the top-left
// corner of the printable area, so every y on a page is negative. Units are
// mapped to device pixels by scaling the coordinates themselves; the painter
// is never mirrored (its text would mirror too).
//
// The drawing state (font, pen, brush, text colour, background mode, text
// alignment, current position) lives in the canvas and persists from one
// painter to the next on a page, as a device context's does; BeginPage
// returns it to the defaults of a fresh context: black 1-pixel pen, white
// brush, black text on an opaque white background, left/top alignment, the
// position at the origin and the default font.

#include "GdiTypes.h"
#include "LogFont.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>

class QPainter;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;
// Text alignment.
constexpr unsigned TA_LEFT = 0;
constexpr unsigned TA_RIGHT = 2;
constexpr unsigned TA_CENTER = 6;
constexpr unsigned TA_TOP = 0;
constexpr unsigned TA_BOTTOM = 8;
constexpr unsigned TA_BASELINE = 24;
// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

struct ReportPen
{
    int style = PS_SOLID;
    int width = 0;   // units; 0 is one device pixel
    COLORREF color = 0;
    bool operator==(const ReportPen&) const = default;
};

struct ReportBrush
{
    bool null = false;   // outlines only
    COLORREF color = RGB(255, 255, 255);
    bool operator==(const ReportBrush&) const = default;
};

// The face that stands for "宋体" in reports.
QString ReportFontFamily();

class CReportDC
{
public:
    // painter draws on the page; devicePerUnit is device pixels per report
    // unit (dpi / 100); origin is the device point of the printable area's
    // top-left corner.
    CReportDC(QPainter& painter, double devicePerUnit, QPointF origin = QPointF());

    QPainter& Painter() const { return *m_p; }

    // The state of a fresh device context.
    void BeginPage();

    // --- state; each returns what was selected before ---------------------
    LOGFONTW SelectFont(const LOGFONTW& font);
    ReportPen SelectPen(const ReportPen& pen);
    ReportBrush SelectBrush(const ReportBrush& brush);
    COLORREF SetTextColor(COLORREF color);
    int SetBkMode(int mode);
    unsigned SetTextAlign(unsigned align);
    const LOGFONTW& Font() const { return m_font; }
    const ReportPen& Pen() const { return m_pen; }
    const ReportBrush& Brush() const { return m_brush; }
    COLORREF TextColor() const { return m_textColor; }
    int BkMode() const { return m_bkMode; }
    unsigned TextAlign() const { return m_align; }
    QPoint CurrentPosition() const { return m_pos; }

    // --- drawing, in units -------------------------------------------------
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    // MoveTo (x1, y1), LineTo (x2, y2).
    void Line(int x1, int y1, int x2, int y2);
    // The four sides as lines: top from left to right, right side down,
    // bottom from right to left, left side up; ends at (l, t).
    void FrameLines(int l, int t, int r, int b);
    void Polyline(const QPoint* pts, int n);
    // Box shapes by their bounding box: outline in the pen, inside in the brush.
    void Rectangle(int l, int t, int r, int b);
    void Ellipse(int l, int t, int r, int b);
    void Polygon(const QPoint* pts, int n);
    // Text at the reference point (x, y) by the alignment, in the text's own
    // frame when the font is turned.
    void TextOut(int x, int y, const QString& text);
    // Width and height of the text in the selected font, unturned, in units.
    QSize GetTextExtent(const QString& text);
    // Copies the source rectangle of the image onto the rectangle whose
    // corner is (x, y) with width w and height h in units. A positive h in
    // the y-up page lays the image's first row along y and the rest above.
    void StretchBlt(int x, int y, int w, int h, const QImage& image, int sx, int sy, int sw, int sh);

    // Device point of a unit point.
    QPointF ToDevice(double x, double y) const { return {m_origin.x() + x * m_s, m_origin.y() - y * m_s}; }
    // The Qt font of a report font on this device.
    QFont QtFont(const LOGFONTW& font);

private:
    void applyPen(bool forText = false);
    // The selected font on this device and its metrics, kept until another
    // font is selected.
    const QFontMetricsF& metrics();
    void applyBrush();

    QPainter* m_p;
    double m_s;
    QPointF m_origin;
    LOGFONTW m_font;
    ReportPen m_pen;
    ReportBrush m_brush;
    COLORREF m_textColor = 0;
    int m_bkMode = OPAQUE;
    unsigned m_align = TA_LEFT | TA_TOP;
    QPoint m_pos;
    QHash<QString, QFont> m_fonts;
    LOGFONTW m_metricsFont;
    QFont m_metricsQFont;
    std::optional<QFontMetricsF> m_metrics;
};
