#include "textfind.h"

#include <QFontMetrics>
#include <QPainter>

#include <vector>

namespace e2e {

namespace {

bool ink(QRgb c) { return qGray(c) < 128; }

} // namespace

std::optional<QPoint> FindText(const QImage& picture, const QString& text, const QFont& font, const QRect& area)
{
    const QFontMetrics fm(font);
    QImage drawn(fm.horizontalAdvance(text) + 8, fm.height() + 8, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    {
        QPainter p(&drawn);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(4, 4 + fm.ascent(), text);
    }
    // The ink of the text and the blank pixels of its box.
    QRect box;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (ink(drawn.pixel(x, y)))
                box = box.united(QRect(x, y, 1, 1));
    if (box.isEmpty())
        return std::nullopt;
    std::vector<QPoint> inked, blank;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            (ink(drawn.pixel(x, y)) ? inked : blank).push_back(QPoint(x - box.left(), y - box.top()));
    // Edges of glyphs may fall either side of the threshold.
    const int allowed = std::max(2, int((inked.size() + blank.size()) / 25));

    const QImage pic = picture.convertToFormat(QImage::Format_RGB32);
    const QRect r = area.isValid() ? area.intersected(pic.rect()) : pic.rect();
    std::vector<uint8_t> mask(size_t(pic.width()) * size_t(pic.height()));
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pic.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            mask[size_t(y) * size_t(pic.width()) + size_t(x)] = ink(line[x]);
    }
    const auto at = [&](int x, int y) { return mask[size_t(y) * size_t(pic.width()) + size_t(x)] != 0; };
    for (int y = r.top(); y + box.height() - 1 <= r.bottom(); ++y) {
        for (int x = r.left(); x + box.width() - 1 <= r.right(); ++x) {
            int wrong = 0;
            for (const QPoint& q : inked)
                if (!at(x + q.x(), y + q.y()) && ++wrong > allowed)
                    break;
            if (wrong > allowed)
                continue;
            for (const QPoint& q : blank)
                if (at(x + q.x(), y + q.y()) && ++wrong > allowed)
                    break;
            if (wrong <= allowed)
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

} // namespace e2e
