// A colour built for its differences only (the trend's construction) must
// give bitwise the values a full construction gives, for every record kind,
// test mode, observer/illuminant set, offset standard and scope.

#include "Color.h"
#include "Norm.h"
#include "RecordContext.h"
#include "../default_record_context.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

namespace {

// Compares floats by bit pattern, so 0.0f and -0.0f count as different and a NaN matches an
// identical NaN, unlike with ==.
uint32_t bits(float v)
{
    return std::bit_cast<uint32_t>(v);
}

// Builds record n from rng; values are drawn in a fixed order, so the run repeats exactly, and
// adding or moving a draw changes every later record.
CSourceColor variedRecord(std::mt19937& rng, int n)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    CSourceColor rec;
    rec.m_strName = QStringLiteral("r%1").arg(n);
    rec.m_nTestMode = n % 3;
    // n % 7 of 0 to 3 gives a spectrum, 4 to 6 give data types 1 to 3; e.g. n = 9 gives 2, a
    // spectrum, with test mode 9 % 3 = 0.
    rec.m_dataType = n % 7 < 4 ? DataTypeSpectral : 1 + (n % 7 - 4);   // spectra, L*a*b*, XYZ, haze
    if (rec.m_dataType == DataTypeSpectral) {
        // A smooth step from lo to hi centred at mid, which lies between 380 and 720 nm, 25 nm
        // wide.
        const float lo = 100 * unit(rng), hi = 100 * unit(rng), mid = 380 + 340 * unit(rng);
        for (int i = 0; i < kSpectrumPoints; ++i) {
            const float w = 360.0f + 10.0f * float(i);
            // Every eleventh record (n = 0, 11, 22, ...) takes independent values in [-1, 159)
            // instead.
            rec.m_fSci[i] = n % 11 == 0 ? 160 * unit(rng) - 1   // jagged, fluorescent, slightly negative
                                        : lo + (hi - lo) / (1 + std::exp(-(w - mid) / 25));
            // SCE is 90 % to 100 % of SCI at each point.
            rec.m_fSce[i] = rec.m_fSci[i] * (0.9f + 0.1f * unit(rng));
        }
    } else if (rec.m_dataType == DataTypeLab) {
        for (float* s : {rec.m_fSci, rec.m_fSce}) {
            s[0] = 100 * unit(rng);
            s[1] = 160 * unit(rng) - 80;
            s[2] = 160 * unit(rng) - 80;
        }
    } else if (rec.m_dataType == DataTypeXyz) {
        for (float* s : {rec.m_fSci, rec.m_fSce})
            for (int k = 0; k < 3; ++k)
                s[k] = 105 * unit(rng);
    }
    // Haze, transmittance and clarity are filled for every data type, so their differences are
    // compared on all records.
    rec.m_bHaze = n % 2;
    for (int k = 0; k < 3; ++k) {
        rec.m_fHaze[k] = 100 * unit(rng);
        rec.m_fTotalTrans[k] = 100 * unit(rng);
    }
    rec.m_fClarity = 100 * unit(rng);
    return rec;
}

// Every value a differences-only colour fills, for one geometry.
void expectGeometryEqual(const CColorResult& full, const CColorResult& part, bool bDE2000, int n, int g)
{
    // The field index in a failure message is the position in this list.
    const float CColorResult::*fields[] = {
        &CColorResult::m_fX, &CColorResult::m_fY, &CColorResult::m_fZ, &CColorResult::m_fx,
        &CColorResult::m_fy, &CColorResult::m_fL, &CColorResult::m_fA, &CColorResult::m_fB,
        &CColorResult::m_fC, &CColorResult::m_fHue, &CColorResult::m_fDX, &CColorResult::m_fDY,
        &CColorResult::m_fDZ, &CColorResult::m_fDL, &CColorResult::m_fDa, &CColorResult::m_fDb,
        &CColorResult::m_fDC, &CColorResult::m_fDH, &CColorResult::m_fDHueAngle, &CColorResult::m_fDx,
        &CColorResult::m_fDy, &CColorResult::m_fDEab, &CColorResult::m_fDEch, &CColorResult::m_fDE94,
        &CColorResult::m_fDEcmc};
    for (size_t i = 0; i < std::size(fields); ++i)
        EXPECT_EQ(bits(full.*fields[i]), bits(part.*fields[i])) << "record " << n << " geometry " << g
                                                                << " field " << i;
    // DE2000 is compared only when the scope asks for it; otherwise the partial colour must leave
    // it at 0.
    if (bDE2000)
        EXPECT_EQ(bits(full.m_fDE00), bits(part.m_fDE00)) << "record " << n << " geometry " << g;
    else
        EXPECT_EQ(part.m_fDE00, 0.0f);
}

