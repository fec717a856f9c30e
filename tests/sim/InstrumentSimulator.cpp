/*
 * Plays the instrument on the far side of a pseudo-terminal whose path is a symbolic link that the
 * program opens as its serial port. onReadable() cuts the incoming bytes into whole frames. For
 * each frame, handleRequest() logs it, lets take() assign it a reading, asks Answer() for the
 * reply frames, and then applies any key press, memory-block rule or queued fault. deliver() turns
 * the frames into bytes for queue(), which writes them at once when nothing waits; otherwise it
 * keeps them on m_line for pump() to release in order, by time, gap and hold. The free functions
 * build test spectra, 16-bit word encodings, word blocks and images of the instrument's memory.
 */
#include "InstrumentSimulator.h"

#include "AnsiCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

// Index 0 is 360 nm and index 42 is 780 nm, 10 nm apart, so the 43 entries of a Spectrum cover
// 360..780 nm.
double wavelength(int i)
{
    return 360.0 + 10.0 * i;
}

// Samples f, which takes nm and returns percent, at each of the 43 wavelengths.
Spectrum make(double (*f)(double))
{
    Spectrum s{};
    for (int i = 0; i < 43; ++i)
        s[size_t(i)] = float(f(wavelength(i)));
    return s;
}

Spectrum scaled(const Spectrum& s, float factor, float offset)
{
    Spectrum r{};
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = s[i] * factor + offset;
    return r;
}

// Little-endian: 0x01020304 is written as 04 03 02 01.
void putInt32(uint8_t* at, int32_t v)
{
    const uint32_t u = uint32_t(v);
    at[0] = uint8_t(u);
    at[1] = uint8_t(u >> 8);
    at[2] = uint8_t(u >> 16);
    at[3] = uint8_t(u >> 24);
}

// Indices 4..34 are 400..700 nm, so the visible form carries 31 words: 26 in the first block and 5
// in the second.
std::vector<uint16_t> visibleWords(const Spectrum& s)
{
    std::vector<uint16_t> w;
    for (int i = 4; i <= 34; ++i)
        w.push_back(ToWord(s[size_t(i)]));
    return w;
}

std::vector<uint16_t> fullWords(const Spectrum& s)
{
    std::vector<uint16_t> w;
    for (float v : s)
        w.push_back(ToWord(v));
    return w;
}

// A piece of a record (BB 12, BC 20): 50 bytes at reply bytes 5..54.
CommandFrame piece(uint8_t family, uint8_t command, int p, const uint8_t* record, size_t size)
{
    uint8_t data[50] = {};
    // Piece p covers record bytes 50·p..50·p+49, zero-filled past the record's end. For example,
    // with size 120, piece 2 copies 20 bytes and piece 3 copies none.
    const size_t from = size_t(p) * 50;
    if (from < size)
        std::memcpy(data, record + from, std::min<size_t>(50, size - from));
    // Byte 0 of the piece goes out as p4 and the other 49 bytes as payload; the piece number is
    // echoed in p1.
    return wire::BuildFrame(family, command, uint8_t(p), 0, 0, data[0], data + 1, 49);
}

} // namespace

Spectrum WhiteTile()
{
    // Rises linearly from 86 % at 360 nm to 90 % at 780 nm.
    return make([](double l) { return 86.0 + 4.0 * (l - 360.0) / 420.0; });
}

Spectrum Scaled(const Spectrum& s, float factor, float offset)
{
    Spectrum out{};
    for (size_t i = 0; i < s.size(); ++i)
        out[i] = s[i] * factor + offset;
    return out;
}

Spectrum RedSample()
{
    // A logistic step centred on 600 nm, from about 5 % in the blue to close to 85 % in the red.
    return make([](double l) { return 5.0 + 80.0 / (1.0 + std::exp(-(l - 600.0) / 15.0)); });
}

Spectrum BlueSample()
{
    // A Gaussian peak of 68 % at 450 nm, 40 nm wide, over an 8 % floor.
    return make([](double l) { return 8.0 + 60.0 * std::exp(-std::pow((l - 450.0) / 40.0, 2.0)); });
}

Spectrum YellowSample()
{
    // A step centred on 520 nm, from about 7 % to about 89 %.
    return make([](double l) { return 7.0 + 82.0 / (1.0 + std::exp(-(l - 520.0) / 14.0)); });
}

uint16_t ToWord(float percent)
{
    // Rounded to hundredths of a percent and clamped: 86.004 % gives 8600, a negative value gives
    // 0, and anything over 655.35 % gives 65535.
    const double w = std::round(double(percent) * 100.0);
    return uint16_t(std::clamp(w, 0.0, 65535.0));
}

