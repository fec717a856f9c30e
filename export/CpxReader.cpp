#include "CpxReader.h"

#include "CpxEncoding.h"
#include "CpxJson.h"
#include "CpxWriter.h"
#include "FileText.h"
#include "Haze.h"
#include "SourceColor.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <optional>
#include <string>
#include <utility>

namespace CpxReader {

Contents::Contents() = default;
Contents::~Contents() = default;
Contents::Contents(Contents&&) noexcept = default;
Contents& Contents::operator=(Contents&&) noexcept = default;

namespace {

using CpxJson::RawString;

// Containers nested deeper than this make the text unreadable.
constexpr int kMaxDepth = 1024;

locale_t cLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

// A float32 field: the number rounded to a float, when that is finite,
// else nothing. A text a little above FLT_MAX as a double (3.4028235e38,
// the shortest text of the largest float) rounds to FLT_MAX; from FLT_MAX
// and half its last step on, a double rounds to infinity.
std::optional<float> floatOf(double d)
{
    constexpr double kRoundsToInfinity = 0x1.ffffffp+127;
    if (!(std::fabs(d) < kRoundsToInfinity))
        return std::nullopt;
    return float(d);
}

// --- the members of one object -----------------------------------------------------------

enum Member {
    kName,
    kHazeDataType,   // "dataType"
    kHazeA,
    kHazeC,
    kHazeD65,
    kPassA,
    kPassC,
    kPassD65,
    kStandardId,
    kColorDataType,  // "m_dataType"
    kIsHazeData,
    kClarity,
    kHaze,
    kPassValue,
    kDataT1,
    kDataT3,
    kDataT4,
    kDataValues,
    kSampleList,
    kMemberCount,
    kOther = kMemberCount
};
constexpr int kFirstSpectrum = kDataT1;

Member memberOf(const RawString& raw)
{
    static const char* const names[kMemberCount] = {
        "name", "dataType", "haze_A", "haze_C", "haze_D65", "passValue_A", "passValue_C",
        "passValue_D65", "standardId", "m_dataType", "isHazeData", "clarity", "haze", "passValue",
        "dataT1", "dataT3", "dataT4", "dataValues", "sampleList"};
    QByteArray unescaped;
    const char* key = raw.begin;
    size_t length = size_t(raw.size);
    if (raw.escaped) {
        unescaped = CpxJson::StringBytes(raw);
        key = unescaped.constData();
        length = size_t(unescaped.size());
    }
    for (int m = 0; m < kMemberCount; ++m)
        if (std::strlen(names[m]) == length && std::memcmp(names[m], key, length) == 0)
            return Member(m);
    return kOther;
}

// A member's value as the record reads it; the last of a repeated key
// counts.
struct Value
{
    enum Kind : uint8_t { Missing, Null, Bool, Number, String, Array, Object } kind = Missing;
    bool boolean = false;
    double number = 0;
    RawString text;   // a string

