// Big files through the open command: a file above the size bound is
// refused before it is read, a failed allocation while reading is said as a
// damaged file, and in both cases the program goes on with its document.
// Each case runs in a child process under an address-space limit.

#include "test_frame_support.h"

#include "Archive.h"
#include "CommandIds.h"
#include "CpxReader.h"
#include "CpxWriter.h"
#include "GetFileDlg.h"
#include "LusArchive.h"
#include "Norm.h"
#include "SourceColor.h"
#include "StringTable.h"

#include <QDir>
#include <QFile>

#include <sys/resource.h>

#include <cstdio>
#include <functional>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

std::unique_ptr<CSourceColor> colourRecord(const QString& name)
{
    float sci[43], sce[43], ref[43];
    for (int i = 0; i < 43; ++i) {
        sci[i] = 20.0f + 0.37f * float(i);
        sce[i] = 10.0f + 0.37f * float(i);
        ref[i] = 91.7f;
    }
    auto r = std::make_unique<CSourceColor>(0, sci, sce, ref, ref, 1700000000, name);
    r->m_strTestStandard = QStringLiteral("ASTM");
    return r;
}

// Writes head, count copies of item (joined by separator) and tail.
bool writeRepeated(const QString& path, const QByteArray& head, const QByteArray& item,
                   const QByteArray& separator, qint64 count, const QByteArray& tail)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(head) != head.size())
        return false;
    QByteArray chunk;
    for (qint64 k = 0; k < count; ++k) {
        if (k > 0)
            chunk += separator;
        chunk += item;
        if (chunk.size() >= (1 << 20) || k + 1 == count) {
            if (f.write(chunk) != chunk.size())
                return false;
            chunk.clear();
        }
    }
    return f.write(tail) == tail.size();
}

// A colour file of one standard with count samples, as the writer writes it.
bool writeBigCpx(const QString& path, qint64 count)
{
    auto standard = colourRecord(QStringLiteral("BIG"));
    auto sample = colourRecord(QStringLiteral("s"));
    const QByteArray one = ColorCpxText(*standard, {sample.get()}, 0);
    const qsizetype open = one.indexOf("\"sampleList\": [") + qsizetype(qstrlen("\"sampleList\": ["));
    const qsizetype close = one.indexOf("], \"standardId\"");
    return writeRepeated(path, one.left(open), one.mid(open, close - open), ", ", count, one.mid(close));
}

// An archive of one standard with count samples.
bool writeBigLus(const QString& path, qint64 count)
{
    auto standard = colourRecord(QStringLiteral("BIG"));
    standard->m_nSampleCount = int32_t(count);
    auto sample = colourRecord(QStringLiteral("s"));
    QByteArray head, item;
    {
        CArchive ar(&head);
        ar << g_nFileVersion << int32_t(1);
        CNorm().Serialize(ar);
        standard->Serialize(ar);
    }
    {
        CArchive ar(&item);
        sample->Serialize(ar);
    }
    return writeRepeated(path, head, item, QByteArray(), count, QByteArray());
}

// The program's address space now, in bytes.
rlim_t addressSpaceInUse()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return rlim_t(line.mid(7).trimmed().split(' ').value(0).toULongLong()) * 1024;
    return 0;
}