float FromWord(uint16_t word)
{
    // Inverse of ToWord up to rounding: 8600 gives 86.0.
    return float(word * 0.01);
}

Spectrum AsReceivedVisible(const Spectrum& s)
{
    Spectrum r{};
    // Only 400..700 nm go through the word form; the entries outside that range stay 0.
    for (int i = 4; i <= 34; ++i)
        r[size_t(i)] = FromWord(ToWord(s[size_t(i)]));
    return r;
}

Spectrum AsReceivedFull(const Spectrum& s)
{
    Spectrum r{};
    // Every entry goes through ToWord and FromWord, so it carries the same 0.01 % rounding as the
    // wire.
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = FromWord(ToWord(s[i]));
    return r;
}

CommandFrame Reply(uint8_t family, uint8_t command, uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p4,
                   const uint8_t* payload, size_t size)
{
    return wire::BuildFrame(family, command, p1, p2, p3, p4, payload, size);
}

std::vector<CommandFrame> WordBlocks(uint8_t family, uint8_t command, uint8_t p1,
                                     const std::vector<uint16_t>& words, int blocks, uint8_t p3)
{
    // Word w goes to block w / 26, position w % 26, low byte first; words past the end go out as
    // 0, and the block number goes in p2. For example, 31 visible words over 2 blocks put words
    // 0..25 in block 0, and words 26..30 followed by 21 zero words in block 1.
    std::vector<CommandFrame> frames;
    for (int b = 0; b < blocks; ++b) {
        uint8_t payload[wire::kPayloadSize] = {};
        for (int k = 0; k < 26; ++k) {
            const size_t w = size_t(26 * b + k);
            const uint16_t v = w < words.size() ? words[w] : 0;
            payload[2 * k] = uint8_t(v);
            payload[2 * k + 1] = uint8_t(v >> 8);
        }
        frames.push_back(wire::BuildFrame(family, command, p1, uint8_t(b), p3, 0, payload, sizeof payload));
    }
    return frames;
}

// --- the instrument ---------------------------------------------------------------

InstrumentSimulator::InstrumentSimulator(int type, QObject* parent) : QObject(parent), typeCode(type)
{
    // m_clock is the time base for dueMs, m_lastOutMs and fitting-packet times, so it starts
    // before anything can be queued.
    m_clock.start();
    m_lineTimer = new QTimer(this);
    // Single-shot: pump() restarts it for the next due piece each time it stops short.
    m_lineTimer->setSingleShot(true);
    connect(m_lineTimer, &QTimer::timeout, this, &InstrumentSimulator::pump);
    deviceInfo.m_nTypeCode = uint16_t(type);
    std::snprintf(deviceInfo.m_szModel, sizeof deviceInfo.m_szModel, "SIM-%d", type);
    std::snprintf(deviceInfo.m_szSerial, sizeof deviceInfo.m_szSerial, "SN%08d", type * 7);
    // Correction coefficients all 0: haze is left uncorrected.
    refFirst = scaled(WhiteTile(), 0.0f, 99.0f);    // light without specimen
    refSecond = scaled(WhiteTile(), 0.0f, 0.6f);    // light scattered by the instrument
    calStep0 = refFirst;
    calStep1 = refSecond;
    // Four readings, each a spectrum paired with a slightly lower copy as its second step; take()
    // hands them out in turn, wrapping by index modulo 4.
    readings = {
        {WhiteTile(), scaled(WhiteTile(), 0.97f, 0.0f)},
        {RedSample(), scaled(RedSample(), 0.95f, 0.5f)},
        {BlueSample(), scaled(BlueSample(), 0.95f, 0.5f)},
        {YellowSample(), scaled(YellowSample(), 0.95f, 0.5f)},
    };
}

InstrumentSimulator::~InstrumentSimulator()
{
    // closePty() moves held replies to m_stale; the link is then removed so the path no longer
    // points at the closed terminal.
    closePty();
    if (!m_linkPath.isEmpty())
        QFile::remove(m_linkPath);
}

bool InstrumentSimulator::Start(const QString& linkPath)
{
    m_linkPath = linkPath;
    return openPty();
}

size_t InstrumentSimulator::Unread() const
{
    int waiting = 0;
    // FIONREAD on the slave counts bytes written to the master that the program has not read yet;
    // when the call fails, it counts none.
    if (m_slave >= 0 && ::ioctl(m_slave, FIONREAD, &waiting) != 0)
        waiting = 0;
    size_t onTheirWay = 0;
    // Held pieces are skipped; late and split pieces still count.
    for (const Outgoing& o : m_line)
        onTheirWay += o.held ? 0 : size_t(o.bytes.size());
    return onTheirWay + size_t(m_out.size()) + size_t(std::max(waiting, 0));
}

