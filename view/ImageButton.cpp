/*
 * A push button that paints itself: a flat background, an optional image from a pixmap list it
 * points to, Windows-style 3-D edges and a caption. The list is not copied, so it must stay alive
 * for as long as the button paints from it. m_bPressed follows the left mouse button from press to
 * release and drives the sunken look. The base QPushButton still handles clicks and its own down
 * state.
 */
#include "ImageButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// A Windows-style 3-D edge: two lines on each side, light at the top and
// left of a raised edge, dark at its bottom and right; inverted when sunken.
void drawEdge(QPainter& p, const QRect& r, bool raised)
{
    const QColor outerLight(227, 227, 227), innerLight(255, 255, 255);
    const QColor outerDark(105, 105, 105), innerDark(160, 160, 160);
    const auto frame = [&p](const QRect& q, const QColor& topLeft, const QColor& bottomRight) {
        p.setPen(topLeft);
        p.drawLine(q.topLeft(), q.topRight());
        p.drawLine(q.topLeft(), q.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(q.bottomLeft(), q.bottomRight());
        p.drawLine(q.topRight(), q.bottomRight());
    };
    if (raised) {
        frame(r, outerLight, outerDark);
        frame(r.adjusted(1, 1, -1, -1), innerLight, innerDark);
    } else {
        frame(r, outerDark, outerLight);
        frame(r.adjusted(1, 1, -1, -1), innerDark, innerLight);
    }
}

void draw3dRect(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

void drawFocusRect(QPainter& p, const QRect& r)
{
    p.setPen(QPen(Qt::black, 1, Qt::DashDotDotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

} // namespace

ImageButton::ImageButton(QWidget* parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

ImageButton& ImageButton::SetImageList(const QList<QPixmap>* images)
{
    m_pImageList = images;
    update();
    return *this;
}

ImageButton& ImageButton::SetImageIndex(int index)
{
    m_nImageIndex = index;
    update();
    return *this;
}

QPixmap ImageButton::ArrowImage(bool right)
{
    // Draws a filled triangle on a transparent 32x32 pixmap, pointing right or left, for use as an
    // entry of the image list.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    if (right) {
        path.moveTo(10, 6);
        path.lineTo(24, 16);
        path.lineTo(10, 26);
    } else {
        path.moveTo(22, 6);
        path.lineTo(8, 16);
        path.lineTo(22, 26);
    }
    path.closeSubpath();
    p.fillPath(path, QColor(40, 90, 160));
    p.setPen(QPen(QColor(20, 50, 100), 1.2));
    p.drawPath(path);
    return pm;
}

void ImageButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect client = rect();
    p.fillRect(client, QColor(226, 213, 206));
    if (!m_pImageList)
        return;

    // An index outside the list, including a negative one, draws no image, but the frame and
    // caption are still drawn.
    if (m_nImageIndex >= 0 && m_nImageIndex < m_pImageList->size()) {
        const QPixmap& image = (*m_pImageList)[m_nImageIndex];
        // deviceIndependentSize keeps a high-DPI pixmap at its logical size: 64x64 pixels at ratio
        // 2 are placed as 32x32.
        const QSize size = image.deviceIndependentSize().toSize();
        // The image sits 9 pixels from the left, centred vertically: in a 40-pixel button a
        // 32-pixel image starts at y 4.
        p.drawPixmap(9, (client.height() - size.height()) / 2, image);
    }

    // Down or focused: a dashed focus rectangle inside, the raised edge, then a dark outline drawn
    // over the outermost line.
    if (isDown() || hasFocus()) {
        drawFocusRect(p, client.adjusted(2, 2, -2, -2));
        drawEdge(p, client, true);
        draw3dRect(p, client, QColor(51, 51, 51), Qt::black);
    } else {
        p.setPen(QPen(QColor(192, 192, 192), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(client.adjusted(0, 0, -1, -1));
        drawEdge(p, client, true);
    }
    // This is drawn after the state frames, so while the left button is held the sunken edge
    // replaces the raised one.
    if (m_bPressed == 1) {
        drawFocusRect(p, client);
        drawEdge(p, client, false);
        draw3dRect(p, client, QColor(51, 51, 51), Qt::black);
    }

    const QString caption = text();
    if (!caption.isEmpty()) {
        p.setPen(palette().color(QPalette::ButtonText));
        // The caption is centred vertically in the part below the top 20 pixels, starting 10
        // pixels from the left.
        p.drawText(client.adjusted(10, 20, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   caption);
    }
}

void ImageButton::mousePressEvent(QMouseEvent* event)
{
    // The flag is set before the base handler runs, so the repaint that follows shows the sunken
    // edge.
    if (event->button() == Qt::LeftButton)
        m_bPressed = 1;
    QPushButton::mousePressEvent(event);
}

void ImageButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_bPressed = 0;
    QPushButton::mouseReleaseEvent(event);
}

void ImageButton::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging out of the button drops the sunken look at once. Moving back in does not restore
    // it, since only a new press sets m_bPressed.
    if (m_bPressed && !rect().contains(event->position().toPoint())) {
        m_bPressed = 0;
        update();
    }
    QPushButton::mouseMoveEvent(event);
}
