// Files as a user opens and saves them: Ctrl+O and Ctrl+S, the toolkit's file
// dialog with a typed name, the program's questions and messages.

#include "e2e_fixture.h"
#include "textfind.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QTranslator>

namespace e2e {
namespace {

// A colour archive as the program writes it: a standard with haze and total
// transmittance measured on the instrument (79.58 / 20.29 and the samples'
// own) and spectra, and samples.
QByteArray ColourArchive(int samples)
{
    const sim::Spectrum white = sim::WhiteTile(), red = sim::RedSample(), blue = sim::BlueSample();
    const auto spectrum = [](const sim::Spectrum& s) {
        QJsonArray a;
        for (float v : s)
            a.append(double(v));
        return a;
    };
    const auto record = [&](const QString& name, const sim::Spectrum& s, double haze, double trans, int id) {
        QJsonObject o;
        o[QStringLiteral("clarity")] = 98.5;
        o[QStringLiteral("dataT1")] = spectrum(white);
        o[QStringLiteral("dataT3")] = spectrum(white);
        o[QStringLiteral("dataT4")] = spectrum(s);
        o[QStringLiteral("dataValues")] = spectrum(s);
        o[QStringLiteral("haze")] = QString::number(haze, 'f', 6);
        o[QStringLiteral("isHazeData")] = true;
        o[QStringLiteral("m_dataType")] = 0;
        o[QStringLiteral("name")] = name;
        o[QStringLiteral("passValue")] = QString::number(trans, 'f', 6);
        o[QStringLiteral("standardId")] = id;
        o[QStringLiteral("uuid")] = QStringLiteral("{6B29FC40-CA47-1067-B31D-00DD010662D%1}").arg(id % 10);
        return o;
    };
    QJsonObject standard = record(QStringLiteral("Film A"), blue, 79.58, 20.29, 0);
    QJsonArray list;
    for (int i = 0; i < samples; ++i)
        list.append(record(QStringLiteral("S%1").arg(i + 1), red, 61.25 + i, 33.75, 1));
    standard[QStringLiteral("sampleList")] = list;
    return QJsonDocument(QJsonArray{standard}).toJson(QJsonDocument::Compact);
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The toolkit's own text in Simplified Chinese, as its translation gives it.
QString ToolkitChinese(const char* context, const char* text)
{
    QTranslator t;
    if (!t.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return QString();
    return t.translate(context, text);
}

// The result list's cell font.
QFont ListFont()
{
    QFont f(QStringLiteral("AR PL UMing CN"));
    f.setPixelSize(15);
    return f;
}

class FilesOnDesktop : public DesktopTest
{
protected:
    // Ctrl+O, the path typed into the file dialog, Enter; then every record
    // of the file loaded from the record list.
    void OpenArchive(const QString& path, QString* dialogTitle = nullptr)
    {
        ASSERT_TRUE(desktop.Key(QStringLiteral("ctrl+o")));
        const auto files = WaitForDialog();
        ASSERT_TRUE(files) << "no file dialog after Ctrl+O";
        if (dialogTitle)
            *dialogTitle = files->title;
        ASSERT_TRUE(desktop.Type(path));
        ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
        ASSERT_TRUE(WaitForClose(files->id)) << "the file dialog stays";
        const auto records = WaitForDialog();
        ASSERT_TRUE(records) << "no record list";
        // The last button of the record list loads every record.
        ASSERT_TRUE(desktop.Key({QStringLiteral("shift+Tab"), QStringLiteral("space")}));
        ASSERT_TRUE(WaitForClose(records->id)) << "the record list stays";
    }
};

TEST_F(FilesOnDesktop, AnArchiveOpenedWithoutCalibrationShowsItsStoredHazeInAChineseFileDialog)
{
    const QString archive = documentsPath() + QStringLiteral("/film.cpx");
    ASSERT_TRUE(WriteFile(archive, ColourArchive(2)));
    StartDesktop();
    StartInstrument(1286);
    StartProgram();
    WaitForHandshake();

    QString title;
    OpenArchive(archive, &title);
    if (HasFatalFailure())
        return;
    // The toolkit's dialog speaks the program's language.
    const QString open = ToolkitChinese("QFileDialog", "Open");
    ASSERT_FALSE(open.isEmpty() || open == u"Open") << "no Chinese translation of the toolkit installed";
    EXPECT_EQ(title, open);

    QImage shown;
    const bool found = WaitUntil([&] {
        shown = MainWindowPicture();
        return FindText(shown, QStringLiteral("79.58"), ListFont()) && FindText(shown, QStringLiteral("20.29"), ListFont());
    }, 10000);
    KeepPicture(shown, QStringLiteral("archive-opened"));
    EXPECT_TRUE(found) << "the stored Haze 79.58 / Total Trans 20.29 are not shown";
    EXPECT_FALSE(FindText(shown, QStringLiteral("100.00"), ListFont())) << "haze from a missing reference";
}

} // namespace
} // namespace e2e
