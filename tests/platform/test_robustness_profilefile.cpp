// Profile files of any shape: damaged code page 936, UTF-16LE and UTF-8
// files, odd line ends, NUL bytes, stray byte-order marks and huge lines.
// Loading always succeeds with what the lines say; a write changes only its
// own value and reads back.

#include "../bytes_read.h"
#include "../fifo_without_writer.h"
#include "../mutations.h"

#include "ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The keys the program reads from setup.ini and Language.ini.
const std::pair<const char*, const char*> kKeys[] = {
    {"setup", "m_nGyType"}, {"setup", "Degree_mode"}, {"setup", "test_mode"},
    {"DEcmc", "l"},         {"DEcmc", "c"},           {"printset", "ncount"},
    {"printset", "0"},      {"Default", "Index"},     {"Language2", "Help"},
};

class RobustnessProfileFile : public ::testing::Test
{
protected:
    QString write(const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("setup.ini"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    // Files as the program's own writer leaves them, in each encoding.
    std::vector<QByteArray> validFiles()
    {
        std::vector<QByteArray> out;
        for (const QByteArray& start : {QByteArray(), QByteArray("\xFF\xFE"), QByteArray("\xEF\xBB\xBF")}) {
            ProfileFile f;
            f.Load(write(start));
            EXPECT_TRUE(f.SetValue(QStringLiteral("setup"), QStringLiteral("m_nGyType"), QStringLiteral("4")));
            EXPECT_TRUE(f.SetValue(QStringLiteral("setup"), QStringLiteral("Degree_mode"), QStringLiteral("1")));
            EXPECT_TRUE(f.SetValue(QStringLiteral("DEcmc"), QStringLiteral("l"), QStringLiteral("1.500000")));
            EXPECT_TRUE(f.SetValue(QStringLiteral("printset"), QStringLiteral("ncount"), QStringLiteral("2")));
            EXPECT_TRUE(f.SetValue(QStringLiteral("printset"), QStringLiteral("0"), QStringLiteral("色差 ΔE")));
            EXPECT_TRUE(f.SetValue(QStringLiteral("Default"), QStringLiteral("Index"), QStringLiteral("\"2\"")));
            out.push_back(f.Bytes());
        }
        return out;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(RobustnessProfileFile, DamagedFilesLoadAndKeepOtherValuesOnWrite)
{
    const std::vector<QByteArray> tokens = {
        "\r", "\n", "\r\n", "\n\r", QByteArray(1, '\0'), QByteArray("\0\0", 2), "[", "]", "=", ";",
        "\"", "'", "\xFF\xFE", "\xEF\xBB\xBF", "\x81", "\xD5\xC9", QByteArray("\x00\xD8", 2),
        QByteArray("\x00\xDC", 2), "[setup]\r\n", "test_mode=", QByteArray(300, 'x'),
    };
    const auto cases = mutations::Cases(validFiles(), 2000, 0x1A1u, tokens);
    mutations::AllocationWatch watch;
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        watch.Reset();
        const QString path = write(cases[c]);
        ProfileFile f;
        ASSERT_TRUE(f.Load(path));
        EXPECT_EQ(f.Bytes(), cases[c]);
        std::vector<QString> before;
        for (auto [section, key] : kKeys)
            before.push_back(f.Value(QLatin1String(section), QLatin1String(key), QStringLiteral("<none>")));
        EXPECT_LE(watch.Largest(), size_t(64 * cases[c].size() + 65536));

        // SaveSetup's write: the value reads back, every other one stays.
        if (c % 5)
            continue;
        ASSERT_TRUE(f.SetValue(QStringLiteral("setup"), QStringLiteral("test_mode"), QStringLiteral("7")));
        ASSERT_TRUE(f.Save(path));
        ProfileFile g;
        ASSERT_TRUE(g.Load(path));
        EXPECT_EQ(g.Value(QStringLiteral("setup"), QStringLiteral("test_mode")), QStringLiteral("7"));
        for (size_t k = 0; k < std::size(kKeys); ++k) {
            if (QLatin1String(kKeys[k].second) == QLatin1String("test_mode"))
                continue;
            EXPECT_EQ(g.Value(QLatin1String(kKeys[k].first), QLatin1String(kKeys[k].second),
                              QStringLiteral("<none>")),
                      before[k])
                << kKeys[k].first << "/" << kKeys[k].second;
        }
    }
}

TEST_F(RobustnessProfileFile, OddFilesGiveWhatTheirLinesSay)
{
    QByteArray wide("\xFF\xFE", 2);
    wide += QStringEncoder(QStringConverter::Utf16LE).encode(QStringLiteral("[setup]\r\ntest_mode=2\r\n"));
    const QString two = QStringLiteral("2");
    struct Case { const char* what; QByteArray bytes; QString expected; };
    const Case cases[] = {
        {"CR only", "[setup]\rtest_mode=2\r", two},
        {"LF only", "[setup]\ntest_mode=2", two},
        {"LF CR", "[setup]\n\rtest_mode=2\n\r", two},
        {"NUL in the value", QByteArray("[setup]\r\ntest_mode=2\0 3\r\n", 23), two + QChar(0) + QStringLiteral(" 3")},
        {"UTF-16 with an odd last byte", wide + 'x', two},
        {"UTF-16 mark alone", QByteArray("\xFF\xFE", 2), QString()},
        {"UTF-16 mark and one byte", QByteArray("\xFF\xFE\x41", 3), QString()},
        {"UTF-8 mark alone", QByteArray("\xEF\xBB\xBF"), QString()},
        {"section without its bracket", "[setup\r\ntest_mode=2\r\n", two},
        {"huge line before the key", "[setup]\r\n" + QByteArray(1000000, 'k') + "\r\ntest_mode=2", two},
        {"huge value", "[setup]\r\ntest_mode=" + QByteArray(1000000, '9'), QString(1000000, u'9')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProfileFile f;
        ASSERT_TRUE(f.Load(write(c.bytes)));
        EXPECT_EQ(f.Value(QStringLiteral("setup"), QStringLiteral("test_mode")), c.expected);
    }
}

// A file beyond the size of any settings file is not read: a file of line
// breaks took about a hundred times its size in memory and a second for
// each ten million lines. Nothing is written over it either.
TEST_F(RobustnessProfileFile, FilesBeyondTheSizeLimitAreNotRead)
{
    const QByteArray atLimit = "[setup]\r\ntest_mode=2\r\n;"
                               + QByteArray(ProfileFile::kMaxFileSize - 23, 'x');
    ASSERT_EQ(atLimit.size(), ProfileFile::kMaxFileSize);
    ProfileFile f;
    EXPECT_TRUE(f.Load(write(atLimit)));
    EXPECT_EQ(f.Value(QStringLiteral("setup"), QStringLiteral("test_mode")), QStringLiteral("2"));

    for (const QByteArray& big : {atLimit + '\n', "[setup]\r\ntest_mode=2\r\n" + QByteArray(16 << 20, '\n')}) {
        SCOPED_TRACE(big.size());
        const QString path = write(big);
        // Not read: the bytes this process reads meanwhile are far fewer than
        // the file holds (and than the size limit).
        const qint64 readBefore = BytesReadSoFar();
        ASSERT_GE(readBefore, 0) << "the system does not tell the bytes read";
        mutations::AllocationWatch watch;
        ProfileFile g;
        EXPECT_FALSE(g.Load(path));
        EXPECT_TRUE(g.Bytes().isEmpty());
        EXPECT_EQ(GetPrivateProfileString(QStringLiteral("setup"), QStringLiteral("test_mode"),
                                          QStringLiteral("def"), path),
                  QStringLiteral("def"));
        EXPECT_EQ(GetPrivateProfileInt(QStringLiteral("setup"), QStringLiteral("test_mode"), 5, path), 5);
        EXPECT_FALSE(WritePrivateProfileString(QStringLiteral("setup"), QStringLiteral("test_mode"),
                                               QStringLiteral("3"), path));
        EXPECT_LT(BytesReadSoFar() - readBefore, ProfileFile::kMaxFileSize / 16) << "the file was read";
        EXPECT_LE(watch.Largest(), size_t(ProfileFile::kMaxFileSize + 65536));
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), big);
    }
}

// A settings file that is no regular file (a fifo, a folder) is one that
// cannot be read: its keys give their defaults, and a write is refused and
// leaves it in place. The fifo is not opened: opening one waits for a
// writer, and the start that reads the settings would wait with it.
TEST_F(RobustnessProfileFile, NoRegularFileIsASettingsFileThatCannotBeRead)
{
    const QString setup = QStringLiteral("setup");
    const QString mode = QStringLiteral("test_mode");
    const std::pair<const char*, std::function<bool(const QString&)>> reads[] = {
        {"Load", [](const QString& p) { ProfileFile f; return !f.Load(p) && f.Bytes().isEmpty(); }},
        {"string", [&](const QString& p) { return GetPrivateProfileString(setup, mode, QStringLiteral("d"), p) == u"d"; }},
        {"integer", [&](const QString& p) { return GetPrivateProfileInt(setup, mode, 5, p) == 5; }},
        {"write", [&](const QString& p) { return !WritePrivateProfileString(setup, mode, QStringLiteral("3"), p); }},
    };
    int n = 0;
    for (const auto& [what, read] : reads) {
        SCOPED_TRACE(what);
        const QString fifo = dir.filePath(QStringLiteral("fifo%1.ini").arg(++n));
        FifoWithoutWriter writer(fifo);
        ASSERT_TRUE(writer.Made());
        EXPECT_TRUE(read(fifo));
        EXPECT_FALSE(writer.OpenedByReader());
        writer.Release();
        EXPECT_TRUE(writer.StillAFifo());

        const QString folder = dir.filePath(QStringLiteral("folder%1.ini").arg(n));
        ASSERT_TRUE(QDir().mkpath(folder));
        EXPECT_TRUE(read(folder));
        EXPECT_TRUE(QFileInfo(folder).isDir());
    }
}
