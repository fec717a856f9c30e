// CArchive loading: a script of reads taken from the input itself.
#include "FuzzMain.h"

#include "Archive.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::vector<QByteArray> seeds;
    for (int len : {0, 3, 254, 255, 300}) {
        QByteArray out;
        CArchive ar(&out);
        // The bytes replay as one script of the loop below: opcode 0 and a string of len
        // characters, opcode 1 and an int32, then opcode 3 with element size 4 and count 2,
        // leaving the two floats' 8 bytes so that 2 * 4 fits in what remains.
        ar << uint8_t(0) << QString(len, QChar(u'色')) << uint8_t(1) << int32_t(len)
           << uint8_t(3) << uint8_t(4) << int32_t(2) << 1.5f << 2.5f;
        seeds.push_back(out);
    }
    fuzz::WriteSeedsIfAsked(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CArchive ar(fuzz::Bytes(data, size));
    try {
        while (!ar.AtEnd()) {
            // Every byte value picks a case by its remainder mod 6; the loop ends at the end of
            // the input or when a read throws CArchiveException, caught below.
            switch (ar.ReadUInt8() % 6) {
            case 0: {
                const qsizetype before = ar.Position();
                const QString s = ar.ReadString();
                // The text never holds more units than the bytes read.
                fuzz::Check(s.size() <= ar.Position() - before);
                // Encoding the decoded text again and reading that back must give the same string
                // and use up the whole encoding.
                const QByteArray again = CArchive::EncodeString(s);
                CArchive back(again);
                fuzz::Check(back.ReadString() == s && back.AtEnd());
                break;
            }
            case 1: ar.ReadInt32(); break;
            case 2: ar.ReadDouble(); break;
            case 3: {
                const uint8_t elem = ar.ReadUInt8();
                const int32_t n = ar.ReadCount(elem);
                // A count passes only when its elements fit in the bytes left: with element size 4
                // and 10 bytes remaining, n may be at most 2. The qint64 product cannot overflow,
                // and element size 0 skips the bound.
                fuzz::Check(n >= 0 && (elem == 0 || qint64(n) * elem <= ar.Remaining()));
                break;
            }
            case 4: {
                // The length is at most 65535, and ReadBytes must return exactly that many bytes
                // or throw.
                const qsizetype n = ar.ReadUInt16();
                const QByteArray b = ar.ReadBytes(n);
                fuzz::Check(b.size() == n);
                break;
            }
            default: ar.ReadUInt16(); ar.ReadFloat(); break;
            }
        }
    } catch (const CArchiveException&) {
    }
    return 0;
}
