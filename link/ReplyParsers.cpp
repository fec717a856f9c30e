// The reply parser of the link object: the dispatch of every frame read,
// and its branches, which take a reply for the request it answers and make
// of it what it brings: the reading of the press on its way (computed from
// what its request was asked with, never from the document's settings when
// the reply comes), a calibration's result, the references of the haze
// computation.

#include "InstrumentLink.h"

#include "Color.h"
#include "Haze.h"
#include "LinkLog.h"

#include <algorithm>
#include <cstring>

using wire::ReplyKind;

namespace {

// Illuminant codes of the three haze slots: A, C, D65.
constexpr int kHazeSlotIlluminants[3] = {0, 1, 4};

} // namespace

void CInstrumentLink::OnInstrumentFrame(const uint8_t* bytes, int count)
{
    dispatchFrame(bytes, count);
    // What the frame ended may have freed the line for a memory read that
    // waits for it.
    m_memory.LineMayBeFree();
}

void CInstrumentLink::dispatchFrame(const uint8_t* bytes, int count)
{
    // A short reply reads as zeros where it ends.
    uint8_t b[wire::kFrameSize] = {};
    std::memcpy(b, bytes, size_t(std::clamp(count, 0, wire::kFrameSize)));

    const ReplyKind kind = wire::ClassifyReply(b);
    if (kind == ReplyKind::MeasureKey) {
        emit measureKeyPressed();
        return;
    }
    // Only the measure key comes without a trailer. Any other frame that
    // fails its check is lost, whatever it seems to carry: the time-out and
    // resend, the handshake's own time-out or the memory read take over.
    if (count < wire::kFrameSize || !wire::HasValidTrailer(b)) {
        ++m_nFramesRejected;
        qCInfo(lcLink) << "frame failing its check dropped:" << FrameHead(b, 6);
        if (kind == ReplyKind::BBMemoryBlock)
            m_memory.OnBrokenBlock();
        return;
    }

    // The request line takes what is its own: the answer to a piece asked
    // to put it back in step, and replies that come before it is.
    if (m_line.Screen(kind, b, kind == ReplyKind::BBDeviceInfo && m_handshake.WaitsForDeviceInfoPiece(b[2])))
        return;

    switch (kind) {
    case ReplyKind::BBMeasureError: {
        if (!m_line.TakeErrorReply(b))
            return;
        m_bSecondStep = false;
        pressFailed(b[2] == 0xFF   ? IDS_MEASURE_ERROR
                    : b[2] == 0xFE ? IDS_LENS_APERTURE_MISMATCH
                                   : IDS_CAL_MEASURE_MISMATCH);
        break;
    }
    case ReplyKind::BBReading: parseBBReading(b); break;
    case ReplyKind::BCMeasure: parseBCMeasure(b); break;
    case ReplyKind::BDMeasure: parseBDMeasure(b); break;
    case ReplyKind::BCClarityMeasure: parseBCClarity(b); break;
    case ReplyKind::BBDeviceInfo: m_handshake.OnDeviceInfo(b); break;
    case ReplyKind::BCCalibrationTable: m_handshake.OnCalibrationTable(b); break;
    case ReplyKind::BCReferenceData: m_handshake.OnReferenceData(b); break;
    case ReplyKind::BCZeroCal:
    case ReplyKind::BDZeroCal:
    case ReplyKind::BCHazeCal:
    case ReplyKind::BDHazeCal:
    case ReplyKind::BCClarityCal:
    case ReplyKind::BBCalibrationResult: parseCalibration(b, kind); break;
    case ReplyKind::BBNewStandardAck: m_standards.OnAcknowledgement(b); break;
    case ReplyKind::BBMemoryBlock: m_memory.OnBlock(b); break;
    default:
        break;
    }
}

void CInstrumentLink::colourPairs(float (&pairs)[6][2], int firstPair, int element, const float* pFirst,
                                  const float* pSecond, int nTime, bool bothGeometries)
{
    CColor color(pFirst, pSecond, 0, 1, 0, nullptr, nTime);
    for (int k = 0; k < 3; ++k) {
        if (k > 0)
            color.SetIlluminant(kHazeSlotIlluminants[k]);
        if (bothGeometries) {
            pairs[firstPair + k][0] = color.m_resSci.m_fY;
            pairs[firstPair + k][1] = color.m_resSce.m_fY;
        } else {
            pairs[firstPair + k][element] = color.m_resSci.m_fY;
        }
    }
}

