#include "ColorimetryTables.h"

namespace {

#include "data/ColorimetryTables.inc"

enum { TA, TC, TD50, TD55, TD65, TD75, TF1, TF2, TF3, TF4, TF5, TF6, TF7, TF8, TF9, TF10, TF11, TF12, TB };

// Spectral table of each illuminant code; several codes share one.
constexpr int kTableOfCode[26] = {
    TA, TC, TD50, TD55, TD65, TD75,
    TF1, TF2, TF3, TF4, TF5, TF6, TF7, TF8, TF9, TF10, TF11, TF12,
    TF2,  // CWF
    TF12, // U30
    TF7,  // DLF
    TF11, // NBF
    TF12, // TL83
    TF11, // TL84
    TF3,  // U35
    TB,
};

// k by table: {10°, 2°}. B at 10° is 100 / sum(S * ybar10) of the tables.
const double kNormK[kIlluminantTableCount][2] = {
    {0.087889629, 0.092684062},   // A
    {0.085134669, 0.09392343},    // C
    {0.087712838, 0.095187626},   // D50
    {0.08718461, 0.0950729},      // D55
    {0.086082, 0.094625798},      // D65
    {0.08488347, 0.09394901},     // D75
    {0.65303785, 0.70852368},     // F1
    {0.667289864, 0.704856919},   // F2
    {0.67589889, 0.70458397},     // F3
    {0.68135389, 0.70455217},     // F4
    {0.65414866, 0.70718545},     // F5
    {0.670462607, 0.704160961},   // F6
    {0.652037151, 0.711320291},   // F7
    {0.657517923, 0.710406614},   // F8
    {0.66510438, 0.70955055},     // F9
    {0.651071267, 0.693010279},   // F10
    {0.653252153, 0.689129273},   // F11
    {0.655963561, 0.684598361},   // F12
    {kBK10, 0.0955580424},        // B
};

// Reference white by table: {Xn, Zn} at 10°, then at 2°. F12 and B at 10° are
// computed from their tables (see the generator).
const float kWhite[kIlluminantTableCount][2][2] = {
    {{111.14f, 35.20f}, {109.85f, 35.58f}},     // A
    {{97.29f, 116.14f}, {98.04f, 118.10f}},     // C
    {{96.72f, 81.41f}, {96.42f, 82.49f}},       // D50
    {{95.80f, 90.97f}, {95.68f, 92.14f}},       // D55
    {{94.81f, 107.32f}, {95.04f, 108.88f}},     // D65
    {{94.43f, 120.71f}, {94.96f, 122.61f}},     // D75
    {{93.95f, 90.53f}, {92.19f, 91.54f}},       // F1
    {{102.80f, 56.75f}, {98.81f, 55.82f}},      // F2
    {{108.78f, 39.53f}, {103.64f, 38.32f}},     // F3
    {{115.03f, 28.19f}, {109.28f, 27.06f}},     // F4
    {{92.59f, 86.82f}, {90.28f, 87.44f}},       // F5
    {{101.74f, 50.29f}, {97.00f, 49.18f}},      // F6
    {{95.20f, 95.68f}, {94.72f, 97.16f}},       // F7
    {{97.06f, 70.80f}, {96.66f, 72.50f}},       // F8
    {{102.15f, 56.72f}, {100.66f, 57.38f}},     // F9
    {{100.32f, 71.49f}, {97.98f, 71.03f}},      // F10
    {{105.76f, 52.11f}, {103.12f, 51.53f}},     // F11
    {{kF12White[0][0], kF12White[0][1]}, {kF12White[1][0], kF12White[1][1]}},   // F12
    {{kBWhite10X, kBWhite10Z}, {99.06f, 85.22f}},   // B
};

struct WeightTables
{
    double w[2][kIlluminantTableCount][43][3];
    WeightTables()
    {
        for (int o = 0; o < 2; ++o)
            for (int t = 0; t < kIlluminantTableCount; ++t)
                for (int i = 0; i < 43; ++i)
                    for (int j = 0; j < 3; ++j)
                        w[o][t][i][j] = kCmf[o][i][j] * double(kIlluminantSpd[t][i]);
    }
};

const WeightTables& weights()
{
    static const WeightTables tables;
    return tables;
}

int observerSlot(int nObserver)
{
    return nObserver == 1 ? 1 : 0;
}

} // namespace

int IlluminantTableIndex(int nIlluminant)
{
    if (nIlluminant < 0 || nIlluminant > 25)
        return -1;
    return kTableOfCode[nIlluminant];
}

const float* IlluminantSpd(int nTable)
{
    if (nTable < 0 || nTable >= kIlluminantTableCount)
        return nullptr;
    return kIlluminantSpd[nTable];
}

const double (*ObserverCmf(int nObserver))[3]
{
    return kCmf[observerSlot(nObserver)];
}

const double (*TristimulusWeights(int nObserver, int nIlluminant))[3]
{
    int t = IlluminantTableIndex(nIlluminant);
    if (t < 0)
        t = TD65;
    return weights().w[observerSlot(nObserver)][t];
}

double NormalisingConstant(int nObserver, int nIlluminant)
{
    int t = IlluminantTableIndex(nIlluminant);
    if (t < 0)
        t = TD65;
    return kNormK[t][observerSlot(nObserver)];
}

void ReferenceWhite(int nObserver, int nIlluminant, float& fXn, float& fYn, float& fZn)
{
    int t = IlluminantTableIndex(nIlluminant);
    if (t < 0)
        t = TD65;
    const float* w = kWhite[t][observerSlot(nObserver)];
    fXn = w[0];
    fYn = 100.0f;
    fZn = w[1];
}

QString IlluminantName(int nIlluminant)
{
    static const char* const names[26] = {
        "A", "C", "D50", "D55", "D65", "D75", "F1", "F2", "F3", "F4", "F5", "F6", "F7",
        "F8", "F9", "F10", "F11", "F12", "CWF", "U30", "DLF", "NBF", "TL83", "TL84", "U35", "B"};
    if (nIlluminant < 0 || nIlluminant > 25)
        return QString();
    return QString::fromLatin1(names[nIlluminant]);
}
