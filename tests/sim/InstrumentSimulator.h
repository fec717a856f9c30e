#pragma once
// A stand-in for the instrument on a pseudo-terminal: it answers the
// 60-byte requests as an instrument of a chosen type code (1281 to 1286)
// does, over a real tty that the program opens with its real serial port.
//
// The port appears at a path of the test's choosing (a symbolic link to the
// pseudo-terminal), which the test hands to the program as ORVELA_PORT.
// Vanish() closes the pseudo-terminal and removes the link; Return() makes a
// new one behind the same path.
//
// Answers as an instrument does. A request that starts a reading takes the
// next reading when it arrives, whatever then becomes of its reply (dropped,
// late, held): BC 02 step 0 (a resend of it too), BB 01 without the step bit
// or of both geometries, BD 02 and BC 04. The second step of a two-step
// reading (BC 02 step 1, BB 01 with the step bit) belongs to the newest
// reading of its command. `taken` logs which request took which reading.
// Calibrations are answered per request, from what the instrument holds
// when the request arrives; a haze-only type (1283 to 1285) answers only its
// own haze calibration, BD 01, not the spectral types' BC 01.
//
// The line is in order: replies go out in the order of their requests, and a
// late or held reply holds back every reply behind it until it has gone out.
//
// Answer() maps one request to its reply frames (it takes no reading); a new
// command gets a case there. Faults: InjectFault() and InjectFaultFor()
// apply to the replies of the next request(s) (a dropped reply, a late one,
// one split over two reads, two replies in one write, a wrong checksum, a
// lost block, a doubled reply), DelayReplyTo() makes one reply late by a
// delay of its own, SendRaw() writes any bytes at once.

#include "DeviceRecords.h"
#include "LinkProtocol.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <array>
#include <deque>
#include <map>
#include <set>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace sim {

using Spectrum = std::array<float, 43>;

// Realistic reflectance / transmittance spectra (percent, 360..780 nm).
Spectrum WhiteTile();
Spectrum RedSample();
Spectrum BlueSample();
Spectrum YellowSample();
// Every value of s times factor, plus offset.
Spectrum Scaled(const Spectrum& s, float factor, float offset);
// A spectrum as it travels: hundredths of a percent in 16-bit words.
uint16_t ToWord(float percent);
float FromWord(uint16_t word);
// What the program makes of a spectrum sent in the visible-range form
// (400..700 nm only) and in the full form.
Spectrum AsReceivedVisible(const Spectrum& s);
Spectrum AsReceivedFull(const Spectrum& s);

class InstrumentSimulator : public QObject
{
    Q_OBJECT
public:
    enum class Fault {
        Drop,        // no reply at all
        Late,        // the reply after lateMs
        Split,       // the first reply frame in two writes, 40 and 20 bytes, splitMs apart
        Coalesce,    // all reply frames of the request in one write
        CorruptSum,  // the first reply frame with a wrong checksum
        Corrupt,     // a payload byte of the first reply frame changed on the line (sum not matching)
        BadTrailer,  // the first reply frame without its 0xFF
        DropFirst,   // the first frame of a multi-frame reply lost, the others sent
        DropLast,    // the last frame of a multi-frame reply lost, the others sent
        Duplicate,   // the whole reply sent twice
        Hold,        // kept, and sent by Release(); the replies behind it wait
    };

    explicit InstrumentSimulator(int typeCode, QObject* parent = nullptr);
    ~InstrumentSimulator() override;

    // Opens the pseudo-terminal and links path to it.
    bool Start(const QString& linkPath);
    // The port goes away: pseudo-terminal closed, link removed.
    void Vanish();
    // A new pseudo-terminal behind the same path.
    bool Return();
    bool IsPresent() const { return m_master >= 0; }
    // A quick replug: the port goes away at once and comes back ms later on
    // another tty (taken while the program may still hold the old one), as
    // a device pulled and plugged in again is enumerated anew.
    bool Replug(int ms);
    // The port can be found at its path (false while a replug is under way).
    bool IsFindable() const;