bool InstrumentSimulator::openPty()
{
    char name[256] = {};
    // name receives the slave's device path, which becomes the link's target.
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
        return false;
    // Raw: no echo, no line editing, no translation of bytes.
    termios tio{};
    tcgetattr(m_slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(m_slave, TCSANOW, &tio);
    // With a non-blocking master, onReadable() and onWritable() loop until read or write returns
    // no bytes, instead of stalling the event loop.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);

    // symlink() fails when the path exists, so any link left at the path is removed first.
    QFile::remove(m_linkPath);
    if (::symlink(name, m_linkPath.toLocal8Bit().constData()) != 0) {
        closePty();
        return false;
    }
    m_readNotifier = new QSocketNotifier(qintptr(m_master), QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &InstrumentSimulator::onReadable);
    m_writeNotifier = new QSocketNotifier(qintptr(m_master), QSocketNotifier::Write, this);
    // Enabled only while m_out holds bytes that a write could not take; left on, it would fire on
    // every pass of the event loop.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &InstrumentSimulator::onWritable);
    return true;
}

void InstrumentSimulator::closePty()
{
    // The notifiers go before the descriptor they watch is closed.
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
    // Partial requests and unwritten bytes belong to the closed line and are dropped.
    m_in.clear();
    m_out.clear();
    // Replies on their way are lost with the line; held ones are kept for
    // Release().
    for (Outgoing& o : m_line) {
        if (o.held)
            m_stale.push_back(std::move(o.bytes));
    }
    m_line.clear();
    if (m_lineTimer)
        m_lineTimer->stop();
}

void InstrumentSimulator::Vanish()
{
    closePty();
    QFile::remove(m_linkPath);
}

bool InstrumentSimulator::Return()
{
    return openPty();
}

bool InstrumentSimulator::Replug(int ms)
{
    // Vanish() followed by Return() gives a new pseudo-terminal and link; the link is then taken
    // away again and put back after ms.
    Vanish();
    if (!Return())
        return false;
    // The new line stays out of sight until the device is back.
    const QString target = QFile::symLinkTarget(m_linkPath);
    QFile::remove(m_linkPath);
    // The timer relinks only while m_master still equals this value, so a Vanish() or Replug() in
    // the meantime decides the path instead.
    const int master = m_master;
    QTimer::singleShot(ms, this, [this, target, master] {
        if (m_master == master)   // not gone again in the meantime
            QFile::link(target, m_linkPath);
    });
    return true;
}

bool InstrumentSimulator::IsFindable() const
{
    return QFileInfo::exists(m_linkPath);
}

void InstrumentSimulator::InjectFault(Fault fault, int count)
{
    // Generic faults match any family, command and step (all -1) and apply to the next requests in
    // order.
    for (int i = 0; i < count; ++i)
        m_faults.push_back({fault});
}

void InstrumentSimulator::InjectFaultFor(uint8_t family, uint8_t command, Fault fault, int count, int step)
{
    for (int i = 0; i < count; ++i)
        m_faults.push_back({fault, family, command, step});
}

void InstrumentSimulator::DelayReplyTo(uint8_t family, uint8_t command, int ms, int step)
{
    // ms is stored as the fault's own delay, and deliver() uses it in place of lateMs.
    m_faults.push_back({Fault::Late, family, command, step, ms});
}

void InstrumentSimulator::Release()
{
    // Stale replies go straight to m_out, ahead of anything still waiting on m_line; if the port
    // is closed, write() discards them.
    const std::vector<QByteArray> stale = std::move(m_stale);
    m_stale.clear();
    for (const QByteArray& bytes : stale)
        write(bytes);
    // Every held piece is freed at once; pump() then sends whatever is due.
    for (Outgoing& o : m_line)
        o.held = false;
    pump();
}

void InstrumentSimulator::SendRaw(const QByteArray& bytes)
{
    write(bytes);
}

void InstrumentSimulator::PressMeasureKey()
{
    // A frame of all zero bytes stands for the key press.
    write(QByteArray(wire::kFrameSize, '\0'));
}

void InstrumentSimulator::PressMeasureKeyInReplyTo(uint8_t family, uint8_t command, int afterFrames, int step)
{
    // The entry reuses PendingFault: ms holds afterFrames, and its Fault value is never read.
    m_keysInReplies.push_back({Fault::Drop, family, command, step, afterFrames});
}

int InstrumentSimulator::CountReceived(uint8_t family, uint8_t command) const
{
    int n = 0;
    for (const CommandFrame& f : received)
        n += f[0] == family && f[1] == command;
    return n;
}

CommandFrame InstrumentSimulator::LastReceived(uint8_t family, uint8_t command) const
{
    for (auto it = received.rbegin(); it != received.rend(); ++it) {
        if ((*it)[0] == family && (*it)[1] == command)
            return *it;
    }
    // A value-initialised frame, all zeros.
    return {};
}

void InstrumentSimulator::onReadable()
{
    char buf[4096];
    for (;;) {
        // The loop ends once the non-blocking read returns no more bytes, fails or reaches end of
        // file.
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            break;
        m_in.append(buf, qsizetype(n));
    }
    // Only whole frames are handed on. A tail shorter than a frame stays in m_in until more bytes
    // arrive, so a request split over two reads is still handled once.
    while (m_in.size() >= wire::kFrameSize) {
        CommandFrame f;
        std::memcpy(f.data(), m_in.constData(), f.size());
        m_in.remove(0, wire::kFrameSize);
        handleRequest(f);
    }
}

void InstrumentSimulator::write(const QByteArray& bytes)
{
    if (m_master < 0)
        return;
    m_out.append(bytes);
    onWritable();
}

void InstrumentSimulator::onWritable()
{
    while (!m_out.isEmpty() && m_master >= 0) {
        // write may take only part of m_out; the rest stays, and the write notifier resumes it.
        const ssize_t n = ::write(m_master, m_out.constData(), size_t(m_out.size()));
        if (n <= 0)
            break;
        m_bytesSent += size_t(n);
        m_out.remove(0, qsizetype(n));
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_out.isEmpty());
}

namespace {

int stepOf(const CommandFrame& request)
{
    // The step for matching faults and key presses: the step bit of p3 (byte 4) for BB 01, p1
    // (byte 2) otherwise.
    return request[0] == wire::kFamilyBB && request[1] == 0x01 ? request[4] & 1 : request[2];
}

} // namespace

void InstrumentSimulator::take(const CommandFrame& q)
{
    const uint8_t family = q[0], command = q[1];
    const int key = family << 8 | command;
    const bool known = m_newest.count(key) > 0;
    // BC 02 starts a reading at step 0; BB 01 starts one unless bbError is set, for geometry 2 or
    // without the step bit; BD 02 always starts one. Traced: BC 02 step 0 takes index 0, step 1
    // takes none and answers from index 0, and a resend of step 0 takes index 1.
    bool starts = false;
    if (family == wire::kFamilyBC && command == 0x02)
        starts = q[2] == 0 || !known;
    else if (family == wire::kFamilyBB && command == 0x01)
        starts = !bbError && (q[2] == 2 || (q[4] & 1) == 0 || !known);
    else if (family == wire::kFamilyBD && command == 0x02)
        starts = true;
    else if (family == wire::kFamilyBC && command == 0x04) {
        // Clarity readings count on their own index, apart from readingIndex.
        m_newest[key] = clarityIndex;
        taken.push_back({q, clarityIndex++});
        return;
    }
    if (!starts)
        return;
    // readingIndex is shared by BC 02, BB 01 and BD 02, so each takes the next entry of one common
    // sequence; m_newest remembers the last one per command.
    m_newest[key] = readingIndex;
    taken.push_back({q, readingIndex++});
}

const std::pair<Spectrum, Spectrum>& InstrumentSimulator::newestReading(int key) const
{
    const auto it = m_newest.find(key);
    // Before the command has taken a reading, the next one is used. The index wraps: 5 with four
    // readings gives entry 1.
    const int n = it != m_newest.end() ? it->second : readingIndex;
    return readings[size_t(n) % readings.size()];
}

void InstrumentSimulator::pressKeyInReply(const CommandFrame& request, std::vector<CommandFrame>& frames)
{
    for (auto it = m_keysInReplies.begin(); it != m_keysInReplies.end(); ++it) {
        if (it->family == request[0] && it->command == request[1] && (it->step < 0 || it->step == stepOf(request))) {
            // The key frame goes after the first ms frames, at most at the end: afterFrames 1 with
            // a two-frame reply sends reply, key, reply.
            const size_t at = std::min(frames.size(), size_t(std::max(it->ms, 0)));
            frames.insert(frames.begin() + qsizetype(at), CommandFrame{});
            // Returning right after erase leaves the invalidated iterator unused; each entry
            // serves one reply.
            m_keysInReplies.erase(it);
            return;
        }
    }
}

void InstrumentSimulator::handleRequest(const CommandFrame& request)
{
    received.push_back(request);
    // take() runs before Answer(), so a request that starts a reading is answered from that
    // reading.
    take(request);
    std::vector<CommandFrame> frames = Answer(request);
    // With an empty answer, no key frame is inserted and the entry stays queued.
    if (!frames.empty())
        pressKeyInReply(request, frames);
    if (request[0] == wire::kFamilyBB && request[1] == 0x03) {
        // The 24-bit block number, big-endian in p1..p3.
        const int block = request[2] << 16 | request[3] << 8 | request[4];
        if (memoryRefused.count(block)) {
            for (CommandFrame& f : frames)
                f = wire::BuildFrame(f[0], f[1], 0xFF, 0xFF, 0xFF);
        }
        // erase() returns 1 only the first time, so the out-of-range answer comes once per entry;
        // the payload is kept.
        if (memoryOutOfRange.erase(block)) {
            for (CommandFrame& f : frames)
                f = wire::BuildFrame(f[0], f[1], 0x01, 0x82, 0x89, f[5], f.data() + wire::kPayloadOffset,
                                     wire::kPayloadSize);
        }
        const auto fault = memoryFaults.find(block);
        // A memory-block fault is used up by its block and takes precedence, so the faults in
        // m_faults wait for later requests.
        if (fault != memoryFaults.end()) {
            const Fault f = fault->second;
            memoryFaults.erase(fault);
            deliver(std::move(frames), f, true);
            return;
        }
    }
    // The first matching queued fault is used (-1 matches anything), and non-matching ones stay
    // queued. A matching fault is used up even when the request has no reply.
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if ((it->family < 0 || it->family == request[0]) && (it->command < 0 || it->command == request[1])
            && (it->step < 0 || it->step == stepOf(request))) {
            const PendingFault f = *it;
            m_faults.erase(it);
            deliver(std::move(frames), f.fault, true, f.ms);
            return;
        }
    }
    deliver(std::move(frames), Fault::Drop, false);
}

