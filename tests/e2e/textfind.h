#pragma once
// Finding a text on a picture of the screen: the text is drawn here in the
// program's font, and its ink (dark pixels) is looked for in the picture.

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

#include <optional>

namespace e2e {

// Where text, drawn in font in a dark colour on a light ground, lies in
// picture (inside area when it is valid); nothing when it is not there.
std::optional<QPoint> FindText(const QImage& picture, const QString& text, const QFont& font,
                               const QRect& area = QRect());

} // namespace e2e
