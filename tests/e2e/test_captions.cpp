// Captions and labels as a user reads them on a 1920 x 1080 desktop, in
// Chinese and in English, in one run of the program per language: the
// instrument information's hint beside its status icon, the record list's
// captions and names, a short message box's title, the trend chart's caption
// over a first point at the top, and the chromaticity panel's labels; in
// English, the titles of the new-standard and print-content dialogs in their
// title bars and the standard database's column headings, each whole.

#include "e2e_fixture.h"
#include "textfind.h"

#include <QFontMetrics>
#include <QPainter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace e2e {
namespace {


// The colour archive with the samples' haze falling, so that the first
// sample's point stands at the top of the haze trend.
QByteArray FallingHazeArchive()
{
    QJsonArray standards = QJsonDocument::fromJson(ColourArchive(3)).array();
    QJsonObject standard = standards[0].toObject();
    QJsonArray samples = standard[QStringLiteral("sampleList")].toArray();
    for (int i = 0; i < samples.size(); ++i) {
        QJsonObject s = samples[i].toObject();
        s[QStringLiteral("haze")] = QString::number(70.0 - 4.0 * i, 'f', 6);
        samples[i] = s;
    }
    standard[QStringLiteral("sampleList")] = samples;
    standards[0] = standard;
    return QJsonDocument(standards).toJson(QJsonDocument::Compact);
}

// The window manager's title font (openbox's default theme: sans 8 bold, 11
// pixels on the virtual display).
QFont TitleFont()
{
    QFont f(QStringLiteral("Sans"));
    f.setPixelSize(11);
    f.setBold(true);
    return f;
}

// Whether a list's column heading shows whole in a picture: the heading is
// found in the list font, and the lines that part the header's sections
// (columns darker than the header's ground in the rows just above and below
// the text) lie outside it on both sides. A heading cut at its section's
// edge ("Test Standarc") still matches the text finder's tolerance, but its
// section's right-hand line crosses it.
bool HeadingWhole(const QImage& picture, const QString& text)
{
    const auto at = FindText(picture, text, ListFont());
    if (!at)
        return false;
    const QRect ink = QFontMetrics(ListFont()).tightBoundingRect(text);
    const int above = at->y() - 2, below = at->y() + ink.height() + 1;
    if (above < 0 || below >= picture.height())
        return false;
    const auto line = [&](int x) {
        if (x < 0 || x >= picture.width())
            return true;
        for (int y : {above, below}) {
            const int ground = std::max(qGray(picture.pixel(std::max(0, x - 3), y)),
                                        qGray(picture.pixel(std::min(picture.width() - 1, x + 3), y)));
            if (qGray(picture.pixel(x, y)) > ground - 0x18)
                return false;
        }
        return true;
    };
    const int middle = at->x() + ink.width() / 2;
    int left = middle, right = middle;
    while (!line(left))
        --left;
    while (!line(right))
        ++right;
    return left < at->x() && right >= at->x() + ink.width();
}

// Whether a picture (dark text on a light ground) shows text whole in
// font: its first three characters are found with the text finder, and then
// each further character, one by one, just after the one before on the same
// line. A character matches where nearly all of its ink, as the toolkit draws
// it, meets ink of the picture within a pixel, and nearly all of the
// picture's ink in its box lies within a pixel of its own: another program's
// renderer places and shades glyphs a pixel apart here and there, and a long
// text drifts from the toolkit's layout, so no whole-text pattern matches it.
bool TextFollows(const QImage& picture, const QString& text, const QFont& font)
{
    const auto inked = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < picture.width() && y < picture.height() && qGray(picture.pixel(x, y)) < 128;
    };
    const auto near = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (inked(x + dx, y + dy))
                    return true;
        return false;
    };
    const QFontMetrics fm(font);
    const QString start = text.left(3);
    const auto first = FindText(picture, start, font);
    if (!first)
        return false;
    // The pen: where the next character's ink box may begin, and the baseline.
    const QRect startInk = fm.tightBoundingRect(start);
    int pen = first->x() + startInk.width();
    const int baseline = first->y() - startInk.top();
    for (int i = int(start.size()); i < text.size(); ++i) {
        const QString ch = text.mid(i, 1);
        if (ch == QLatin1String(" ")) {
            pen += fm.horizontalAdvance(ch) - 1;
            continue;
        }
        // The character's ink as the toolkit draws it.
        const QRect box = fm.tightBoundingRect(ch);
        QImage drawn(box.width() + 8, box.height() + 8, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        {
            QPainter p(&drawn);
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(QPointF(4 - box.left(), 4 - box.top()), ch);
        }
        std::vector<QPoint> ink;
        QRect inkBox;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (qGray(drawn.pixel(x, y)) < 128) {
                    ink.emplace_back(x, y);
                    inkBox |= QRect(x, y, 1, 1);
                }
        for (QPoint& q : ink)
            q -= inkBox.topLeft();
        const int top = baseline + box.top() + (inkBox.top() - 4);
        bool found = false;
        for (int x = pen - 2; x <= pen + 6 && !found; ++x)
            for (int y = top - 1; y <= top + 1 && !found; ++y) {
                int met = 0, stray = 0;
                for (const QPoint& q : ink)
                    met += near(x + q.x(), y + q.y());
                for (int py = y; py < y + inkBox.height(); ++py)
                    for (int px = x; px < x + inkBox.width(); ++px)
                        if (inked(px, py)) {
                            bool own = false;
                            for (const QPoint& q : ink)
                                own = own || (std::abs(x + q.x() - px) <= 1 && std::abs(y + q.y() - py) <= 1);
                            stray += !own;
                        }
                if (met * 10 >= int(ink.size()) * 7 && stray * 5 <= int(ink.size())) {
                    found = true;
                    pen = x + inkBox.width();
                }
            }
        if (!found)
            return false;
    }
    return true;
}

