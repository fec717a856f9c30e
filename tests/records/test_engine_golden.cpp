// Bit-for-bit guard of the colour engine. A fixed, reproducible set of
// pseudo-random records (smooth and jagged spectra, zeros, 100 % and
// fluorescent values, slightly negative readings, entered L*a*b*/XYZ and
// haze records, every illuminant and both observers, offsets, haze on and
// off) is built, compared, recomputed, judged and formatted. Every stored
// number (as its bit pattern), every verdict and result text and the
// process-wide reference white after each step are folded into FNV-1a
// hashes, one per kind of work, so a failure names the area that changed.
//
// The expected hashes were taken from the straightforward implementation of
// the engine (the first three again when the a* and b* verdicts came to judge
// Da* and Db* in place of DC* and DH*). Speed-ups must reproduce them
// exactly: the stored values are single-precision floats formed in a fixed
// order, and a change in the last bit of any of them is a different result.
// They hold for the reference build (x86-64, glibc's libm); a mathematical
// library that rounds pow, exp, log or the trigonometric functions
// differently gives other hashes.

#include "Color.h"
#include "Munsell.h"
#include "Norm.h"
#include "ParamTable.h"
#include "RecordContext.h"
#include "../default_record_context.h"
#include "ResultFormat.h"
#include "StringTable.h"
#include "../fresh_string_tables.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace {

// splitmix64: the same sequence on every platform.
class Rng
{
public:
    explicit Rng(uint64_t seed) : m_s(seed) {}
    uint64_t next()
    {
        uint64_t z = (m_s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % uint64_t(n)); }
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    float range(double lo, double hi) { return float(lo + (hi - lo) * unit()); }
    bool chance(int percent) { return below(100) < percent; }

private:
    uint64_t m_s;
};

class Fnv
{
public:
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) {
            m_h ^= (v >> (8 * i)) & 0xFFu;
            m_h *= 0x100000001B3ull;
        }
    }
    void i(int64_t v)
    {
        u32(uint32_t(uint64_t(v)));
        u32(uint32_t(uint64_t(v) >> 32));
    }
    void f(float v)
    {
        uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        u32(b);
    }
    void fs(const float* p, int n)
    {
        for (int k = 0; k < n; ++k)
            f(p[k]);
    }
    void s(const QString& t)
    {
        u32(uint32_t(t.size()));
        for (QChar c : t)
            u32(c.unicode());
    }
    uint64_t value() const { return m_h; }

private:
    uint64_t m_h = 0xCBF29CE484222325ull;
};

void hashWhite(Fnv& h)
{
    h.f(g_fWhiteX);
    h.f(g_fWhiteY);
    h.f(g_fWhiteZ);
}

