/*
 * Tests the audit log. Each record is appended to a monthly file under Lumetra/SoftwareData in the
 * documents folder, as time, '&', text, '%' and CR CR LF. When the folder or file cannot be made,
 * the log returns 0 and writes nothing. Timestamps count wall-clock time as if it were UTC, in any
 * TZ. The fixture points the documents folder at a temporary directory and fixes the time.
 * ScopedTimeZone switches TZ for the zone test.
 */
#include "AuditLog.h"

#include "AnsiCodec.h"
#include "AppPaths.h"
#include "StringTable.h"
#include "../scoped_env.h"
#include "../wall_clock_span.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty, so the comparison fails plainly instead of
    // aborting.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class AuditLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Redirected before each test, so no record reaches the real documents folder; TearDown
        // undoes it.
        documentsFolder.Set(docs.path());
    }
    void TearDown() override
    {
        documentsFolder.Restore();
    }
    QString logFile(const char* name) const
    {
        return docs.path() + "/Lumetra/SoftwareData/" + name;
    }

    QTemporaryDir docs;
    ScopedDocumentsFolder documentsFolder;
    // The fixed time given to LogInfoAt; its month selects the file 2021-12.sd.
    WallClockTime now{2021, 12, 1, 9, 30, 0};
};

// Sets TZ for the lifetime of the object.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* tz)
    {
        // The old TZ is remembered so the destructor restores it; a TZ unset before is unset
        // again, not set empty.
        if (const char* old = getenv("TZ")) {
            m_had = true;
            m_old = old;
        }
        setenv("TZ", tz, 1);
        // tzset makes the C library read TZ again; without it, conversions could keep the old
        // zone.
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

} // namespace

TEST_F(AuditLogTest, StartRecordBytes)
{
    ASSERT_TRUE(LoadStringTables(ORVELA_SOURCE_DIR "/resources/strings", 0));
    // The log folder must not exist yet, so the first record has to create it.
    ASSERT_FALSE(QFileInfo::exists(docs.path() + "/Lumetra"));
    EXPECT_EQ(LogInfoAt(now, LoadResString(170)), 1);
    // The bytes are compared raw, which checks the encoding of string 170 and the record's ending
    // together.
    const QByteArray expected("\x32\x30\x32\x31\x2F\x31\x32\x2F\x30\x31\x20\x30\x39\x3A\x33\x30"
                              "\x3A\x30\x30\x26\xBF\xAA\xC6\xF4\xCF\xB5\xCD\xB3\x25\x0D\x0D\x0A",
                              32);
    EXPECT_EQ(readFile(logFile("2021-12.sd")), expected);
}

TEST_F(AuditLogTest, TextsAreWrittenUnchanged)
{
    struct Case { QString text; QByteArray record; };
    // The texts show that '&', '%' and an empty text are written as they are, with no escaping.
    const Case cases[] = {
        {QString(), "2021/12/01 09:30:00&%\r\r\n"},
        {u"0%校准(完成)"_s, "2021/12/01 09:30:00&0%\xD0\xA3\xD7\xBC(\xCD\xEA\xB3\xC9)%\r\r\n"},
        {"a&b", "2021/12/01 09:30:00&a&b%\r\r\n"},
        {"1.50 -> 2", "2021/12/01 09:30:00&1.50 -> 2%\r\r\n"},
        // A line feed is written the text-mode way, as CR LF.
        {"x\ny", "2021/12/01 09:30:00&x\r\ny%\r\r\n"},
    };
    QByteArray all;
    for (const Case& c : cases) {
        EXPECT_EQ(FormatLogRecord(now, c.text), c.record) << c.text.toStdString();
        EXPECT_EQ(LogInfoAt(now, c.text), 1);
        all += c.record;
    }
    EXPECT_EQ(readFile(logFile("2021-12.sd")), all);
}

