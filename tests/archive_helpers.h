#pragma once
// A stored record as bytes, and a record loaded from bytes: the two halves of
// every round trip the tests make through the archive.

#include "Archive.h"

#include <QByteArray>

template <typename Record>
QByteArray StoreToBytes(Record& record)
{
    QByteArray out;
    CArchive ar(&out);
    record.Serialize(ar);
    return out;
}

template <typename Record>
void LoadFromBytes(Record& record, const QByteArray& bytes)
{
    CArchive ar(bytes);
    record.Serialize(ar);
}
