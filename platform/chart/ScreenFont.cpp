/*
 * Builds the unantialiased, pixel-sized fonts of the panels and charts, mapping an empty face,
 * "宋体" or "System" to an installed CJK family.
 */
#include "ScreenFont.h"

#include <QFontDatabase>
#include <QStringList>

QString ScreenCjkFamily()
{
    // Searched once per process: the first installed family in this list is kept, and if none is
    // found the name stays empty, so no family is set.
    static const QString family = [] {
        const QStringList have = QFontDatabase::families();
        for (const char* name : {"Noto Sans CJK SC", "Noto Serif CJK SC", "AR PL UMing CN",
                                 "WenQuanYi Zen Hei"}) {
            if (have.contains(QString::fromLatin1(name)))
                return QString::fromLatin1(name);
        }
        return QString();   // the application's default font
    }();
    return family;
}

QFont ScreenFont(const QString& face, int pixelHeight, int weight, bool underline)
{
    QFont font;
    const bool cjk = face.isEmpty() || face == QStringLiteral("宋体") || face == QStringLiteral("System");
    const QString family = cjk ? ScreenCjkFamily() : face;
    if (!family.isEmpty())
        font.setFamilies({family});
    font.setPixelSize(pixelHeight > 0 ? pixelHeight : 12);
    if (weight > 0)
        font.setWeight(QFont::Weight(qBound(1, weight, 1000)));
    font.setUnderline(underline);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}