void hashResult(Fnv& h, const CColorResult& r)
{
    for (float v : {r.m_fX, r.m_fY, r.m_fZ, r.m_fL, r.m_fA, r.m_fB, r.m_fC, r.m_fHue})
        h.f(v);
    for (uint8_t c : r.m_byRgb)
        h.i(c);
    for (float v : {r.m_fx, r.m_fy, r.m_fDX, r.m_fDY, r.m_fDZ, r.m_fDL, r.m_fDa, r.m_fDb, r.m_fDC,
                    r.m_fDEab, r.m_fDH, r.m_fDHueAngle, r.m_fDx, r.m_fDy, r.m_fDEch, r.m_fDE94,
                    r.m_fIsoBrightness, r.m_fDIsoBrightness})
        h.f(v);
    h.fs(r.m_fDensity, 13);
    h.fs(r.m_fDDensity, 13);
    for (const QString* t : {&r.m_strVerdictL, &r.m_strVerdictA, &r.m_strVerdictB, &r.m_strVerdictDEab,
                             &r.m_strVerdictDEch, &r.m_strVerdictDE94, &r.m_strVerdictDE00,
                             &r.m_strVerdictDEcmc, &r.m_strVerdictDHaze, &r.m_strVerdictDT,
                             &r.m_strVerdictDClarity})
        h.s(*t);
    for (float v : {r.m_fDE00, r.m_fDEcmc, r.m_fMeanReflectance, r.m_fKSMax})
        h.f(v);
    h.fs(r.m_fKS, 43);
    for (float v : {r.m_fu, r.m_fv, r.m_fDu, r.m_fDv, r.m_fDEuv, r.m_fDuv,
                    r.m_fLHunter, r.m_faHunter, r.m_fbHunter,
                    r.m_fDLHunter, r.m_fDaHunter, r.m_fDbHunter, r.m_fDEHunter,
                    r.m_fTintCie, r.m_fTintE313, r.m_fTintGanz,
                    r.m_fDTintCie, r.m_fDTintE313, r.m_fDTintGanz,
                    r.m_fWiCie, r.m_fWiGanz, r.m_fWiHunter, r.m_fWiTaube, r.m_fWiBerger,
                    r.m_fWiAatcc, r.m_fWiE313_73, r.m_fWiE313_10,
                    r.m_fDWiCie, r.m_fDWiGanz, r.m_fDWiHunter, r.m_fDWiTaube, r.m_fDWiBerger,
                    r.m_fDWiAatcc, r.m_fDWiE313_73, r.m_fDWiE313_10,
                    r.m_fYiE313_73, r.m_fYiE313_10, r.m_fYiD1925,
                    r.m_fDYiE313_73, r.m_fDYiE313_10, r.m_fDYiD1925,
                    r.m_fMunsellV, r.m_fMunsellHue, r.m_fMunsellC, r.m_fMunsellFamily,
                    r.m_f555, r.m_fStainGrade, r.m_fChangeGrade, r.m_fGloss, r.m_fDGloss,
                    r.m_fPtCo, r.m_fDPtCo, r.m_fSaybolt, r.m_fAstmD1500,
                    r.m_fAppearanceStrength, r.m_fColorStrength, r.m_fOtherStrength})
        h.f(v);
    h.i(r.m_nGardnerStep);
    h.f(r.m_fGardnerFrac);
    h.f(r.m_fIntegratedKS);
}

void hashSource(Fnv& h, const CSourceColor& c)
{
    h.i(c.m_nReserved);
    h.s(c.m_strName);
    h.s(c.m_strExtra);
    h.i(c.m_nTime);
    h.i(c.m_nTestMode);
    h.i(c.m_dataType);
    h.s(c.m_strTestStandard);
    for (const float* p : {c.m_fSci, c.m_fSce, c.m_fRefSci, c.m_fRefSce, c.m_fHazeSpectrum})
        h.fs(p, kSpectrumSlots);
    h.i(c.m_bLabOffset);
    h.f(c.m_fOffsetL);
    h.f(c.m_fOffsetA);
    h.f(c.m_fOffsetB);
    h.i(c.m_bHaze);
    h.fs(c.m_fHaze, 3);
    h.fs(c.m_fTotalTrans, 3);
    h.f(c.m_fClarity);
    h.i(c.m_nSampleCount);
}

// The pointers as "which one": null, the expected object, or another.
void hashColor(Fnv& h, const CColor& c, const CColor* standard = nullptr, const CNorm* norm = nullptr)
{
    hashSource(h, c);
    h.i(c.m_nObserver);
    h.i(c.m_nIlluminant);
    h.i(c.m_nNearestRef);
    h.f(c.m_fNearestDist);
    h.i(c.m_nSecondRef);
    h.f(c.m_fSecondDist);
    h.s(c.m_strNearestName);
    h.fs(c.m_fScx, 2);
    h.fs(c.m_fTcs, 2);
    h.i(!c.m_pStandard ? 0 : c.m_pStandard == standard ? 1 : 2);
    h.i(!c.m_pNorm ? 0 : c.m_pNorm == norm ? 1 : 2);
    h.i(c.m_nDbID);
    h.s(c.m_strRemark);
    hashResult(h, c.m_resSci);
    hashResult(h, c.m_resSce);
    h.fs(c.m_fDHaze, 3);
    h.fs(c.m_fDTotalTrans, 3);
    h.f(c.m_fDClarity);
    h.i(c.m_fMaxReflectance);
}