void CInstrumentLink::parseBBReading(const uint8_t* b)
{
    const int geometry = b[2];
    LinkRequest asked;
    if (!m_line.Match(b, b[4] & 1, geometry == 2 ? 3 : 1, m_arrBlockBuffer, &asked))
        return;
    // Only the air and sample steps of the transmission haze reading are two
    // replies; every other BB reading is whole in one. The request was asked
    // so or not.
    const AskedWith& with = asked.with;
    const bool twoStep = !with.averaging && geometry == 0 && with.measureMethod == 1 && with.hazeMode == 1;
    wire::WordsToSpectrum(m_arrBlockBuffer, 0, m_arrSpectrumSCI);
    Reading r;
    r.time = timestamp();
    r.testMode = geometry;

    if (geometry == 2) {
        wire::WordsToSpectrum(m_arrBlockBuffer, 52, m_arrSpectrumSCE);
        r.source = Reading::Source::BBBoth;
        std::copy_n(m_arrSpectrumSCI, 43, r.first);
        std::copy_n(m_arrSpectrumSCE, 43, r.second);
        pressCame(r);
        return;
    }
    if (with.averaging) {
        std::copy_n(m_arrSpectrumSCI, 43, r.first);
        std::copy_n(geometry == 0 ? m_arrSpectrumSCE : m_arrSpectrumSCI, 43, r.second);
        pressCame(r);
        return;
    }
    if (twoStep) {
        if ((b[4] & 1) == 0) {
            // First step: the light through the specimen; the second step
            // follows before anything is handed over.
            colourPairs(m_refs.m_arrHazeCalData, 3, 0, m_arrSpectrumSCI, m_arrSpectrumSCE, r.time, false);
            handOnReferences();
            std::copy_n(m_arrSpectrumSCI, 43, m_arrSavedSpectra);
            std::copy_n(m_arrSpectrumSCE, 43, m_arrSavedSpectra + 43);
            m_bSecondStep = true;
            // The second step as the first was asked, with its step bit.
            const uint8_t params[4] = {asked.params[0], 1, uint8_t(asked.params[2] | 1), 0};
            askNextStep(asked, wire::kFamilyBB, 0x01, params, 0, false);
            return;
        }
        if (!m_bSecondStep) {
            // Its press has no first step to complete: it ends.
            qCInfo(lcLink) << "second step without its first dropped";
            pressFailed(IDS_MEASURE_FAILED);
            return;
        }
        colourPairs(m_refs.m_arrHazeCalData, 3, 1, m_arrSpectrumSCI, m_arrSpectrumSCE, r.time, false);
        handOnReferences();
        m_bSecondStep = false;
        // The first step's spectrum, then the second step's.
        r.source = Reading::Source::BBTwoStep;
        std::copy_n(m_arrSavedSpectra, 43, r.first);
        std::copy_n(m_arrSpectrumSCI, 43, r.second);
        pressCame(r);
        return;
    }
    std::copy_n(m_arrSpectrumSCI, 43, r.first);
    std::copy_n(m_arrSpectrumSCI, 43, r.second);
    pressCame(r);
}

void CInstrumentLink::parseBCMeasure(const uint8_t* b)
{
    const int step = b[2];
    if (step > 1) {
        qCInfo(lcLink) << "reading of an unknown step dropped:" << FrameHead(b, 6);
        return;
    }
    // Which request it answers decides whether it is a reference pass.
    LinkRequest asked;
    if (!m_line.Match(b, step, 1, m_arrBlockBuffer, &asked))
        return;
    const bool referencePass = asked.referencePass;
    wire::WordsToVisibleSpectrum(m_arrBlockBuffer, m_arrSpectrumSCI);
    Reading r;
    r.time = timestamp();

    if (referencePass) {
        // Reference pass of the haze test: the specimen's incident light,
        // held for its own reading at the haze port. The references handed
        // on stay the haze calibration's: no other record is computed
        // against this specimen.
        std::copy_n(m_arrSpectrumSCI, 43, m_arrCompPortPass);
        m_bCompPortPassHeld = true;
        r.source = Reading::Source::BCReference;
        std::copy_n(m_arrSpectrumSCI, 43, r.first);
        pressCame(r);
        return;
    }
    if (step == 0) {
        // The instrument's second step answers from its newest reading,
        // which is this one: the live request's.
        std::copy_n(m_arrSpectrumSCI, 43, m_arrSavedSpectra);
        // The second step belongs to the same press: a resend of the first
        // counts for it too.
        askNextStep(asked, wire::kFamilyBC, 0x02, {1, 0, 0, 0}, asked.resends, true);
        return;
    }
    if (!asked.firstStepHeld) {
        // A second step asked with no first step of its own: it has no
        // reading to complete, and its press ends.
        qCInfo(lcLink) << "second step of no first step held dropped:" << FrameHead(b, 6);
        pressFailed(IDS_MEASURE_FAILED);
        return;
    }
    std::copy_n(m_arrSpectrumSCI, 43, m_arrSavedSpectra + 43);
    r.source = Reading::Source::BCTwoStep;
    if (m_bCompPortPassHeld) {
        r.hasCompPortPass = true;
        std::copy_n(m_arrCompPortPass, 43, r.compPortPass);
        m_bCompPortPassHeld = false;
    }
    std::copy_n(m_arrSavedSpectra, 43, r.first);
    std::copy_n(m_arrSavedSpectra + 43, 43, r.second);
    pressCame(r);
}

