#pragma once
// The link object as the tests drive it: through the hooks of the program's
// own paths (a port opened, a port lost, the bytes read), its request line
// and its intervals. With no port the link writes nothing; tests feed its
// parser the frames the instrument would send.

#include "InstrumentLink.h"

#include <cstring>

namespace linktest {

class ProbedLink : public CInstrumentLink
{
public:
    using CInstrumentLink::CInstrumentLink;

    // A port opened: the link is up and the handshake begins.
    void Plug() { linkOpened(); }
    // The port lost: everything that waited ends.
    void Unplug() { OnLinkDown(); }
    // Bytes read from the port: whole frames are queued for the parser.
    void Read(const uint8_t* bytes, size_t count) { receive(bytes, count); }
    // The request line: its waits, which a test may end now.
    CRequestLine& Line() { return line(); }
    // The intervals (read when a wait starts).
    LinkTimings& Timings() { return m_timings; }

    // Plugged with no port, the handshake answered as the instrument of
    // this device information answers it (its calibration table and
    // reference data zero), the link free.
    void PlugAndShakeHands(const DeviceInfoRecord& info)
    {
        Plug();
        uint8_t bytes[4 * wire::kInfoPieceSize] = {};
        std::memcpy(bytes, &info, sizeof info);
        for (int p = 0; p < wire::kDeviceInfoPieces; ++p) {
            CommandFrame f = wire::BuildFrame(wire::kFamilyBB, 0x12, uint8_t(p));
            std::memcpy(f.data() + 5, bytes + wire::kInfoPieceSize * p, wire::kInfoPieceSize);
            f[wire::kSumOffset] = wire::FrameSum(f.data());
            OnInstrumentFrame(f.data(), int(f.size()));
        }
        for (int p = 0; p < wire::kCalibrationPieces; ++p) {
            const CommandFrame f = wire::BuildFrame(wire::kFamilyBC, 0x20, uint8_t(p));
            OnInstrumentFrame(f.data(), int(f.size()));
        }
        for (int b = 0; b < wire::kReferenceBlocks; ++b) {
            const CommandFrame f = wire::BuildFrame(wire::kFamilyBC, 0x19, 0, uint8_t(b));
            OnInstrumentFrame(f.data(), int(f.size()));
        }
    }
};

} // namespace linktest