void InstrumentSimulator::deliver(std::vector<CommandFrame> frames, Fault fault, bool faulted, int lateBy)
{
    if (frames.empty())
        return;
    const auto bytesOf = [](const std::vector<CommandFrame>& fs) {
        QByteArray all;
        for (const CommandFrame& f : fs)
            all.append(reinterpret_cast<const char*>(f.data()), qsizetype(f.size()));
        return all;
    };
    // Every frame of the reply goes out in one piece of bytes.
    if (!faulted) {
        queue(bytesOf(frames));
        return;
    }
    switch (fault) {
    case Fault::Drop:
        return;
    case Fault::Hold:
        queue(bytesOf(frames), 0, 0, true);
        return;
    case Fault::Late:
        // Due at an absolute time on m_clock; lateBy comes from DelayReplyTo(), and -1 means
        // lateMs.
        queue(bytesOf(frames), m_clock.elapsed() + (lateBy >= 0 ? lateBy : lateMs));
        return;
    case Fault::Split: {
        const QByteArray all = bytesOf(frames);
        // The first 40 bytes go now; the rest, with all later frames, goes splitMs after those
        // went out.
        queue(all.left(40));
        queue(all.mid(40), 0, splitMs);
        return;
    }
    case Fault::Coalesce:
        queue(bytesOf(frames));
        return;
    case Fault::CorruptSum:
        frames[0][wire::kSumOffset] ^= 0x5A;
        break;
    case Fault::Corrupt:
        // Two bits of the 8th payload byte flipped: a word of the data changes.
        frames[0][wire::kPayloadOffset + 7] ^= 0x41;
        break;
    case Fault::BadTrailer:
        frames[0][wire::kTrailerOffset] = 0x7F;
        // The sum is recomputed so that only the trailer is wrong.
        frames[0][wire::kSumOffset] = wire::FrameSum(frames[0].data());
        break;
    case Fault::DropFirst:
        // With a one-frame reply, DropFirst and DropLast both leave nothing, and the call below
        // sends nothing.
        frames.erase(frames.begin());
        break;
    case Fault::DropLast:
        frames.pop_back();
        break;
    case Fault::Duplicate: {
        const std::vector<CommandFrame> once = frames;
        frames.insert(frames.end(), once.begin(), once.end());
        break;
    }
    }
    // Altered frames go out as a normal reply; faulted false ends the recursion.
    deliver(std::move(frames), Fault::Drop, false);
}

