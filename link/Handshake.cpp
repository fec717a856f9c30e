#include "Handshake.h"

#include "LinkLog.h"

#include <cstring>

CHandshake::CHandshake(Owner& owner, LinkClock& clock, const Timings& timings)
    : m_owner(owner), m_timings(timings), m_wait(clock)
{
}

void CHandshake::Start()
{
    // Counters start afresh with every link.
    m_nRefRetry = 0;
    m_lastReferenceFrame = {};
    ask(DeviceInfo, 0);
}

void CHandshake::Abort()
{
    m_nStage = None;
    m_bGivenUp = false;
    m_wait.Stop();
}

void CHandshake::ask(int stage, int piece)
{
    if (stage != m_nStage || piece != m_nPiece)
        m_nTries = 0;
    m_nStage = stage;
    m_nPiece = piece;
    m_bGivenUp = false;
    ++m_nTries;
    switch (stage) {
    case DeviceInfo:
        m_owner.DeviceInfoPieceAsked(piece);
        m_owner.WriteFrame(wire::DeviceInfoRequest(piece));
        break;
    case CalibrationTable: m_owner.WriteFrame(wire::BuildFrame(wire::kFamilyBC, 0x20, uint8_t(piece))); break;
    case ReferenceData:
        m_owner.ReferenceDataAsked();
        m_owner.WriteFrame(wire::BuildFrame(wire::kFamilyBC, 0x19));
        break;
    default: return;
    }
    m_wait.After(m_timings.timeoutMs);
}

void CHandshake::Wake()
{
    m_wait.Rang();
    if (m_nStage == None || m_bGivenUp)
        return;
    if (m_nTries < m_timings.tries) {
        qCInfo(lcLink) << "handshake stage" << m_nStage << "piece" << m_nPiece << "unanswered, asking again";
        ask(m_nStage, m_nPiece);
        return;
    }
    // It asks no more, but still takes the answer should it come: the
    // instrument may only be slow.
    qCWarning(lcLink) << "handshake stage" << m_nStage << "piece" << m_nPiece << "unanswered, giving up";
    m_bGivenUp = true;
    m_owner.Failed();
}

void CHandshake::AskAgainIfGivenUp()
{
    if (!m_bGivenUp)
        return;
    qCInfo(lcLink) << "handshake stage" << m_nStage << "piece" << m_nPiece << "given up, asking again";
    m_nTries = 0;
    ask(m_nStage, m_nPiece);
}

bool CHandshake::gather(const uint8_t* b, int pieceCount, int stage)
{
    const int piece = b[2];
    if (piece >= pieceCount)
        return false;
    // Only the piece the handshake lacks now, asked for or given up on: a
    // stray piece would complete a record from a buffer that holds
    // something else.
    if (m_nStage != stage || piece != m_nPiece) {
        qCInfo(lcLink) << "handshake piece" << piece << "of stage" << stage << "not asked for, dropped";
        return false;
    }
    if (m_bGivenUp) {
        qCInfo(lcLink) << "handshake piece" << piece << "of stage" << stage << "answered after the give-up: taken";
        m_bGivenUp = false;
    }
    std::memcpy(m_byInfoBuffer + wire::kInfoPieceSize * piece, b + 5, wire::kInfoPieceSize);
    if (piece < pieceCount - 1) {
        ask(stage, piece + 1);
        return false;
    }
    return true;
}

void CHandshake::OnDeviceInfo(const uint8_t* b)
{
    if (!gather(b, wire::kDeviceInfoPieces, DeviceInfo))
        return;
    DeviceInfoRecord info;
    std::memcpy(&info, m_byInfoBuffer, sizeof info);
    m_owner.DeviceInfoArrived(info);
    ask(CalibrationTable, 0);
}

void CHandshake::OnCalibrationTable(const uint8_t* b)
{
    if (!gather(b, wire::kCalibrationPieces, CalibrationTable))
        return;
    CalibrationParameterBlock params;
    std::memcpy(&params, m_byInfoBuffer, sizeof params);
    m_owner.CalibrationParametersArrived(params);
    ask(ReferenceData, 0);
}

bool CHandshake::storeReferenceBlock(const uint8_t* b)
{
    const int block = b[3];
    if (block == 0)
        m_nRefBlocks = 0;
    else if (!(m_nRefBlocks & 1u)) {
        qCInfo(lcLink) << "reference block" << block << "without the start of its reply dropped";
        return false;
    }
    std::memcpy(m_arrReference + wire::kPayloadSize * block, b + wire::kPayloadOffset, wire::kPayloadSize);
    m_nRefBlocks |= 1u << block;
    if (block != wire::kReferenceBlocks - 1)
        return false;
    const bool whole = m_nRefBlocks == (2u << (wire::kReferenceBlocks - 1)) - 1;
    m_nRefBlocks = 0;
    if (!whole)
        qCInfo(lcLink) << "reference data lost a block: not used";
    return whole;
}

void CHandshake::OnReferenceData(const uint8_t* b)
{
    const int block = b[3];
    if (block >= wire::kReferenceBlocks)
        return;
    // The instrument sometimes sends a block twice: ask for the data again,
    // and after the third time ask the user to calibrate.
    if (std::memcmp(b, m_lastReferenceFrame.data(), m_lastReferenceFrame.size()) == 0) {
        ++m_nRefRetry;
        if (m_nRefRetry > 2) {
            m_owner.CalibrateAgain();
            return;
        }
        // The handshake's last stage runs once: a copy after it ended, or
        // gave up, asks for nothing.
        if (m_nStage == ReferenceData && !m_bGivenUp)
            ask(ReferenceData, 0);
        else
            qCInfo(lcLink) << "reference block sent twice after the handshake, the copy dropped";
        return;
    }
    std::memcpy(m_lastReferenceFrame.data(), b, m_lastReferenceFrame.size());
    if (!storeReferenceBlock(b)) {
        if (m_nStage == ReferenceData && !m_bGivenUp)
            m_wait.After(m_timings.timeoutMs);
        return;
    }
    m_owner.ReferenceDataArrived(m_arrReference);
    // The handshake ends with it, also when it gave up on it.
    if (m_nStage == ReferenceData) {
        m_nStage = None;
        m_bGivenUp = false;
        m_wait.Stop();
        m_owner.Ended();
    }
}
