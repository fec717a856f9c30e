// A .cpx of a type 1286 whose transmittance fitting table made its values
// (the spectra give 81.63 % and 61.22 %, the file holds 81.26 % and
// 62.38 %), opened with no instrument and every record loaded from the
// record list: the result list shows the transmittance the file holds,
// under an ASTM and under an ISO document.
//
// With the illuminant/observer sets A/2°, C/2° and D65/2° each record shows
// three rows: a colour .cpx holds the transmittance of set 1's illuminant
// only, and the rows of the others show what the record's spectra give,
// with the instrument and without; a record without haze values shows Y
// of its first spectrum in each row.

#include "../colour_cpx_text.h"
#include "e2e_fixture.h"
#include "textfind.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace e2e {
namespace {

class CpxWithoutInstrumentOnDesktop : public DesktopTest
{
protected:
    // The file as the program writes it under ASTM with illuminant A:
    // "haze" and "passValue" those of A.
    static QByteArray FittedFile()
    {
        const auto flat = [](double v) {
            QJsonArray a;
            for (int i = 0; i < 43; ++i)
                a.append(v);
            return a;
        };
        const auto record = [&](const QString& name, double t2, double t4, const char* haze, const char* trans) {
            QJsonObject o;
            o[QStringLiteral("clarity")] = 0.0;
            o[QStringLiteral("dataT1")] = flat(100.0);
            o[QStringLiteral("dataT3")] = flat(1.0);
            o[QStringLiteral("dataT4")] = flat(t4);
            o[QStringLiteral("dataValues")] = flat(t2);
            o[QStringLiteral("haze")] = QString::fromLatin1(haze);
            o[QStringLiteral("isHazeData")] = true;
            o[QStringLiteral("m_dataType")] = 0;
            o[QStringLiteral("name")] = name;
            o[QStringLiteral("passValue")] = QString::fromLatin1(trans);
            o[QStringLiteral("standardId")] = 0;
            return o;
        };
        QJsonObject standard = record(QStringLiteral("Film A"), 81.63, 2.5, "2.062600", "81.260000");
        standard[QStringLiteral("sampleList")] =
            QJsonArray{record(QStringLiteral("A-S1"), 61.22, 3.0, "3.900400", "62.380000")};
        return QJsonDocument(QJsonArray{standard}).toJson(QJsonDocument::Compact);
    }

    // The program started with no instrument under the test standard,
    // the file opened and every record loaded.
    void OpenWithoutInstrument(int standard)
    {
        const QString cpx = documentsPath() + QStringLiteral("/m.cpx");
        ASSERT_TRUE(WriteFile(cpx, FittedFile()));
        StartDesktop();
        StartProgram({.withInstrument = false, .hazeStandard = standard});
        if (HasFatalFailure())
            return;
        OpenArchive(cpx);
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(WaitForTexts(mainWindow.id, {QStringLiteral("81.26"), QStringLiteral("62.38")},
                                 QStringLiteral("cpx-without-instrument-%1").arg(standard)))
            << "the list does not show the transmittance of the file";
        const QImage shown = MainWindowPicture();
        EXPECT_FALSE(FindText(shown, QStringLiteral("81.63"), ListFont())) << "the standard's computed again";
        EXPECT_FALSE(FindText(shown, QStringLiteral("61.22"), ListFont())) << "the sample's computed again";
        EXPECT_TRUE(Dialogs().empty()) << DescribeWindows();
    }
};

TEST_F(CpxWithoutInstrumentOnDesktop, UnderAstmTheListShowsTheTransmittanceTheFileHolds)
{
    OpenWithoutInstrument(0);
}

TEST_F(CpxWithoutInstrumentOnDesktop, UnderIsoTheListShowsTheTransmittanceTheFileHolds)
{
    OpenWithoutInstrument(1);
}

class CpxPerIlluminantOnDesktop : public DesktopTest
{
protected:
    // The red film (colour_cpx_text.h) as the program writes it measured
    // with A in set 1: the standard with haze values, its "haze" and
    // "passValue" A's; the sample the same film without haze values.
    static QByteArray FilmFile()
    {
        colourcpx::ColourObject standard;
        standard.name = "Film A";
        standard.haze = 6.56f;
        standard.passValue = 27.973820f;
        colourcpx::ColourObject sample = standard;
        sample.name = "Film B";
        sample.isHazeData = false;
        sample.haze = 0.0f;
        return colourcpx::FileText(standard, {sample});
    }