void InstrumentSimulator::queue(QByteArray bytes, qint64 dueMs, int gapMs, bool held)
{
    if (bytes.isEmpty())
        return;
    // Writing at once only when m_line is empty keeps replies in request order behind any late or
    // held piece.
    if (m_line.empty() && !held && dueMs == 0 && gapMs == 0 && m_master >= 0) {
        // Nothing ahead of it on the line: out at once.
        write(bytes);
        // The start of the gap for the next piece.
        m_lastOutMs = m_clock.elapsed();
        return;
    }
    m_line.push_back({std::move(bytes), dueMs, gapMs, held});
    pump();
}

void InstrumentSimulator::pump()
{
    while (!m_line.empty() && m_master >= 0) {
        const Outgoing& o = m_line.front();
        // A held front piece stops the whole line until Release().
        if (o.held)
            return;
        const qint64 now = m_clock.elapsed();
        // Due at the later of its own time and gapMs after the previous piece. For example, a
        // split tail with gap 5 after a piece sent at 100 ms is due at 105; at 102 the timer is
        // set for 3 ms.
        const qint64 due = std::max(o.dueMs, m_lastOutMs + o.gapMs);
        if (due > now) {
            m_lineTimer->start(int(due - now));
            return;
        }
        write(o.bytes);
        m_lastOutMs = now;
        m_line.pop_front();
    }
}

