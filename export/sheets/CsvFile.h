#pragma once
// The record CSV file: one file per standard, a header line and then one
// line per geometry of each record under each illuminant/observer set in
// use. Text in code page 936, CR LF, every cell followed by ",". A cell that
// holds a comma, a quote or a line break is quoted (quotes doubled).
//
// The file is built in memory and written at Close through a temporary file
// and a rename, so an existing file is either replaced whole or left alone.

#include "ResultColumns.h"

#include <QString>

class CColor;

class CCsvFile
{
public:
    CCsvFile();
    explicit CCsvFile(const QString& fileName);

    // The name trimmed of spaces (or, when empty, the stored one) becomes
    // the file name; false when there is none. State 0 afterwards.
    bool Open(const QString& name);
    // 32812, 41169, 41170, 41171 and the result list's captions from
    // column 4 on, trimmed.
    void WriteHeader();
    // Every row of the record (SCI and/or SCE) under every set in use.
    void WriteRecord(CColor* record, int* row);
    // The text and ","; "\n" alone ends the line.
    void WriteCell(int row, int column, const QString& text);
    // Writes the file; false (error set) when it cannot be written. State 1.
    bool Close(QString* error = nullptr);

    QString GetFileName() const { return m_strFileName; }
    int GetState() const { return m_nState; }
    bool SetFileName(const QString& name);

    // The document, names and captions the rows follow (default: the running
    // program's).
    ResultListContext m_context;

private:
    void writeRows(CColor* record, int set, int* row);

    int m_nState = -1;
    QString m_strFileName;
    QString m_text;
};