// A 43-point spectrum (percent) of one of several shapes.
void makeSpectrum(Rng& rng, float* out)
{
    const int kind = rng.below(9);
    const double c = rng.range(380, 720), sd = rng.range(10, 120);
    const double lo = rng.range(0, 40), hi = rng.range(20, 100);
    for (int i = 0; i < kSpectrumPoints; ++i) {
        const double w = 360 + 10 * i;
        double v = 0;
        switch (kind) {
        case 0: v = lo + (hi - lo) / (1 + std::exp(-(w - c) / (sd / 4))); break;
        case 1: v = lo + hi * std::exp(-std::pow((w - c) / sd, 2) / 2); break;
        case 2: v = rng.range(0, 100); break;                              // jagged
        case 3: v = rng.chance(30) ? 0.0 : rng.range(0, 100); break;        // gaps
        case 4: v = rng.chance(50) ? 100.0 : rng.range(90, 100); break;     // white
        case 5: v = rng.chance(20) ? rng.range(100, 160) : rng.range(60, 100); break;   // fluorescent
        case 6: v = (int(w) / 40) % 2 ? hi : lo; break;                      // steps
        case 7: v = rng.range(-0.6, 1.5); break;                            // near black
        case 8: v = rng.chance(50) ? 0.0 : rng.chance(50) ? 100.0 : 50.0; break;   // flat
        }
        out[i] = float(v);
    }
    if (kind == 8) {
        for (int i = 1; i < kSpectrumPoints; ++i)
            out[i] = out[0];
    }
}

CSourceColor randomRecord(Rng& rng, int n, bool spectral = false)
{
    CSourceColor rec;
    rec.m_strName = QStringLiteral("rec %1").arg(n);
    rec.m_nTime = int(rng.next() & 0x7FFFFFFF);
    rec.m_nTestMode = rng.below(3);
    rec.m_nSampleCount = rng.below(5);
    const int type = rng.chance(85) || spectral ? DataTypeSpectral : 1 + rng.below(3);
    rec.m_dataType = type;
    if (type == DataTypeSpectral) {
        makeSpectrum(rng, rec.m_fSci);
        const int sce = rng.below(3);
        if (sce == 0) {
            const float k = rng.range(0.9, 1.0);
            for (int i = 0; i < kSpectrumPoints; ++i)
                rec.m_fSce[i] = rec.m_fSci[i] * k;
        } else if (sce == 1) {
            const float d = rng.range(0, 3);
            for (int i = 0; i < kSpectrumPoints; ++i)
                rec.m_fSce[i] = rec.m_fSci[i] - d;
        } else {
            makeSpectrum(rng, rec.m_fSce);
        }
        makeSpectrum(rng, rec.m_fRefSci);
        makeSpectrum(rng, rec.m_fRefSce);
        for (int i = 0; i < kSpectrumPoints; ++i)
            rec.m_fHazeSpectrum[i] = rng.range(0, 100);
    } else if (type == DataTypeLab) {
        for (float* s : {rec.m_fSci, rec.m_fSce}) {
            s[0] = rng.range(0, 100);
            s[1] = rng.range(-80, 80);
            s[2] = rng.range(-80, 80);
        }
    } else if (type == DataTypeXyz) {
        for (float* s : {rec.m_fSci, rec.m_fSce}) {
            s[0] = rng.range(0, 100);
            s[1] = rng.chance(10) ? 0.0f : rng.range(0, 100);
            s[2] = rng.range(0, 110);
        }
    }
    rec.m_bHaze = rng.chance(40) ? 1 : 0;
    for (int k = 0; k < 3; ++k) {
        rec.m_fHaze[k] = rng.range(0, 100);
        rec.m_fTotalTrans[k] = rng.range(0, 100);
    }
    rec.m_fClarity = rng.range(0, 100);
    if (rng.chance(25)) {
        rec.m_bLabOffset = 1;
        rec.m_fOffsetL = rng.range(-3, 3);
        rec.m_fOffsetA = rng.range(-3, 3);
        rec.m_fOffsetB = rng.range(-3, 3);
    }
    return rec;
}