int InstrumentSimulator::UsedStandards() const
{
    // A slot counts as used when its byte 0 is 1.
    return int(std::count_if(standards.begin(), standards.end(), [](const auto& s) { return s[0] == 1; }));
}

int RecordOffset(int slot, int sample)
{
    // A slot is a standard followed by 200 sample records (51456 = 201 × 256). Slot 1, sample 0
    // gives 51456 + 256 = 51712.
    return slot * kSlotSize + (sample < 0 ? 0 : kRecordSize + kRecordSize * sample);
}

std::vector<uint8_t> OneStandardWithItsSample(MemoryRecord record, const QString& standard, const QString& sample)
{
    // record is a by-value copy, so renaming it for each of the two records leaves the caller's
    // record unchanged.
    std::vector<uint8_t> image(size_t(kMemoryImageSize), 0);
    record.name = standard;
    PutRecord(image, 0, -1, record);
    record.name = sample;
    PutRecord(image, 0, 0, record);
    return image;
}

void PutRecord(std::vector<uint8_t>& image, int slot, int sample, const MemoryRecord& record)
{
    if (image.size() < size_t(kMemoryImageSize))
        image.resize(size_t(kMemoryImageSize), 0);
    uint8_t* r = image.data() + RecordOffset(slot, sample);
    // Cleared first so no bytes of an earlier record at the same place remain.
    std::memset(r, 0, kRecordSize);
    // Byte 0 set to 1 marks the record used, the same test UsedStandards() applies to the standard
    // slots.
    r[0] = 1;
    r[2] = uint8_t(record.mode);
    // Encoded with AnsiEncode and cut to 17 bytes; shorter names are zero-padded by the memset.
    QByteArray name = AnsiEncode(record.name).left(17);
    std::memcpy(r + 4, name.constData(), size_t(name.size()));
    r[62] = r[70] = record.testStandard;
    r[63] = r[71] = record.illuminant;
    r[69] = 2;
    // haze and transmittance are copied as raw floats in host byte order.
    std::memcpy(r + 76, &record.haze, 4);
    std::memcpy(r + 80, &record.transmittance, 4);
    // The instrument fills 41 words per spectrum (360..760 nm).
    for (int i = 0; i < 41; ++i) {
        // Entries 0..40 only; the first spectrum goes at bytes 84..165 and the second at 166..247,
        // low byte first.
        const uint16_t a = ToWord(record.first[size_t(i)]), b = ToWord(record.second[size_t(i)]);
        r[84 + 2 * i] = uint8_t(a);
        r[85 + 2 * i] = uint8_t(a >> 8);
        r[166 + 2 * i] = uint8_t(b);
        r[167 + 2 * i] = uint8_t(b >> 8);
    }
    // Bytes 252..255, the last four of the record.
    putInt32(r + 252, record.time);
}

uint16_t WordAt(const std::vector<uint8_t>& image, size_t offset)
{
    // Low byte first.
    return uint16_t(image[offset] | image[offset + 1] << 8);
}

