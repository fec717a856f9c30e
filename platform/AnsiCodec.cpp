#include "AnsiCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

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
