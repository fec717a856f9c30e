// A .cpx of a type 1286 whose transmittance fitting table made its values
// (the spectra give 81.63 % and 61.22 %, the file holds 81.26 % and
// 62.38 %), opened with no instrument and every record loaded from the
// record list: the result list shows the transmittance the file holds,
// under an ASTM and under an ISO document.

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

} // namespace
} // namespace e2e
