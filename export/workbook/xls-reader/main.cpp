// orvela-xls-reader <file>: reads an .xls workbook and writes it to stdout
// in the form of XlsStream.h. The workbook layer runs it as a process of its
// own, so that a file that upsets the BIFF library ends this process only.
#include "WorkbookIo.h"
#include "XlsStream.h"

#include <QDataStream>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: orvela-xls-reader <file>\n", stderr);
        return 2;
    }
    SheetList sheets;
    QString detail;
    if (!ReadXlsFileInProcess(QFile::decodeName(argv[1]), sheets, &detail)) {
        std::fputs(detail.toUtf8().constData(), stderr);
        return 2;
    }
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 2;
    QDataStream s(&out);
    s.setVersion(QDataStream::Qt_6_0);
    s << kXlsStreamMagic;
    for (const auto& sheet : sheets) {
        s << quint8('S') << sheet->Name();
        for (const auto& [key, cell] : sheet->Cells()) {
            const qint32 row = Worksheet::RowOfKey(key), column = Worksheet::ColumnOfKey(key);
            if (cell.kind == WorkbookCell::Kind::Number)
                s << quint8('N') << row << column << cell.number;
            else
                s << quint8('T') << row << column << cell.text;
        }
    }
    s << quint8('E');
    out.close();
    return std::fflush(stdout) == 0 && s.status() == QDataStream::Ok ? 0 : 2;
}
