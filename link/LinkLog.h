#pragma once
// The link's log: its categories, declared with their definition, and the
// head of a frame as the log shows it.

#include <QByteArray>
#include <QLoggingCategory>

#include <cstdint>

Q_DECLARE_LOGGING_CATEGORY(lcLink)
Q_DECLARE_LOGGING_CATEGORY(lcMemory)

// The first n bytes of a frame in hex, separated by spaces.
QByteArray FrameHead(const uint8_t* bytes, int n);