    // The program started with the three sets and the columns L*, Haze and
    // Total Tran, linked to a type 1286 or without an instrument, the file
    // opened and every record loaded.
    void OpenFilm(bool withInstrument)
    {
        const QString cpx = documentsPath() + QStringLiteral("/m.cpx");
        ASSERT_TRUE(WriteFile(cpx, FilmFile()));
        StartDesktop();
        if (withInstrument)
            StartInstrument(1286);
        StartProgram({.withInstrument = withInstrument,
                      .colourColumns = {QStringLiteral("L*"), QStringLiteral("Haze"), QStringLiteral("Total Tran")},
                      .setupKeys = {QStringLiteral("m_nGyType=0"), QStringLiteral("Degree_mode=1"),
                                    QStringLiteral("datastyle2=1"), QStringLiteral("m_nGyType2=1"),
                                    QStringLiteral("Degree_mode2=1"), QStringLiteral("datastyle3=1"),
                                    QStringLiteral("m_nGyType3=4"), QStringLiteral("Degree_mode3=1")}});
        if (HasFatalFailure())
            return;
        if (withInstrument) {
            WaitForHandshake();
            AnswerInstrumentInformation(false);
            if (HasFatalFailure())
                return;
        }
        OpenArchive(cpx);
        if (HasFatalFailure())
            return;
        struct Row {
            const char *name, *set, *trans;
        } const rows[] = {
            {"Film A", "A/2°", "27.97"}, {"Film A", "C/2°", "20.66"}, {"Film A", "D65/2°", "20.36"},
            {"Film B", "A/2°", "27.69"}, {"Film B", "C/2°", "20.46"}, {"Film B", "D65/2°", "20.16"},
        };
        QStringList all;
        for (const Row& r : rows)
            all << QString::fromUtf8(r.trans);
        const QString picture = QStringLiteral("cpx-per-illuminant-%1").arg(withInstrument ? "linked" : "alone");
        EXPECT_TRUE(WaitForTexts(mainWindow.id, all, picture)) << "the list does not show each transmittance";
        const QImage shown = MainWindowPicture();
        for (const Row& r : rows) {
            const QString trans = QString::fromUtf8(r.trans);
            const auto at = FindText(shown, trans, ListFont());
            if (!at) {
                ADD_FAILURE() << r.trans << " is not shown (" << r.name << ", " << r.set << ")";
                continue;
            }
            // The row the value stands in: its name and its set left of it.
            const QRect row(0, at->y() - 8, at->x(), 24);
            EXPECT_TRUE(FindText(shown, QString::fromUtf8(r.name), ListFont(), row))
                << r.trans << " is not in a row of " << r.name;
            EXPECT_TRUE(FindText(shown, QString::fromUtf8(r.set), ListFont(), row))
                << r.trans << " is not in the " << r.set << " row";
        }
        if (!withInstrument) {
            // The file's one haze in every row of the standard.
            EXPECT_FALSE(FindText(shown, QStringLiteral("7.33"), ListFont())) << "C's haze computed again";
            EXPECT_FALSE(FindText(shown, QStringLiteral("7.37"), ListFont())) << "D65's haze computed again";
        }
        EXPECT_TRUE(Dialogs().empty()) << DescribeWindows();
    }
};

TEST_F(CpxPerIlluminantOnDesktop, WithoutTheInstrumentEachRowShowsItsIlluminantsTransmittance)
{
    OpenFilm(false);
}

TEST_F(CpxPerIlluminantOnDesktop, LinkedEachRowShowsItsIlluminantsTransmittance)
{
    OpenFilm(true);
}

} // namespace
} // namespace e2e