int randomIlluminant(Rng& rng)
{
    if (rng.chance(3))
        return rng.chance(50) ? -1 : 26;   // outside the table: D65's values
    return rng.chance(40) ? (rng.chance(50) ? IllD65 : IllC) : rng.below(kIlluminantCount);
}

int randomObserver(Rng& rng)
{
    return rng.chance(3) ? 2 : rng.below(2);
}

void randomiseContext(Rng& rng, CNorm& norm)
{
    RecordContext& ctx = GetRecordContext();
    ctx.m_pNorm = &norm;
    ctx.m_fCmcL = rng.chance(50) ? 1.0f : rng.range(0.5, 2.5);
    ctx.m_fCmcC = rng.chance(50) ? 1.0f : rng.range(0.5, 2.5);
    for (int i = 0; i < kRefColorCount; ++i) {
        RefColorEntry& e = ctx.m_arrRefColors[i];
        e.m_strName = QStringLiteral("ref %1").arg(i);
        if (i > 0 && rng.chance(10)) {   // duplicates: the tie rules of the search
            e.m_fL = ctx.m_arrRefColors[i - 1].m_fL;
            e.m_fA = ctx.m_arrRefColors[i - 1].m_fA;
            e.m_fB = ctx.m_arrRefColors[i - 1].m_fB;
        } else {
            e.m_fL = rng.range(0, 100);
            e.m_fA = rng.range(-60, 60);
            e.m_fB = rng.range(-60, 60);
        }
    }
    ctx.m_nRefColorCount = rng.chance(80) ? kRefColorCount : rng.below(kRefColorCount + 1);
}

void randomiseNorm(Rng& rng, CNorm& n)
{
    for (float* t : {&n.m_fTolL, &n.m_fTolA, &n.m_fTolB, &n.m_fTolDEab, &n.m_fTolDEch, &n.m_fTolDE94,
                     &n.m_fTolDE00, &n.m_fTolDEcmc, &n.m_fTolDHaze, &n.m_fTolDT, &n.m_fTolDClarity})
        *t = rng.chance(5) ? 0.0f : rng.range(0.05, 4);
}

// Verdict texts of their own, so that the hashes do not follow the string
// tables.
void nameVerdicts(CNorm& n)
{
    const QString low = QStringLiteral("low"), pass = QStringLiteral("pass"), high = QStringLiteral("high");
    const QString fail = QStringLiteral("fail");
    n.m_strLowL = low + u'L';
    n.m_strPassL = pass + u'L';
    n.m_strHighL = high + u'L';
    n.m_strLowA = low + u'a';
    n.m_strPassA = pass + u'a';
    n.m_strHighA = high + u'a';
    n.m_strLowB = low + u'b';
    n.m_strPassB = pass + u'b';
    n.m_strHighB = high + u'b';
    int k = 0;
    for (auto [p, f] : {std::pair{&n.m_strPassDEab, &n.m_strFailDEab}, {&n.m_strPassDEch, &n.m_strFailDEch},
                        {&n.m_strPassDE94, &n.m_strFailDE94}, {&n.m_strPassDE00, &n.m_strFailDE00},
                        {&n.m_strPassDEcmc, &n.m_strFailDEcmc}, {&n.m_strPassDHaze, &n.m_strFailDHaze},
                        {&n.m_strPassDT, &n.m_strFailDT}, {&n.m_strPassDClarity, &n.m_strFailDClarity}}) {
        *p = pass + QString::number(k);
        *f = fail + QString::number(k++);
    }
}