    // Faults for the replies of the next requests, in order.
    void InjectFault(Fault fault, int count = 1);
    // Faults only for requests of one family and command, and with step
    // other than -1 only of that step (BB 01: the step bit of p3; any other
    // command: p1, the step of BC 01 and BC 02).
    void InjectFaultFor(uint8_t family, uint8_t command, Fault fault, int count = 1, int step = -1);
    // The reply to the next such request comes ms after the request.
    void DelayReplyTo(uint8_t family, uint8_t command, int ms, int step = -1);
    // Sends the replies held back by Fault::Hold (those held before the port
    // vanished at once, on the new line).
    void Release();
    // Writes bytes as they are, at once (ahead of replies late or held).
    void SendRaw(const QByteArray& bytes);
    // The instrument's measure key.
    void PressMeasureKey();
    // The key pressed while the next reply of a family and command (of one
    // step, unless -1) goes out: its frame follows the first afterFrames
    // frames of that reply.
    void PressMeasureKeyInReplyTo(uint8_t family, uint8_t command, int afterFrames, int step = -1);

    // Requests received, in order.
    std::vector<CommandFrame> received;
    int CountReceived(uint8_t family, uint8_t command) const;
    // The last request of a family and command (zeros when none).
    CommandFrame LastReceived(uint8_t family, uint8_t command) const;
    size_t BytesSent() const { return m_bytesSent; }
    // Reply bytes the program has not read yet (on their way, late, or
    // waiting in the pseudo-terminal; held ones not counted); 0 once it has
    // taken everything sent.
    size_t Unread() const;

    // --- what the instrument holds --------------------------------------------
    int typeCode;
    DeviceInfoRecord deviceInfo{};
    CalibrationParameterBlock calParams{};
    // Reference data (BC 19): the two reference spectra.
    Spectrum refFirst, refSecond;
    // Haze calibration (BC 01): spectrum of each step.
    Spectrum calStep0, calStep1;
    // Readings, taken in turn: the first and second spectrum of each (BC 02
    // sends the first at step 0, the second at step 1; BB 01 the first, and
    // the second with the step bit; both geometries carry both).
    std::vector<std::pair<Spectrum, Spectrum>> readings;
    // Haze-only readings (BD): calibration (T1, T3) and reading (T2, T4).
    // BD 02 takes them in turn with the same count as readings.
    float bdCalA = 100.0f, bdCalT = 0.5f;
    std::vector<std::pair<float, float>> bdReadings{{88.0f, 1.6f}, {75.0f, 9.0f}};
    // Clarity readings (BC 04, percent), taken in turn.
    std::vector<float> clarities{96.5f, 91.25f, 83.75f};
    int clarityIndex = 0;
    // BD 02 answers with the instrument's own haze and transmittance (0xFB).
    bool bdOwnHaze = false;
    // Result byte of calibrations (1 success).
    int calResult = 1;
    // The zero d of the BD 00 reply (int32 × 0.0001 at bytes 6..9).
    float bdZero = 0.0f;
    // BB 01 answers with this error code (0xFF, 0xFE, 0xFD) instead of a reading; 0 none.
    uint8_t bbError = 0;
    int lateMs = 200;
    int splitMs = 5;
    // Readings taken so far: the index into readings / bdReadings of the
    // next one.
    int readingIndex = 0;
    // Every reading taken, in order: the request that took it and its index
    // (into clarities for BC 04, else into readings / bdReadings).
    struct Taken {
        CommandFrame request;
        int reading;
    };
    std::vector<Taken> taken;

    // New standards (BB 06): the standard slots of the memory (a record is
    // used when its byte 0 is 1). Blocks are gathered and the record stored
    // in the first free slot after block 4. Block 0 is answered with a clash
    // when a used standard has the same 17-byte name, with "full" when no
    // slot is free. A stored record is also written into its slot of memory.
    static constexpr int kStandardSlots = 100;
    std::vector<std::array<uint8_t, 256>> standards = std::vector<std::array<uint8_t, 256>>(kStandardSlots);
    std::array<uint8_t, 260> incomingRecord{};
    int UsedStandards() const;
    // Fitting-table packets and clears (BB 21 to 26), with their arrival
    // times in µs (no reply is sent).
    std::vector<std::pair<CommandFrame, qint64>> fitPackets;
    // The instrument's memory (BB 03): 100 slots of a standard record and 200
    // sample records, 256 bytes each (MemoryImageSize bytes). Empty: the
    // memory reads as zeros. A request for FF FF FF (stop) gets no reply.
    std::vector<uint8_t> memory;
    // Faults on the first reply to a memory block, by block number; a block
    // of memoryOutOfRange is answered once with block number 98,953 instead.
    std::map<int, Fault> memoryFaults;
    std::set<int> memoryOutOfRange;
    // Blocks the instrument refuses: answered with FF FF FF and no data.
    std::set<int> memoryRefused;
    // Memory blocks answered.
    int memoryBlocksAnswered = 0;

