#pragma once
// The names a .cpx text reads as.

#include "CpxReader.h"
#include "SourceColor.h"

#include <QStringList>

// Standards first, then samples; "(damaged)" when the text does not read.
inline QStringList namesReadBack(const QByteArray& text)
{
    CpxReader::Contents read;
    if (CpxReader::Parse(text, {}, &read) != CpxReader::ReadStatus::Ok)
        return {QStringLiteral("(damaged)")};
    QStringList names;
    for (const auto& r : read.standards)
        names << r->m_strName;
    for (const auto& r : read.samples)
        names << r->m_strName;
    return names;
}
