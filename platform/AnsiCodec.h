#pragma once
// The "ANSI code page" of the program's files: code page 936 (GBK).
// ASCII takes one byte, a Chinese character two. A character that the code
// page cannot represent is written as "?".

#include <QByteArray>
#include <QString>

QByteArray AnsiEncode(const QString& text);
QString AnsiDecode(const QByteArray& bytes);

// Encodes and cuts to at most maxBytes bytes without splitting a character
// (a negative or zero limit gives an empty result).
QByteArray AnsiEncodeTruncated(const QString& text, int maxBytes);

// Length of the character that starts at bytes[pos] in encoded text: 2 for a
// lead byte followed by another byte, else 1.
int AnsiCharLength(const QByteArray& bytes, qsizetype pos);

// True when the code page converter is available in this Qt build.
bool AnsiCodecAvailable();
