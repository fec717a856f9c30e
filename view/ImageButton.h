#pragma once
// A push button that paints one image of an image list on a flat light
// background with a raised frame, sunken while the left button holds it down.

#include <QList>
#include <QPixmap>
#include <QPushButton>

class ImageButton : public QPushButton
{
    Q_OBJECT
public:
    explicit ImageButton(QWidget* parent = nullptr);

    // The list is not owned; null draws the background only.
    ImageButton& SetImageList(const QList<QPixmap>* images);
    ImageButton& SetImageIndex(int index);

    const QList<QPixmap>* m_pImageList = nullptr;
    int m_nImageIndex = 0;
    // 1 while the left button is held down on the button.
    int m_bPressed = 0;

    // The left and right arrows of the trend buttons (images 131 and 137),
    // 32 x 32.
    static QPixmap ArrowImage(bool right);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};
