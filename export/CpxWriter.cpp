#include "CpxWriter.h"

#include "AnsiCodec.h"
#include "CpxReader.h"
#include "ExportCommon.h"
#include "JsonWriter.h"
#include "KestrelDoc.h"
#include "Language.h"
#include "NumberFormat.h"
#include "SafeFile.h"
#include "SourceColor.h"
#include "StringTable.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kDataTypeHazeOnly = 3;
constexpr int kIlluminantA = 0;
constexpr int kIlluminantC = 1;

QString nameOf(const CSourceColor& record)
{
    const qsizetype nul = record.m_strName.indexOf(QChar(0));
    return nul < 0 ? record.m_strName : record.m_strName.left(nul);
}

bool isAstm(const CSourceColor& record)
{
    return record.m_strTestStandard == QLatin1String("ASTM");
}

QByteArray guidText(const GuidSource& newGuid)
{
    return newGuid ? newGuid() : FormatGuid(QUuid::createUuid());
}

// Whether a name exists in the code page: every character converts there
// and back unchanged.
bool inCodePage(const QString& name)
{
    for (const QChar c : name)
        if (c.unicode() >= 0x80 && AnsiCodeOf(c.unicode()) == 0)
            return false;
    return true;
}

bool namesInCodePage(const CSourceColor& standard, const QList<CSourceColor*>& samples)
{
    if (!inCodePage(nameOf(standard)))
        return false;
    for (const CSourceColor* s : samples)
        if (!inCodePage(nameOf(*s)))
            return false;
    return true;
}

// A name of the code page, quoted, as the .cpx files of code-page names are
// written: its bytes in the code page escaped one by one (a backslash byte
// doubled, a quote escaped, the control bytes as \b \f \n \r \t or
// \u00XX), and the whole text then turned from the code page into UTF-8.
// A byte below 0x80 is always a character of its own there, so this is the
// name in UTF-8 with its ASCII escaped, and one backslash after each
// character whose second byte in the code page is a backslash (淺 is
// 9C 5C: "淺\"). The bytes E2 80 A8 and E2 80 A9 are no line separator in
// the code page and are left as they are, so that such a name reads back.
void appendCodePageString(std::string& out, const QString& text)
{
    out += '"';
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c >= 0x80) {
            if (c < 0x800) {
                out += char(0xC0 | (c >> 6));
            } else {
                out += char(0xE0 | (c >> 12));
                out += char(0x80 | ((c >> 6) & 0x3F));
            }
            out += char(0x80 | (c & 0x3F));
            const uint16_t code = AnsiCodeOf(c);
            if (code > 0xFF && (code & 0xFF) == '\\')
                out += '\\';
            continue;
        }
        const JsonEscape escape = JsonEscapeOf(static_cast<unsigned char>(c));
        if (escape.size)
            out.append(escape.text, size_t(escape.size));
        else
            out += char(c);
    }
    out += '"';
}

// The text of a file, written as it is made: members in ascending byte order
// of their keys (the order of the code below), in the JsonWriter.h layout.
// Whatever is made is handed to the sink a piece at a time; without a sink
// the whole text stays in out.
class CpxText
{
public:
    using Sink = std::function<bool(const char*, qsizetype)>;
    explicit CpxText(Sink sink = {}) : m_sink(std::move(sink)) {}

    std::string out;

    // "key": (after ", " unless it is the first member).
    void Key(const char* key, bool first = false)
    {
        if (!first)
            out += ", ";
        out += '"';
        out += key;
        out += "\": ";
    }
    void Number(float value)
    {
        char buffer[kJsonNumberRoom];
        out.append(buffer, size_t(numberText(value, buffer)));
    }
    void Integer(int value)
    {
        char buffer[16];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out.append(buffer, size_t(result.ptr - buffer));
    }
    // A name or a number's text, in the file's form of strings.
    void Text(const QString& text)
    {
        if (m_codePage) {
            appendCodePageString(out, text);
            return;
        }
        QByteArray quoted;
        AppendJsonString(quoted, text);
        out.append(quoted.constData(), size_t(quoted.size()));
    }
    void SetCodePage(bool codePage) { m_codePage = codePage; }
    // count is at most kSpectrumPoints.
    void Floats(const float* values, int count)
    {
        char buffer[2 + kSpectrumPoints * (kJsonNumberRoom + 2)];
        char* p = buffer;
        *p++ = '[';
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                *p++ = ',';
                *p++ = ' ';
            }
            p += numberText(values[i], p);
        }
        *p++ = ']';
        out.append(buffer, size_t(p - buffer));
    }
    void Guid(const QByteArray& guid)
    {
        out += '"';
        out.append(guid.constData(), size_t(guid.size()));
        out += '"';
    }
    // Hands a piece to the sink once it is big enough.
    void Flush(bool last = false)
    {
        if (m_sink && (last || out.size() >= kPiece)) {
            if (m_ok)
                m_ok = m_sink(out.data(), qsizetype(out.size()));
            out.clear();
        }
    }
    bool Ok() const { return m_ok; }

