#include "CpxReader.h"

#include "AnsiCodec.h"
#include "Haze.h"
#include "SourceColor.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <rapidjson/reader.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <optional>
#include <utility>

namespace CpxReader {

Contents::Contents() = default;
Contents::~Contents() = default;
Contents::Contents(Contents&&) noexcept = default;
Contents& Contents::operator=(Contents&&) noexcept = default;

namespace {

constexpr qint64 kPiece = qint64(1) << 20;
// Containers nested deeper than this make the text unreadable.
constexpr int kMaxDepth = 1024;

locale_t cLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

// The C library's atof, whatever the process locale.
double cAtof(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return strtod_l(bytes.constData(), nullptr, cLocale());
}

// A float32 field: a finite value within its range, else nothing.
std::optional<float> floatOf(double d)
{
    if (!(std::fabs(d) <= double(FLT_MAX)))
        return std::nullopt;
    return float(d);
}

bool isAscii(const char* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

// --- the text ------------------------------------------------------------------------

// The first LF or CR of p[0, n), else n.
qsizetype firstLineEnd(const char* p, qsizetype n)
{
    const void* lf = std::memchr(p, '\n', size_t(n));
    const qsizetype end = lf ? static_cast<const char*>(lf) - p : n;
    const void* cr = std::memchr(p, '\r', size_t(end));
    return cr ? static_cast<const char*>(cr) - p : end;
}

// The bytes of the file with the line ends taken out (LF, and CR before an
// LF or at the very end), a piece at a time.
class JoinedText
{
public:
    explicit JoinedText(QIODevice& device) : m_device(device) {}

    bool Rewind()
    {
        m_heldCr = false;
        m_end = false;
        return m_device.seek(0);
    }
    // The next piece (never empty) after the first keep bytes of piece;
    // false at the end or after a read error.
    bool Next(QByteArray& piece, qsizetype keep = 0)
    {
        while (!m_end) {
            // A piece of at most kPiece bytes, no bigger than what is left.
            const qint64 want = std::clamp<qint64>(m_device.bytesAvailable(), 1, kPiece);
            piece.resize(keep + qsizetype(want) + 1);
            char* const p = piece.data() + keep;
            qsizetype n = 0;
            if (m_heldCr)
                p[n++] = '\r';
            m_heldCr = false;
            const qint64 got = m_device.read(p + n, want);
            if (got < 0) {
                m_failed = true;
                m_end = true;
                piece.resize(keep);
                return false;
            }
            n += qsizetype(got);
            m_end = got == 0;
            // A CR at the end of a piece waits for what follows it.
            if (!m_end && n > 0 && p[n - 1] == '\r') {
                --n;
                m_heldCr = true;
            }
            n = takeOutLineEnds(p, n);
            piece.resize(keep + n);
            if (n > 0)
                return true;
        }
        piece.resize(keep);
        return false;
    }
    bool Failed() const { return m_failed; }

private:
    // Takes the line ends out of p[0, n) in place; returns what is left.
    qsizetype takeOutLineEnds(char* p, qsizetype n) const
    {
        qsizetype w = firstLineEnd(p, n);
        for (qsizetype r = w; r < n; ++r) {
            const char c = p[r];
            if (c == '\n' || (c == '\r' && (r + 1 == n ? m_end : p[r + 1] == '\n')))
                continue;
            p[w++] = c;
        }
        return w;
    }

    QIODevice& m_device;
    bool m_heldCr = false;
    bool m_end = false;
    bool m_failed = false;
};

// Where the last whole UTF-8 character of a piece ends: a sequence cut by
// the end of the piece is left for the next one.
qsizetype wholeCharactersEnd(const QByteArray& piece)
{
    const qsizetype n = piece.size();
    for (qsizetype back = 1; back <= 4 && back <= n; ++back) {
        const auto b = static_cast<unsigned char>(piece[n - back]);
        if ((b & 0xC0) == 0x80)
            continue;   // a continuation byte
        const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return length > back ? n - back : n;
    }
    return n;
}

// The text as UTF-8 characters, a piece at a time: each piece ends with a
// whole character when the text is UTF-8.
class Utf8Pieces
{
public:
    explicit Utf8Pieces(JoinedText& text) : m_text(text) {}
    bool Next(QByteArray& piece)
    {
        for (;;) {
            piece.resize(0);
            piece.append(m_carry);
            if (!m_text.Next(piece, piece.size()))
                break;
            const qsizetype end = wholeCharactersEnd(piece);
            m_carry = piece.mid(end);
            piece.truncate(end);
            if (!piece.isEmpty())
                return true;
        }
        piece = std::exchange(m_carry, QByteArray());
        return !piece.isEmpty();
    }

private:
    JoinedText& m_text;
    QByteArray m_carry;
};

// A decoder of UTF-8 pieces: the byte-order mark is left out at the start
// of the text only.
QString decodeUtf8Piece(QByteArrayView piece, bool first, bool* error)
{
    QStringDecoder decoder(QStringDecoder::Utf8, first ? QStringConverter::Flag::Stateless
                                                       : QStringConverter::Flag::Stateless
                                                             | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(piece);
    *error = decoder.hasError();
    return text;
}

// Where the ASCII bytes of p from i on end (n when they all are).
qsizetype asciiEnd(const char* p, qsizetype i, qsizetype n)
{
    constexpr uint64_t kHighBits = 0x8080808080808080u;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & kHighBits)
            break;
    }
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80)
        ++i;
    return i;
}

// Calls run(begin, end) for each stretch of bytes from 0x80 on (in UTF-8
// text: whole characters beyond ASCII) and ascii(begin, end) for the bytes
// between them.
template <typename Run, typename Ascii>
void forEachRun(const QByteArray& piece, Run run, Ascii ascii)
{
    const char* p = piece.constData();
    const qsizetype n = piece.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype j = asciiEnd(p, i, n);
        if (j > i)
            ascii(i, j);
        i = j;
        while (j < n && static_cast<unsigned char>(p[j]) >= 0x80)
            ++j;
        if (j > i)
            run(i, j);
        i = j;
    }
}

