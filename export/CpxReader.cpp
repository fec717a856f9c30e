#include "CpxReader.h"

#include "AnsiCodec.h"
#include "SafeFile.h"
#include "SourceColor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringDecoder>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <optional>

namespace CpxReader {

Contents::Contents() = default;
Contents::~Contents() = default;
Contents::Contents(Contents&&) noexcept = default;
Contents& Contents::operator=(Contents&&) noexcept = default;

namespace {

// The C library's atof, whatever the process locale.
double cAtof(const QString& text)
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray bytes = text.toLatin1();
    return strtod_l(bytes.constData(), nullptr, c);
}

QString decodeString(const QString& s, bool ansi)
{
    return ansi ? AnsiDecode(s.toLatin1()) : s;
}

bool strictAnsi(const QString& latin1Bytes)
{
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    (void)decoder.decode(latin1Bytes.toLatin1());
    return !decoder.hasError();
}

// True when every string (and key) is valid code page 936.
bool allStringsAnsi(const QJsonValue& v)
{
    if (v.isString())
        return strictAnsi(v.toString());
    if (v.isArray()) {
        for (const QJsonValue& e : v.toArray())
            if (!allStringsAnsi(e))
                return false;
    } else if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!strictAnsi(it.key()) || !allStringsAnsi(it.value()))
                return false;
    }
    return true;
}

bool nonEmptyObject(const QJsonValue& v)
{
    return v.isObject() && !v.toObject().isEmpty();
}

// A float32 field: a finite value within its range, else nothing.
std::optional<float> floatOf(double d)
{
    if (!(std::fabs(d) <= double(FLT_MAX)))
        return std::nullopt;
    return float(d);
}

// An int32 field: a whole number within its range, else nothing. A value
// that is no number reads 0.
std::optional<int> intOf(const QJsonValue& v)
{
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    if (!(d >= double(INT32_MIN) && d <= double(INT32_MAX)) || d != std::trunc(d))
        return std::nullopt;
    return int(d);
}

bool readFloat(const QJsonValue& v, float* out)
{
    const std::optional<float> f = floatOf(v.toDouble());
    if (f)
        *out = *f;
    return f.has_value();
}

// A spectrum: a non-empty array fills slots 0 to 42; anything else leaves
// them alone.
bool readSpectrum(const QJsonValue& v, float* out)
{
    const QJsonArray a = v.toArray();
    if (a.isEmpty())
        return true;
    for (int i = 0; i < kSpectrumPoints; ++i) {
        out[i] = 0.0f;
        if (i < a.size() && !readFloat(a[i], &out[i]))
            return false;
    }
    return true;
}

// "haze" and "passValue": the value of a text, 0 for anything else.
bool readNumberText(const QJsonValue& v, bool ansi, float* out)
{
    *out = 0.0f;
    if (!v.isString())
        return true;
    const std::optional<float> f = floatOf(cAtof(decodeString(v.toString(), ansi)));
    if (f)
        *out = *f;
    return f.has_value();
}

bool present(const QJsonValue& v)
{
    return !v.isUndefined() && !v.isNull();
}

// The text as one route of strings reads it: nothing when it does not
// parse (or, on the code-page route, holds strings outside the code page),
// else Ok or Damaged with the records in contents.
std::optional<ReadStatus> parseText(const QByteArray& text, bool ansi, const Options& options,
                                    Contents& contents)
{
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    const QJsonValue root = json.isObject() ? QJsonValue(json.object())
                            : json.isArray() ? QJsonValue(json.array())
                                             : QJsonValue();
    if (ansi && !allStringsAnsi(root))
        return std::nullopt;

    // Reads one standard and its samples; false for a number out of range.
    const auto readGroup = [&](const QJsonObject& o, bool hazeFile) {
        auto standard = std::make_unique<CSourceColor>();
        if (!(hazeFile ? ParseHazeStandard(o, *standard, ansi)
                       : ParseColorStandard(o, *standard, options, ansi)))
            return false;
        int count = 0;
        for (const QJsonValue& e : o.value(QLatin1String("sampleList")).toArray()) {
            if (!nonEmptyObject(e))
                break;
            auto sample = std::make_unique<CSourceColor>();
            if (!(hazeFile ? ParseHazeStandard(e.toObject(), *sample, ansi)
                           : ParseColorStandard(e.toObject(), *sample, options, ansi)))
                return false;
            contents.samples.push_back(std::move(sample));
            ++count;
        }
        standard->m_nSampleCount = count;
        contents.standards.push_back(std::move(standard));
        return true;
    };
    if (root.isObject()) {
        const QJsonObject o = root.toObject();
        if (present(o.value(QLatin1String("haze_A"))) && !readGroup(o, true))
            return ReadStatus::Damaged;
    } else if (root.isArray()) {
        for (const QJsonValue& e : root.toArray()) {
            if (!nonEmptyObject(e))
                break;
            if (!readGroup(e.toObject(), false))
                return ReadStatus::Damaged;
        }
    }
    return contents.standards.empty() ? ReadStatus::Damaged : ReadStatus::Ok;
}

} // namespace

