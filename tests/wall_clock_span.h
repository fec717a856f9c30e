#pragma once
// The wall-clock time an action took place in: the clock read just before
// and just after it. A record the action wrote "now" carries one of the
// seconds between.

#include "AuditLog.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>
#include <utility>
#include <vector>

struct WallClockSpan {
    WallClockTime before;
    WallClockTime after;

    // Every second from before to after, both included.
    std::vector<WallClockTime> Seconds() const
    {
        std::vector<WallClockTime> out;
        for (int64_t s = WallClockToTimestamp(before); s <= WallClockToTimestamp(after); ++s) {
            const struct tm t = TimestampToTm(int32_t(s));
            out.push_back({t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec});
        }
        return out;
    }
};

// Runs the action between two readings of the clock.
template <class Action>
WallClockSpan TimeOf(Action&& action)
{
    WallClockSpan span;
    span.before = CurrentWallClock();
    std::forward<Action>(action)();
    span.after = CurrentWallClock();
    return span;
}

// Whether bytes is exactly the audit record of text written at one second of
// the span.
inline testing::AssertionResult IsRecordWithin(const QByteArray& bytes, const QString& text,
                                               const WallClockSpan& span)
{
    for (const WallClockTime& t : span.Seconds())
        if (bytes == FormatLogRecord(t, text))
            return testing::AssertionSuccess();
    return testing::AssertionFailure() << "\"" << bytes.toStdString() << "\" is not the record of \""
                                       << text.toStdString() << "\" written between "
                                       << FormatLogTime(span.before).toStdString() << " and "
                                       << FormatLogTime(span.after).toStdString();
}
