/*
 * Builds a QTX text with one section for the standard colour and one for each sample, in the order
 * of the sample list. Each section holds the record's name, its time stamp, the point count, a
 * fixed interval and start, and its SCI curve. The whole text is assembled as a QString and
 * encoded once by AnsiEncode. ExportQtx writes the file only after ReadyToExport accepts that the
 * document has a standard colour.
 */
#include "QtxWriter.h"

#include "AnsiCodec.h"
#include "Color.h"
#include "ExportCommon.h"
#include "KestrelDoc.h"
#include "NumberFormat.h"
#include "SafeFile.h"
#include "SourceColor.h"

namespace {

void appendSection(QString& out, const QString& section, const char* prefix,
                   const CSourceColor& r)
{
    // A name ends at its first NUL and stays on its line.
    QString name = r.m_strName;
    // The name is cut at its first NUL, so "Red" followed by a NUL and more text is written as
    // "Red".
    if (const qsizetype nul = name.indexOf(QChar(0)); nul >= 0)
        name.truncate(nul);
    // Each break character becomes one blank, so the name cannot split the key=value line;
    // "A\r\nB" becomes "A  B" with two blanks.
    name.replace(u'\r', u' ').replace(u'\n', u' ');
    const QString p = QLatin1String(prefix);
    out += u'[' + section + QLatin1String("]\r\n");
    // The name key is STD_NAME in every section; only the later keys take the STD or BAT prefix.
    out += QLatin1String("STD_NAME=") + name + QLatin1String("\r\n");
    out += p + QLatin1String("_DATETIME=") + QString::number(r.m_nTime) + QLatin1String(",\r\n");
    out += p + QLatin1String("_REFLPOINTS=") + QString::number(kSpectrumPoints) + QLatin1String(",\r\n");
    out += p + QLatin1String("_REFLINTERVAL=10,\r\n");
    out += p + QLatin1String("_REFLLOW=360,\r\n");
    out += p + QLatin1String("_R=");
    for (int i = 0; i < kSpectrumPoints; ++i)
        out += u' ' + FormatFixed(r.m_fSci[i], 2) + u',';
    out += QLatin1String("\r\n");
}

} // namespace

QByteArray QtxText(const CSourceColor& standard, const QList<CSourceColor*>& samples)
{
    QString text;
    appendSection(text, QStringLiteral("STANDARD_DATA 0"), "STD", standard);
    // Samples are numbered from 0 separately from the standard, so the first sample's section is
    // BATCH_DATA 0.
    int n = 0;
    for (const CSourceColor* sample : samples)
        appendSection(text, QStringLiteral("BATCH_DATA %1").arg(n++), "BAT", *sample);
    return AnsiEncode(text);
}

bool ExportQtx(const CKestrelDoc& doc, const QString& path, QString* error)
{
    // Returning here leaves any existing file untouched.
    if (!ReadyToExport(doc.m_pStandardColor != nullptr, error))
        return false;
    return WriteFileReplacing(path, QtxText(*doc.m_pStandardColor, doc.m_listSamples), error);
}
