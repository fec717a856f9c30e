// String-table files of any shape: damaged ids, tabs, escapes and UTF-8.
// Every line either gives a text or an error that names it.

#include "../fifo_without_writer.h"
#include "../mutations.h"

#include "StringTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kSourceStrings = QStringLiteral(ORVELA_SOURCE_DIR "/resources/strings");

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(RobustnessStringTable, DamagedFilesGiveTextsOrErrors)
{
    // The first file of each shipped language, cut to a few kilobytes at a
    // line end, and a file with every feature of the format.
    std::vector<QByteArray> valid;
    for (const char* lang : {"zh_CN", "en"}) {
        const QDir dir(kSourceStrings + u'/' + QLatin1String(lang));
        const QStringList names = dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
        ASSERT_FALSE(names.isEmpty()) << lang;
        QByteArray bytes = readFile(dir.filePath(names.first()));
        const qsizetype cut = bytes.indexOf('\n', 1500);
        valid.push_back(cut < 0 ? bytes : bytes.left(cut + 1));
    }
    valid.push_back(QByteArray("\xEF\xBB\xBF# c\r\n1\ta\\nb\\tc\\\\d\\r\r\n2\t\t开启\n3\t\n"));

    const std::vector<QByteArray> tokens = {"\t", "\\", "\\n", "\\x", "\r", "\n", "#", "\xEF\xBB\xBF",
                                            "\xC3", "\xE5\xBC", "\xF0\x9F\x98", "\xFF", "\xED\xA0\x80",
                                            QByteArray(1, '\0'), "99999999999\t", "65536\t"};
    const auto cases = mutations::Cases(valid, 3000, 0x57121u, tokens);
    mutations::AllocationWatch watch;
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        watch.Reset();
        StringFolderContents contents;
        ParseStringFile(cases[c], QStringLiteral("f.txt"), contents);
        for (const auto& [id, text] : contents.texts) {
            EXPECT_LE(id, 0xFFFFu);
            EXPECT_TRUE(contents.where.contains(id));
            EXPECT_LE(text.size(), cases[c].size());
        }
        EXPECT_LE(watch.Largest(), size_t(16 * cases[c].size() + 65536));
    }
}

// A text that is not UTF-8 (a file saved in another code page) still loads,
// as it always did, but is no longer silent: the line is named in the errors.
TEST(RobustnessStringTable, BadUtf8IsReported)
{
    struct Case { const char* what; QByteArray line; };
    const Case cases[] = {
        {"code page 936", "5\t\xBF\xAA\xC6\xF4\n"},
        {"cut sequence at the end", "5\tab\xE5\xBC\n"},
        {"lone continuation byte", "5\ta\x80z\n"},
        {"overlong slash", "5\t\xC0\xAF\n"},
        {"encoded surrogate", "5\t\xED\xA0\x80\n"},
        {"byte FF", "5\t\xFF\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StringFolderContents contents;
        ParseStringFile("1\tok\n" + c.line + "6\t好\n", QStringLiteral("f.txt"), contents);
        ASSERT_EQ(contents.errors.size(), 1);
        EXPECT_TRUE(contents.errors[0].startsWith(QStringLiteral("f.txt:2:"))) << contents.errors[0].toStdString();
        EXPECT_TRUE(contents.texts.count(5));
        EXPECT_EQ(contents.texts.at(6), QStringLiteral("好"));
    }
    StringFolderContents good;
    ParseStringFile("1\t\xF0\x9F\x98\x80 \xE5\xBC\x80\n", QStringLiteral("f.txt"), good);
    EXPECT_TRUE(good.errors.isEmpty());
}

// A table that is no regular file cannot be read, and nothing waits in its
// open. The listing leaves out a fifo named like a table, not a link to one.
TEST(RobustnessStringTable, ATableThatIsNoRegularFileIsUnreadable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir lang(dir.filePath(QStringLiteral("en")));
    ASSERT_TRUE(QDir().mkpath(lang.path()));
    QFile table(lang.filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("1\tok\n");
    table.close();
    FifoWithoutWriter fifo(dir.filePath(QStringLiteral("fifo")));
    ASSERT_TRUE(fifo.Made());
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("fifo")), lang.filePath(QStringLiteral("b.txt"))));
    ASSERT_TRUE(QDir().mkpath(lang.filePath(QStringLiteral("c.txt"))));

    const StringFolderContents c = ReadStringFolder(lang.path());
    EXPECT_FALSE(fifo.OpenedByReader());
    fifo.Release();
    EXPECT_EQ(c.files, QStringList{QStringLiteral("a.txt")});
    EXPECT_EQ(c.unreadable, QStringList{QStringLiteral("b.txt")});
    ASSERT_TRUE(c.texts.count(1));
    EXPECT_EQ(c.texts.at(1), QStringLiteral("ok"));
}
