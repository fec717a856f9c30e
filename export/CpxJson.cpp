/*
 * Removes line ends from a buffer in place, and turns a raw string into the bytes it holds.
 */
#include "CpxJson.h"

namespace CpxJson {

qsizetype TakeOutLineEnds(char* p, qsizetype n)
{
    const void* lf = std::memchr(p, '\n', size_t(n));
    const bool crAtEnd = n > 0 && p[n - 1] == '\r';
    if (!lf && !crAtEnd)
        return n;
    qsizetype w = lf ? static_cast<const char*>(lf) - p : n - 1;
    if (w > 0 && p[w - 1] == '\r')
        --w;
    for (qsizetype r = w; r < n; ++r) {
        const char c = p[r];
        // Every LF is dropped, and a CR only before an LF or at the end, so "a\r\nb\r" becomes
        // "ab", length 2.
        if (c == '\n' || (c == '\r' && (r + 1 == n || p[r + 1] == '\n')))
            continue;
        p[w++] = c;
    }
    return w;
}

QByteArray StringBytes(const RawString& raw)
{
    QByteArray bytes;
    // Each escaped character stands as one byte 0x80.
    WalkString(raw, false, [&](char b) { bytes += b; }, [&](char32_t) { bytes += '\x80'; });
    return bytes;
}

} // namespace CpxJson