// What the text is: UTF-8 or not, all ASCII, and UTF-8 whose characters all
// are in code page 936.
struct TextKind
{
    bool utf8 = true;
    bool ascii = true;
    bool ansiAsWell = true;
};

std::optional<TextKind> scan(JoinedText& text)
{
    TextKind kind;
    if (!text.Rewind())
        return std::nullopt;
    Utf8Pieces pieces(text);
    QByteArray piece;
    bool first = true;
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    while (kind.utf8 && pieces.Next(piece)) {
        forEachRun(
            piece,
            [&](qsizetype begin, qsizetype end) {
                kind.ascii = false;
                bool error = false;
                const QString unicode = decodeUtf8Piece(QByteArrayView(piece).sliced(begin, end - begin), first && begin == 0, &error);
                if (error) {
                    kind.utf8 = false;
                } else if (kind.ansiAsWell) {
                    const QByteArray ansi = encoder.encode(unicode);
                    kind.ansiAsWell = decoder.decode(ansi) == unicode;
                }
            },
            [](qsizetype, qsizetype) {});
        first = false;
    }
    if (text.Failed())
        return std::nullopt;
    return kind;
}

// A byte stream over pieces for the parser; nextPiece(piece) gives the
// next piece (false at the end).
template <typename NextPiece>
class PieceStream
{
public:
    using Ch = char;
    explicit PieceStream(NextPiece nextPiece) : m_next(std::move(nextPiece)) {}

    Ch Peek()
    {
        if (m_cur == m_end && !fill())
            return '\0';
        return *m_cur;
    }
    Ch Take()
    {
        const Ch c = Peek();
        if (m_cur != m_end)
            ++m_cur;
        return c;
    }
    size_t Tell() const { return m_before + size_t(m_cur - m_begin); }
    // Nothing but blanks left (a NUL byte reads as the end to the parser).
    bool AtEndAfterBlanks()
    {
        for (;;) {
            if (m_cur == m_end && !fill())
                return true;
            const char c = *m_cur;
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return false;
            ++m_cur;
        }
    }

    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch*) { return 0; }

private:
    bool fill()
    {
        m_before += size_t(m_cur - m_begin);
        m_begin = m_cur = m_end = nullptr;
        m_piece.resize(0);   // keeps its room for the next piece
        while (m_piece.isEmpty())
            if (!m_next(m_piece))
                return false;
        m_begin = m_cur = m_piece.constData();
        m_end = m_begin + m_piece.size();
        return true;
    }

    NextPiece m_next;
    QByteArray m_piece;
    const char* m_begin = nullptr;
    const char* m_cur = nullptr;
    const char* m_end = nullptr;
    size_t m_before = 0;
};

