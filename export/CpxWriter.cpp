#include "CpxWriter.h"

#include "ExportCommon.h"
#include "JsonWriter.h"
#include "KestrelDoc.h"
#include "NumberFormat.h"
#include "SafeFile.h"
#include "SourceColor.h"

namespace {

constexpr int kDataTypeHazeOnly = 3;
constexpr int kIlluminantA = 0;
constexpr int kIlluminantC = 1;

QString nameOf(const CSourceColor& record)
{
    const qsizetype nul = record.m_strName.indexOf(QChar(0));
    return nul < 0 ? record.m_strName : record.m_strName.left(nul);
}

bool isAstm(const CSourceColor& record)
{
    return record.m_strTestStandard == QLatin1String("ASTM");
}

QString guidText(const GuidSource& newGuid)
{
    return QString::fromLatin1(newGuid ? newGuid() : FormatGuid(QUuid::createUuid()));
}

JsonValue::Object hazeObject(const CSourceColor& r, const GuidSource& newGuid)
{
    JsonValue::Object o;
    o["name"] = nameOf(r);
    o["dataType"] = isAstm(r) ? 0 : 2;
    o["uuid"] = guidText(newGuid);
    o["haze_A"] = r.m_fHaze[0];
    o["haze_C"] = r.m_fHaze[1];
    o["haze_D65"] = r.m_fHaze[2];
    o["passValue_A"] = r.m_fTotalTrans[0];
    o["passValue_C"] = r.m_fTotalTrans[1];
    o["passValue_D65"] = r.m_fTotalTrans[2];
    return o;
}

JsonValue::Object colorObject(const CSourceColor& r, int k, const GuidSource& newGuid)
{
    JsonValue::Object o;
    o["name"] = nameOf(r);
    o["standardId"] = isAstm(r) ? 0 : 1;
    o["uuid"] = guidText(newGuid);
    o["isHazeData"] = r.m_bHaze != 0;
    o["clarity"] = r.m_fClarity;
    o["dataT1"] = JsonValue::FromFloats(r.m_fRefSci, kSpectrumPoints);
    o["dataT3"] = JsonValue::FromFloats(r.m_fRefSce, kSpectrumPoints);
    o["dataT4"] = JsonValue::FromFloats(r.m_fSce, kSpectrumPoints);
    o["dataValues"] = JsonValue::FromFloats(r.m_fSci, kSpectrumPoints);
    o["haze"] = FormatFixed(r.m_fHaze[k], 6);
    o["passValue"] = FormatFixed(r.m_fTotalTrans[k], 6);
    o["m_dataType"] = r.m_dataType;
    return o;
}

template <typename MakeObject>
JsonValue::Object withSamples(JsonValue::Object standard, const QList<CSourceColor*>& samples,
                              MakeObject make)
{
    JsonValue::Array list;
    list.reserve(size_t(samples.size()));
    for (const CSourceColor* sample : samples)
        list.emplace_back(make(*sample));
    standard["sampleList"] = std::move(list);
    return standard;
}

bool writeCpx(const CKestrelDoc& doc, const QString& path, QString* error, bool haze)
{
    if (!ReadyToExport(doc.m_pStandard != nullptr, error))
        return false;
    const QByteArray text = haze ? HazeCpxText(*doc.m_pStandard, doc.m_listSamples)
                                 : ColorCpxText(*doc.m_pStandard, doc.m_listSamples,
                                                doc.m_nGyType[0]);
    return WriteFileReplacing(path, text, error);
}

} // namespace

QByteArray FormatGuid(const QUuid& guid)
{
    return guid.toString(QUuid::WithBraces).toUpper().toLatin1();
}

QByteArray HazeCpxText(const CSourceColor& standard, const QList<CSourceColor*>& samples,
                       const GuidSource& newGuid)
{
    // The standard's GUID is made before those of its samples.
    JsonValue::Object root = hazeObject(standard, newGuid);
    return JsonValue(withSamples(std::move(root), samples, [&](const CSourceColor& s) {
               return hazeObject(s, newGuid);
           })).Dump();
}

QByteArray ColorCpxText(const CSourceColor& standard, const QList<CSourceColor*>& samples,
                        int illuminant, const GuidSource& newGuid)
{
    const int k = illuminant == kIlluminantA ? 0 : illuminant == kIlluminantC ? 1 : 2;
    JsonValue::Object root = colorObject(standard, k, newGuid);
    JsonValue::Array array;
    array.emplace_back(withSamples(std::move(root), samples, [&](const CSourceColor& s) {
        return colorObject(s, k, newGuid);
    }));
    return JsonValue(std::move(array)).Dump();
}

bool ExportHazeCpx(const CKestrelDoc& doc, const QString& path, QString* error)
{
    return writeCpx(doc, path, error, true);
}

bool ExportColorCpx(const CKestrelDoc& doc, const QString& path, QString* error)
{
    return writeCpx(doc, path, error, false);
}

bool ExportCpx(const CKestrelDoc& doc, const QString& path, QString* error)
{
    const bool haze = doc.m_pStandard && doc.m_pStandard->m_dataType == kDataTypeHazeOnly;
    return writeCpx(doc, path, error, haze);
}