TEST(DifferencesOnly, BitwiseThoseOfAFullColour)
{
    RestoreDefaultRecordContext();
    // A default norm placed in the context before any colour is built.
    CNorm norm;
    GetRecordContext().m_pNorm = &norm;
    // Fixed seed so that a failing record repeats.
    std::mt19937 rng(20261212);
    const int sets[][2] = {{Observer10, IllD65}, {Observer2, IllC}, {Observer10, IllA},
                           {Observer2, IllD50}, {Observer10, IllF11}, {Observer2, IllTL84}};
    const CColor::Scope scopes[] = {CColor::DifferencesOnly(true, false, false),
                                    CColor::DifferencesOnly(false, true, true),
                                    CColor::DifferencesOnly(true, true, true),
                                    CColor::DifferencesOnly(false, false, false)};
    int n = 0;
    for (const auto& set : sets) {
        for (int offset = 0; offset < 2; ++offset) {
            // m_fCmcL switches together with the standard's offset flag, so both CMC weightings
            // are exercised.
            GetRecordContext().m_fCmcL = offset ? 2.0f : 1.0f;
            // n++ gives the standard its own number, so its name never equals a sample's.
            CSourceColor stdRec = variedRecord(rng, n++);
            stdRec.m_bLabOffset = offset;
            stdRec.m_fOffsetL = 1.25f;
            stdRec.m_fOffsetA = -0.75f;
            stdRec.m_fOffsetB = 2.5f;
            // One standard per construction kind: a standard from entered
            // values is recomputed (from its own L*a*b*) by every comparison,
            // so each kind must see the same history.
            CColor fullStandard(stdRec, set[0], set[1], nullptr);
            std::unique_ptr<CColor> standards[std::size(scopes)];
            for (auto& p : standards)
                p = std::make_unique<CColor>(stdRec, set[0], set[1], nullptr);
            // 28 samples per standard; n rises with each, one number per record.
            for (int k = 0; k < 28; ++k, ++n) {
                const CSourceColor rec = variedRecord(rng, n);
                for (bool withStandard : {true, false}) {
                    const CColor full(rec, set[0], set[1], withStandard ? &fullStandard : nullptr);
                    // The global white after the full construction; building the partial colour
                    // must leave it as it is.
                    const float white[3] = {g_fWhiteX, g_fWhiteY, g_fWhiteZ};
                    for (size_t s = 0; s < std::size(scopes); ++s) {
                        const CColor::Scope& scope = scopes[s];
                        // Each scope uses its own standard, never fullStandard.
                        CColor* pStd = withStandard ? standards[s].get() : nullptr;
                        const CColor part(rec, set[0], set[1], pStd, scope);
                        EXPECT_EQ(bits(g_fWhiteX), bits(white[0]));
                        EXPECT_EQ(bits(g_fWhiteY), bits(white[1]));
                        EXPECT_EQ(bits(g_fWhiteZ), bits(white[2]));
                        EXPECT_EQ(part.GetStandard(), pStd);
                        // The partial colour must not take the norm set in the context.
                        EXPECT_EQ(part.m_pNorm, nullptr);
                        EXPECT_EQ(part.m_strName, rec.m_strName);
                        EXPECT_EQ(part.m_nIlluminant, set[1]);
                        for (int g = 0; g < 2; ++g) {
                            // Geometries outside the scope stay at zero, checked on L*.
                            if (scope.bGeometry[g])
                                expectGeometryEqual(full.Result(g), part.Result(g), scope.bDE2000, n, g);
                            else
                                EXPECT_EQ(part.Result(g).m_fL, 0.0f);
                        }
                        // These differences must match in every scope, whichever geometries it
                        // selects.
                        for (int i = 0; i < 3; ++i) {
                            EXPECT_EQ(bits(full.m_fDHaze[i]), bits(part.m_fDHaze[i])) << n;
                            EXPECT_EQ(bits(full.m_fDTotalTrans[i]), bits(part.m_fDTotalTrans[i])) << n;
                        }
                        EXPECT_EQ(bits(full.m_fDClarity), bits(part.m_fDClarity)) << n;
                    }
                }
            }
        }
    }
    // Resets the context, which otherwise keeps the address of the local norm after the test.
    RestoreDefaultRecordContext();
}

} // namespace
