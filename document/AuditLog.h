#pragma once
// The audit log and the program's time stamps.
//
// LogInfo appends one record to the file of the current month
// ("<documents>/Lumetra/SoftwareData/YYYY-MM.sd"): the local date and time
// "YYYY/MM/DD hh:mm:ss", "&", the text, "%", CR CR LF, in code page 936. Files
// are only ever appended to.
//
// A time stamp is the local wall-clock time counted in seconds since
// 1970-01-01 00:00:00 as though it were UTC (signed 32 bits; no time zone).

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <ctime>

// Local wall-clock date and time; month 1 to 12.
struct WallClockTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Appends one record at the current local wall-clock time; returns 1, or 0
// when nothing could be written (the log folder cannot be created, the file
// cannot be opened or written).
int LogInfo(const QString& text);
// Appends one record written at t to the file of t's month; returns as LogInfo.
int LogInfoAt(const WallClockTime& t, const QString& text);

// The time stamp of the current local wall-clock time (saturates at the ends
// of the 32-bit range).
int32_t GetLocalTimestamp();
// The time stamp of the wall-clock time t, saturated the same way.
int32_t WallClockToTimestamp(const WallClockTime& t);

// The wall-clock date and time of a stamp, as a C "tm" whose tm_year holds
// the full year and tm_mon 1 to 12 (tm_wday and tm_yday as in C).
struct tm TimestampToTm(int32_t stamp);

// Parts of LogInfo.
QString GetLogFolder();                   // created when missing; "" when impossible
bool CreateFolderPath(const QString& path);
QString GetLogFileName();                 // "YYYY-MM.sd" of now
QString FormatLogTime();                  // "YYYY/MM/DD hh:mm:ss" of now
QString GetLogFileName(const WallClockTime& t);
QString FormatLogTime(const WallClockTime& t);
// The bytes of one record written at t.
QByteArray FormatLogRecord(const WallClockTime& t, const QString& text);

// The local wall-clock time now.
WallClockTime CurrentWallClock();

// The stamp of a wall-clock time (not clamped; whole days of the Gregorian
// calendar since 1970-01-01 times 86400 plus the seconds of the day).
int64_t WallClockToSeconds(const WallClockTime& t);