TEST_F(AuditLogTest, OneFilePerMonthOnlyAppended)
{
    // A month file that already exists is kept and appended to, never replaced.
    QDir().mkpath(docs.path() + "/Lumetra/SoftwareData");
    {
        QFile old(logFile("2021-12.sd"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier\r\n");
    }
    EXPECT_EQ(LogInfoAt(now, "a"), 1);
    // The last second of December still goes to 2021-12.sd, and the first second of January starts
    // 2022-01.sd.
    EXPECT_EQ(LogInfoAt({2021, 12, 31, 23, 59, 59}, "b"), 1);
    EXPECT_EQ(LogInfoAt({2022, 1, 1, 0, 0, 0}, "c"), 1);
    EXPECT_EQ(readFile(logFile("2021-12.sd")),
              QByteArray("earlier\r\n2021/12/01 09:30:00&a%\r\r\n2021/12/31 23:59:59&b%\r\r\n"));
    EXPECT_EQ(readFile(logFile("2022-01.sd")), QByteArray("2022/01/01 00:00:00&c%\r\r\n"));

    // Without a time given: the file and time of the clock now.
    QString name, time;
    // The clock may tick during the calls, so the name and time need only match one of the seconds
    // the span covered.
    const WallClockSpan named = TimeOf([&] {
        name = GetLogFileName();
        time = FormatLogTime();
    });
    QStringList names, times;
    for (const WallClockTime& t : named.Seconds()) {
        names << GetLogFileName(t);
        times << FormatLogTime(t);
    }
    EXPECT_TRUE(names.contains(name)) << name.toStdString();
    EXPECT_TRUE(times.contains(time)) << time.toStdString();
    const WallClockSpan logged = TimeOf([] { EXPECT_EQ(LogInfo("d"), 1); });
    QByteArray written;
    QStringList months;
    // The span may cross a month end, so each month file it touched is read once and joined.
    for (const WallClockTime& t : logged.Seconds())
        if (!months.contains(GetLogFileName(t))) {
            months << GetLogFileName(t);
            written += readFile(logFile(qPrintable(months.back())));
        }
    EXPECT_TRUE(IsRecordWithin(written, "d", logged));
}

TEST_F(AuditLogTest, UnreachableFolderWritesNothing)
{
    // The documents "folder" is a file: the log folder cannot be made.
    const QString blocker = docs.path() + "/file";
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    documentsFolder.Set(blocker);
    // GetLogFolder gives an empty path when the folder cannot be made.
    EXPECT_EQ(GetLogFolder(), QString());
    EXPECT_EQ(LogInfo("x"), 0);
    EXPECT_EQ(readFile(blocker), QByteArray());
    // The month's name taken by a folder: the file cannot be opened.
    documentsFolder.Set(docs.path());
    // mkpath creates a directory under the month file's name, so opening that file must fail.
    QDir().mkpath(logFile("2021-12.sd"));
    EXPECT_EQ(LogInfoAt(now, "x"), 0);
}

TEST_F(AuditLogTest, TimestampsAreWallClockCountedAsUtc)
{
    struct Zone { const char* name; const char* posix; };
    const Zone zones[] = {{"Asia/Shanghai", "CST-8"},
                          {"Europe/Berlin", "CET-1CEST,M3.5.0,M10.5.0/3"}};
    const WallClockTime times[] = {
        {1970, 1, 1, 0, 0, 0},    {2000, 2, 29, 12, 34, 56}, {2024, 2, 29, 23, 59, 59},
        {2038, 1, 19, 3, 14, 7},  {2021, 12, 1, 9, 30, 0},   {2021, 12, 1, 23, 45, 10},
        {2024, 3, 31, 2, 30, 0},  // does not exist in Berlin: counted all the same
    };
    for (const Zone& z : zones) {
        // The zone database name is used when it is installed, otherwise the POSIX rule for the
        // same zone.
        const bool haveZone = QFileInfo::exists(QStringLiteral("/usr/share/zoneinfo/") + z.name);
        ScopedTimeZone tz(haveZone ? z.name : z.posix);
        for (const WallClockTime& t : times) {
            struct tm in {};
            in.tm_year = t.year - 1900;
            in.tm_mon = t.month - 1;
            in.tm_mday = t.day;
            in.tm_hour = t.hour;
            in.tm_min = t.minute;
            in.tm_sec = t.second;
            // timegm reads the fields as UTC, so the expected stamp is the wall time counted as
            // UTC; for example, 1970-01-01 00:00:00 gives 0 in both zones.
            const time_t utc = timegm(&in);
            const int32_t stamp = WallClockToTimestamp(t);
            EXPECT_EQ(stamp, utc) << z.name << " " << t.year << "-" << t.month << "-" << t.day;
            const struct tm out = TimestampToTm(stamp);
            // TimestampToTm gives the calendar year and month themselves, such as 2024 and 2, not
            // struct tm's offsets from 1900 and 0.
            EXPECT_EQ(out.tm_year, t.year);
            EXPECT_EQ(out.tm_mon, t.month);
            EXPECT_EQ(out.tm_mday, t.day);
            EXPECT_EQ(out.tm_hour, t.hour);
            EXPECT_EQ(out.tm_min, t.minute);
            EXPECT_EQ(out.tm_sec, t.second);
            EXPECT_EQ(out.tm_wday, in.tm_wday);
            EXPECT_EQ(out.tm_yday, in.tm_yday);
        }

        // The system clock: the stamp is UTC now plus the zone's offset.
        const time_t before = time(nullptr);
        const int32_t stamp = GetLocalTimestamp();
        const time_t after = time(nullptr);
        struct tm local {};
        localtime_r(&after, &local);
        // The stamp must fall between the clock readings taken before and after, each shifted by
        // the zone's offset, which allows for a tick between them.
        EXPECT_GE(stamp, before + local.tm_gmtoff) << z.name;
        EXPECT_LE(stamp, after + local.tm_gmtoff) << z.name;
        EXPECT_EQ(local.tm_gmtoff % 3600, 0);
        // Both zones are ahead of UTC all year, so a zero offset means TZ was not taken up.
        EXPECT_NE(local.tm_gmtoff, 0) << z.name << ": the zone was not applied";
    }
    EXPECT_EQ(TimestampToTm(0).tm_year, 1970);
    // Day 0 of 1970 was a Thursday, which is 4 in tm_wday.
    EXPECT_EQ(TimestampToTm(0).tm_wday, 4);
    // Beyond the 32-bit range the stamp stays at its end.
    EXPECT_EQ(WallClockToTimestamp({2038, 1, 19, 3, 14, 8}), std::numeric_limits<int32_t>::max());
}