class EngineGolden : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RestoreDefaultRecordContext();
        // The three texts the result formatting loads, from a table of the
        // test's own.
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("zh_CN")));
        QFile f(m_dir.filePath(QStringLiteral("zh_CN/engine.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("41154\tCond:\n32822\tBelow\n167\tAbove\n");
        f.close();
        ASSERT_TRUE(LoadStringTables(m_dir.path(), 0));
        m_norm = std::make_unique<CNorm>();
        nameVerdicts(*m_norm);
        GetRecordContext().m_pNorm = m_norm.get();
    }
    void TearDown() override
    {
        RestoreDefaultRecordContext();
        EXPECT_TRUE(ForgetStringTables());
    }

    QTemporaryDir m_dir;
    std::unique_ptr<CNorm> m_norm;
};

} // namespace

// The document's work: a standard and its samples, each sample recomputing
// the standard under its own observer and illuminant. Between samples the
// standard, the context or the set sometimes changes, and now and then a
// compared sample serves as the standard of the next ones.
TEST_F(EngineGolden, SamplesAgainstStandards)
{
    Rng rng(1);
    Fnv h;
    int n = 0;
    for (int s = 0; s < 60; ++s) {
        randomiseContext(rng, *m_norm);
        randomiseNorm(rng, *m_norm);
        RecordContext& ctx = GetRecordContext();
        const CSourceColor stdRec = randomRecord(rng, n++);
        std::unique_ptr<CSourceColor> measured;
        if (rng.chance(15)) {
            // A measured haze record: its haze runs on the record's spectra.
            ctx.m_nMeasureMethod = 1;
            ctx.m_nHazeMode = 1;
            ctx.m_nModelCode = rng.chance(50) ? 1286 : 1282;
            ctx.m_nHazeStandard = rng.below(2);
            measured = std::make_unique<CSourceColor>(2, stdRec.m_fSci, stdRec.m_fSce, stdRec.m_fRefSci,
                                                      stdRec.m_fRefSce, 7, QStringLiteral("haze"));
            ctx.m_nMeasureMethod = 0;
            hashSource(h, *measured);
            hashWhite(h);
        }
        int obs = randomObserver(rng), ill = randomIlluminant(rng);
        std::vector<std::unique_ptr<CColor>> colors;
        colors.push_back(std::make_unique<CColor>(measured ? *measured : stdRec, obs, ill, nullptr));
        CColor* standard = colors.back().get();
        hashColor(h, *standard);
        hashWhite(h);
        for (int k = 0; k < 5; ++k) {
            if (rng.chance(25)) {
                obs = randomObserver(rng);
                ill = randomIlluminant(rng);
            }
            if (rng.chance(10))
                standard->m_fSci[rng.below(kSpectrumPoints)] += 1.0f;
            if (rng.chance(10))
                ctx.m_arrRefColors[rng.below(kRefColorCount)].m_fL = rng.range(0, 100);
            if (rng.chance(10))
                ctx.m_nRefColorCount = rng.below(kRefColorCount + 1);
            if (rng.chance(10))
                standard->SetIlluminant(randomIlluminant(rng));
            if (rng.chance(10)) {
                standard->m_bLabOffset = 1;
                standard->m_fOffsetL = rng.range(-2, 2);
            }
            if (rng.chance(10))
                ctx.m_fCmcL = rng.range(0.5, 2.0);
            const CSourceColor smpRec = randomRecord(rng, n++);
            colors.push_back(std::make_unique<CColor>(smpRec, obs, ill, standard));
            const CColor& sample = *colors.back();
            hashColor(h, sample, standard, m_norm.get());
            hashColor(h, *standard, nullptr, m_norm.get());
            hashWhite(h);
            if (rng.chance(15))
                standard = colors.back().get();   // a compared sample as the next standard
        }
    }
    // Measured haze records with a zero reference spectrum keep their haze.
    EXPECT_EQ(h.value(), 0x2f635139b43a25d5ull) << std::hex << h.value();
}

