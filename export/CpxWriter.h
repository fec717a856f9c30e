#pragma once
// .cpx files: the document's standard and its samples as one JSON text
// (JsonWriter.h layout), UTF-8, one line, no line break at the end.
//
// - The haze file, for a standard of data type 3: the root is the standard's
//   object with "dataType" (0 for the test standard "ASTM", else 2), "haze_A",
//   "haze_C", "haze_D65", "name", "passValue_A", "passValue_C",
//   "passValue_D65", "sampleList" (one object per sample, same members
//   without "sampleList") and "uuid".
// - The colour file, for any other standard: the root is an array holding the
//   standard's object with "clarity", "dataT1" (reference SCI), "dataT3"
//   (reference SCE), "dataT4" (SCE), "dataValues" (SCI), 43 numbers each,
//   "haze" and "passValue" (texts with six decimals, the entry of the
//   illuminant of set 1: A, C, else D65), "isHazeData", "m_dataType", "name",
//   "sampleList", "standardId" (0 for "ASTM", else 1) and "uuid".
//
// Every object gets a new GUID at every save. A name ends at its first NUL
// character.
//
// Names: when every name of the file exists in code page 936, the file is
// what a program working in that code page writes: each name's bytes in the
// code page escaped as JSON escapes bytes (a backslash doubled), and the
// whole text then turned into UTF-8. A character whose second byte in the
// code page is a backslash is so followed by one backslash (淺藍 is written
// "淺\藍", 淺 alone "淺\"); CpxReader.h reads it back. Else the names are
// escaped character by character in UTF-8 (JsonWriter.h).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>

class CKestrelDoc;
class CSourceColor;

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", capital hexadecimal digits.
QByteArray FormatGuid(const QUuid& guid);

// Gives the GUID text of each object in turn (FormatGuid of a new GUID by
// default).
using GuidSource = std::function<QByteArray()>;

// The file texts.
QByteArray HazeCpxText(const CSourceColor& standard, const QList<CSourceColor*>& samples,
                       const GuidSource& newGuid = {});
// The entry of the three (0 A, 1 C, 2 D65) whose haze and total
// transmittance a colour file's "haze" and "passValue" carry, for the
// illuminant of illuminant/observer set 1: A, C, any other D65.
int CpxValueEntry(int illuminant);
// illuminant: that of illuminant/observer set 1 (picks the "haze" and
// "passValue" entry).
QByteArray ColorCpxText(const CSourceColor& standard, const QList<CSourceColor*>& samples,
                        int illuminant, const GuidSource& newGuid = {});

// Write the document's file through a temporary file and a rename. False,
// leaving an existing file whole, when the document has no standard or the
// file cannot be written (error says why).
bool ExportHazeCpx(const CKestrelDoc& doc, const QString& path, QString* error = nullptr);
bool ExportColorCpx(const CKestrelDoc& doc, const QString& path, QString* error = nullptr);
// The haze file for a standard of data type 3, else the colour file.
bool ExportCpx(const CKestrelDoc& doc, const QString& path, QString* error = nullptr);
