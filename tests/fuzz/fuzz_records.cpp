// The stored forms of CSourceColor, CNorm and CColor in loading mode. The
// first byte picks the record; a record read whole stores and reads back to
// the same bytes, and a measurement record goes through the colour engine.
#include "FuzzMain.h"

#include "Archive.h"
#include "../archive_helpers.h"
#include "Color.h"
#include "Norm.h"
#include "ResultFormat.h"
#include "RecordContext.h"
#include "../default_record_context.h"
#include "SourceColor.h"

namespace {

CSourceColor* g_measured = nullptr;

template <typename Record>
void roundTrip(Record& first)
{
    const QByteArray once = StoreToBytes(first);
    Record second;
    CArchive ar(once);
    second.Serialize(ar);
    fuzz::Check(ar.AtEnd() && StoreToBytes(second) == once);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RestoreDefaultRecordContext();
    float sci[kSpectrumSlots] = {}, sce[kSpectrumSlots] = {};
    for (int i = 0; i < kSpectrumPoints; ++i) {
        sci[i] = 40.0f + 0.5f * float(i);
        sce[i] = 38.0f + 0.5f * float(i);
    }
    CSourceColor measured(TestModeSci, sci, sce, sci, sce, 1700000000, QStringLiteral("STD"));
    measured.m_nSampleCount = 2;
    g_measured = new CSourceColor(measured);
    CSourceColor entered(TestModeSci, DataTypeLab, 50.0f, 1.0f, -2.0f, 49.0f, 1.5f, -2.5f,
                         1700000100, QStringLiteral("Lab"));
    CSourceColor haze(TestModeSci, DataTypeHaze, 1.5f, 90.0f, 0, 0, 0, 0, 1700000200,
                      QStringLiteral("haze"));
    CNorm norm;
    CColor color(sci, sce, TestModeSci, Observer10, IllD65, nullptr, 1700000300);
    std::vector<QByteArray> seeds;
    for (CSourceColor* r : {&measured, &entered, &haze})
        seeds.push_back(QByteArray(1, '\0') + StoreToBytes(*r));
    seeds.push_back(QByteArray(1, '\1') + StoreToBytes(norm));
    seeds.push_back(QByteArray(1, '\2') + StoreToBytes(color));
    fuzz::WriteSeedsIfAsked(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    CArchive ar(fuzz::Bytes(data + 1, size - 1));
    try {
        switch (data[0] % 3) {
        case 0: {
            CSourceColor r;
            r.Serialize(ar);
            roundTrip(r);
            // The stored values through the engine and the result texts, as
            // the standard of a measured sample and as a sample of it.
            const int obs = data[0] / 3 % 2, ill = data[0] / 6 % kIlluminantCount;
            CColor standard(r, obs, ill, nullptr);
            CColor sample(*g_measured, obs, ill, &standard);
            CColor other(*g_measured, obs, ill, nullptr);
            CColor loaded(r, obs, ill, &other);
            QString sci[225], sce[225];
            for (const CColor* c : {&standard, &sample, &loaded})
                FormatResultValues(*c, sci, sce, ResultFormatOptions(true, nullptr));
            break;
        }
        case 1: {
            CNorm n;
            n.Serialize(ar);
            roundTrip(n);
            break;
        }
        default: {
            CColor c;
            c.Serialize(ar);
            roundTrip(c);
            break;
        }
        }
    } catch (const CArchiveException&) {
    }
    return 0;
}