    bool Present() const { return kind != Missing && kind != Null; }
    double ToDouble() const { return kind == Number ? number : 0.0; }
};

// A spectrum's numbers: the first 43 elements (0 for any that is no
// number) and how many elements there were.
struct Spectrum
{
    std::array<double, kSpectrumPoints> values{};
    int size = 0;
};

struct Members
{
    std::array<Value, kMemberCount> values;
    std::array<Spectrum, 4> spectra;
    int count = 0;   // members of the object, repeated keys included
};

bool readFloat(const Value& v, float* out)
{
    const std::optional<float> f = floatOf(v.ToDouble());
    if (f)
        *out = *f;
    return f.has_value();
}

// An int32 field: a whole number within its range, else nothing. A value
// that is no number reads 0.
std::optional<int> intOf(const Value& v)
{
    if (v.kind != Value::Number)
        return 0;
    const double d = v.number;
    if (!(d >= double(INT32_MIN) && d <= double(INT32_MAX)) || d != std::trunc(d))
        return std::nullopt;
    return int(d);
}

// A spectrum: a non-empty array fills slots 0 to 42; anything else leaves
// them alone.
bool readSpectrum(const Members& m, Member member, float* out)
{
    if (m.values[member].kind != Value::Array)
        return true;
    const Spectrum& s = m.spectra[member - kFirstSpectrum];
    if (s.size == 0)
        return true;
    for (int i = 0; i < kSpectrumPoints; ++i) {
        out[i] = 0.0f;
        if (i < s.size) {
            const std::optional<float> f = floatOf(s.values[size_t(i)]);
            if (!f)
                return false;
            out[i] = *f;
        }
    }
    return true;
}

// "haze" and "passValue": the value of a text as the C library's atof reads
// it, 0 for anything else.
bool readNumberText(const Value& v, float* out)
{
    *out = 0.0f;
    if (v.kind != Value::String)
        return true;
    const QByteArray bytes = CpxJson::StringBytes(v.text);
    const std::optional<float> f = floatOf(strtod_l(bytes.constData(), nullptr, cLocale()));
    if (f)
        *out = *f;
    return f.has_value();
}

// One haze object into a record (all but its name); false when a number is
// out of its range.
bool ParseHazeStandard(const Members& m, CSourceColor& r)
{
    const Value& dataType = m.values[kHazeDataType];
    if (dataType.Present()) {
        const std::optional<int> t = intOf(dataType);
        if (!t)
            return false;
        r.m_strTestStandard = (*t == 0 || *t == 1) ? QStringLiteral("ASTM") : QStringLiteral("ISO");
    }
    for (int i = 0; i < 3; ++i)
        if (!readFloat(m.values[kHazeA + i], &r.m_fHaze[i]) || !readFloat(m.values[kPassA + i], &r.m_fTotalTrans[i]))
            return false;
    r.m_bHaze = 1;
    r.m_dataType = DataTypeHaze;
    return true;
}

// One colour object into a record (all but its name); false when a number
// is out of its range.
bool ParseColorStandard(const Members& m, CSourceColor& r, const Options& options)
{
    const std::optional<int> standardId = intOf(m.values[kStandardId]);
    const std::optional<int> dataType = intOf(m.values[kColorDataType]);
    if (!standardId || !dataType)
        return false;
    r.m_strTestStandard = *standardId != 0 ? QStringLiteral("ISO") : QStringLiteral("ASTM");
    const Value& isHaze = m.values[kIsHazeData];
    const bool haze = isHaze.kind == Value::Bool && isHaze.boolean;
    r.m_bHaze = haze ? 1 : 0;
    if (haze) {
        if (!readSpectrum(m, kDataT1, r.m_fRefSci) || !readSpectrum(m, kDataT3, r.m_fRefSce)
            || !readSpectrum(m, kDataT4, r.m_fSce))
            return false;
        if (m.values[kClarity].Present() && !readFloat(m.values[kClarity], &r.m_fClarity))
            return false;
    }
    if (!readSpectrum(m, kDataValues, r.m_fSci))
        return false;
    float hv = 0.0f, pv = 0.0f;
    if (!readNumberText(m.values[kHaze], &hv) || !readNumberText(m.values[kPassValue], &pv))
        return false;
    for (int i = 0; i < 3; ++i) {
        r.m_fHaze[i] = hv;
        r.m_fTotalTrans[i] = pv;
    }
    r.m_dataType = *dataType;
    r.m_nTime = options.nTime;
    // An ISO record's first reference reading is its own pass at the
    // compensation port: its copies are computed under ISO too.
    r.m_bOwnPass = haze && r.m_strTestStandard == QLatin1String("ISO");
    if (r.m_dataType == DataTypeSpectral) {
        // Under the record's own test standard, so that its label and its
        // values agree whatever the document's standard. The one
        // transmittance the file holds is that of the illuminant of set 1.
        const HazeStandardScope own(r);
        r.RecalcStoredHaze(options.bLinkUp, CpxValueEntry(options.nIlluminant));
    }
    return true;
}

// --- the records ---------------------------------------------------------------------------

// The parser's events into records. A list (the root array, a
// "sampleList") ends at its first element that is not a non-empty object;
// a record is made when its object ends. Names are taken once the whole
// text has been read, when its encoding is known.
class RecordBuilder
{
public:
    // fileBytes: the size of the file, which bounds the number of records.
    RecordBuilder(const Options& options, Contents& contents, qint64 fileBytes)
        : m_options(options), m_contents(contents), m_fileBytes(fileBytes)
    {
    }

    // The outcome once the text parsed: Ok or Damaged.
    ReadStatus Status() const
    {
        return m_damaged || m_contents.standards.empty() ? ReadStatus::Damaged : ReadStatus::Ok;
    }
    // The parse stopped at a record beyond the bound of the file's size.
    bool TooBig() const { return m_tooBig; }

    // Gives every record its name.
    void TakeNames(CpxEncoding::NameDecoder& decoder)
    {
        for (const auto& [record, name] : m_names)
            record->m_strName = decoder.Decode(name);
    }