void CInstrumentLink::parseBDMeasure(const uint8_t* b)
{
    LinkRequest asked;
    if (!m_line.Match(b, b[2], 0, m_arrBlockBuffer, &asked))
        return;
    // Computed under the test standard its request was asked under, with
    // the instrument's correction it went out with: that of this link's
    // handshake, which the press waited for.
    const AskedWith& with = asked.with;
    const float a = float(wire::ReadInt32(b, 6) * 0.0001);
    const float t = float(wire::ReadInt32(b, 10) * 0.0001);
    std::fill_n(m_arrSpectrumSCI, 43, 0.0f);
    std::fill_n(m_arrSpectrumSCE, 43, 0.0f);
    const bool iso = with.standard == TestStandard::ISO;
    Reading r;
    r.kind = Reading::Kind::Haze;

    // The references are handed on when this reading changed them.
    bool changed = false;
    if (b[3] == 0xFB) {
        // The instrument computed haze and total transmittance itself.
        changed = !m_refs.m_bHazeFromInstrument;
        m_refs.m_bHazeFromInstrument = true;
        r.haze = float(wire::ReadInt32(b, 6) / 100.0);
        r.transmittance = float(wire::ReadInt32(b, 10) / 100.0);
        r.source = Reading::Source::BDInstrument;
    } else {
        for (int k = 3; k < 6; ++k) {
            changed = changed || m_refs.m_arrHazeCalData[k][0] != a || m_refs.m_arrHazeCalData[k][1] != t;
            m_refs.m_arrHazeCalData[k][0] = a;
            m_refs.m_arrHazeCalData[k][1] = t;
        }
        // This reading's haze and total transmittance from the pairs (slot
        // C), not those of an earlier reply.
        const float z = with.hazeModel ? m_refs.m_fZeroCalValue : 0.0f;
        const float T1 = m_refs.m_arrHazeCalData[1][0] - z, T3 = m_refs.m_arrHazeCalData[1][1] - z;
        const float T2 = m_refs.m_arrHazeCalData[4][0] - z, T4 = m_refs.m_arrHazeCalData[4][1] - z;
        r.haze = HazeFromReadings(1, T1, T2, T3, T4, asked.correction, !iso);
        r.transmittance = TotalTransFromReadings(T1, T2);
        r.source = Reading::Source::BD;
    }
    if (changed)
        handOnReferences();
    r.time = timestamp();
    pressCame(r);
}

void CInstrumentLink::parseBCClarity(const uint8_t* b)
{
    LinkRequest asked;
    if (!m_line.Match(b, 0, 0, m_arrBlockBuffer, &asked))
        return;
    const float clarity = float(wire::ReadInt32(b, 13) / 100.0);
    endPress([clarity](CPress& press) { return press.CameClarity(clarity); });
}

