// String-table files: ids, tabs, escapes and UTF-8 of any shape.
#include "FuzzMain.h"

#include "StringTable.h"

// Seeds are a file with a BOM, comments, CRLF, escapes and a text starting with a tab, and one
// with a repeated id, an id above 0xFFFF, an id that is not a number, a line with no tab and bad
// escapes.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::WriteSeedsIfAsked({QByteArray("\xEF\xBB\xBF# comment\n32787\t偏暗\n32788\t合格\\n第二行\r\n"
                                        "100\t\ttab \\t and \\\\ back\n"),
                             QByteArray("1\ta\n1\tb\n70000\tbig\nx\ty\nnotab\n2\tbad \\q escape\\")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StringFolderContents c;
    ParseStringFile(fuzz::Bytes(data, size), QStringLiteral("fuzz.txt"), c);
    for (const auto& [id, text] : c.texts) {
        // Every kept id fits in 16 bits and has an entry in where.
        fuzz::Check(id <= 0xFFFF && c.where.contains(id));
        // No text may hold more UTF-16 units than the file has bytes.
        fuzz::Check(text.size() <= qsizetype(size));
    }
    return 0;
}
