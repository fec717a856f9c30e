/*
 * Frames the enabled tool button under the mouse and repaints on every mouse or hover change, so
 * the frame follows the cursor and vanishes when it leaves.
 */
#include "XPBar.h"

#include <QCursor>
#include <QEvent>
#include <QPainter>
#include <QToolButton>

CXPBar::CXPBar(QWidget* parent) : QToolBar(parent)
{
    // Mouse tracking delivers MouseMove without a pressed button, which event() needs in order to
    // repaint as the cursor moves.
    setMouseTracking(true);
    ApplyTextColour();
}

void CXPBar::ApplyTextColour()
{
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, m_crText);
    p.setColor(QPalette::WindowText, m_crText);
    setPalette(p);
}

QToolButton* CXPBar::HotButton(const QPoint& globalCursor) const
{
    const QPoint local = mapFromGlobal(globalCursor);
    if (!rect().contains(local))
        return nullptr;
    // childAt may return a widget inside a button, so the walk climbs parents until it finds a
    // button or reaches this toolbar.
    for (QWidget* w = childAt(local); w; w = w->parentWidget()) {
        if (w == this)
            break;
        if (auto* button = qobject_cast<QToolButton*>(w))
            return button->isEnabled() ? button : nullptr;
    }
    return nullptr;
}

void CXPBar::paintEvent(QPaintEvent* event)
{
    QToolBar::paintEvent(event);
    if (QToolButton* hot = HotButton(QCursor::pos())) {
        QPainter painter(this);
        painter.setPen(QPen(m_crHotBorder, 1));
        painter.setBrush(m_crHotFill);
        // The -1 keeps the one-pixel pen inside the button's rectangle.
        painter.drawRect(hot->geometry().adjusted(0, 0, -1, -1));
    }
}

bool CXPBar::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
    case QEvent::Leave:
    case QEvent::MouseMove:
        update();
        break;
    default:
        break;
    }
    return QToolBar::event(event);
}