void CInstrumentLink::parseCalibration(const uint8_t* b, ReplyKind kind)
{
    LinkRequest asked;
    switch (kind) {
    case ReplyKind::BDZeroCal:
    case ReplyKind::BCZeroCal: {
        if (!m_line.Match(b, 0, 0, m_arrBlockBuffer, &asked))
            return;
        // The zero is taken only from a calibration that succeeded.
        if (kind == ReplyKind::BDZeroCal && b[5] == 1) {
            m_refs.m_fZeroCalValue = float(wire::ReadInt32(b, 6) * 0.0001);
            handOnReferences();
        }
        m_nBlackCalDone = b[5] == 1 ? 1 : 0;
        m_line.FinishCalibration(Calibration::Zero, b[5] == 1 ? CalResult::Done : CalResult::Failed);
        break;
    }
    case ReplyKind::BCHazeCal: {
        const int step = b[2];
        if (step > 1 || !m_line.Match(b, step, 1, m_arrBlockBuffer, &asked))
            return;
        float spectrum[43];
        wire::WordsToVisibleSpectrum(m_arrBlockBuffer, spectrum);
        std::copy_n(spectrum, 43, m_arrSpectrumSCI);
        if (step == 0) {
            if (!m_line.CalibrationRunning(Calibration::Haze)) {
                qCInfo(lcLink) << "first calibration step of no calibration dropped";
                return;
            }
            // Held until the second step came: a calibration takes effect
            // whole or not at all.
            std::copy_n(spectrum, 43, m_arrCalStep0);
            float pairs[6][2] = {};
            colourPairs(pairs, 0, 0, spectrum, m_arrSpectrumSCE, timestamp(), false);
            for (int k = 0; k < 3; ++k)
                m_arrCalStep0Pairs[k] = pairs[k][0];
            // The instrument needs a moment before the second step; the link
            // is busy until it is sent.
            m_line.PauseBeforeSecondStep();
            return;
        }
        if (!m_line.CalibrationRunning(Calibration::Haze)) {
            qCInfo(lcLink) << "second calibration step of no calibration dropped";
            return;
        }
        std::copy_n(m_arrCalStep0, 43, m_refs.m_arrCalSpectrum1);
        std::copy_n(spectrum, 43, m_refs.m_arrCalSpectrum2);
        for (int k = 0; k < 3; ++k)
            m_refs.m_arrHazeCalData[k][0] = m_arrCalStep0Pairs[k];
        colourPairs(m_refs.m_arrHazeCalData, 0, 1, spectrum, m_arrSpectrumSCE, timestamp(), false);
        m_bPairsCalibrated = true;
        handOnReferences();
        m_nBlackCalDone = 1;
        m_nWhiteCalDone = 1;
        m_line.FinishCalibration(Calibration::Haze, CalResult::Done);
        break;
    }
    case ReplyKind::BDHazeCal: {
        if (!m_line.Match(b, 0, 0, m_arrBlockBuffer, &asked))
            return;
        const float a = float(wire::ReadInt32(b, 6) * 0.0001);
        const float t = float(wire::ReadInt32(b, 10) * 0.0001);
        if (b[5] != 0) {
            for (int k = 0; k < 3; ++k) {
                m_refs.m_arrHazeCalData[k][0] = a;
                m_refs.m_arrHazeCalData[k][1] = t;
            }
            m_bPairsCalibrated = true;
            handOnReferences();
            m_nWhiteCalDone = 1;
            m_line.FinishCalibration(Calibration::Haze, CalResult::Done);
        } else {
            // A failed calibration leaves the previous one whole.
            m_nWhiteCalDone = 0;
            m_line.FinishCalibration(Calibration::Haze, CalResult::Failed);
        }
        break;
    }
    case ReplyKind::BCClarityCal:
        if (!m_line.Match(b, 0, 0, m_arrBlockBuffer, &asked))
            return;
        // The result byte as for the other calibrations: 0 failed.
        m_line.FinishCalibration(Calibration::Clarity, b[5] != 0 ? CalResult::Done : CalResult::Failed);
        break;
    case ReplyKind::BBCalibrationResult: {
        // Sent by the instrument of its own accord.
        const bool ok = b[6] == 1;
        if (b[1] == 0x15) {
            if (ok)
                m_nWhiteCalDone = 1;
            emit calibrationFinished(Calibration::BBClarity, ok ? CalResult::Done : CalResult::Failed);
            break;
        }
        int& done = b[1] == 0x10 ? m_nBlackCalDone : m_nWhiteCalDone;
        done = ok ? 1 : 0;
        emit calibrationFinished(b[1] == 0x10 ? Calibration::BBZero : Calibration::BBHaze,
                                 ok ? CalResult::Done : CalResult::Failed);
        break;
    }
    default:
        break;
    }
}

void CInstrumentLink::takeReferenceData(const uint8_t* blocks)
{
    // What a calibration measured is not replaced by reference data that
    // came after it.
    if (m_bPairsCalibrated) {
        qCInfo(lcLink) << "reference data after a haze calibration: the calibration's pairs kept";
        return;
    }
    wire::WordsToSpectrum(blocks, 0, m_arrSpectrumSCI);
    wire::WordsToSpectrum(blocks, 52, m_arrSpectrumSCE);
    colourPairs(m_refs.m_arrHazeCalData, 0, 0, m_arrSpectrumSCI, m_arrSpectrumSCE, 0, true);
    handOnReferences();
}

void CInstrumentLink::handOnReferences()
{
    emit hazeReferencesChanged(m_refs);
}

