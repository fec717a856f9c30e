#pragma once
// The result list's columns from index 4 on, as files of records copy them:
// a caption that is one of the 225 result-parameter names (both trimmed,
// compared exactly) takes that parameter's text; any other caption is a
// wavelength, the number it begins with, and takes the spectral value there.

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class CColor;
class CKestrelDoc;

constexpr int kResultColumnParamCount = 225;
using ResultParamNames = std::array<QString, kResultColumnParamCount>;

// What a writer of result rows reads of the running program: the document,
// the result-parameter names and the result list's captions from column 4 on
// (as the list holds them, untrimmed).
struct ResultListContext
{
    CKestrelDoc* doc = nullptr;
    ResultParamNames paramNames;
    QStringList captions;
};

// The main frame's document and parameter names and its view's captions.
ResultListContext CurrentResultListContext();

// The index of the trimmed caption among the trimmed names, or -1.
int ResultParamIndex(const QString& caption, const ResultParamNames& names);

// The spectrum index of a wavelength caption: n, the integer the untrimmed
// caption begins with, as (n - 360) / 10; -1 when n lies outside 360 to
// 780 nm (such a column holds no spectral value).
int WavelengthIndex(const QString& caption);

// The cell of one row in the column with this caption: texts[j] for a
// parameter j, otherwise the spectral value formatted with "%1.2f" ("."
// always), or "" for a caption that is neither.
QString ResultColumnCell(const QString& caption, int paramIndex, const QString* texts,
                         const float* spectrum);

// "SCI", "SCI(Lab)", "SCI(XYZ)" and the same for SCE, by data type.
QString GeometryLabel(bool sce, int dataType);
// "10°" for observer 0, "2°" for 1, "" otherwise.
QString ObserverText(int observer);
// The document's illuminant/observer sets in use (0 based): set 1 always,
// sets 2 and 3 each by its own switch.
std::vector<int> SetsInUse(const CKestrelDoc& doc);
// The 225 SCI and SCE texts of a row as files of records write them: the
// document's standard colour and tolerance record, its set-2 "Milm" point;
// raw keeps L*, a*, b* as computed (no offsets subtracted).
void FormatRowTexts(const CKestrelDoc& doc, const CColor& record, bool raw, QString* sci, QString* sce);

// The rows of a record by its test mode: 0 an SCI row (row(false)), 1 an SCE
// row (row(true)), 2 both in that order, any other value none.
template <class Row>
void ForEachGeometry(int testMode, Row&& row)
{
    if (testMode == 0 || testMode == 2)
        row(false);
    if (testMode == 1 || testMode == 2)
        row(true);
}