private:
    // The text of a number into buffer; its length. Values recur (reference
    // spectra, zeros): the text of each is kept in a small table by its bits.
    int numberText(float value, char* buffer)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        NumberText& slot = m_numbers[(bits * 0x9E3779B1u) >> (32 - kNumberSlotBits)];
        if (slot.length == 0 || slot.bits != bits) {
            slot.bits = bits;
            slot.length = uint8_t(FormatJsonFloat(value, slot.text));
        }
        std::memcpy(buffer, slot.text, kJsonNumberRoom);
        return slot.length;
    }

    static constexpr size_t kPiece = size_t(1) << 20;
    static constexpr int kNumberSlotBits = 10;
    struct NumberText
    {
        uint32_t bits = 0;
        uint8_t length = 0;   // 0: empty
        char text[kJsonNumberRoom] = {};
    };
    std::vector<NumberText> m_numbers = std::vector<NumberText>(size_t(1) << kNumberSlotBits);
    Sink m_sink;
    bool m_ok = true;
    bool m_codePage = false;
};

// The members of a haze object up to "sampleList", and those after it.
void hazeMembersBefore(CpxText& t, const CSourceColor& r)
{
    t.Key("dataType", true);
    t.Integer(isAstm(r) ? 0 : 2);
    static const char* const haze[] = {"haze_A", "haze_C", "haze_D65"};
    static const char* const pass[] = {"passValue_A", "passValue_C", "passValue_D65"};
    for (int i = 0; i < 3; ++i) {
        t.Key(haze[i]);
        t.Number(r.m_fHaze[i]);
    }
    t.Key("name");
    t.Text(nameOf(r));
    for (int i = 0; i < 3; ++i) {
        t.Key(pass[i]);
        t.Number(r.m_fTotalTrans[i]);
    }
}

void hazeMembersAfter(CpxText& t, const QByteArray& guid)
{
    t.Key("uuid");
    t.Guid(guid);
}

void colorMembersBefore(CpxText& t, const CSourceColor& r, int k)
{
    t.Key("clarity", true);
    t.Number(r.m_fClarity);
    t.Key("dataT1");
    t.Floats(r.m_fRefSci, kSpectrumPoints);
    t.Key("dataT3");
    t.Floats(r.m_fRefSce, kSpectrumPoints);
    t.Key("dataT4");
    t.Floats(r.m_fSce, kSpectrumPoints);
    t.Key("dataValues");
    t.Floats(r.m_fSci, kSpectrumPoints);
    t.Key("haze");
    t.Text(FormatFixed(r.m_fHaze[k], 6));
    t.Key("isHazeData");
    t.out += r.m_bHaze != 0 ? "true" : "false";
    t.Key("m_dataType");
    t.Integer(r.m_dataType);
    t.Key("name");
    t.Text(nameOf(r));
    t.Key("passValue");
    t.Text(FormatFixed(r.m_fTotalTrans[k], 6));
}

void colorMembersAfter(CpxText& t, const CSourceColor& r, const QByteArray& guid)
{
    t.Key("standardId");
    t.Integer(isAstm(r) ? 0 : 1);
    t.Key("uuid");
    t.Guid(guid);
}

// The standard's object with its "sampleList"; the standard's GUID is made
// before those of its samples.
void writeHaze(CpxText& t, const CSourceColor& standard, const QList<CSourceColor*>& samples,
               const GuidSource& newGuid)
{
    t.SetCodePage(namesInCodePage(standard, samples));
    const QByteArray standardGuid = guidText(newGuid);
    t.out += '{';
    hazeMembersBefore(t, standard);
    t.Key("sampleList");
    t.out += '[';
    for (qsizetype i = 0; i < samples.size(); ++i) {
        t.out += i > 0 ? ", {" : "{";
        hazeMembersBefore(t, *samples[i]);
        hazeMembersAfter(t, guidText(newGuid));
        t.out += '}';
        t.Flush();
    }
    t.out += ']';
    hazeMembersAfter(t, standardGuid);
    t.out += '}';
    t.Flush(true);
}