    // The reply frames of one request, from the readings taken so far (it
    // takes none itself); the place to add commands.
    std::vector<CommandFrame> Answer(const CommandFrame& request);

private:
    struct PendingFault {
        Fault fault;
        int family = -1;
        int command = -1;
        int step = -1;
        int ms = -1;   // Late: its own delay (else lateMs)
    };
    // Bytes on their way out, in order.
    struct Outgoing {
        QByteArray bytes;
        qint64 dueMs = 0;   // not before this time on m_clock
        int gapMs = 0;      // nor before gapMs after the piece before it went out
        bool held = false;  // until Release()
    };
    bool openPty();
    void closePty();
    void onReadable();
    void onWritable();
    void handleRequest(const CommandFrame& request);
    // The reading a request takes, if it starts one.
    void take(const CommandFrame& request);
    // The newest reading of a command (taken by family << 8 | command).
    const std::pair<Spectrum, Spectrum>& newestReading(int key) const;
    void deliver(std::vector<CommandFrame> frames, Fault fault, bool faulted, int lateBy = -1);
    void queue(QByteArray bytes, qint64 dueMs = 0, int gapMs = 0, bool held = false);
    void pump();
    void write(const QByteArray& bytes);

    QString m_linkPath;
    int m_master = -1;
    int m_slave = -1;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QByteArray m_in;
    QByteArray m_out;
    std::deque<PendingFault> m_faults;
    // Key presses inside replies (PressMeasureKeyInReplyTo): the fault's
    // family, command and step, ms = frames before the key.
    std::deque<PendingFault> m_keysInReplies;
    void pressKeyInReply(const CommandFrame& request, std::vector<CommandFrame>& frames);
    std::deque<Outgoing> m_line;
    QTimer* m_lineTimer = nullptr;
    qint64 m_lastOutMs = 0;
    // Replies held when the port vanished.
    std::vector<QByteArray> m_stale;
    std::map<int, int> m_newest;
    size_t m_bytesSent = 0;
    QElapsedTimer m_clock;
};

// The instrument's memory layout.
constexpr int kRecordSize = 256;
constexpr int kSlotSize = 51456;
constexpr int kMemoryImageSize = 100 * kSlotSize;
// One record of the instrument's memory as the instrument writes it.
struct MemoryRecord
{
    QString name;               // CP936, cut to 17 bytes
    int8_t mode = 0;            // test mode of a sample
    uint8_t testStandard = 0;   // 0 ASTM, 1 ISO
    uint8_t illuminant = 0;     // 0 A, else C and D65
    float haze = 0.0f, transmittance = 0.0f;
    Spectrum first{}, second{}; // 41 words each at bytes 84 and 166
    int32_t time = 0;
};
// Byte offset of slot's standard (sample -1) or of its sample record.
int RecordOffset(int slot, int sample);
// Writes a used record into an image of kMemoryImageSize bytes.
void PutRecord(std::vector<uint8_t>& image, int slot, int sample, const MemoryRecord& record);
// An image whose slot 0 holds record as the standard named standard and
// as its one sample named sample.
std::vector<uint8_t> OneStandardWithItsSample(MemoryRecord record, const QString& standard, const QString& sample);
// The little-endian 16-bit word at a byte offset.
uint16_t WordAt(const std::vector<uint8_t>& image, size_t offset);

// Frames of a reply, for tests that feed the parser directly.
CommandFrame Reply(uint8_t family, uint8_t command, uint8_t p1 = 0, uint8_t p2 = 0, uint8_t p3 = 0,
                   uint8_t p4 = 0, const uint8_t* payload = nullptr, size_t size = 0);
// BB 01 / BC 02 / BC 19 style blocks: the words laid out over blocks of 26.
std::vector<CommandFrame> WordBlocks(uint8_t family, uint8_t command, uint8_t p1, const std::vector<uint16_t>& words,
                                     int blocks, uint8_t p3 = 0);

} // namespace sim