// Bytes read as Latin-1 characters: the route on which every byte of a
// string stands for itself (code page 936 text).
struct Latin1
{
    using Ch = char;
    enum { supportUnicode = 0 };
    // Only for parsing in place, which is not done.
    template <typename OutputStream>
    static void Encode(OutputStream& os, unsigned codepoint)
    {
        os.Put(static_cast<Ch>(codepoint & 0xFF));
    }
    template <typename InputStream, typename OutputStream>
    static bool Validate(InputStream& is, OutputStream& os)
    {
        os.Put(is.Take());
        return true;
    }
    template <typename InputStream>
    static bool Decode(InputStream& is, unsigned* codepoint)
    {
        *codepoint = static_cast<unsigned char>(is.Take());
        return true;
    }
};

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

Member memberOf(const char* key, rapidjson::SizeType length)
{
    static const char* const names[kMemberCount] = {
        "name", "dataType", "haze_A", "haze_C", "haze_D65", "passValue_A", "passValue_C",
        "passValue_D65", "standardId", "m_dataType", "isHazeData", "clarity", "haze", "passValue",
        "dataT1", "dataT3", "dataT4", "dataValues", "sampleList"};
    for (int m = 0; m < kMemberCount; ++m) {
        const char* name = names[m];
        rapidjson::SizeType i = 0;
        while (i < length && name[i] != '\0' && name[i] == key[i])
            ++i;
        if (i == length && name[i] == '\0')
            return Member(m);
    }
    return kOther;
}

// A member's value as the record reads it; the last of a repeated key
// counts.
struct Value
{
    enum Kind : uint8_t { Missing, Null, Bool, Number, String, Array, Object } kind = Missing;
    bool boolean = false;
    double number = 0;
    QString text;      // name, "haze" and "passValue" only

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

// "haze" and "passValue": the value of a text, 0 for anything else.
bool readNumberText(const Value& v, float* out)
{
    *out = 0.0f;
    if (v.kind != Value::String)
        return true;
    const std::optional<float> f = floatOf(cAtof(v.text));
    if (f)
        *out = *f;
    return f.has_value();
}

// One haze object into a record; false when a number is out of its range.
bool ParseHazeStandard(const Members& m, CSourceColor& r)
{
    const Value& dataType = m.values[kHazeDataType];
    if (dataType.Present()) {
        const std::optional<int> t = intOf(dataType);
        if (!t)
            return false;
        r.m_strTestStandard = (*t == 0 || *t == 1) ? QStringLiteral("ASTM") : QStringLiteral("ISO");
    }
    r.m_strName = m.values[kName].kind == Value::String ? m.values[kName].text : QString();
    for (int i = 0; i < 3; ++i)
        if (!readFloat(m.values[kHazeA + i], &r.m_fHaze[i]) || !readFloat(m.values[kPassA + i], &r.m_fTotalTrans[i]))
            return false;
    r.m_bHaze = 1;
    r.m_dataType = DataTypeHaze;
    return true;
}

// One colour object into a record; false when a number is out of its range.
bool ParseColorStandard(const Members& m, CSourceColor& r, const Options& options)
{
    const std::optional<int> standardId = intOf(m.values[kStandardId]);
    const std::optional<int> dataType = intOf(m.values[kColorDataType]);
    if (!standardId || !dataType)
        return false;
    r.m_strTestStandard = *standardId != 0 ? QStringLiteral("ISO") : QStringLiteral("ASTM");
    r.m_strName = m.values[kName].kind == Value::String ? m.values[kName].text : QString();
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
    if (r.m_dataType == DataTypeSpectral) {
        // Under the record's own test standard, so that its label and its
        // values agree whatever the document's standard.
        const HazeStandardScope own(r);
        r.RecalcStoredHaze(options.bLinkUp);
    }
    return true;
}

// --- reading as the text comes --------------------------------------------------------------

// The parser's events into records. A list (the root array, a
// "sampleList") ends at its first element that is not a non-empty object;
// a record is made when its object ends.
class RecordBuilder
{
public:
    using Ch = char;