    bool Null() { return scalar(Value::Null, {}); }
    bool Bool(bool b)
    {
        Value v;
        v.kind = Value::Bool;
        v.boolean = b;
        return scalar(Value::Bool, v);
    }
    // A number beyond a double's range makes the text unreadable; one too
    // small for a double reads 0, as the texts of "haze" and "passValue"
    // do (and a zero is 0 whatever its exponent).
    bool Number(const char* begin, const char* end, bool whole)
    {
        Value v;
        v.kind = Value::Number;
        const std::from_chars_result result = std::from_chars(begin, end, v.number);
        if (result.ec == std::errc::result_out_of_range && result.ptr == end && underflows(begin, end))
            v.number = *begin == '-' ? -0.0 : 0.0;
        else if (result.ec != std::errc() || result.ptr != end)
            return false;
        // A whole number reads as an integer: "-0" is 0.
        if (whole && v.number == 0.0)
            v.number = 0.0;
        return scalar(Value::Number, v);
    }
    bool String(const RawString& s)
    {
        Value v;
        v.kind = Value::String;
        v.text = s;
        return scalar(Value::String, v);
    }

    bool Key(const RawString& s)
    {
        Frame& top = m_stack.back();
        if (top.kind != Frame::Record)
            return true;
        ++top.members->count;
        m_key = memberOf(s);
        if (m_key == kSampleList && top.standard) {
            // A repeated "sampleList": only the last one counts.
            m_contents.samples.resize(top.firstSample);
            m_names.resize(top.firstName);
            top.samplesDamaged = false;
        }
        return true;
    }

    bool StartObject() { return start(true); }
    bool StartArray() { return start(false); }
    bool EndObject() { return end(); }
    bool EndArray() { return end(); }

private:
    struct Frame
    {
        enum Kind { Ignored, RootList, SampleList, Record, SpectrumArray } kind = Ignored;
        std::unique_ptr<Members> members;   // Record
        bool standard = false;              // Record: a standard (not a sample)
        bool hazeRecord = false;            // Record, SampleList: of a haze file
        size_t firstSample = 0;             // Record of a standard: its samples from here
        size_t firstName = 0;               // and their names
        bool samplesDamaged = false;        // a sample of the last "sampleList" failed
        bool stopped = false;               // RootList, SampleList: a non-record ended it
        int index = 0;                      // SpectrumArray: elements so far
        Spectrum* spectrum = nullptr;       // SpectrumArray
    };

    // Whether a number out of a double's range lies below it (strtod reads
    // it as 0), not above (strtod reads it as infinite).
    static bool underflows(const char* begin, const char* end)
    {
        const std::string text(begin, end);
        return std::isfinite(strtod_l(text.c_str(), nullptr, cLocale()));
    }

    bool start(bool object)
    {
        if (++m_depth > kMaxDepth)
            return false;
        Frame frame;
        if (m_stack.empty()) {
            if (object)
                frame = recordFrame(true, true);
            else
                frame.kind = Frame::RootList;
        } else {
            Frame& top = m_stack.back();
            switch (top.kind) {
            case Frame::RootList:
            case Frame::SampleList:
                if (top.stopped)
                    break;
                if (object)
                    frame = recordFrame(top.kind == Frame::RootList, top.hazeRecord);
                else
                    top.stopped = true;
                break;
            case Frame::Record:
                if (m_key == kOther || object) {
                    if (m_key != kOther)
                        top.members->values[m_key].kind = Value::Object;
                    break;
                }
                top.members->values[m_key].kind = Value::Array;
                if (m_key == kSampleList && top.standard) {
                    frame.kind = Frame::SampleList;
                    frame.hazeRecord = top.hazeRecord;
                } else if (m_key >= kFirstSpectrum && m_key < kSampleList) {
                    frame.kind = Frame::SpectrumArray;
                    frame.spectrum = &top.members->spectra[size_t(m_key - kFirstSpectrum)];
                    *frame.spectrum = Spectrum();
                }
                break;
            case Frame::SpectrumArray:
                element(top, 0.0);
                break;
            case Frame::Ignored:
                break;
            }
        }
        m_stack.push_back(std::move(frame));
        return true;
    }

    Frame recordFrame(bool standard, bool haze)
    {
        Frame frame;
        frame.kind = Frame::Record;
        if (m_spareMembers.empty()) {
            frame.members = std::make_unique<Members>();
        } else {
            frame.members = std::move(m_spareMembers.back());
            m_spareMembers.pop_back();
            *frame.members = Members();
        }
        frame.standard = standard;
        frame.hazeRecord = haze;
        frame.firstSample = m_contents.samples.size();
        frame.firstName = m_names.size();
        return frame;
    }

    void element(Frame& list, double value)
    {
        if (list.index < kSpectrumPoints)
            list.spectrum->values[size_t(list.index)] = value;
        ++list.index;
        list.spectrum->size = list.index;
    }

    bool scalar(Value::Kind kind, Value value)
    {
        if (m_stack.empty())
            return true;   // a root that is no container: nothing is read
        Frame& top = m_stack.back();
        switch (top.kind) {
        case Frame::RootList:
        case Frame::SampleList:
            top.stopped = true;
            break;
        case Frame::Record:
            if (m_key != kOther)
                top.members->values[m_key] = value;
            break;
        case Frame::SpectrumArray:
            element(top, kind == Value::Number ? value.number : 0.0);
            break;
        case Frame::Ignored:
            break;
        }
        return true;
    }

