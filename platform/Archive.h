#pragma once
// Binary archive in the classic framework layout: little-endian integers and
// floats without padding, strings as FF FE FF + length + UTF-16 code units.
// Every read is bounded by the bytes that remain; a short or absurd read
// throws CArchiveException before anything is allocated.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <stdexcept>

class CArchiveException : public std::runtime_error
{
public:
    explicit CArchiveException(const std::string& what) : std::runtime_error(what) {}
};

class CArchive
{
public:
    enum Mode { store, load };

    // Storing archive: appends to *out.
    explicit CArchive(QByteArray* out);
    // Loading archive over a copy-on-write view of the bytes.
    explicit CArchive(const QByteArray& in);

    bool IsStoring() const { return m_mode == store; }

    // Loading position and what is left.
    qsizetype Position() const { return m_pos; }
    qsizetype Remaining() const { return m_in.size() - m_pos; }
    bool AtEnd() const { return m_pos >= m_in.size(); }
    // Throws unless at least n bytes remain.
    void Require(qint64 n) const;

    // Storing.
    void WriteInt32(int32_t v);
    void WriteUInt32(uint32_t v);
    void WriteUInt16(uint16_t v);
    void WriteUInt8(uint8_t v);
    void WriteFloat(float v);
    void WriteDouble(double v);
    void WriteBytes(const void* p, qsizetype n);
    void WriteString(const QString& s);

    // Loading.
    int32_t ReadInt32();
    uint32_t ReadUInt32();
    uint16_t ReadUInt16();
    uint8_t ReadUInt8();
    float ReadFloat();
    double ReadDouble();
    void ReadBytes(void* p, qsizetype n);
    QByteArray ReadBytes(qsizetype n);
    QString ReadString();
    // The same, but a string in the 8-bit form (no FF FE FF tag) is text in
    // the ANSI code page rather than Latin-1.
    QString ReadStringAnsi();
    // A count stored as int32 that will size n elements of elemSize bytes
    // each: throws when negative or when the elements cannot fit in what
    // remains.
    int32_t ReadCount(qsizetype elemSize);

    // Stream operators in the framework's style.
    CArchive& operator<<(int32_t v) { WriteInt32(v); return *this; }
    CArchive& operator<<(uint8_t v) { WriteUInt8(v); return *this; }
    CArchive& operator<<(float v) { WriteFloat(v); return *this; }
    CArchive& operator<<(const QString& s) { WriteString(s); return *this; }
    CArchive& operator>>(int32_t& v) { v = ReadInt32(); return *this; }
    CArchive& operator>>(uint8_t& v) { v = ReadUInt8(); return *this; }
    CArchive& operator>>(float& v) { v = ReadFloat(); return *this; }
    CArchive& operator>>(QString& s) { s = ReadString(); return *this; }

    // The stored bytes of a string, for size computations.
    static QByteArray EncodeString(const QString& s);
    // Their number (EncodeString(s).size()), without making them.
    static qint64 EncodedStringBytes(const QString& s);

private:
    QString readString(bool narrowAsAnsi);
    void needStore() const;
    void needLoad() const;

    Mode m_mode;
    QByteArray* m_out = nullptr;
    QByteArray m_in;
    qsizetype m_pos = 0;
};