bool ParseHazeStandard(const QJsonObject& o, CSourceColor& r, bool ansiStrings)
{
    const QJsonValue dataType = o.value(QLatin1String("dataType"));
    if (present(dataType)) {
        const std::optional<int> t = intOf(dataType);
        if (!t)
            return false;
        r.m_strTestStandard = (*t == 0 || *t == 1) ? QStringLiteral("ASTM") : QStringLiteral("ISO");
    }
    r.m_strName = decodeString(o.value(QLatin1String("name")).toString(), ansiStrings);
    static const char* const haze[] = {"haze_A", "haze_C", "haze_D65"};
    static const char* const pass[] = {"passValue_A", "passValue_C", "passValue_D65"};
    for (int i = 0; i < 3; ++i)
        if (!readFloat(o.value(QLatin1String(haze[i])), &r.m_fHaze[i])
            || !readFloat(o.value(QLatin1String(pass[i])), &r.m_fTotalTrans[i]))
            return false;
    r.m_bHaze = 1;
    r.m_dataType = DataTypeHaze;
    return true;
}

bool ParseColorStandard(const QJsonObject& o, CSourceColor& r, const Options& options, bool ansiStrings)
{
    const std::optional<int> standardId = intOf(o.value(QLatin1String("standardId")));
    const std::optional<int> dataType = intOf(o.value(QLatin1String("m_dataType")));
    if (!standardId || !dataType)
        return false;
    r.m_strTestStandard = *standardId != 0 ? QStringLiteral("ISO") : QStringLiteral("ASTM");
    r.m_strName = decodeString(o.value(QLatin1String("name")).toString(), ansiStrings);
    const bool haze = o.value(QLatin1String("isHazeData")).toBool(false);
    r.m_bHaze = haze ? 1 : 0;
    if (haze) {
        if (!readSpectrum(o.value(QLatin1String("dataT1")), r.m_fRefSci)
            || !readSpectrum(o.value(QLatin1String("dataT3")), r.m_fRefSce)
            || !readSpectrum(o.value(QLatin1String("dataT4")), r.m_fSce))
            return false;
        const QJsonValue clarity = o.value(QLatin1String("clarity"));
        if (present(clarity) && !readFloat(clarity, &r.m_fClarity))
            return false;
    }
    if (!readSpectrum(o.value(QLatin1String("dataValues")), r.m_fSci))
        return false;
    float hv = 0.0f, pv = 0.0f;
    if (!readNumberText(o.value(QLatin1String("haze")), ansiStrings, &hv)
        || !readNumberText(o.value(QLatin1String("passValue")), ansiStrings, &pv))
        return false;
    for (int i = 0; i < 3; ++i) {
        r.m_fHaze[i] = hv;
        r.m_fTotalTrans[i] = pv;
    }
    r.m_dataType = *dataType;
    r.m_nTime = options.nTime;
    if (r.m_dataType == DataTypeSpectral)
        r.RecalcStoredHaze(options.bLinkUp);
    return true;
}

ReadStatus Parse(const QByteArray& bytes, const Options& options, Contents* contents)
{
    // The lines joined without their line ends.
    QByteArray text;
    text.reserve(bytes.size());
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        text += line;
    }
    // First as the bytes of code page 936 read as Latin-1 (a file of that
    // code page is taken as it is); when that fails, or the strings are not
    // valid in that code page, as UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString unicode = utf8.decode(text);
    const bool isUtf8 = !utf8.hasError();
    QByteArray ansi = text;
    bool ansiFirst = true;
    if (isUtf8) {
        ansi = AnsiEncode(unicode);
        ansiFirst = AnsiDecode(ansi) == unicode;   // nothing outside the code page
    }
    std::optional<ReadStatus> status;
    Contents read;
    if (ansiFirst)
        status = parseText(QString::fromLatin1(ansi).toUtf8(), true, options, read);
    if (!status && isUtf8) {
        read = Contents();
        status = parseText(text, false, options, read);
    }
    if (!status || *status != ReadStatus::Ok)
        return ReadStatus::Damaged;
    if (contents)
        *contents = std::move(read);
    return ReadStatus::Ok;
}

ReadStatus Read(const QString& path, const Options& options, Contents* contents)
{
    QByteArray bytes;
    if (!ReadWholeFile(path, &bytes))
        return ReadStatus::CannotRead;
    return Parse(bytes, options, contents);
}

} // namespace CpxReader