    bool end()
    {
        --m_depth;
        Frame frame = std::move(m_stack.back());
        m_stack.pop_back();
        if (frame.kind == Frame::Record) {
            const bool ok = endRecord(frame);
            // Kept for the next object.
            m_spareMembers.push_back(std::move(frame.members));
            return ok;
        }
        return true;
    }

    // False when the record would be one too many for the file's size.
    bool endRecord(const Frame& frame)
    {
        if (frame.members->count == 0) {
            // An empty object ends its list.
            if (!m_stack.empty())
                m_stack.back().stopped = true;
            return true;
        }
        if (frame.standard && m_stack.empty() && !frame.members->values[kHazeA].Present())
            return true;   // an object without "haze_A" is no haze file
        if (m_damaged)
            return true;
        const qint64 records = qint64(m_contents.standards.size() + m_contents.samples.size()) + 1;
        const qint64 recordBytes = frame.hazeRecord ? kHazeRecordBytes : kColorRecordBytes;
        if (records > std::max(kRecordsOfAnySize, m_fileBytes / recordBytes)) {
            m_tooBig = true;
            return false;
        }
        auto record = std::make_unique<CSourceColor>();
        const bool ok = frame.hazeRecord ? ParseHazeStandard(*frame.members, *record)
                                         : ParseColorStandard(*frame.members, *record, m_options);
        // A name that is no string reads as an empty one.
        const Value& name = frame.members->values[kName];
        record->m_strName.clear();
        if (!frame.standard) {
            // The standard of the list: a failed sample counts unless a
            // later "sampleList" replaces the list.
            if (!ok) {
                m_stack[m_stack.size() - 2].samplesDamaged = true;
            } else {
                if (name.kind == Value::String)
                    m_names.emplace_back(record.get(), name.text);
                m_contents.samples.push_back(std::move(record));
            }
            return true;
        }
        if (!ok || frame.samplesDamaged) {
            m_damaged = true;
            return true;
        }
        if (name.kind == Value::String)
            m_names.emplace_back(record.get(), name.text);
        record->m_nSampleCount = int(m_contents.samples.size() - frame.firstSample);
        m_contents.standards.push_back(std::move(record));
        return true;
    }

    const Options& m_options;
    Contents& m_contents;
    std::vector<Frame> m_stack;
    std::vector<std::unique_ptr<Members>> m_spareMembers;
    // The records that have a name, and its string in the text.
    std::vector<std::pair<CSourceColor*, RawString>> m_names;
    const qint64 m_fileBytes;
    Member m_key = kOther;
    int m_depth = 0;
    bool m_damaged = false;
    bool m_tooBig = false;
};

// One reading of the text, its strings found in code page 936 or in UTF-8
// (CpxEncoding.h).
CpxEncoding::Reading readText(const char* text, qsizetype size, qint64 fileBytes, bool codePage,
                              const Options& options, Contents* contents)
{
    Contents read;
    RecordBuilder builder(options, read, fileBytes);
    CpxJson::Parser<RecordBuilder> parser(text, size, builder, codePage);
    CpxEncoding::Reading reading;
    reading.parsed = parser.Parse();
    reading.strings = parser.Strings();
    if (!reading.parsed) {
        reading.status = builder.TooBig() ? ReadStatus::TooBig : ReadStatus::Damaged;
        return reading;
    }
    reading.status = builder.Status();
    if (reading.status == ReadStatus::Ok) {
        CpxEncoding::NameDecoder names(reading.strings);
        builder.TakeNames(names);
        if (contents)
            *contents = std::move(read);
    }
    return reading;
}

// The whole text, its line ends taken out, read in the encoding of its
// strings.
ReadStatus parseText(char* text, qsizetype size, const Options& options, Contents* contents)
{
    const qint64 fileBytes = size;
    size = CpxJson::TakeOutLineEnds(text, size);
    return CpxEncoding::ReadInItsEncoding(
        [&](bool codePage, Contents* into) { return readText(text, size, fileBytes, codePage, options, into); },
        contents);
}

} // namespace

ReadStatus Parse(const QByteArray& bytes, const Options& options, Contents* contents)
{
    FileText text;
    text.Assign(bytes);
    return parseText(text.Data(), text.Size(), options, contents);
}

ReadStatus Read(const QString& path, const Options& options, Contents* contents)
{
    FileText text;
    if (!text.Read(path))
        return ReadStatus::CannotRead;
    return parseText(text.Data(), text.Size(), options, contents);
}

} // namespace CpxReader
