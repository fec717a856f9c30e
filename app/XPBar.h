#pragma once
// A toolbar that frames the button under the mouse in its own colours: a
// one-pixel border and a fill behind the hot button, only while the cursor
// is over the toolbar. The button texts take m_crText.

#include <QColor>
#include <QToolBar>

class QToolButton;

class CXPBar : public QToolBar
{
    Q_OBJECT
public:
    explicit CXPBar(QWidget* parent = nullptr);

    QColor m_crText = QColor(0, 0, 255);
    QColor m_crHotFill = QColor(193, 210, 238);
    QColor m_crHotBorder = QColor(49, 106, 197);

    // The enabled button under a cursor position (global), null when the
    // cursor is off the toolbar or over no button.
    QToolButton* HotButton(const QPoint& globalCursor) const;
    void ApplyTextColour();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};
