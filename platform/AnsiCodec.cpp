#include "AnsiCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <memory>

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
        const auto take = [&](const char* bytes, qsizetype size, uint16_t code) {
            const QString text = decoder->decode(QByteArrayView(bytes, size));
            if (decoder->hasError()) {
                // A decoder goes on reporting an error once it met one: a new
                // one.
                decoder = std::make_unique<QStringDecoder>(kCodecName, QStringConverter::Flag::Stateless);
                return;
            }
            if (text.size() == 1 && !text[0].isSurrogate() && text[0] != QChar::ReplacementCharacter
                && text[0].unicode() >= 0x80 && table[text[0].unicode()] == 0)
                table[text[0].unicode()] = code;
        };
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const char pair[2] = {char(lead), char(trail)};
                take(pair, 2, uint16_t(lead << 8 | trail));
            }
        for (int b = 0x80; b <= 0xFF; ++b) {
            const char byte = char(b);
            take(&byte, 1, uint16_t(b));
        }
        return table;
    }();
    return c >= 0x80 && c <= 0xFFFF ? codes[c] : 0;
}