std::vector<CommandFrame> InstrumentSimulator::Answer(const CommandFrame& q)
{
    using namespace wire;
    const uint8_t family = q[0], command = q[1];
    std::vector<CommandFrame> r;
    uint8_t payload[kPayloadSize] = {};
    if (family == kFamilyBB && command == 0x12) {  // device information, piece p1
        // The device information struct goes out as raw bytes, 50 per piece, with the piece number
        // taken from p1.
        r.push_back(piece(kFamilyBB, 0x12, q[2], reinterpret_cast<const uint8_t*>(&deviceInfo), sizeof deviceInfo));
    } else if (family == kFamilyBC && command == 0x20) {  // calibration parameters, piece p1
        r.push_back(piece(kFamilyBC, 0x20, q[2], reinterpret_cast<const uint8_t*>(&calParams), sizeof calParams));
    } else if (family == kFamilyBC && command == 0x19) {  // reference data, four blocks
        // The first 43 words are padded to 52, then the second 43 follow: 95 words over four
        // blocks. Blocks 0–1 carry the first spectrum (block 1 ends in 9 zeros), and blocks 2–3
        // carry the second, zero-filled after word 94.
        std::vector<uint16_t> words = fullWords(refFirst);
        words.resize(52, 0);
        const std::vector<uint16_t> second = fullWords(refSecond);
        words.insert(words.end(), second.begin(), second.end());
        r = WordBlocks(kFamilyBC, 0x19, 0, words, 4);  // block number in byte 3
    } else if ((family == kFamilyBC || family == kFamilyBD) && command == 0x00) {  // 0 % calibration
        if (family == kFamilyBD)
            putInt32(payload, int32_t(std::lround(bdZero * 10000.0)));
        // The calibration result goes in p4; p3 echoes the request's p3.
        r.push_back(BuildFrame(family, 0x00, 0, 0, q[4], uint8_t(calResult), payload, sizeof payload));
    } else if (family == kFamilyBC && command == 0x01) {  // haze calibration, step p1
        // A haze-only instrument (types 1283 to 1285) calibrates with BD 01
        // and leaves BC 01 unanswered.
        if (typeCode >= 1283 && typeCode <= 1285)
            return r;
        // Step 0 gets calStep0 and any other step gets calStep1, each in visible form over two
        // blocks.
        const int step = q[2];
        r = WordBlocks(kFamilyBC, 0x01, uint8_t(step), visibleWords(step == 0 ? calStep0 : calStep1), 2);
    } else if (family == kFamilyBD && command == 0x01) {
        putInt32(payload, int32_t(std::lround(bdCalA * 10000.0)));
        putInt32(payload + 4, int32_t(std::lround(bdCalT * 10000.0)));
        r.push_back(BuildFrame(kFamilyBD, 0x01, 0, 0, 0, uint8_t(calResult), payload, sizeof payload));
    } else if (family == kFamilyBC && command == 0x02) {  // measurement, step p1
        const int step = q[2];
        // The newest BC 02 reading, so step 1 answers from the reading its step 0 took.
        const auto& reading = newestReading(family << 8 | command);
        r = WordBlocks(kFamilyBC, 0x02, uint8_t(step), visibleWords(step == 0 ? reading.first : reading.second), 2);
    } else if (family == kFamilyBD && command == 0x02) {
        const auto it = m_newest.find(family << 8 | command);
        const int n = it != m_newest.end() ? it->second : readingIndex;
        const auto& reading = bdReadings[size_t(n) % bdReadings.size()];
        if (bdOwnHaze) {
            // With the defaults (T1 100, T3 0.5) and the first reading (88, 1.6), haze is (1.6/88
            // − 0.5/100) × 100 ≈ 1.318 %, sent as 132; transmittance is 88 %, sent as 8800.
            const float T1 = bdCalA, T3 = bdCalT, T2 = reading.first, T4 = reading.second;
            putInt32(payload, int32_t(std::lround((T4 / T2 - T3 / T1) * 100.0 * 100.0)));
            putInt32(payload + 4, int32_t(std::lround(T2 / T1 * 100.0 * 100.0)));
        } else {
            // Otherwise the raw pair goes as ten-thousandths: 88 gives 880000, and 1.6 gives
            // 16000.
            putInt32(payload, int32_t(std::lround(reading.first * 10000.0)));
            putInt32(payload + 4, int32_t(std::lround(reading.second * 10000.0)));
        }
        // p2 marks which form the payload holds; p1 echoes the request.
        r.push_back(BuildFrame(kFamilyBD, 0x02, q[2], bdOwnHaze ? 0xFB : 0, 0, 0, payload, sizeof payload));
    } else if (family == kFamilyBB && command == 0x01) {  // measurement; p1 geometry, p3 step bit
        if (bbError) {
            // The error code goes in p1, in place of any reading data.
            r.push_back(BuildFrame(kFamilyBB, 0x01, bbError));
            return r;
        }
        const int geometry = q[2];
        const bool secondStep = q[4] & 1;
        const auto& reading = newestReading(family << 8 | command);
        // Geometry 2 carries both spectra over four blocks, laid out like the BC 19 reference.
        // Other geometries send one full spectrum over two blocks, with words 26..42 and then
        // zeros in block 1; p3 is echoed.
        if (geometry == 2) {
            std::vector<uint16_t> words = fullWords(reading.first);
            words.resize(52, 0);
            const std::vector<uint16_t> second = fullWords(reading.second);
            words.insert(words.end(), second.begin(), second.end());
            r = WordBlocks(kFamilyBB, 0x01, 2, words, 4, q[4]);
        } else {
            r = WordBlocks(kFamilyBB, 0x01, uint8_t(geometry),
                           fullWords(secondStep ? reading.second : reading.first), 2, q[4]);
        }
    } else if (family == kFamilyBB && command == 0x06) {  // new standard, block p3
        const int block = q[4];
        if (block > 4)
            return r;
        if (block == 0) {
            incomingRecord.fill(0);
            bool clash = false, full = true;
            // The name sits at record byte 4, which is request byte 10 in block 0; 17 bytes are
            // compared.
            for (const auto& slot : standards) {
                if (slot[0] == 1 && std::memcmp(slot.data() + 4, q.data() + 6 + 4, 17) == 0)
                    clash = true;
                if (slot[0] != 1)
                    full = false;
            }
            // p2 is 1 on a clash and 2 when full; a clash wins when both hold.
            if (clash || full) {
                r.push_back(BuildFrame(kFamilyBB, 0x06, 0, clash ? 1 : 2, 0));
                return r;
            }
        }
        // Block b fills bytes 52·b..52·b+51, so blocks 0..4 fill all 260 bytes, of which the first
        // 256 are stored.
        std::memcpy(incomingRecord.data() + 52 * block, q.data() + 6, 52);
        if (block == 4) {
            // The first free slot takes the record; with none free, nothing is stored, but the
            // block is still acknowledged.
            for (size_t k = 0; k < standards.size(); ++k) {
                if (standards[k][0] != 1) {
                    std::memcpy(standards[k].data(), incomingRecord.data(), standards[k].size());
                    // The memory read finds it in its slot.
                    if (memory.size() < size_t(kMemoryImageSize))
                        memory.resize(size_t(kMemoryImageSize), 0);
                    // k · kSlotSize equals RecordOffset(k, -1), the slot's standard.
                    std::memcpy(memory.data() + k * size_t(kSlotSize), incomingRecord.data(), standards[k].size());
                    break;
                }
            }
        }
        // The acknowledgement echoes the block number in p3.
        r.push_back(BuildFrame(kFamilyBB, 0x06, 0, 0, uint8_t(block)));
    } else if (family == kFamilyBB && command >= 0x21 && command <= 0x26) {  // fitting tables
        // Logged with its time in µs; r stays empty, so no reply is sent.
        fitPackets.emplace_back(q, m_clock.nsecsElapsed() / 1000);
    } else if (family == kFamilyBB && command == 0x03) {  // memory block p1..p3 (big-endian)
        const int block = q[2] << 16 | q[3] << 8 | q[4];
        if (block == 0xFFFFFF)
            return r;  // stop
        // Blocks past the image, and blocks inside it but past what memory holds, read as zeros.
        if (size_t(block) * kPayloadSize < size_t(kMemoryImageSize)) {
            const size_t from = size_t(block) * kPayloadSize;
            if (from < memory.size())
                std::memcpy(payload, memory.data() + from, std::min<size_t>(kPayloadSize, memory.size() - from));
        }
        // Counts every answered block, zero blocks included; the stop request is not counted.
        ++memoryBlocksAnswered;
        r.push_back(BuildFrame(kFamilyBB, 0x03, q[2], q[3], q[4], 0, payload, sizeof payload));
    } else if (family == kFamilyBC && command == 0x03) {  // clarity calibration
        r.push_back(BuildFrame(kFamilyBC, 0x03, 0, 0, 0, uint8_t(calResult)));
    } else if (family == kFamilyBC && command == 0x04) {  // clarity: bytes 13..16, hundredths
        const auto it = m_newest.find(family << 8 | command);
        const int n = it != m_newest.end() ? it->second : clarityIndex;
        // Hundredths as an int32 at payload byte 7: 91.25 % gives 9125. The index falls back to
        // clarityIndex, as newestReading() does with readingIndex.
        putInt32(payload + 7, int32_t(std::lround(clarities[size_t(n) % clarities.size()] * 100.0)));
        r.push_back(BuildFrame(kFamilyBC, 0x04, 0, 0, 0, 0, payload, sizeof payload));
    }
    // A command with no case gives no frames, so nothing is sent.
    return r;
}

} // namespace sim