// The constructors from spectra and from entered values, with and without a
// standard.
TEST_F(EngineGolden, SpectraAndEnteredValues)
{
    Rng rng(2);
    Fnv h;
    for (int s = 0; s < 60; ++s) {
        randomiseContext(rng, *m_norm);
        randomiseNorm(rng, *m_norm);
        float sci[kSpectrumSlots], sce[kSpectrumSlots];
        makeSpectrum(rng, sci);
        makeSpectrum(rng, sce);
        const int obs = randomObserver(rng), ill = randomIlluminant(rng);
        CColor standard(sci, sce, rng.below(3), obs, ill, nullptr, 11);
        hashColor(h, standard);
        hashWhite(h);
        makeSpectrum(rng, sci);
        for (int i = 0; i < kSpectrumPoints; ++i)
            sce[i] = sci[i] * 0.97f;
        CColor* std = rng.chance(80) ? &standard : nullptr;
        const CColor sample(sci, sce, rng.below(3), obs, ill, std, 12);
        hashColor(h, sample, std, m_norm.get());
        hashColor(h, standard, nullptr, m_norm.get());
        hashWhite(h);

        const int type = 1 + rng.below(2);
        const float v1 = type == 1 ? rng.range(0, 100) : rng.range(0, 100);
        const float v2 = type == 1 ? rng.range(-70, 70) : (rng.chance(10) ? 0.0f : rng.range(0, 100));
        const float v3 = type == 1 ? rng.range(-70, 70) : rng.range(0, 110);
        const CColor entered(v1, v2, v3, type, obs, ill, rng.chance(50) ? std : nullptr, 13);
        hashColor(h, entered, std, m_norm.get());
        hashColor(h, standard, nullptr, m_norm.get());
        hashWhite(h);
    }
    EXPECT_EQ(h.value(), 0x5e7cfb921d8df9dfull) << std::hex << h.value();
}

// Recomputation under other sets (the comparison kept) and new tolerance
// records.
TEST_F(EngineGolden, RecomputeAndTolerance)
{
    Rng rng(3);
    Fnv h;
    for (int s = 0; s < 50; ++s) {
        randomiseContext(rng, *m_norm);
        randomiseNorm(rng, *m_norm);
        const int obs = randomObserver(rng), ill = randomIlluminant(rng);
        CColor standard(randomRecord(rng, 2 * s), obs, ill, nullptr);
        CColor sample(randomRecord(rng, 2 * s + 1), obs, ill, &standard);
        for (int k = 0; k < 3; ++k) {
            CColor& c = rng.chance(50) ? sample : standard;
            switch (rng.below(3)) {
            case 0: c.SetObserver(randomObserver(rng)); break;
            case 1: c.SetIlluminant(randomIlluminant(rng)); break;
            default: c.SetObserverIlluminant(randomObserver(rng), randomIlluminant(rng)); break;
            }
            hashColor(h, c, &standard, m_norm.get());
            hashWhite(h);
        }
        CNorm other;
        nameVerdicts(other);
        randomiseNorm(rng, other);
        sample.EvaluateTolerance(&other);
        hashColor(h, sample, &standard, &other);
        sample.CompareWithStandard(&standard);
        hashColor(h, sample, &standard, m_norm.get());
        hashColor(h, standard, nullptr, m_norm.get());
        hashWhite(h);
    }
    EXPECT_EQ(h.value(), 0xe3a9a8f981181f25ull) << std::hex << h.value();
}

