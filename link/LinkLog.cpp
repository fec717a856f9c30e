/*
 * Defines the link's two logging categories and writes a frame's head as spaced hex.
 */
#include "LinkLog.h"

Q_LOGGING_CATEGORY(lcLink, "orvela.link")
Q_LOGGING_CATEGORY(lcMemory, "orvela.link.memory")

QByteArray FrameHead(const uint8_t* bytes, int n)
{
    return QByteArray(reinterpret_cast<const char*>(bytes), n).toHex(' ');
}