struct Texts
{
    const char* lang;
    int index;
    QString hintEnd;
};

class CaptionsOnDesktop : public DesktopTest
{
protected:
    // Whether a window's title bar shows its title whole. The bar (the frame
    // above the client area) with its white text made dark and the rest light
    // holds the title's first word in the title font, and after it every
    // further character where the one before ends (see TextFollows). A title
    // cut to fit ("New Stan…strument") has an ellipsis where its middle
    // characters belong. The bar's picture is kept.
    bool TitleShownWhole(const Window& w, const QString& pictureName) const
    {
        const QRect frame = desktop.FrameGeometry(w.id), client = desktop.ClientGeometry(w.id);
        QImage bar;
        const bool whole = WaitUntil([&] {
            bar = desktop.Grab(QRect(frame.topLeft(), QPoint(frame.right(), client.top() - 1)))
                      .convertToFormat(QImage::Format_RGB32);
            QImage text = bar;
            for (int y = 0; y < text.height(); ++y)
                for (int x = 0; x < text.width(); ++x) {
                    const QRgb c = text.pixel(x, y);
                    text.setPixel(x, y, std::min({qRed(c), qGreen(c), qBlue(c)}) > 190 ? qRgb(0, 0, 0)
                                                                                          : qRgb(255, 255, 255));
                }
            return TextFollows(text, w.title, TitleFont());
        }, 5000);
        KeepPicture(bar, pictureName);
        return whole;
    }