// The 225 + 225 result texts, as computed and with the standard's offsets
// taken off, and the reference points of "Milm".
TEST_F(EngineGolden, ResultTexts)
{
    Rng rng(4);
    Fnv h;
    auto texts = std::make_unique<QString[]>(2 * kResultParamCount);
    QString* sci = texts.get();
    QString* sce = texts.get() + kResultParamCount;
    for (int s = 0; s < 40; ++s) {
        randomiseContext(rng, *m_norm);
        randomiseNorm(rng, *m_norm);
        const int obs = randomObserver(rng);
        const int ill = rng.chance(20) ? IllB : rng.chance(30) ? IllC : randomIlluminant(rng);
        CSourceColor stdRec = randomRecord(rng, 2 * s);
        stdRec.m_bLabOffset = rng.chance(50) ? 1 : 0;
        CColor standard(stdRec, obs, ill, nullptr);
        CColor sample(randomRecord(rng, 2 * s + 1), obs, ill, &standard);
        for (const CColor* c : {&standard, &sample}) {
            const bool raw = rng.chance(50);
            ResultFormatOptions o(raw, rng.chance(80) ? &standard : nullptr);
            o.norm = rng.chance(30) ? m_norm.get() : nullptr;
            const MilmReference ref = MilmReferenceAt(*c, obs, IllD65);
            o.refSci = ref.sci;
            o.refSce = ref.sce;
            for (int k = 0; k < 2 * kResultParamCount; ++k)
                texts[k] = QStringLiteral("untouched");
            EXPECT_EQ(FormatResultValues(*c, sci, sce, o), 0);
            for (int k = 0; k < 2 * kResultParamCount; ++k)
                h.s(texts[k]);
            for (const LabPoint& p : {ref.sci, ref.sce}) {
                h.f(p.L);
                h.f(p.a);
                h.f(p.b);
            }
            hashWhite(h);
        }
    }
    EXPECT_EQ(h.value(), 0x260af7dd40440692ull) << std::hex << h.value();
}

// The Munsell notation on and between the rows of every band (corners and
// edges of the cells), at random points and far outside the table.
TEST_F(EngineGolden, MunsellNotation)
{
    Rng rng(5);
    Fnv h;
    auto add = [&h](float Y, float x, float y) {
        const MunsellNotation m = MunsellFromYxy(Y, x, y);
        h.f(m.value);
        h.f(m.chroma);
        h.f(m.hue);
        h.f(m.family);
    };
    const MunsellRow* rows = MunsellTable();
    const MunsellBand* bands = MunsellBands();
    // Y a little above each band's value and between bands.
    static const float kY[] = {0.0f, 0.2f, 0.5f, 0.9f, 1.0f, 2.0f, 3.1f, 6.5f, 12.0f, 19.8f,
                               30.0f, 43.1f, 59.1f, 78.7f, 102.6f, 140.0f};
    for (int b = 0; b < kMunsellBandCount; ++b) {
        for (int r = bands[b].first; r <= bands[b].last; ++r) {
            const float Y = kY[(r + b) % std::size(kY)];
            add(Y, rows[r].x, rows[r].y);
            if (r < bands[b].last)
                add(Y, 0.5f * (rows[r].x + rows[r + 1].x), 0.5f * (rows[r].y + rows[r + 1].y));
            const int o = bands[b].first + rng.below(bands[b].last - bands[b].first + 1);
            add(Y, 0.5f * (rows[r].x + rows[o].x), 0.5f * (rows[r].y + rows[o].y));
        }
    }
    for (int k = 0; k < 3000; ++k)
        add(rng.range(-1, 110), rng.range(-0.3, 1.1), rng.range(-0.3, 1.1));
    for (float far : {2.0f, -5.0f, 99.0f, 150.0f, 1e6f, -1e19f, 3e38f}) {
        for (float Y : {0.5f, 50.0f}) {
            add(Y, far, 0.3f);
            add(Y, 0.3f, far);
            add(Y, far, far);
        }
    }
    add(50.0f, NAN, 0.3f);
    add(INFINITY, 0.3f, 0.3f);
    add(-4.0f, 0.3f, 0.3f);
    EXPECT_EQ(h.value(), 0x728036a726d0b88dull) << std::hex << h.value();
}

