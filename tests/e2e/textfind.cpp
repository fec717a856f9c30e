#include "textfind.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace e2e {

namespace {

bool ink(QRgb c) { return qGray(c) < 128; }

} // namespace

namespace {

struct Pattern
{
    QSize size;
    std::vector<QPoint> inked, blank;
};

// The text drawn at a fraction of a pixel to the right: text drawn centred
// in a cell starts between pixels, and its glyphs' edges shade differently.
Pattern Draw(const QString& text, const QFont& font, qreal dx)
{
    const QFontMetrics fm(font);
    QImage drawn(fm.horizontalAdvance(text) + 8, fm.height() + 8, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    {
        QPainter p(&drawn);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPointF(4 + dx, 4 + fm.ascent()), text);
    }
    QRect box;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (ink(drawn.pixel(x, y)))
                box = box.united(QRect(x, y, 1, 1));
    Pattern out;
    out.size = box.size();
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            (ink(drawn.pixel(x, y)) ? out.inked : out.blank).push_back(QPoint(x - box.left(), y - box.top()));
    return out;
}

} // namespace

std::optional<QPoint> FindText(const QImage& picture, const QString& text, const QFont& font, const QRect& area)
{
    const QImage pic = picture.convertToFormat(QImage::Format_RGB32);
    const QRect r = area.isValid() ? area.intersected(pic.rect()) : pic.rect();
    std::vector<uint8_t> mask(size_t(pic.width()) * size_t(pic.height()));
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pic.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            mask[size_t(y) * size_t(pic.width()) + size_t(x)] = ink(line[x]);
    }
    const auto at = [&](int x, int y) { return mask[size_t(y) * size_t(pic.width()) + size_t(x)] != 0; };
    // The ink of every rectangle at once (a summed-area table): a place whose
    // box holds more or less ink than the text by more than the pixels
    // allowed to differ cannot hold the text.
    const size_t sw = size_t(pic.width()) + 1;
    std::vector<int> sum(sw * (size_t(pic.height()) + 1), 0);
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x)
            sum[size_t(y + 1) * sw + size_t(x + 1)] =
                at(x, y) + sum[size_t(y) * sw + size_t(x + 1)] + sum[size_t(y + 1) * sw + size_t(x)] - sum[size_t(y) * sw + size_t(x)];
    const auto inkIn = [&](int x, int y, QSize size) {
        const size_t l = size_t(x), t = size_t(y), rr = l + size_t(size.width()), b = t + size_t(size.height());
        return sum[b * sw + rr] - sum[t * sw + rr] - sum[b * sw + l] + sum[t * sw + l];
    };
    // A glyph of another text differs in a dozen pixels or more; the same
    // text at its own offset in hardly any: a few pixels a glyph, where the
    // display's rasteriser shades an edge otherwise (an eighth of the ink of
    // a longer text).
    for (int step = 0; step < 16; ++step) {
        const Pattern pat = Draw(text, font, step / 16.0);
        if (pat.inked.empty())
            return std::nullopt;
        const int kAllowed = std::max(3, int(pat.inked.size()) / 8);
        for (int y = r.top(); y + pat.size.height() - 1 <= r.bottom(); ++y) {
            for (int x = r.left(); x + pat.size.width() - 1 <= r.right(); ++x) {
                if (std::abs(inkIn(x, y, pat.size) - int(pat.inked.size())) > kAllowed)
                    continue;
                int wrong = 0;
                for (const QPoint& q : pat.inked)
                    if (!at(x + q.x(), y + q.y()) && ++wrong > kAllowed)
                        break;
                if (wrong > kAllowed)
                    continue;
                for (const QPoint& q : pat.blank)
                    if (at(x + q.x(), y + q.y()) && ++wrong > kAllowed)
                        break;
                if (wrong <= kAllowed)
                    return QPoint(x, y);
            }
        }
    }
    return std::nullopt;
}

} // namespace e2e