    RecordBuilder(bool ansi, const Options& options, Contents& contents)
        : m_ansi(ansi), m_options(options), m_contents(contents)
    {
    }

    // The outcome once the text parsed: Ok or Damaged.
    ReadStatus Status() const
    {
        return m_damaged || m_contents.standards.empty() ? ReadStatus::Damaged : ReadStatus::Ok;
    }

    bool Null() { return scalar(Value::Null, {}); }
    bool Bool(bool b)
    {
        Value v;
        v.kind = Value::Bool;
        v.boolean = b;
        return scalar(Value::Bool, v);
    }
    bool RawNumber(const Ch* text, rapidjson::SizeType length, bool)
    {
        // A number a double cannot hold (beyond its range, or a non-zero
        // value that would read 0) makes the text unreadable.
        Value v;
        v.kind = Value::Number;
        if (std::from_chars(text, text + length, v.number).ec != std::errc())
            return false;
        // A whole number reads as an integer: "-0" is 0.
        if (v.number == 0.0)
            v.number = std::find_if(text, text + length, [](char c) { return c == '.' || c == 'e' || c == 'E'; })
                               == text + length
                           ? 0.0
                           : v.number;
        return scalar(Value::Number, v);
    }
    bool String(const Ch* text, rapidjson::SizeType length, bool)
    {
        Value v;
        v.kind = Value::String;
        const Frame* top = m_stack.empty() ? nullptr : &m_stack.back();
        const bool wanted = top && top->kind == Frame::Record
                            && (m_key == kName || m_key == kHaze || m_key == kPassValue);
        takeString(text, length, wanted ? &v.text : nullptr);
        return scalar(Value::String, v);
    }
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(int64_t) { return false; }
    bool Uint64(uint64_t) { return false; }
    bool Double(double) { return false; }

    bool Key(const Ch* text, rapidjson::SizeType length, bool)
    {
        Frame& top = m_stack.back();
        if (top.kind != Frame::Record)
            return true;
        ++top.members->count;
        m_key = memberOf(text, length);
        if (m_key == kSampleList && top.standard) {
            // A repeated "sampleList": only the last one counts.
            m_contents.samples.resize(top.firstSample);
            top.samplesDamaged = false;
        }
        return true;
    }

    bool StartObject() { return start(true); }
    bool StartArray() { return start(false); }
    bool EndObject(rapidjson::SizeType) { return end(); }
    bool EndArray(rapidjson::SizeType) { return end(); }

private:
    struct Frame
    {
        enum Kind { Ignored, RootList, SampleList, Record, SpectrumArray } kind = Ignored;
        std::unique_ptr<Members> members;   // Record
        bool standard = false;              // Record: a standard (not a sample)
        bool hazeRecord = false;            // Record, SampleList: of a haze file
        size_t firstSample = 0;             // Record of a standard: its samples from here
        bool samplesDamaged = false;        // a sample of the last "sampleList" failed
        bool stopped = false;               // RootList, SampleList: a non-record ended it
        int index = 0;                      // SpectrumArray: elements so far
        Spectrum* spectrum = nullptr;       // SpectrumArray
    };

    // A string of the text (as UTF-8). On the code-page route its
    // characters stand for bytes of code page 936 (one beyond Latin-1 for
    // "?"), which a wanted string is decoded from.
    void takeString(const Ch* text, rapidjson::SizeType length, QString* out)
    {
        if (!out)
            return;
        if (!m_ansi || isAscii(text, qsizetype(length)))
            *out = QString::fromUtf8(text, qsizetype(length));
        else
            *out = AnsiDecode(QString::fromUtf8(text, qsizetype(length)).toLatin1());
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
                top.members->values[m_key] = std::move(value);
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
            endRecord(frame);
            // Kept for the next object.
            m_spareMembers.push_back(std::move(frame.members));
        }
        return true;
    }