// A standard is recomputed for each of its samples, mostly from the same
// inputs. Whatever changed in between (one bit of a spectrum, its K/S, the
// reference colours, its own standard's values, the set) and whatever
// happened to its derived values, recomputing it again must give what
// recomputing an identical record for the first time gives.
TEST_F(EngineGolden, RecomputingAgainEqualsRecomputingAfresh)
{
    Rng rng(6);
    for (int round = 0; round < 120; ++round) {
        randomiseContext(rng, *m_norm);
        const CSourceColor rec = randomRecord(rng, round, true);
        const int obs = randomObserver(rng), ill = randomIlluminant(rng);
        CColor other(randomRecord(rng, 1000 + round), obs, ill, nullptr);
        CColor again(rec, obs, ill, nullptr), afresh(rec, obs, ill, nullptr);
        for (CColor* c : {&again, &afresh})
            c->m_pStandard = round % 2 ? &other : nullptr;
        again.SetObserverIlluminant(obs, ill);

        const int variant = round % 12, slot = rng.below(kSpectrumPoints), ref = rng.below(kRefColorCount);
        const bool wipe = rng.chance(50);
        RecordContext& ctx = GetRecordContext();
        switch (variant) {
        case 1: ctx.m_arrRefColors[ref].m_fL += 0.5f; break;
        case 2: ctx.m_nRefColorCount = ref; break;
        case 3: ctx.m_arrRefColors[ref].m_strName = QStringLiteral("renamed"); break;
        case 4: other.m_fScx[1] += 0.25f; break;
        case 5: other.m_fTcs[0] += 0.25f; break;
        case 6: other.m_resSce.m_fY += 0.25f; break;
        default: break;
        }
        for (CColor* c : {&again, &afresh}) {
            switch (variant) {
            case 7: c->m_fSci[slot] = std::nextafter(c->m_fSci[slot], 1000.0f); break;
            case 8: c->m_fSce[slot] = c->m_fSce[slot] == 0.0f ? -0.0f : 0.0f; break;
            case 9: c->m_resSce.m_fKS[slot] += 0.125f; break;
            case 10: c->m_pStandard = c; break;
            default: break;
            }
            if (wipe) {
                // Every derived value wiped, the K/S (an input) kept.
                for (CColorResult* r : {&c->m_resSci, &c->m_resSce}) {
                    float ks[kSpectrumPoints];
                    std::copy_n(r->m_fKS, kSpectrumPoints, ks);
                    *r = CColorResult();
                    std::copy_n(ks, kSpectrumPoints, r->m_fKS);
                }
                c->m_nNearestRef = c->m_nSecondRef = 0;
                c->m_fNearestDist = c->m_fSecondDist = 0;
                c->m_strNearestName.clear();
                c->m_fScx[0] = c->m_fScx[1] = c->m_fTcs[0] = c->m_fTcs[1] = 0;
            }
        }
        const int obs2 = variant == 11 ? randomObserver(rng) : obs;
        const int ill2 = variant == 11 ? randomIlluminant(rng) : ill;
        Fnv hAgain, hAfresh;
        again.SetObserverIlluminant(obs2, ill2);
        hashColor(hAgain, again, &other);
        hashWhite(hAgain);
        g_fWhiteX = g_fWhiteY = g_fWhiteZ = 0;
        afresh.SetObserverIlluminant(obs2, ill2);
        hashColor(hAfresh, afresh, &other);
        hashWhite(hAfresh);
        EXPECT_EQ(hAgain.value(), hAfresh.value()) << "round " << round << ", variant " << variant;
    }
}
