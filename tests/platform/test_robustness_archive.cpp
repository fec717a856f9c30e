// CArchive loading with damaged bytes: every read ends in a value or in
// CArchiveException, and no read allocates more than the bytes it has.

#include "../mutations.h"

#include "Archive.h"

#include <gtest/gtest.h>

namespace {

// A record of every kind of field, as a writer of the program stores it.
QByteArray storedRecord(const QString& name, int32_t count)
{
    QByteArray out;
    CArchive ar(&out);
    ar << int32_t(7) << name << 1.5f << uint8_t(1);
    ar.WriteDouble(-2.25);
    ar.WriteUInt16(0xBEEF);
    ar << count;
    for (int32_t i = 0; i < count; ++i)
        ar << float(i) << QStringLiteral("项目%1").arg(i);
    ar << QString(300, QChar(u'色'));
    return out;
}

// Reads what storedRecord wrote. Throws CArchiveException when the bytes
// do not hold it.
void readRecord(CArchive& ar)
{
    int32_t i;
    QString s;
    float f;
    uint8_t b;
    const qsizetype start = ar.Position();
    ar >> i >> s >> f >> b;
    EXPECT_LE(s.size(), ar.Position() - start);
    ar.ReadDouble();
    ar.ReadUInt16();
    const int32_t n = ar.ReadCount(4 + 4);   // a float and an empty string at least
    EXPECT_GE(n, 0);
    EXPECT_LE(qint64(n) * 8, ar.Remaining());
    for (int32_t k = 0; k < n; ++k)
        ar >> f >> s;
    ar >> s;
}

} // namespace

TEST(RobustnessArchive, DamagedRecordsThrowOrRead)
{
    const std::vector<QByteArray> valid = {storedRecord(QString(), 0),
                                           storedRecord(QStringLiteral("Tolvenka"), 3),
                                           storedRecord(QString(260, QChar(u'x')), 1)};
    const auto cases = mutations::Cases(valid, 4000, 0xA7C41u);
    mutations::AllocationWatch watch;
    if (mutations::AllocationWatch::Available()) {   // the watch itself sees allocations
        const QByteArray probe(1 << 20, 'x');
        EXPECT_GE(watch.Largest(), size_t(1) << 20);
    }
    int read = 0;
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        watch.Reset();
        CArchive ar(cases[c]);
        try {
            readRecord(ar);
            ++read;
        } catch (const CArchiveException&) {
        }
        // A string holds at most as many units as there are bytes: with
        // QString's 2 bytes a unit and its header, 4 times the input bounds
        // every allocation of the read.
        EXPECT_LE(watch.Largest(), size_t(4 * cases[c].size() + 4096));
    }
    EXPECT_GT(read, 0);
}

// Lengths and counts that claim more than is there, before any allocation.
TEST(RobustnessArchive, AbsurdLengthsAndCountsThrow)
{
    struct Case { const char* what; QByteArray bytes; };
    const Case strings[] = {
        {"wide, 2^31 - 1 units", QByteArray("\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 10)},
        {"wide, 2^32 - 1 units", QByteArray("\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10)},
        {"narrow, 2^32 - 1 bytes", QByteArray("\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 7)},
        {"wide marker twice", QByteArray("\xFF\xFE\xFF\xFF\xFE\xFF", 6)},
        {"wide, one unit short", QByteArray("\xFF\xFE\xFF\x02\x41\x00\x42", 7)},
        {"length cut in its word", QByteArray("\xFF\xFE\xFF\xFF\x05", 5)},
        {"marker alone", QByteArray("\xFF\xFE\xFF", 3)},
    };
    mutations::AllocationWatch watch;
    for (const Case& c : strings) {
        SCOPED_TRACE(c.what);
        CArchive ar(c.bytes);
        EXPECT_THROW(ar.ReadString(), CArchiveException);
    }
    EXPECT_LT(watch.Largest(), size_t(4096));

    // A count times an element size beyond every integer: refused, without
    // an overflow on the way.
    struct CountCase { int32_t count; qsizetype elemSize; };
    const CountCase counts[] = {
        {0x7FFFFFFF, qsizetype(1) << 40},
        {0x40000000, std::numeric_limits<qsizetype>::max()},
        {1, std::numeric_limits<qsizetype>::max()},
        {-1, 1},
        {INT32_MIN, 4},
    };
    for (const CountCase& c : counts) {
        SCOPED_TRACE(c.count);
        QByteArray bytes;
        CArchive(&bytes).WriteInt32(c.count);
        bytes += QByteArray(64, '\0');
        CArchive ar(bytes);
        EXPECT_THROW(ar.ReadCount(c.elemSize), CArchiveException);
    }
}