void writeColor(CpxText& t, const CSourceColor& standard, const QList<CSourceColor*>& samples,
                int illuminant, const GuidSource& newGuid)
{
    const int k = CpxValueEntry(illuminant);
    t.SetCodePage(namesInCodePage(standard, samples));
    const QByteArray standardGuid = guidText(newGuid);
    t.out += "[{";
    colorMembersBefore(t, standard, k);
    t.Key("sampleList");
    t.out += '[';
    for (qsizetype i = 0; i < samples.size(); ++i) {
        const CSourceColor& s = *samples[i];
        t.out += i > 0 ? ", {" : "{";
        colorMembersBefore(t, s, k);
        colorMembersAfter(t, s, guidText(newGuid));
        t.out += '}';
        t.Flush();
    }
    t.out += ']';
    colorMembersAfter(t, standard, standardGuid);
    t.out += "}]";
    t.Flush(true);
}

void writeDoc(CpxText& text, const CKestrelDoc& doc, bool haze)
{
    if (haze)
        writeHaze(text, *doc.m_pStandard, doc.m_listSamples, {});
    else
        writeColor(text, *doc.m_pStandard, doc.m_listSamples, doc.m_nGyType[0], {});
}

// Whether the document's file stays within what the open command reads:
// first by the most text a record can take, then, only when that says no,
// by the text itself.
bool fitsTheOpenCommand(const CKestrelDoc& doc, bool haze)
{
    // Numbers of up to 23 characters, "haze" and "passValue" of up to 46,
    // the keys, the GUID; a name character takes at most 6 bytes (\u001f).
    const qint64 recordRoom = haze ? 600 : 5000;
    qint64 most = 0;
    const auto add = [&](const CSourceColor& r) { most += recordRoom + 6 * qint64(r.m_strName.size()); };
    add(*doc.m_pStandard);
    for (const CSourceColor* s : doc.m_listSamples)
        add(*s);
    if (most <= CpxReader::kMaxFileBytes)
        return true;
    qint64 size = 0;
    CpxText counted([&size](const char*, qsizetype n) {
        size += n;
        return size <= CpxReader::kMaxFileBytes;
    });
    writeDoc(counted, doc, haze);
    return counted.Ok();
}

bool writeCpx(const CKestrelDoc& doc, const QString& path, QString* error, bool haze)
{
    if (!ReadyToExport(doc.m_pStandard != nullptr, error))
        return false;
    if (!fitsTheOpenCommand(doc, haze)) {
        if (error)
            *error = LoadResString(IDS_SAVE_TOO_BIG).arg(CpxReader::kMaxFileBytes >> 20);
        return false;
    }
    ReplacingFile file(path);
    bool ok = file.Open();
    if (ok) {
        CpxText text([&file](const char* piece, qsizetype size) { return file.Write(piece, size); });
        writeDoc(text, doc, haze);
        ok = text.Ok() && file.Commit();
    }
    if (!ok && error)
        *error = file.Error();
    return ok;
}

} // namespace

int CpxValueEntry(int illuminant)
{
    return illuminant == kIlluminantA ? 0 : illuminant == kIlluminantC ? 1 : 2;
}

QByteArray FormatGuid(const QUuid& guid)
{
    // QUuid::toString(QUuid::WithBraces) in capitals.
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray text(38, Qt::Uninitialized);
    char* p = text.data();
    const auto hex = [&p](uint64_t value, int digits) {
        for (int i = digits - 1; i >= 0; --i)
            *p++ = kHex[(value >> (4 * i)) & 0xF];
    };
    *p++ = '{';
    hex(guid.data1, 8);
    *p++ = '-';
    hex(guid.data2, 4);
    *p++ = '-';
    hex(guid.data3, 4);
    *p++ = '-';
    hex(uint64_t(guid.data4[0]) << 8 | guid.data4[1], 4);
    *p++ = '-';
    for (int i = 2; i < 8; ++i)
        hex(guid.data4[i], 2);
    *p++ = '}';
    return text;
}

QByteArray HazeCpxText(const CSourceColor& standard, const QList<CSourceColor*>& samples,
                       const GuidSource& newGuid)
{
    CpxText text;
    writeHaze(text, standard, samples, newGuid);
    return QByteArray(text.out.data(), qsizetype(text.out.size()));
}

QByteArray ColorCpxText(const CSourceColor& standard, const QList<CSourceColor*>& samples,
                        int illuminant, const GuidSource& newGuid)
{
    CpxText text;
    writeColor(text, standard, samples, illuminant, newGuid);
    return QByteArray(text.out.data(), qsizetype(text.out.size()));
}

bool ExportHazeCpx(const CKestrelDoc& doc, const QString& path, QString* error)
{
    return writeCpx(doc, path, error, true);
}

bool ExportColorCpx(const CKestrelDoc& doc, const QString& path, QString* error)
{
    return writeCpx(doc, path, error, false);
}

bool ExportCpx(const CKestrelDoc& doc, const QString& path, QString* error)
{
    const bool haze = doc.m_pStandard && doc.m_pStandard->m_dataType == kDataTypeHazeOnly;
    return writeCpx(doc, path, error, haze);
}
