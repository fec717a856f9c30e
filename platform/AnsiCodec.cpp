#include "AnsiCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <memory>
#include <vector>

namespace {

// ICU knows code page 936 as "GBK" (Windows' variant, with 0x80 = euro sign).
constexpr const char kCodecName[] = "GBK";

} // namespace

bool AnsiCodecAvailable()
{
    return QStringEncoder(kCodecName).isValid() && QStringDecoder(kCodecName).isValid();
}

QByteArray AnsiEncode(const QString& text)
{
    if (text.isEmpty())
        return QByteArray();
    QStringEncoder enc(kCodecName, QStringConverter::Flag::Stateless);
    if (!enc.isValid())
        return text.toLatin1();
    return enc.encode(text);
}

QString AnsiDecode(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QString();
    QStringDecoder dec(kCodecName, QStringConverter::Flag::Stateless);
    if (!dec.isValid())
        return QString::fromLatin1(bytes);
    return dec.decode(bytes);
}

int AnsiCharLength(const QByteArray& bytes, qsizetype pos)
{
    const auto b = static_cast<unsigned char>(bytes.at(pos));
    return (b >= 0x81 && b <= 0xFE && pos + 1 < bytes.size()) ? 2 : 1;
}

QByteArray AnsiEncodeTruncated(const QString& text, int maxBytes)
{
    if (maxBytes <= 0)
        return QByteArray();
    QByteArray bytes = AnsiEncode(text);
    if (bytes.size() <= maxBytes)
        return bytes;
    qsizetype end = 0;
    while (end < bytes.size()) {
        const int len = AnsiCharLength(bytes, end);
        if (end + len > maxBytes)
            break;
        end += len;
    }
    bytes.truncate(end);
    return bytes;
}

uint16_t AnsiCodeOf(char32_t c)
{
    // Every code of one or two bytes, read once: a code that reads as one
    // character is that character's.
    static const std::unique_ptr<uint16_t[]> codes = [] {
        auto table = std::make_unique<uint16_t[]>(0x10000);
        if (!AnsiCodecAvailable())
            return table;
        auto decoder = std::make_unique<QStringDecoder>(kCodecName, QStringConverter::Flag::Stateless);
        // The codes read, and whether each read as one character.
        const auto take = [&](const QByteArray& bytes, const std::vector<uint16_t>& readCodes) {
            const QString text = decoder->decode(bytes);
            if (decoder->hasError() || text.size() != qsizetype(readCodes.size())) {
                // A decoder goes on reporting an error once it met one: a new
                // one.
                decoder = std::make_unique<QStringDecoder>(kCodecName, QStringConverter::Flag::Stateless);
                return false;
            }
            for (size_t i = 0; i < readCodes.size(); ++i) {
                const QChar ch = text[qsizetype(i)];
                if (!ch.isSurrogate() && ch != QChar::ReplacementCharacter && ch.unicode() >= 0x80
                    && table[ch.unicode()] == 0)
                    table[ch.unicode()] = readCodes[i];
            }
            return true;
        };
        // A row of codes with the same first byte at once; where the row
        // does not read as one character a code, each code of it alone.
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            QByteArray row;
            std::vector<uint16_t> rowCodes;
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F)
                    continue;
                row += char(lead);
                row += char(trail);
                rowCodes.push_back(uint16_t(lead << 8 | trail));
            }
            if (take(row, rowCodes))
                continue;
            for (size_t i = 0; i < rowCodes.size(); ++i)
                take(row.mid(qsizetype(2 * i), 2), {rowCodes[i]});
        }
        for (int b = 0x80; b <= 0xFF; ++b)
            take(QByteArray(1, char(b)), {uint16_t(b)});
        return table;
    }();
    return c >= 0x80 && c <= 0xFFFF ? codes[c] : 0;
}
