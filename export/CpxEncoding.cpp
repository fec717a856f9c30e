#include "CpxEncoding.h"

#include <cstring>
#include <utility>

namespace CpxEncoding {

using CpxReader::Contents;
using CpxReader::ReadStatus;

namespace {

// A name's UTF-8 as text. The toolkit's plain conversion takes a leading
// U+FEFF for a byte-order mark and drops it; in a name it is a character.
QString utf8Text(const char* bytes, qsizetype size)
{
    if (size < 3 || memcmp(bytes, "\xEF\xBB\xBF", 3) != 0)
        return QString::fromUtf8(bytes, size);
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes, size));
}

// One character, U+FEFF included (the toolkit's UCS-4 conversion drops it).
void appendCharacter(QString& out, char32_t c)
{
    if (c > 0xFFFF) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
}

} // namespace

bool SavedInCodePage(const CpxJson::StringCensus& strings)
{
    return strings.badStrings > strings.utf8Strings;
}

bool Utf8Instead(const Reading& codePage)
{
    const CpxJson::StringCensus& strings = codePage.strings;
    return strings.backslashSecond && (!codePage.parsed || strings.beyondCodePage || SavedInCodePage(strings));
}

ReadStatus ReadInItsEncoding(const ReadAs& readAs, Contents* contents)
{
    Contents read;
    const Reading codePage = readAs(true, &read);
    if (!Utf8Instead(codePage)) {
        if (codePage.status == ReadStatus::Ok && contents)
            *contents = std::move(read);
        return codePage.status;
    }
    read = Contents();
    const Reading utf8 = readAs(false, contents);
    if (utf8.status == ReadStatus::Ok || codePage.status != ReadStatus::Ok)
        return utf8.status;
    // Only the code page reads it.
    return readAs(true, contents).status;
}

NameDecoder::NameDecoder(const CpxJson::StringCensus& strings)
    : m_codePageFile(SavedInCodePage(strings)), m_decoder("GBK", QStringConverter::Flag::Stateless)
{
}

QString NameDecoder::Decode(const CpxJson::RawString& raw)
{
    if (!m_codePageFile && !raw.escaped && !raw.bad)
        return utf8Text(raw.begin, raw.size);
    QString out;
    m_bytes.clear();
    CpxJson::WalkString(
        raw, m_codePageFile && !raw.backslashSecond, [this](char b) { m_bytes += b; },
        [&](char32_t c) {
            flush(out);
            appendCharacter(out, c);
        });
    flush(out);
    return out;
}

// The bytes so far as text of the code page (ASCII reads as itself); a
// first byte without its second reads as U+FFFD.
void NameDecoder::flush(QString& out)
{
    if (m_bytes.isEmpty())
        return;
    // A blank after them: no second byte, so a first byte at the end is
    // seen.
    m_bytes += ' ';
    m_decoder.resetState();
    out += m_decoder.decode(m_bytes);
    out.chop(1);
    m_bytes.clear();
}

} // namespace CpxEncoding
