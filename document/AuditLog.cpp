/*
 * Keeps the audit log and the program's time stamps. Time stamps come from a proleptic Gregorian
 * day count over the local wall-clock fields, so no time zone conversion enters them, and
 * TimestampToTm runs that count backwards. LogInfoAt picks the month file from the same
 * WallClockTime it writes into the record, builds the record bytes with FormatLogRecord and
 * appends them under a process-wide mutex.
 */
#include "AuditLog.h"

#include "AnsiCodec.h"
#include "AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <limits>

namespace {

// Held for the whole of LogInfoAt, so records written from different threads of this process never
// interleave.
QMutex g_writeMutex;

// Days from 1970-01-01 to y-m-d in the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Counting years from March puts the leap day last. Worked: 1970-01-01 gives y 1969, era 4,
    // yoe 369, doy 306 and doe 135080, and 4·146097 + 135080 − 719468 = 0.
    y -= m <= 2;
    // This floors the division for negative years; one era is 400 years, or 146097 days.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(yoe + era * 400 + (month <= 2));
}

} // namespace

WallClockTime CurrentWallClock()
{
    const time_t now = time(nullptr);
    // tzset picks up the current zone settings before the conversion.
    tzset();
    struct tm local {};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour, local.tm_min, local.tm_sec};
}

int64_t WallClockToSeconds(const WallClockTime& t)
{
    return daysFromCivil(t.year, t.month, t.day) * 86400 + int64_t(t.hour) * 3600
         + int64_t(t.minute) * 60 + t.second;
}

int32_t GetLocalTimestamp() { return WallClockToTimestamp(CurrentWallClock()); }

int32_t WallClockToTimestamp(const WallClockTime& t)
{
    const int64_t s = WallClockToSeconds(t);
    // Times from 2038-01-19 03:14:08 onward return INT32_MAX instead of wrapping.
    if (s > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (s < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(s);
}

struct tm TimestampToTm(int32_t stamp)
{
    const int64_t s = stamp;
    // Example: stamp −1 gives days −1 and rest 86399, which is 1969-12-31 23:59:59.
    int64_t days = s / 86400;
    int64_t rest = s % 86400;
    if (rest < 0) {  // before 1970: the day starts earlier
        rest += 86400;
        --days;
    }
    struct tm t {};
    civilFromDays(days, t.tm_year, t.tm_mon, t.tm_mday);
    t.tm_hour = int(rest / 3600);
    t.tm_min = int(rest % 3600 / 60);
    t.tm_sec = int(rest % 60);
    // Adding 11 keeps the remainder positive for negative days: day −1 gives (−1+11)%7 = 3, a
    // Wednesday.
    t.tm_wday = int(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4)
    // This needs the full year in tm_year, which civilFromDays has just written.
    t.tm_yday = int(days - daysFromCivil(t.tm_year, 1, 1));
    t.tm_isdst = 0;
    return t;
}

QString GetLogFileName(const WallClockTime& t)
{
    return QString::asprintf("%04d-%02d.sd", t.year, t.month);
}

QString FormatLogTime(const WallClockTime& t)
{
    return QString::asprintf("%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                             t.minute, t.second);
}

QString GetLogFileName() { return GetLogFileName(CurrentWallClock()); }

QString FormatLogTime() { return FormatLogTime(CurrentWallClock()); }

QByteArray FormatLogRecord(const WallClockTime& t, const QString& text)
{
    const QByteArray line = AnsiEncode(FormatLogTime(t) + u'&' + text + QStringLiteral("%\r\n"));
    // Written the way a text-mode file writes: every LF becomes CR LF (a code
    // page 936 trail byte is never 0x0A).
    QByteArray out;
    out.reserve(line.size() + 4);
    for (const char c : line) {
        // The record ends in "%\r\n", so its end becomes CR CR LF; any LF inside the text also
        // gains a CR.
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

bool CreateFolderPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    // mkpath's result is not used; success is judged by whether a folder exists afterwards, so an
    // existing folder counts.
    QDir().mkpath(path);
    return QFileInfo(path).isDir();
}

QString GetLogFolder()
{
    const QString folder = LogFolder();
    if (QFileInfo(folder).isDir())
        return folder;
    // Empty when the folder is missing and cannot be made; LogInfoAt then writes nothing and
    // returns 0.
    return CreateFolderPath(folder) ? folder : QString();
}

// One reading of the clock for both the file and the record, so that a record
// always lies in the file of its own month.
int LogInfo(const QString& text) { return LogInfoAt(CurrentWallClock(), text); }

int LogInfoAt(const WallClockTime& t, const QString& text)
{
    QMutexLocker lock(&g_writeMutex);
    const QString folder = GetLogFolder();
    if (folder.isEmpty())
        return 0;
    // The file name comes from t, the same time written into the record.
    QFile file(QDir(folder).filePath(GetLogFileName(t)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return 0;
    const QByteArray record = FormatLogRecord(t, text);
    const bool ok = file.write(record) == record.size();
    file.close();
    // Returns 1 only when every byte was written and closing left no error.
    return ok && file.error() == QFileDevice::NoError ? 1 : 0;
}
