#pragma once
// The "ANSI code page" of the program's files: code page 936 (GBK).
// ASCII takes one byte, a Chinese character two. A character that the code
// page cannot represent is written as "?".

#include <QByteArray>
#include <QString>

#include <cstdint>

QByteArray AnsiEncode(const QString& text);
QString AnsiDecode(const QByteArray& bytes);

// Encodes and cuts to at most maxBytes bytes without splitting a character
// (a negative or zero limit gives an empty result).
QByteArray AnsiEncodeTruncated(const QString& text, int maxBytes);

// Length of the character that starts at bytes[pos] in encoded text: 2 for a
// lead byte followed by another byte, else 1.
int AnsiCharLength(const QByteArray& bytes, qsizetype pos);

// The code of a character beyond ASCII in the code page, when it converts
// there and back unchanged: below 0x100 a code of one byte (0x80, the euro
// sign), else the first byte times 256 plus the second. 0 when it has none
// (characters beyond the code page, surrogates, and everything above
// U+FFFF).
uint16_t AnsiCodeOf(char32_t c);

// True when the code page converter is available in this Qt build.
bool AnsiCodecAvailable();
