// The L*a*b*, chromaticity and trend panels as the display server shows them
// on a 1920 x 1080 desktop, after a colour archive is opened and all its
// records loaded: a red standard and green samples, so that the current
// sample's Delta a* lies beyond the -100 of the largest scale.

#include "e2e_fixture.h"
#include "textfind.h"

#include <QFontMetrics>
#include <QPainter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace e2e {
namespace {

constexpr QRgb kPureRed = 0xFF0000, kLabelBlue = 0x0000FF, kMarkFill = 0xFFFFE1, kMarkFrame = 0xA0A0A4;



// The standard "Film A" red (a* far positive), the samples green (a* far
// negative), each a little lighter than the one before.
QByteArray RedAndGreenArchive()
{
    QJsonArray standards = QJsonDocument::fromJson(ColourArchive(3)).array();
    QJsonObject standard = standards[0].toObject();
    const auto spectrum = [](auto&& at) {
        QJsonArray a;
        for (int i = 0; i < 43; ++i)
            a.append(at(360.0 + 10.0 * i));
        return a;
    };
    const QJsonArray red = spectrum([](double l) { return 5.0 + 80.0 / (1.0 + std::exp(-(l - 600.0) / 15.0)); });
    standard[QStringLiteral("dataT4")] = red;
    standard[QStringLiteral("dataValues")] = red;
    QJsonArray samples = standard[QStringLiteral("sampleList")].toArray();
    for (int i = 0; i < samples.size(); ++i) {
        QJsonObject s = samples[i].toObject();
        const QJsonArray green = spectrum([i](double l) {
            return 3.0 + (60.0 + 2.0 * i) * std::exp(-std::pow((l - 530.0) / 35.0, 2.0));
        });
        s[QStringLiteral("dataT4")] = green;
        s[QStringLiteral("dataValues")] = green;
        samples[i] = s;
    }
    standard[QStringLiteral("sampleList")] = samples;
    standards[0] = standard;
    return QJsonDocument(standards).toJson(QJsonDocument::Compact);
}

// The panels' text colour.
constexpr QRgb kTextColour = 0x080810;

// A horizontal shade bar with its caption: each column's ground is its
// pixel at the bar's top, which the caption leaves free; the caption's
// pixels are the others. Those of them in another colour than the text's,
// and how many there are.
int OtherCaptionPixels(const QImage& picture, const QRect& bar, int* textPixels)
{
    int text = 0, other = 0;
    for (int x = bar.left(); x <= bar.right(); ++x) {
        const QRgb ground = picture.pixel(x, bar.top()) & 0xFFFFFF;
        for (int y = bar.top() + 1; y <= bar.bottom(); ++y) {
            const QRgb c = picture.pixel(x, y) & 0xFFFFFF;
            if (c == ground)
                continue;
            ++text;
            other += c != kTextColour;
        }
    }
    *textPixels = text;
    return other;
}

// The first column of ink of a text drawn at x 0 in a font.
int InkStart(const QString& text, const QFont& font)
{
    const QFontMetrics fm(font);
    QImage drawn(fm.horizontalAdvance(text) + 8, fm.height(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    {
        QPainter p(&drawn);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPoint(0, fm.ascent()), text);
    }
    for (int x = 0; x < drawn.width(); ++x)
        for (int y = 0; y < drawn.height(); ++y)
            if (qGray(drawn.pixel(x, y)) < 128)
                return x;
    return -1;
}

bool Dark(QRgb c) { return qGray(c) < 100; }

class PanelsOnDesktop : public DesktopTest
{
protected:
    void Run(int language, const QString& lang)
    {
        const QString archive = documentsPath() + QStringLiteral("/red-green.cpx");
        ASSERT_TRUE(WriteFile(archive, RedAndGreenArchive()));
        StartDesktop();
        StartInstrument(1286);
        StartProgram(ProgramOptions{language});
        WaitForHandshake();
        AnswerInstrumentInformation(false);
        OpenArchive(archive);
        if (HasFatalFailure())
            return;

        QImage main;
        ASSERT_TRUE(WaitUntil([&] {
            main = MainWindowPicture();
            return FindText(main, QStringLiteral("S3-I"), PanelFont(14)).has_value();
        }, 10000)) << "the panels do not show the last sample";
        KeepPicture(main, QStringLiteral("panels-") + lang);
        // The L*a*b* panel's square: its top side is the first row black
        // from x 30 to 180.
        int squareTop = -1;
        for (int y = 0; y < main.height() / 2 && squareTop < 0; ++y) {
            bool black = true;
            for (int x = 30; x <= 180 && black; ++x)
                black = (main.pixel(x, y) & 0xFFFFFF) == 0;
            if (black)
                squareTop = y;
        }
        ASSERT_GE(squareTop, 30) << "no L*a*b* panel";
        const QPoint lab(0, squareTop - 30), chroma(270, squareTop - 30);

        // L*a*b* panel (square 30..180 each way). The sample's point, its
        // Delta a* beyond -100, stands where its value puts it, left of the
        // square over the -a caption bar, with its whole filled square (9 by
        // 9 pixels inside the outline); nothing of it is held at the
        // square's edge.
        const QRect fill = BoundsOf(main, kPureRed, QRect(lab + QPoint(0, 30), QSize(30, 151)));
        EXPECT_EQ(fill.size(), QSize(9, 9)) << "the point left of the square is not drawn whole";
        EXPECT_EQ(CountPixels(main, kPureRed, QRect(lab + QPoint(31, 31), QSize(20, 149))), 0)
            << "a point at the square's left edge";
        // The captions in the panel's text colour, also the -b caption on its
        // blue bar.
        int textPixels = 0;
        const int other = OtherCaptionPixels(main, QRect(lab + QPoint(31, 184), QSize(148, 20)), &textPixels);
        EXPECT_GT(textPixels, 50) << "no caption under the square";
        EXPECT_EQ(other, 0) << "of the -b caption's " << textPixels << " pixels, these are in another colour";
        // The L* scale's numbers at x 242: "100" by the top tick.
        QFont numbers = PanelFont(13);
        numbers.setWeight(QFont::Weight(200));
        const auto hundred = FindText(main, QStringLiteral("100"), numbers, QRect(lab + QPoint(236, 15), QSize(34, 30)));
        ASSERT_TRUE(hundred) << "no 100 by the L* scale";
        EXPECT_NEAR(hundred->x() - lab.x() - InkStart(QStringLiteral("100"), numbers), 242, 1);

        // Chromaticity panel (diagram at 30, 10; "0.8" at 5, 25). The axis
        // name stands clear of "0.8": three blank rows between their inks.
        std::vector<bool> inked;
        for (int y = chroma.y(); y < chroma.y() + 45; ++y) {
            bool any = false;
            for (int x = chroma.x() + 18; x < chroma.x() + 30; ++x)
                any = any || Dark(main.pixel(x, y));
            inked.push_back(any);
        }
        const auto nameInk = std::find(inked.begin(), inked.end(), true);
        const auto gap = std::find(nameInk, inked.end(), false);
        const auto valueInk = std::find(gap, inked.end(), true);
        ASSERT_TRUE(valueInk != inked.end()) << "no \"y\" above \"0.8\"";
        EXPECT_GE(valueInk - gap, 3) << "\"y\" runs into \"0.8\"";
        // The names whole in the left-hand slots: the standard's in slot 1
        // (x 55, the panel's top line), the sample's in slot 2 (x 65, a line
        // below), and nothing blue over the diagram's right-hand half.
        const QRect chromaArea(chroma, QSize(250, 210));
        const auto standardName = FindText(main, QStringLiteral("Film A-I"), PanelFont(14), chromaArea);
        const auto sampleName = FindText(main, QStringLiteral("S3-I"), PanelFont(14), chromaArea);
        ASSERT_TRUE(standardName && sampleName) << "a name is not whole";
        EXPECT_NEAR(standardName->x() - chroma.x(), 55, 3);
        EXPECT_NEAR(sampleName->x() - chroma.x(), 65, 3);
        EXPECT_GE(sampleName->y() - standardName->y(), QFontMetrics(PanelFont(14)).height() - 2)
            << "the names stand on each other";
        EXPECT_EQ(CountPixels(main, kLabelBlue, QRect(chroma + QPoint(115, 10), QSize(75, 90))), 0)
            << "a name covers the diagram's right-hand grid";

        // Trend panel, at the bottom: the names under the axis in the panel's
        // font, the first point's value box padded and clear of the y-axis.
        const QRect trend(0, main.height() * 3 / 4, main.width() - 200, main.height() / 4);
        EXPECT_TRUE(FindText(main, QStringLiteral("S1"), ListFont(), trend)) << "the names are in another font";
        // The first box: the leftmost pale yellow, walked up, down and along
        // its middle row to its grey frame.
        const QRect marks = BoundsOf(main, kMarkFill, trend);
        ASSERT_TRUE(marks.isValid()) << "no value box";
        int row = -1;
        for (int y = marks.top(); y <= marks.bottom() && row < 0; ++y)
            if ((main.pixel(marks.left(), y) & 0xFFFFFF) == kMarkFill)
                row = y;
        int top = row, bottom = row;
        while ((main.pixel(marks.left(), top - 1) & 0xFFFFFF) != kMarkFrame)
            --top;
        while ((main.pixel(marks.left(), bottom + 1) & 0xFFFFFF) != kMarkFrame)
            ++bottom;
        const int middle = (top + bottom) / 2;
        int right = marks.left();
        while (right + 1 < main.width() && (main.pixel(right + 1, middle) & 0xFFFFFF) != kMarkFrame)
            ++right;
        const QRect inside(QPoint(marks.left(), top), QPoint(right, bottom));
        int axis = -1;
        for (int x = inside.left() - 2; x > trend.left() && axis < 0; --x)
            if ((main.pixel(x, middle) & 0xFFFFFF) == 0)
                axis = x;
        ASSERT_GE(axis, 0) << "no y-axis left of the first box";
        EXPECT_GE(inside.left() - 1 - axis, 3) << "the first box's frame is at " << inside.left() - 1
                                               << ", the y-axis at " << axis;
        int covered = 0;
        for (int y = top - 1; y <= bottom + 6; ++y)
            covered += (main.pixel(axis, y) & 0xFFFFFF) != 0;
        EXPECT_EQ(covered, 0) << "rows of the y-axis beside the first box are covered";
        QRect ink;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (Dark(main.pixel(x, y)))
                    ink |= QRect(x, y, 1, 1);
        ASSERT_TRUE(ink.isValid()) << "an empty value box";
        EXPECT_GE(ink.left() - inside.left(), 2) << "the value touches its box's left side";
        EXPECT_GE(inside.right() - ink.right(), 2) << "the value touches its box's right side";
        EXPECT_TRUE(ProgramRunning());
    }
};

TEST_F(PanelsOnDesktop, Chinese)
{
    Run(0, QStringLiteral("zh_CN"));
}

TEST_F(PanelsOnDesktop, English)
{
    Run(2, QStringLiteral("en"));
}

} // namespace
} // namespace e2e
