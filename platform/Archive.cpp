/*
 * Reads and writes binary data in little-endian order, in a mode fixed at construction. Storing
 * appends to a caller-owned QByteArray; loading advances m_pos through the input. Every operation
 * checks the mode, and every read first checks that enough bytes remain, throwing
 * CArchiveException otherwise. A truncated archive therefore stops the load instead of reading
 * past the end. Strings are written wide (marker, length prefix, UTF-16 units), while reading also
 * accepts single-byte strings.
 */
#include "Archive.h"

#include "AnsiCodec.h"

#include <cstring>

namespace {

// The byte order comes from shifting, not from the host's memory layout: the uint32 0x12345678
// becomes 78 56 34 12.
template <typename T>
void appendLE(QByteArray* out, T v)
{
    unsigned char b[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        b[i] = static_cast<unsigned char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
    out->append(reinterpret_cast<const char*>(b), sizeof(T));
}

// The mirror of appendLE: byte i lands at bit 8*i, whatever the host's order.
template <typename T>
T readLE(const char* p)
{
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return static_cast<T>(v);
}

} // namespace

CArchive::CArchive(QByteArray* out) : m_mode(store), m_out(out) {}

CArchive::CArchive(const QByteArray& in) : m_mode(load), m_in(in) {}

void CArchive::needStore() const
{
    if (m_mode != store)
        throw CArchiveException("archive is not storing");
}

void CArchive::needLoad() const
{
    if (m_mode != load)
        throw CArchiveException("archive is not loading");
}

// A negative n throws too, so a length computed from corrupt data cannot move m_pos backwards.
void CArchive::Require(qint64 n) const
{
    if (n < 0 || n > Remaining())
        throw CArchiveException("unexpected end of archive");
}

// A signed value is stored as its unsigned bit pattern; ReadInt32 casts it back.
void CArchive::WriteInt32(int32_t v) { needStore(); appendLE<uint32_t>(m_out, static_cast<uint32_t>(v)); }
void CArchive::WriteUInt32(uint32_t v) { needStore(); appendLE<uint32_t>(m_out, v); }
void CArchive::WriteUInt16(uint16_t v) { needStore(); appendLE<uint16_t>(m_out, v); }
void CArchive::WriteUInt8(uint8_t v) { needStore(); m_out->append(static_cast<char>(v)); }

void CArchive::WriteFloat(float v)
{
    // The float's bits are stored unchanged; the mode check happens inside WriteUInt32.
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    WriteUInt32(bits);
}

void CArchive::WriteDouble(double v)
{
    needStore();
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    appendLE<uint64_t>(m_out, bits);
}

void CArchive::WriteBytes(const void* p, qsizetype n)
{
    needStore();
    m_out->append(static_cast<const char*>(p), n);
}

// Always wide: the marker FF FE FF, the count of UTF-16 units in 1, 3 or 7 bytes, then each unit
// little-endian. Example: "ab" gives FF FE FF 02 61 00 62 00, and a 300-unit string has the length
// FF 2C 01.
QByteArray CArchive::EncodeString(const QString& s)
{
    QByteArray out;
    out.append("\xFF\xFE\xFF", 3);
    const qsizetype n = s.size();
    if (n < 0xFF) {
        out.append(static_cast<char>(n));
    } else if (n < 0xFFFE) {
        out.append('\xFF');
        appendLE<uint16_t>(&out, static_cast<uint16_t>(n));
    } else {
        out.append("\xFF\xFF\xFF", 3);
        appendLE<uint32_t>(&out, static_cast<uint32_t>(n));
    }
    for (QChar c : s)
        appendLE<uint16_t>(&out, c.unicode());
    return out;
}

// Must follow EncodeString's layout. Example: 300 units give 3 + 3 + 600 = 606 bytes.
qint64 CArchive::EncodedStringBytes(const QString& s)
{
    const qint64 n = s.size();
    const qint64 length = n < 0xFF ? 1 : n < 0xFFFE ? 3 : 7;
    return 3 + length + 2 * n;
}

void CArchive::WriteString(const QString& s)
{
    needStore();
    m_out->append(EncodeString(s));
}

int32_t CArchive::ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }

uint32_t CArchive::ReadUInt32()
{
    needLoad();
    Require(4);
    uint32_t v = readLE<uint32_t>(m_in.constData() + m_pos);
    m_pos += 4;
    return v;
}

uint16_t CArchive::ReadUInt16()
{
    needLoad();
    Require(2);
    uint16_t v = readLE<uint16_t>(m_in.constData() + m_pos);
    m_pos += 2;
    return v;
}

uint8_t CArchive::ReadUInt8()
{
    needLoad();
    Require(1);
    return static_cast<uint8_t>(m_in.at(m_pos++));
}

float CArchive::ReadFloat()
{
    uint32_t bits = ReadUInt32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

double CArchive::ReadDouble()
{
    needLoad();
    Require(8);
    uint64_t bits = readLE<uint64_t>(m_in.constData() + m_pos);
    m_pos += 8;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

void CArchive::ReadBytes(void* p, qsizetype n)
{
    needLoad();
    Require(n);
    std::memcpy(p, m_in.constData() + m_pos, static_cast<size_t>(n));
    m_pos += n;
}

QByteArray CArchive::ReadBytes(qsizetype n)
{
    needLoad();
    Require(n);
    QByteArray out = m_in.mid(m_pos, n);
    m_pos += n;
    return out;
}

QString CArchive::ReadString()
{
    return readString(false);
}

QString CArchive::ReadStringAnsi()
{
    return readString(true);
}

QString CArchive::readString(bool narrowAsAnsi)
{
    needLoad();
    // Length prefix: a byte below FF; else a uint16 below FFFF; else a
    // uint32. The marker FF FE FF in front means UTF-16 code units follow;
    // without it the units are single bytes (read as Latin-1).
    bool wide = false;
    auto readLength = [this]() -> uint32_t {
        const uint8_t b = ReadUInt8();
        if (b < 0xFF)
            return b;
        const uint16_t w = ReadUInt16();
        // The marker bytes FF FE FF read as the byte FF followed by the uint16 FFFE, which is
        // never taken as a length.
        if (w == 0xFFFE)
            return 0xFFFFFFFEu; // the wide marker
        if (w < 0xFFFF)
            return w;
        return ReadUInt32();
    };
    uint32_t len = readLength();
    if (len == 0xFFFFFFFEu) {
        wide = true;
        len = readLength();
        // A second marker straight after the first is rejected, so at most two prefixes are read.
        if (len == 0xFFFFFFFEu)
            throw CArchiveException("malformed string in archive");
    }
    if (wide) {
        const qint64 bytes = static_cast<qint64>(len) * 2;
        // Doubled in 64 bits and checked before the QString is allocated, so a huge length from
        // corrupt data throws instead of allocating.
        Require(bytes);
        QString s(static_cast<qsizetype>(len), Qt::Uninitialized);
        const char* p = m_in.constData() + m_pos;
        for (uint32_t i = 0; i < len; ++i)
            s[i] = QChar(readLE<uint16_t>(p + 2 * i));
        m_pos += bytes;
        return s;
    }
    Require(len);
    const char* narrow = m_in.constData() + m_pos;
    // Single-byte text goes through the ANSI code page for ReadStringAnsi and through Latin-1 for
    // ReadString.
    QString s = narrowAsAnsi ? AnsiDecode(QByteArray(narrow, static_cast<qsizetype>(len)))
                             : QString::fromLatin1(narrow, static_cast<qsizetype>(len));
    m_pos += len;
    return s;
}

// Bounds an element count by the bytes that remain. Example: with 100 bytes left and elemSize 8,
// counts above 12 throw. An elemSize of 0 or less skips that check.
int32_t CArchive::ReadCount(qsizetype elemSize)
{
    const int32_t n = ReadInt32();
    if (n < 0)
        throw CArchiveException("negative count in archive");
    // Divided rather than multiplied: n * elemSize may overflow.
    if (elemSize > 0 && n > Remaining() / elemSize)
        throw CArchiveException("count exceeds archive size");
    return n;
}