    void endRecord(const Frame& frame)
    {
        if (frame.members->count == 0) {
            // An empty object ends its list.
            if (!m_stack.empty())
                m_stack.back().stopped = true;
            return;
        }
        if (frame.standard && m_stack.empty() && !frame.members->values[kHazeA].Present())
            return;   // an object without "haze_A" is no haze file
        if (m_damaged)
            return;
        auto record = std::make_unique<CSourceColor>();
        const bool ok = frame.hazeRecord ? ParseHazeStandard(*frame.members, *record)
                                         : ParseColorStandard(*frame.members, *record, m_options);
        if (!frame.standard) {
            // The standard of the list: a failed sample counts unless a
            // later "sampleList" replaces the list.
            if (!ok)
                m_stack[m_stack.size() - 2].samplesDamaged = true;
            else
                m_contents.samples.push_back(std::move(record));
            return;
        }
        if (!ok || frame.samplesDamaged) {
            m_damaged = true;
            return;
        }
        record->m_nSampleCount = int(m_contents.samples.size() - frame.firstSample);
        m_contents.standards.push_back(std::move(record));
    }

    bool m_ansi;
    const Options& m_options;
    Contents& m_contents;
    std::vector<Frame> m_stack;
    std::vector<std::unique_ptr<Members>> m_spareMembers;
    Member m_key = kOther;
    int m_depth = 0;
    bool m_damaged = false;
};

constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;

// The text as one route of strings reads it: nothing when it does not
// parse (or, on the code-page route, holds strings outside the code page),
// else Ok or Damaged with the records in contents.
template <typename SourceEncoding, typename Stream>
std::optional<ReadStatus> parseRoute(Stream& stream, bool ansi, const Options& options,
                                     Contents& contents)
{
    RecordBuilder builder(ansi, options, contents);
    rapidjson::GenericReader<SourceEncoding, rapidjson::UTF8<char>> reader;
    const rapidjson::ParseResult result = reader.template Parse<kParseFlags>(stream, builder);
    if (!result || !stream.AtEndAfterBlanks())
        return std::nullopt;
    return builder.Status();
}

ReadStatus parseDevice(QIODevice& device, const Options& options, Contents* contents)
{
    JoinedText text(device);
    const std::optional<TextKind> kind = scan(text);
    if (!kind)
        return ReadStatus::CannotRead;
    std::optional<ReadStatus> status;
    Contents read;
    // First as the bytes of code page 936 read as Latin-1 (a file of that
    // code page is taken as it is); when that fails, or the strings are not
    // valid in that code page, as UTF-8.
    if (!kind->utf8 || kind->ansiAsWell) {
        if (!text.Rewind())
            return ReadStatus::CannotRead;
        Utf8Pieces pieces(text);
        bool first = true;
        QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
        const bool transcode = kind->utf8 && !kind->ascii;
        QByteArray utf8;
        PieceStream stream([&](QByteArray& piece) {
            if (!transcode)
                return text.Next(piece);
            if (!pieces.Next(utf8))
                return false;
            // Only the characters beyond ASCII change.
            piece.resize(0);
            forEachRun(
                utf8,
                [&](qsizetype begin, qsizetype end) {
                    bool error = false;
                    piece.append(encoder.encode(
                        decodeUtf8Piece(QByteArrayView(utf8).sliced(begin, end - begin), first && begin == 0, &error)));
                },
                [&](qsizetype begin, qsizetype end) { piece.append(utf8.constData() + begin, end - begin); });
            first = false;
            return true;
        });
        status = parseRoute<Latin1>(stream, true, options, read);
    }
    if (!status && kind->utf8) {
        read = Contents();
        if (!text.Rewind())
            return ReadStatus::CannotRead;
        bool first = true;
        PieceStream stream([&](QByteArray& piece) {
            if (!text.Next(piece))
                return false;
            // The parser reads past a byte-order mark at the start.
            if (first && piece.startsWith("\xEF\xBB\xBF"))
                piece.remove(0, 3);
            first = false;
            return true;
        });
        status = parseRoute<rapidjson::UTF8<char>>(stream, false, options, read);
    }
    if (text.Failed())
        return ReadStatus::CannotRead;
    if (!status || *status != ReadStatus::Ok)
        return ReadStatus::Damaged;
    if (contents)
        *contents = std::move(read);
    return ReadStatus::Ok;
}

} // namespace

ReadStatus Parse(const QByteArray& bytes, const Options& options, Contents* contents)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return parseDevice(buffer, options, contents);
}

ReadStatus Read(const QString& path, const Options& options, Contents* contents)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return ReadStatus::CannotRead;
    return parseDevice(file, options, contents);
}

} // namespace CpxReader