class BigFileTest : public frametest::FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        Create();
        frame->m_fnCreateRecordList = [] { return CreateRecordListDialog(); };
        // The document the user has: a standard with one sample, saved.
        doc->m_pStandard = colourRecord(QStringLiteral("KEEP")).release();
        doc->AddSampleCopy(*colourRecord(QStringLiteral("k1")));
        ASSERT_TRUE(SaveAs(docs.path() + QStringLiteral("/kept.lus")));
        prompts.calls.clear();
    }

    // Makes the file name with make and opens it with the open command, in
    // a child process of its own whose address space may grow by headroom
    // bytes. The child ends with 0 when one message said expected (given
    // the path) and the document is as it was. Its memory comes from one
    // arena: another thread's arena would lend it address space that was
    // reserved before the limit.
    void OpenInChild(const QString& name, const std::function<bool(const QString&)>& make,
                     rlim_t headroom, const std::function<QString(const QString&)>& expected)
    {
        // As in the program, an exception that leaves the command ends the
        // process (std::terminate).
        const auto child = [&]() noexcept {
            // The child runs the test anew (threadsafe style), in folders of
            // its own, which it removes: _Exit runs no destructor.
            const auto leave = [this](int code) {
                home.remove();
                docs.remove();
                runtime.remove();
                std::_Exit(code);
            };
            const QString file = path(name);
            if (!make(file))
                leave(2);
            const rlim_t limit = addressSpaceInUse() + headroom;
            const rlimit r{limit, limit};
            if (setrlimit(RLIMIT_AS, &r) != 0)
                leave(3);
            prompts.QueuePath(file);
            frame->ExecuteCommand(ID_CMD_OPEN);
            const std::vector<QString> shown = prompts.MessageTexts();
            const bool said = shown.size() == 1 && shown[0] == expected(file);
            const bool kept = doc->m_pStandard && doc->m_pStandard->m_strName == QStringLiteral("KEEP")
                              && doc->m_listSamples.size() == 1
                              && doc->m_listSamples[0]->m_strName == QStringLiteral("k1")
                              && doc->m_strOpenPath.isEmpty();
            std::fprintf(stderr, "messages %zu: %s; document %s\n", shown.size(),
                         shown.empty() ? "" : qPrintable(shown[0]), kept ? "kept" : "changed");
            leave(said && kept ? 0 : 1);
        };
        const QByteArray style = QByteArray::fromStdString(GTEST_FLAG_GET(death_test_style));
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        const QByteArray arenas = qgetenv("MALLOC_ARENA_MAX");
        qputenv("MALLOC_ARENA_MAX", "1");
        EXPECT_EXIT(child(), testing::ExitedWithCode(0), "document kept");
        GTEST_FLAG_SET(death_test_style, style.toStdString());
        if (arenas.isNull())
            qunsetenv("MALLOC_ARENA_MAX");
        else
            qputenv("MALLOC_ARENA_MAX", arenas);
    }
};

} // namespace

// A file above the bound is refused by its size: it is never read, so no
// address-space limit makes the open fail. A sparse file stands for it.
TEST_F(BigFileTest, AFileAboveTheBoundIsRefusedBeforeItIsRead)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer reserves more than any limit would allow";
    for (const auto& [name, bound] : {std::pair{"huge.cpx", CpxReader::kMaxFileBytes},
                                      std::pair{"huge.lus", LusArchive::kMaxFileBytes}}) {
        SCOPED_TRACE(name);
        const auto sparse = [bound = bound](const QString& file) {
            QFile f(file);
            return f.open(QIODevice::WriteOnly) && f.resize(bound + 1);
        };
        const auto tooBig = [bound = bound](const QString& file) {
            return LoadResString(IDS_FILE_TOO_BIG)
                .arg(QDir::toNativeSeparators(file), QString::number(bound >> 20));
        };
        OpenInChild(QString::fromLatin1(name), sparse, rlim_t(64) << 20, tooBig);
    }
}

// A small file that would make more records than a file of its size holds
// (a million samples {"a": 0} in 10 MB: 1.3 GB of records) is refused for
// its records before they fill the memory.
TEST_F(BigFileTest, AFileOfMoreRecordsThanItsSizeHoldsIsRefusedForItsRecords)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer reserves more than any limit would allow";
    const auto many = [](const QString& file) {
        return writeRepeated(file, R"({"name": "H", "haze_A": 1, "sampleList": [)", R"({"a": 0})", ", ", 1'000'000,
                             "]}");
    };
    const auto tooMany = [](const QString& file) {
        return LoadResString(IDS_FILE_TOO_MANY_RECORDS).arg(QDir::toNativeSeparators(file));
    };
    OpenInChild(QStringLiteral("many.cpx"), many, rlim_t(256) << 20, tooMany);
}

// A file within the bound whose records do not fit in the memory left: the
// allocation that fails is said as a damaged file.
TEST_F(BigFileTest, AFailedAllocationWhileReadingIsADamagedFile)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer reserves more than any limit would allow";
    const qint64 count = 20000;   // about 35 MB of .cpx, 8 MB of .lus, 23 MB of records
    const auto damaged = [](const QString& file) {
        return LoadResString(IDS_FILE_DAMAGED).arg(QDir::toNativeSeparators(file));
    };
    OpenInChild(QStringLiteral("big.cpx"), [&](const QString& file) { return writeBigCpx(file, count); },
                rlim_t(4) << 20, damaged);
    OpenInChild(QStringLiteral("big.lus"), [&](const QString& file) { return writeBigLus(file, count); },
                rlim_t(4) << 20, damaged);
}
