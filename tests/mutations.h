#pragma once
// Deterministic damage to valid inputs for the robustness tests of the
// readers: every truncation of each input, then edits drawn from a
// fixed-seed generator (flipped bytes, huge counts and string lengths,
// duplicated and removed chunks, tokens of the format). The same seed always
// gives the same cases, so a failure names its case by index.
//
// AllocationWatch records the largest single allocation while it is alive
// (AddressSanitizer builds; elsewhere it records nothing), for checking that
// a small input never makes a reader allocate much.

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ORVELA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVELA_TEST_ASAN 1
#endif
#endif

#ifdef ORVELA_TEST_ASAN
// From the sanitizer runtime (GCC installs no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace mutations {

// xorshift64*: small, fast, the same everywhere.
class Rng
{
public:
    explicit Rng(uint64_t seed) : m_state(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint32_t Next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return uint32_t((m_state * 0x2545F4914F6CDD1Dull) >> 32);
    }
    // 0 .. n-1 (0 when n is 0).
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }

private:
    uint64_t m_state;
};

// Little-endian words that make a count or length absurd.
inline QByteArray HugeWord(Rng& rng)
{
    static const uint32_t words[] = {0x7FFFFFFFu, 0xFFFFFFFFu, 0x80000000u, 0x40000000u,
                                     0x0000FFFFu, 0x00010000u, 0x01000000u, 0xFFFFFFFEu};
    const uint32_t w = words[rng.Below(std::size(words))];
    char b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = char((w >> (8 * i)) & 0xFF);
    return QByteArray(b, 4);
}

// Stored-string prefixes with lengths far beyond any input.
inline QByteArray HugeStringPrefix(Rng& rng)
{
    static const QByteArray prefixes[] = {
        QByteArray("\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 10),   // wide, 2^31 - 1 units
        QByteArray("\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10),   // wide, 2^32 - 1 units
        QByteArray("\xFF\xFE\xFF\xFF\xFD\xFF", 6),                   // wide, 65533 units
        QByteArray("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7),               // narrow, 2^31 - 1 bytes
        QByteArray("\xFF\xFE\xFF\xFF\xFE\xFF", 6),                   // two wide markers
        QByteArray("\xFF\xFE\xFF\xFE", 4),                           // wide, 254 units
    };
    return prefixes[rng.Below(std::size(prefixes))];
}

// One random edit of bytes. tokens: pieces of the format to insert.
inline void Edit(QByteArray& b, Rng& rng, const std::vector<QByteArray>& tokens)
{
    const auto pos = [&](qsizetype extra = 0) { return qsizetype(rng.Below(uint32_t(b.size() + extra))); };
    switch (rng.Below(tokens.empty() ? 8 : 9)) {
    case 0:   // flip bits of one byte
        if (!b.isEmpty()) {
            const qsizetype at = pos();
            b[at] = char(b[at] ^ char(1 + rng.Below(255)));
        }
        break;
    case 1:   // a byte of an edge value
        if (!b.isEmpty()) {
            static const char edges[] = {'\0', '\x7F', '\x80', '\xFE', '\xFF', '\r', '\n', '\t'};
            b[pos()] = edges[rng.Below(std::size(edges))];
        }
        break;
    case 2:   // a word becomes a huge count
        if (b.size() >= 4)
            b.replace(pos(-3), 4, HugeWord(rng));
        break;
    case 3:   // a huge count or length inserted
        b.insert(pos(1), rng.Below(2) ? HugeWord(rng) : HugeStringPrefix(rng));
        break;
    case 4: { // a chunk duplicated
        if (b.isEmpty())
            break;
        const qsizetype from = pos();
        const qsizetype len = 1 + rng.Below(uint32_t(std::min<qsizetype>(b.size() - from, 512)));
        b.insert(pos(1), b.mid(from, len));
        break;
    }
    case 5: { // a chunk removed
        if (b.isEmpty())
            break;
        const qsizetype from = pos();
        b.remove(from, 1 + rng.Below(uint32_t(std::min<qsizetype>(b.size() - from, 512))));
        break;
    }
    case 6: { // random bytes
        QByteArray junk;
        for (uint32_t n = 1 + rng.Below(16); n > 0; --n)
            junk.append(char(rng.Next()));
        b.insert(pos(1), junk);
        break;
    }
    case 7:   // cut and continue with a copy of the start
        b = b.left(pos(1)) + b.left(rng.Below(64));
        break;
    default:
        b.insert(pos(1), tokens[rng.Below(uint32_t(tokens.size()))]);
        break;
    }
}

// Every truncation of each valid input (every truncationStep-th for large
// inputs), then randomCases inputs with one to three edits each (spread over
// the valid inputs).
inline std::vector<QByteArray> Cases(const std::vector<QByteArray>& valid, int randomCases, uint64_t seed,
                                     const std::vector<QByteArray>& tokens = {},
                                     qsizetype truncationStep = 1)
{
    std::vector<QByteArray> out;
    for (const QByteArray& v : valid)
        for (qsizetype n = 0; n < v.size(); n += truncationStep)
            out.push_back(v.left(n));
    Rng rng(seed);
    for (int i = 0; i < randomCases && !valid.empty(); ++i) {
        QByteArray b = valid[size_t(i) % valid.size()];
        for (uint32_t e = 1 + rng.Below(3); e > 0; --e)
            Edit(b, rng, tokens);
        out.push_back(std::move(b));
    }
    return out;
}

// The largest single allocation made while a watch is alive (one at a time).
class AllocationWatch
{
public:
    AllocationWatch()
    {
#ifdef ORVELA_TEST_ASAN
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0;
        (void)installed;
#endif
        largest().store(0);
        active().store(true);
    }
    ~AllocationWatch() { active().store(false); }
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    // False where allocations cannot be watched (no AddressSanitizer).
    static bool Available()
    {
#ifdef ORVELA_TEST_ASAN
        return true;
#else
        return false;
#endif
    }
    size_t Largest() const { return largest().load(); }
    void Reset() { largest().store(0); }

private:
    static std::atomic<size_t>& largest()
    {
        static std::atomic<size_t> v{0};
        return v;
    }
    static std::atomic<bool>& active()
    {
        static std::atomic<bool> v{false};
        return v;
    }
#ifdef ORVELA_TEST_ASAN
    static void onMalloc(const volatile void*, size_t size)
    {
        if (!active().load(std::memory_order_relaxed))
            return;
        size_t seen = largest().load(std::memory_order_relaxed);
        while (size > seen && !largest().compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
        }
    }
    static void onFree(const volatile void*) {}
#endif
};

} // namespace mutations
