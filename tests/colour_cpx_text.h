#pragma once
// A colour .cpx text laid out by the rules of the format, spelled out here
// rather than taken from our writer (CpxWriter.h): one line, no line break
// at the end; the root an array holding the standard's object, whose
// "sampleList" holds one object per sample; the members of each object in
// ascending byte order of their keys; ", " between members and between
// elements, ": " after a key; real numbers as "%.17g" of the float widened
// to double; "haze" and "passValue" texts of "%f" holding the value of the
// illuminant of set 1 of the document that wrote the file.
//
// A transmission film for the haze tests: the light without specimen flat
// at 99 % (T1) and 0.6 % (T3), a red film (5 % below 560 nm rising to 85 %
// above 640 nm) and what it scatters (a twentieth of it besides T3). With
// the 2° observer its total transmittance is 27.97 % under A, 20.66 % under
// C and 20.36 % under D65, its haze 6.56 %, 7.33 % and 7.37 %; Y of its
// first spectrum alone is 27.69, 20.46 and 20.16.

#include <QByteArray>

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace colourcpx {

using Spectrum = std::array<float, 43>;

template <typename F>
Spectrum SpectrumOf(F f)
{
    Spectrum s{};
    for (int i = 0; i < 43; ++i)
        s[size_t(i)] = float(f(360.0 + 10.0 * i));
    return s;
}

inline Spectrum Flat(float v)
{
    return SpectrumOf([v](double) { return v; });
}

inline Spectrum RedFilm()
{
    return SpectrumOf([](double l) { return 5.0 + 80.0 / (1.0 + std::exp(-(l - 600.0) / 15.0)); });
}

inline Spectrum RedFilmScatter()
{
    const Spectrum red = RedFilm();
    Spectrum s{};
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = red[i] * 0.05f + 0.6f;
    return s;
}

struct ColourObject
{
    QByteArray name;
    bool isHazeData = true;
    int standardId = 0;   // 0 ASTM, 1 ISO
    int dataType = 0;     // "m_dataType"
    float clarity = 0.0f;
    Spectrum t1 = Flat(99.0f), t3 = Flat(0.6f), t4 = RedFilmScatter(), values = RedFilm();
    float haze = 0.0f;        // of the illuminant of set 1
    float passValue = 0.0f;   // of the illuminant of set 1
};

namespace detail {

inline QByteArray Real(float v)
{
    if (!std::isfinite(v))
        return "null";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", double(v));
    return text;
}

inline QByteArray Fixed(float v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", double(v));
    return '"' + QByteArray(text) + '"';
}

inline QByteArray Reals(const Spectrum& s)
{
    QByteArray out = "[";
    for (size_t i = 0; i < s.size(); ++i)
        out += (i ? ", " : "") + Real(s[i]);
    return out + ']';
}

inline QByteArray Object(const ColourObject& o, const QByteArray* sampleList, int number)
{
    char guid[40];
    std::snprintf(guid, sizeof guid, "{%08X-0000-4000-8000-00000000%04X}", 0x5EED0000u + unsigned(number),
                  unsigned(number));
    QByteArray out = "{";
    out += "\"clarity\": " + Real(o.clarity);
    out += ", \"dataT1\": " + Reals(o.t1);
    out += ", \"dataT3\": " + Reals(o.t3);
    out += ", \"dataT4\": " + Reals(o.t4);
    out += ", \"dataValues\": " + Reals(o.values);
    out += ", \"haze\": " + Fixed(o.haze);
    out += ", \"isHazeData\": " + QByteArray(o.isHazeData ? "true" : "false");
    out += ", \"m_dataType\": " + QByteArray::number(o.dataType);
    out += ", \"name\": \"" + o.name + '"';
    out += ", \"passValue\": " + Fixed(o.passValue);
    if (sampleList)
        out += ", \"sampleList\": " + *sampleList;
    out += ", \"standardId\": " + QByteArray::number(o.standardId);
    out += ", \"uuid\": \"" + QByteArray(guid) + "\"}";
    return out;
}

} // namespace detail

// The file of a standard and its samples (names plain ASCII).
inline QByteArray FileText(const ColourObject& standard, const std::vector<ColourObject>& samples = {})
{
    QByteArray list = "[";
    for (size_t i = 0; i < samples.size(); ++i)
        list += (i ? ", " : "") + detail::Object(samples[i], nullptr, int(i) + 1);
    list += ']';
    return "[" + detail::Object(standard, &list, 0) + "]";
}

} // namespace colourcpx