    void Run(const Texts& t)
    {
        const QString archive = documentsPath() + QStringLiteral("/film.cpx");
        ASSERT_TRUE(WriteFile(archive, FallingHazeArchive()));
        StartDesktop();
        StartInstrument(1286);
        StartProgram(ProgramOptions{t.index});
        WaitForHandshake();
        const QString lang = QString::fromLatin1(t.lang);

        // The instrument information: the hint's last words whole, not under
        // the status icon (a word; a longer Latin text is not matched pixel
        // for pixel).
        const auto info = WaitForDialog();
        ASSERT_TRUE(info) << "no instrument information" << DescribeWindows();
        QImage picture;
        const bool hintWhole = WaitUntil([&] {
            picture = desktop.Grab(desktop.ClientGeometry(info->id));
            return FindText(picture, t.hintEnd, ListFont()).has_value();
        }, 5000);
        KeepPicture(desktop.Grab(desktop.FrameGeometry(info->id)), QStringLiteral("info-") + lang);
        EXPECT_TRUE(hintWhole) << "the hint's end is covered or wrapped";
        ASSERT_TRUE(desktop.Key({QStringLiteral("Tab"), QStringLiteral("space")}));
        ASSERT_TRUE(WaitForClose(info->id));

        // The record list of the archive, its standard chosen: every caption
        // and the standard's name whole.
        ASSERT_TRUE(WaitForMainWindowFocus());
        ASSERT_TRUE(desktop.Key(QStringLiteral("ctrl+o")));
        const auto files = WaitForDialog();
        ASSERT_TRUE(files) << "no file dialog" << DescribeWindows();
        ASSERT_TRUE(desktop.Type(archive));
        ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
        ASSERT_TRUE(WaitForClose(files->id));
        const auto records = WaitForDialog();
        ASSERT_TRUE(records) << "no record list" << DescribeWindows();
        const QRect recordsArea = desktop.ClientGeometry(records->id);
        ASSERT_TRUE(WaitUntil([&] {
            return FindText(desktop.Grab(recordsArea), QStringLiteral("Film A"), ListFont()).has_value();
        })) << "the record list shows no standard";
        ASSERT_TRUE(desktop.Key(QStringLiteral("Down")));
        const bool listed = WaitUntil([&] {
            picture = desktop.Grab(recordsArea);
            return FindText(picture, QStringLiteral("S3"), ListFont()).has_value();
        }, 5000);
        KeepPicture(picture, QStringLiteral("record-list-") + lang);
        ASSERT_TRUE(listed) << "choosing the standard lists no samples";
        // Save file (the first of the buttons, four back from the list of
        // standards) with no path chosen: a short message whose title bar
        // still shows its title (the program's name) whole.
        ASSERT_TRUE(desktop.Key({QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"),
                                 QStringLiteral("shift+Tab"), QStringLiteral("space")}));
        const auto save = WaitForDialog({records->id});
        ASSERT_TRUE(save) << "no save dialog" << DescribeWindows();
        ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
        const auto box = WaitForDialog({records->id, save->id});
        ASSERT_TRUE(box) << "no message about the path" << DescribeWindows();
        const QRect frame = desktop.FrameGeometry(box->id);
        KeepPicture(desktop.Grab(frame.adjusted(-10, -10, 10, 10)), QStringLiteral("no-path-box-") + lang);
        QFont bold = ListFont();
        bold.setBold(true);
        EXPECT_GE(frame.width(), QFontMetrics(bold).horizontalAdvance(box->title) + 100)
            << "the box " << frame.width() << " pixels wide cuts its title " << box->title.toStdString();
        ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
        ASSERT_TRUE(WaitForClose(box->id));
        ASSERT_TRUE(WaitForFocus(save->id)) << "the save dialog does not get the focus back" << DescribeWindows();
        ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
        ASSERT_TRUE(WaitForClose(save->id));

        // Load all, then the main window: the haze trend's caption whole over
        // its first point, the chromaticity labels whole.
        // The focus is back on the save button: Load all is the third button
        // after it.
        ASSERT_TRUE(WaitForFocus(records->id));
        ASSERT_TRUE(desktop.Key({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"),
                                 QStringLiteral("space"), QStringLiteral("Escape")}));
        ASSERT_TRUE(WaitForClose(records->id));
        QImage main;
        const bool shown = WaitUntil([&] {
            main = MainWindowPicture();
            return FindText(main, QStringLiteral("S3-I"), PanelFont(14)).has_value();
        }, 10000);
        KeepPicture(main, QStringLiteral("main-") + lang);
        EXPECT_TRUE(shown) << "the chromaticity label of the sample is not whole";
        EXPECT_TRUE(FindText(main, QStringLiteral("Film A-I"), PanelFont(14))) << "the standard's label";
        // The trend's texts are in the panel's font, the program's own.
        EXPECT_TRUE(FindText(main, QStringLiteral("DHaze:"), ListFont())) << "the trend's caption is covered";
        EXPECT_TRUE(ProgramRunning());
    }
};

