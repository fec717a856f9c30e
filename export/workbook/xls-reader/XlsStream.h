#pragma once
// The stream in which the .xls reader process hands a workbook to the
// workbook layer (QDataStream, Qt 6.0 format):
//   quint32 kXlsStreamMagic
//   per worksheet: quint8 'S', QString name
//   per cell of the last worksheet: quint8 'N', qint32 row, qint32 column,
//     double value; or quint8 'T', qint32 row, qint32 column, QString text
//   quint8 'E'
// On failure the process writes the reason to stderr (UTF-8) and exits 2.

#include <QtGlobal>

constexpr quint32 kXlsStreamMagic = 0x584C5331;   // "XLS1"
