// Captions and labels as a user reads them on a 1920 x 1080 desktop, in
// Chinese and in English, in one run of the program per language: the
// instrument information's hint beside its status icon, the record list's
// captions and names, a short message box's title, the trend chart's caption
// over a first point at the top, and the chromaticity panel's labels.

#include "e2e_fixture.h"
#include "textfind.h"

#include <QFontMetrics>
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

struct Texts
{
    const char* lang;
    int index;
    QString hintEnd;
};

class CaptionsOnDesktop : public DesktopTest
{
protected:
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
        ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
        ASSERT_TRUE(WaitForClose(save->id));

        // Load all, then the main window: the haze trend's caption whole over
        // its first point, the chromaticity labels whole.
        // The focus is back on the save button: Load all is the third button
        // after it.
        ASSERT_TRUE(WaitUntil([&] { return desktop.ActiveWindow() == records->id; }));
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