// In English, as a user opens them: the new-standard dialog (Transfer, its
// second item) and the print-content dialog (Ctrl+P, the graphics report)
// show their titles whole, and the standard database (its menu's first item)
// its column headings.
TEST_F(CaptionsOnDesktop, EnglishTitlesAndHeadingsWhole)
{
    const QString archive = documentsPath() + QStringLiteral("/film.cpx");
    ASSERT_TRUE(WriteFile(archive, ColourArchive(3)));
    StartDesktop();
    StartInstrument(1286);
    ProgramOptions english;
    english.language = 2;
    StartProgram(english);
    WaitForHandshake();
    AnswerInstrumentInformation(false);
    if (HasFatalFailure())
        return;

    ASSERT_TRUE(WaitForMainWindowFocus());
    ASSERT_TRUE(desktop.Key({QStringLiteral("alt+t"), QStringLiteral("Down"), QStringLiteral("Return")}));
    const auto newStandard = WaitForDialog();
    ASSERT_TRUE(newStandard) << "no new-standard dialog" << DescribeWindows();
    EXPECT_EQ(newStandard->title, QStringLiteral("New Standard to Instrument"));
    EXPECT_TRUE(TitleShownWhole(*newStandard, QStringLiteral("new-standard-title-en")))
        << "the title bar cuts \"" << newStandard->title.toStdString() << "\"";
    ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
    ASSERT_TRUE(WaitForClose(newStandard->id));

    ASSERT_TRUE(WaitForMainWindowFocus());
    ASSERT_TRUE(desktop.Key({QStringLiteral("alt+d"), QStringLiteral("Return")}));
    const auto database = WaitForDialog();
    ASSERT_TRUE(database) << "no standard database" << DescribeWindows();
    const QStringList headings = {QStringLiteral("Name"), QStringLiteral("Remark"), QStringLiteral("Illuminant"),
                                  QStringLiteral("Test Standard")};
    QImage picture;
    QString cut;
    WaitUntil([&] {
        picture = desktop.Grab(desktop.ClientGeometry(database->id));
        cut.clear();
        for (const QString& heading : headings)
            if (!HeadingWhole(picture, heading))
                cut = heading;
        return cut.isEmpty();
    }, 5000);
    KeepPicture(picture, QStringLiteral("stddb-headings-en"));
    EXPECT_TRUE(cut.isEmpty()) << "the column heading \"" << cut.toStdString() << "\" is cut";
    ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
    ASSERT_TRUE(WaitForClose(database->id));

    OpenArchive(archive);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitForMainWindowFocus());
    ASSERT_TRUE(desktop.Key(QStringLiteral("ctrl+p")));
    const auto choice = WaitForDialog();
    ASSERT_TRUE(choice) << "no print dialog" << DescribeWindows();
    ASSERT_TRUE(desktop.Key({QStringLiteral("Down"), QStringLiteral("Return")}));
    ASSERT_TRUE(WaitForClose(choice->id));
    const auto content = WaitForDialog();
    ASSERT_TRUE(content) << "no print-content dialog" << DescribeWindows();
    EXPECT_EQ(content->title, QStringLiteral("Graphics and Text Print Settings"));
    EXPECT_TRUE(TitleShownWhole(*content, QStringLiteral("print-content-title-en")))
        << "the title bar cuts \"" << content->title.toStdString() << "\"";
    ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
    ASSERT_TRUE(WaitForClose(content->id));
    EXPECT_TRUE(ProgramRunning());
}

TEST_F(CaptionsOnDesktop, Chinese)
{
    Run({"zh_CN", 0, QStringLiteral("盖子盖上)")});
}

TEST_F(CaptionsOnDesktop, English)
{
    Run({"en", 2, QStringLiteral("its")});
}

} // namespace
} // namespace e2e
