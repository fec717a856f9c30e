// The archive file and Save / Save As.

#include "test_doc_fixture.h"

#include "Archive.h"
#include "Color.h"
#include "LusArchive.h"
#include "Norm.h"
#include "SourceColor.h"

#include <QFileInfo>

using namespace doctest;
using testsupport::FileSizeLimit;
using namespace Qt::StringLiterals;

namespace {

// Encodes v with the same CArchive writer the archive uses, so an expected file can be built piece
// by piece; for 241 it gives f1 00 00 00, which the hex check in the first test confirms.
QByteArray int32Bytes(int32_t v)
{
    QByteArray out;
    CArchive(&out).WriteInt32(v);
    return out;
}

// The norm block as the norm's own Serialize writes it; in a file it follows the 8 header bytes
// and is written only once, by the save that creates the file.
QByteArray normBytes(CNorm& norm)
{
    QByteArray out;
    CArchive ar(&out);
    norm.Serialize(ar);
    return out;
}

// One standard or sample record as its own Serialize writes it; a group is the standard's record
// followed by those of its samples, in list order.
QByteArray recordBytes(CSourceColor& rec)
{
    QByteArray out;
    CArchive ar(&out);
    rec.Serialize(ar);
    return out;
}

// Parses the whole file; a parse failure is recorded as a test failure but c is returned either
// way, so callers check sizes before they index into it.
LusArchive::Contents parseFile(const QString& path)
{
    LusArchive::Contents c;
    EXPECT_TRUE(LusArchive::Parse(ReadAll(path), &c));
    return c;
}

// Adds only a naming helper; doc, frame, prompts, folder, path() and SaveAs() come from the base
// fixture.
class LusTest : public DocFixture
{
protected:
    // The names of these records, in their order.
    QStringList names(const std::vector<std::unique_ptr<CSourceColor>>& records) const
    {
        QStringList out;
        for (const auto& r : records)
            out << r->m_strName;
        return out;
    }
};

// The first save to a new .lus name writes a header, the norm and one group.
TEST_F(LusTest, FirstSaveWritesOneGroup)
{
    frame.standardName = QStringLiteral("STD");
    MakeColorDocument(2);
    ASSERT_TRUE(SaveAs(QStringLiteral("x.lus")));

    const QByteArray bytes = ReadAll(path(QStringLiteral("x.lus")));
    // Expected layout: version 241, group count 1, the norm, the standard, then samples 0 and 1.
    const QByteArray expected = int32Bytes(241) + int32Bytes(1) + normBytes(*doc.m_pNorm)
                                + recordBytes(*doc.m_pStandard) + recordBytes(*doc.m_listSamples[0])
                                + recordBytes(*doc.m_listSamples[1]);
    EXPECT_EQ(bytes, expected);
    // 241 and 1 come out as f1 00 00 00 and 01 00 00 00, so both header int32s are little-endian.
    EXPECT_EQ(bytes.left(8), QByteArray::fromHex("f100000001000000"));
    // The standard's sample count field (offset 369 + N within its record).
    const qsizetype stdAt = 8 + normBytes(*doc.m_pNorm).size();
    // N in the offset is the encoded size of the standard's name, so with "STD" the count field
    // lies at stdAt + 369 + that size.
    const qsizetype nameBytes = CArchive::EncodeString(QStringLiteral("STD")).size();
    EXPECT_EQ(bytes.mid(stdAt + 369 + nameBytes, 4), int32Bytes(2));

    // The dialog: Save As title and the filter of the string table.
    ASSERT_FALSE(prompts.calls.empty());
    EXPECT_EQ(prompts.calls[0].kind, ScriptedPrompts::Kind::SaveFile);
    EXPECT_EQ(prompts.calls[0].caption, u"另存为");
    EXPECT_EQ(prompts.calls[0].filter, u"色差文件(*.cpx)|*.cpx|色差文件(*.lus)|*.lus|(*.csv)|*.csv|");
    EXPECT_EQ(prompts.MessageTexts().back(), u"保存成功");
    // After success the document takes the chosen path, is no longer dirty and the frame's title
    // is refreshed exactly once.
    EXPECT_EQ(doc.GetPathName(), path(QStringLiteral("x.lus")));
    EXPECT_FALSE(doc.IsDirty());
    EXPECT_EQ(frame.titleUpdates, 1);
}

TEST_F(LusTest, AppendKeepsTheFileAndAddsTheGroup)
{
    MakeColorDocument(2);
    ASSERT_TRUE(SaveAs(QStringLiteral("x.lus")));
    const QByteArray first = ReadAll(path(QStringLiteral("x.lus")));

    doc.OnNewDocument();
    // Set only to show that an append leaves the file's norm alone: the norm read back below still
    // has 0.5.
    doc.m_pNorm->m_fTolL = 3.0f;   // not written by an append
    frame.standardName = QStringLiteral("B");
    MakeColorDocument(1, 60.0f);
    prompts.QueuePath(path(QStringLiteral("x.lus")));
    // IDYES to the program's "already exists" question means append; IDNO replaces and IDCANCEL
    // writes nothing.
    prompts.QueueAnswer(IDYES);
    ASSERT_TRUE(doc.SaveAs(false));
    // The messages are the first save's success, the exists question, and the append's success.
    ASSERT_EQ(prompts.MessageTexts().size(), 3u);   // saved, the question, saved
    EXPECT_TRUE(prompts.MessageTexts()[1].endsWith(
        u"  已经存在。\r\n\r\n[是]-增加数据到文件，[否]-替换文件，[取消]-退出不保存"));
    // One question before the file is written: the program's own, whose
    // "Yes" appends; the file dialog is told not to ask its "replace?" first.
    for (const ScriptedPrompts::Call& call : prompts.calls)
        if (call.kind == ScriptedPrompts::Kind::SaveFile) {
            // Each file dialog must be opened with its own overwrite prompt off, so the user is
            // asked only once.
            EXPECT_FALSE(call.dialogAsksOverwrite);
        }

    const QByteArray bytes = ReadAll(path(QStringLiteral("x.lus")));
    // Only the group count changes, from 1 to 2; every byte after the first file's header stays,
    // and the new standard and its single sample follow at the end with no second norm.
    const QByteArray expected = int32Bytes(241) + int32Bytes(2) + first.mid(8)
                                + recordBytes(*doc.m_pStandard) + recordBytes(*doc.m_listSamples[0]);
    EXPECT_EQ(bytes, expected);
    const LusArchive::Contents c = parseFile(path(QStringLiteral("x.lus")));
    EXPECT_EQ(c.norm->m_fTolL, 0.5f);
    EXPECT_EQ(names(c.standards), (QStringList{u"Target"_s, u"B"_s}));
    // The appended standard counts the one sample written after it.
    EXPECT_EQ(c.standards[1]->m_nSampleCount, 1);
}

TEST_F(LusTest, ReplacingAnExistingArchiveWritesOneGroup)
{
    MakeColorDocument(2);
    ASSERT_TRUE(SaveAs(QStringLiteral("x.lus")));
    doc.OnNewDocument();
    MakeColorDocument(1, 55.0f);
    prompts.QueuePath(path(QStringLiteral("x.lus")));
    // IDNO replaces: the old two-sample group is gone.
    prompts.QueueAnswer(IDNO);
    ASSERT_TRUE(doc.SaveAs(false));
    const LusArchive::Contents c = parseFile(path(QStringLiteral("x.lus")));
    EXPECT_EQ(c.standards.size(), 1u);
    EXPECT_EQ(c.samples.size(), 1u);

    // Cancel writes nothing.
    const QByteArray before = ReadAll(path(QStringLiteral("x.lus")));
    prompts.QueuePath(path(QStringLiteral("x.lus")));
    prompts.QueueAnswer(IDCANCEL);
    // Cancel makes SaveAs return false and the file stays byte for byte as it was.
    EXPECT_FALSE(doc.SaveAs(false));
    EXPECT_EQ(ReadAll(path(QStringLiteral("x.lus"))), before);
}

TEST_F(LusTest, AppendToAFileOfAnotherVersionChangesNothing)
{
    // A header whose version is 242, not 241, followed by filler; an append must refuse it before
    // writing anything.
    QByteArray other = int32Bytes(242) + int32Bytes(1) + QByteArray(300, '\x07');
    ASSERT_TRUE(WriteAll(path(QStringLiteral("old.lus")), other));
    MakeColorDocument(1);
    prompts.QueuePath(path(QStringLiteral("old.lus")));
    prompts.QueueAnswer(IDYES);
    EXPECT_FALSE(doc.SaveAs(false));
    EXPECT_EQ(ReadAll(path(QStringLiteral("old.lus"))), other);
    EXPECT_EQ(prompts.MessageTexts().back(), u"软件版本与文件版本不匹配，保存失败！");
    // The refusal uses the exclamation icon, and the document stays dirty with no path.
    EXPECT_EQ(prompts.calls.back().type & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_TRUE(doc.IsDirty());
    EXPECT_TRUE(doc.GetPathName().isEmpty());

    // A file of the right version that ends early is not built on either.
    MakeColorDocument(1);
    ASSERT_TRUE(SaveAs(QStringLiteral("good.lus")));
    QByteArray cut = ReadAll(path(QStringLiteral("good.lus")));
    // Dropping the last 10 bytes leaves a version-241 file that no longer parses, so the append is
    // refused the same way and the file is untouched.
    cut.chop(10);
    ASSERT_TRUE(WriteAll(path(QStringLiteral("cut.lus")), cut));
    prompts.QueuePath(path(QStringLiteral("cut.lus")));
    prompts.QueueAnswer(IDYES);
    EXPECT_FALSE(doc.SaveAs(false));
    EXPECT_EQ(ReadAll(path(QStringLiteral("cut.lus"))), cut);
}

TEST_F(LusTest, AFailedWriteLeavesTheOldFileWhole)
{
    // A version-241 header with zero groups plus trailing text, so any partial overwrite would
    // show in the bytes.
    const QByteArray old = int32Bytes(241) + int32Bytes(0) + QByteArray("old contents");
    ASSERT_TRUE(WriteAll(path(QStringLiteral("x.lus")), old));
    MakeColorDocument(3);
    prompts.QueuePath(path(QStringLiteral("x.lus")));
    prompts.QueueAnswer(IDNO);
    bool saved = true;
    {
        // The limit lasts only for this scope, around the one SaveAs; the three-sample group does
        // not fit in 200 bytes, so the replace fails while writing.
        FileSizeLimit limit(200);
        saved = doc.SaveAs(false);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadAll(path(QStringLiteral("x.lus"))), old);
    // The path and the reason, as for the other types.
    EXPECT_EQ(prompts.MessageTexts().back(),
              u"保存失败：\n"_s + QDir::toNativeSeparators(path(QStringLiteral("x.lus"))) + u"\nFile too large"_s);
    EXPECT_TRUE(doc.IsDirty());
    EXPECT_TRUE(doc.GetPathName().isEmpty());
    // Only x.lus remains in the folder, so the failed write leaves no partial or temporary file
    // beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{u"x.lus"_s});

    // A folder as target (replaced, or appended to), and a path below a
    // regular file.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("dir.lus"))));
    ASSERT_TRUE(WriteAll(path(QStringLiteral("plain")), "x"));
    // Each case gives the target, the queued answer and the expected message prefix: replacing a
    // folder fails when writing, appending to it fails earlier because it cannot be read as an
    // archive, and a path under a regular file cannot be created.
    const std::tuple<QString, int, const char*> cases[] = {
        {path(QStringLiteral("dir.lus")), IDNO, "保存失败："},
        {path(QStringLiteral("dir.lus")), IDYES, "无法读取要增加数据的文件，保存失败！"},
        {path(QStringLiteral("plain/y.lus")), IDNO, "保存失败："},
    };
    for (const auto& [target, answer, message] : cases) {
        prompts.QueuePath(target);
        prompts.QueueAnswer(answer);
        EXPECT_FALSE(doc.SaveAs(false)) << qPrintable(target);
        EXPECT_TRUE(prompts.MessageTexts().back().startsWith(QString::fromUtf8(message)))
            << qPrintable(target) << " " << qPrintable(prompts.MessageTexts().back());
        EXPECT_TRUE(doc.IsDirty());
    }
    // The regular file under which y.lus was aimed is not touched.
    EXPECT_EQ(ReadAll(path(QStringLiteral("plain"))), "x");

    // Nothing to save without a standard.
    doc.OnNewDocument();
    // Marked dirty so the save goes ahead, and it stops because the new document has no standard;
    // no file is created.
    doc.SetDirty();
    prompts.QueuePath(path(QStringLiteral("none.lus")));
    EXPECT_FALSE(doc.SaveAs(false));
    EXPECT_EQ(prompts.MessageTexts().back(), u"请先测量标样！");
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("none.lus"))));
}

TEST_F(LusTest, TheDialogTitleFollowsTheLanguageIndex)
{
    // The texts of the index, English for any index other than 0 and 1,
    // whatever tables are in use.
    const std::tuple<int, bool, const char*> cases[] = {
        {0, true, "保存"}, {0, false, "另存为"}, {1, true, "保存"}, {1, false, "另存為"},
        {2, true, "Save"}, {2, false, "Save as"}, {5, false, "Save as"}, {-1, true, "Save"},
    };
    for (auto [language, save, title] : cases) {
        // g_nLanguage is a global, so each case sets it before asking; indices 0 and 1 share the
        // title "保存", and 2, 5 and -1 all fall back to English.
        g_nLanguage = language;
        prompts.calls.clear();
        // No path is queued, so the dialog is cancelled and it is the only recorded call.
        EXPECT_FALSE(doc.SaveAs(save));   // cancelled
        ASSERT_EQ(prompts.calls.size(), 1u);
        EXPECT_EQ(prompts.calls[0].caption, QString::fromUtf8(title)) << language << save;
    }
}

TEST_F(LusTest, ANameWithoutExtensionTakesTheChosenType)
{
    MakeColorDocument(1);
    QStringList written;
    for (const char* ext : {"cpx", "csv"}) {
        // Writers for cpx and csv record the path they get and create a file, so existence checks
        // work; .lus needs no writer because the archive is written directly.
        doc.SetExportWriter(QString::fromLatin1(ext), [&](CKestrelDoc&, const QString& p) {
            written << p;
            return WriteAll(p, "x");
        });
    }
    // Both dialogs (Save asks too while the document has no path); an
    // extension the user typed stays.
    const std::tuple<bool, const char*, const char*, const char*> cases[] = {
        {true, "*.lus", "run", "run.lus"},   {false, "*.lus", "run2", "run2.lus"},
        {false, "*.csv", "table", "table.csv"}, {false, "*.cpx", "data", "data.cpx"},
        {false, "", "plain", "plain.cpx"},    {false, "*.lus", "typed.csv", "typed.csv"},
    };
    // Each case: Save or Save As, the filter chosen in the dialog (empty means none is queued),
    // the name typed and the file that must result.
    for (auto [save, filter, typed, expected] : cases) {
        // Clearing the path makes Save open the dialog too.
        doc.SetPathName(QString());
        prompts.calls.clear();
        prompts.QueuePath(path(QString::fromLatin1(typed)));
        // With no filter queued the name "plain" gets .cpx, the first type in the filter list.
        if (*filter)
            prompts.QueueFilter(QString::fromLatin1(filter));
        ASSERT_TRUE(doc.SaveAs(save)) << typed;
        EXPECT_EQ(prompts.calls[0].filter, u"色差文件(*.cpx)|*.cpx|色差文件(*.lus)|*.lus|(*.csv)|*.csv|"_s);
        EXPECT_EQ(doc.GetPathName(), path(QString::fromLatin1(expected))) << typed;
        EXPECT_TRUE(QFileInfo::exists(path(QString::fromLatin1(expected)))) << typed;
    }
    EXPECT_EQ(parseFile(path(QStringLiteral("run.lus"))).standards.size(), 1u);
    // Only the non-archive saves reach the writers, in case order; typed.csv keeps its typed
    // extension although the .lus filter was chosen.
    EXPECT_EQ(written, (QStringList{path(u"table.csv"_s), path(u"data.cpx"_s), path(u"plain.cpx"_s),
                                    path(u"typed.csv"_s)}));
}

TEST_F(LusTest, TheStandardsCountIsTheNumberOfSamplesWritten)
{
    // Records taken over one by one: the counts are not brought in line yet.
    MakeColorDocument(3);
    // The copy of S2 is taken before the sample list is cleared.
    const CSourceColor kept(*doc.m_listSamples[1]);
    doc.DeleteAllSamples();
    doc.AddSampleCopy(kept);
    // The standard still claims 3 samples while only one is in the list.
    ASSERT_EQ(doc.m_pStandard->m_nSampleCount, 3);
    ASSERT_TRUE(SaveAs(QStringLiteral("x.lus")));
    const LusArchive::Contents c = parseFile(path(QStringLiteral("x.lus")));
    ASSERT_EQ(c.standards.size(), 1u);
    // The written count comes from the samples actually written, 1, not from the record's field.
    EXPECT_EQ(c.standards[0]->m_nSampleCount, 1);
    EXPECT_EQ(names(c.samples), QStringList{u"S2"_s});
    EXPECT_EQ(doc.m_pStandard->m_nSampleCount, 3);   // the record is left as it is

    // And the file can be appended to.
    prompts.QueuePath(path(QStringLiteral("x.lus")));
    prompts.QueueAnswer(IDYES);
    EXPECT_TRUE(doc.SaveAs(false));
    // The append adds a second group with the same single sample, so the file holds 2 samples.
    EXPECT_EQ(parseFile(path(QStringLiteral("x.lus"))).samples.size(), 2u);
}

TEST_F(LusTest, SaveAsksForANameUntilTheDocumentHoldsTheWholeFile)
{
    // A file of two groups from which one standard was taken.
    MakeColorDocument(1);
    // A save then an append of the same document gives two groups; twoGroups keeps those bytes to
    // prove that the cancelled Save below writes nothing.
    ASSERT_TRUE(SaveAs(QStringLiteral("two.lus")));
    prompts.QueuePath(path(QStringLiteral("two.lus")));
    prompts.QueueAnswer(IDYES);
    ASSERT_TRUE(doc.SaveAs(false));
    const QByteArray twoGroups = ReadAll(path(QStringLiteral("two.lus")));

    doc.OnNewDocument();
    MakeColorDocument(2, 70.0f);
    // The one-argument SetPathName gives the document a path without marking it as holding the
    // whole file, so Save still opens the dialog.
    doc.SetPathName(path(QStringLiteral("two.lus")));
    EXPECT_EQ(doc.GetPathName(), path(QStringLiteral("two.lus")));
    prompts.calls.clear();
    // No path is queued, so the dialog is cancelled.
    EXPECT_FALSE(doc.SaveAs(true));   // the dialog appears and is cancelled
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].kind, ScriptedPrompts::Kind::SaveFile);
    EXPECT_EQ(prompts.calls[0].caption, u"保存");
    // The dialog opens in the file's folder without proposing its name.
    EXPECT_EQ(prompts.calls[0].dir, folder.path());
    EXPECT_EQ(ReadAll(path(QStringLiteral("two.lus"))), twoGroups);
    EXPECT_TRUE(doc.IsDirty());

    // Held whole (or saved to once), Save writes without asking.
    doc.SetPathName(path(QStringLiteral("one.lus")), true);
    prompts.calls.clear();
    ASSERT_TRUE(doc.SaveAs(true));
    EXPECT_EQ(prompts.calls.size(), 1u);   // the success message only
    EXPECT_EQ(parseFile(path(QStringLiteral("one.lus"))).samples.size(), 2u);
}

TEST_F(LusTest, LaterSavesAfterAnAppendReplaceOnlyTheirOwnGroup)
{
    MakeColorDocument(1);
    ASSERT_TRUE(SaveAs(QStringLiteral("x.lus")));
    doc.OnNewDocument();
    frame.standardName = QStringLiteral("B");
    MakeColorDocument(1, 60.0f);
    prompts.QueuePath(path(QStringLiteral("x.lus")));
    prompts.QueueAnswer(IDYES);
    ASSERT_TRUE(doc.SaveAs(false));

    Spectrum s(65.0f);
    frame.sampleName = QStringLiteral("late");
    // A sample added to group B after the append.
    doc.AddColorSample(s.v, s.v, TestModeSci, 9);
    // Two Saves in a row each rewrite only group B, so the first group is neither lost nor
    // duplicated.
    ASSERT_TRUE(doc.SaveAs(true));
    ASSERT_TRUE(doc.SaveAs(true));
    const LusArchive::Contents c = parseFile(path(QStringLiteral("x.lus")));
    EXPECT_EQ(names(c.standards), (QStringList{u"Target"_s, u"B"_s}));
    // Group 1's S1, then group B's S1 and "late".
    EXPECT_EQ(names(c.samples), (QStringList{u"S1"_s, u"S1"_s, u"late"_s}));
    // Group B's count follows its samples, now 2.
    EXPECT_EQ(c.standards[1]->m_nSampleCount, 2);
}

TEST_F(LusTest, ASaveAfterAnAppendKeepsWhatWasAddedBehindTheDocumentsBack)
{
    MakeColorDocument(1);
    ASSERT_TRUE(SaveAs(QStringLiteral("x.lus")));
    doc.OnNewDocument();
    frame.standardName = QStringLiteral("B");
    MakeColorDocument(1, 60.0f);
    prompts.QueuePath(path(QStringLiteral("x.lus")));
    prompts.QueueAnswer(IDYES);
    ASSERT_TRUE(doc.SaveAs(false));
    Spectrum s(65.0f);
    frame.sampleName = QStringLiteral("late");
    doc.AddColorSample(s.v, s.v, TestModeSci, 9);

    // Another copy of the program appends its group to the same file.
    {
        // A second document in its own scope stands for another copy of the program; it appends
        // group C through the same prompts and is destroyed before the file is checked.
        CKestrelDoc other;
        TestFrame otherFrame;
        otherFrame.standardName = QStringLiteral("C");
        other.SetFrameServices(&otherFrame);
        Spectrum c(20.0f);
        other.SetColorStandard(c.v, c.v, TestModeSci, 5);
        prompts.QueuePath(path(QStringLiteral("x.lus")));
        prompts.QueueAnswer(IDYES);
        ASSERT_TRUE(other.SaveAs(false));
    }
    // The file as the other copy left it, the reference for every check that Save leaves it alone.
    const QByteArray threeGroups = ReadAll(path(QStringLiteral("x.lus")));
    ASSERT_EQ(names(parseFile(path(QStringLiteral("x.lus"))).standards),
              (QStringList{u"Target"_s, u"B"_s, u"C"_s}));

    // Save refuses to rebuild it and offers Save As; No leaves everything.
    prompts.calls.clear();
    // The answer to the "file changed since the last save" warning; IDNO ends the save with no
    // dialog and no write.
    prompts.QueueAnswer(IDNO);
    EXPECT_FALSE(doc.SaveAs(true));
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_TRUE(prompts.calls[0].text.startsWith(u"文件在本程序上次保存后已被更改"));
    EXPECT_TRUE(prompts.calls[0].text.contains(path(QStringLiteral("x.lus"))));
    EXPECT_EQ(prompts.calls[0].type, MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_EQ(ReadAll(path(QStringLiteral("x.lus"))), threeGroups);
    EXPECT_TRUE(doc.IsDirty());

    // The same size with other bytes is a change too; Yes opens the dialog.
    QByteArray flipped = threeGroups;
    // Flipping the lowest bit of the last byte keeps the size, so detecting the change cannot rely
    // on size alone.
    flipped[flipped.size() - 1] = char(flipped.back() ^ 1);
    ASSERT_TRUE(WriteAll(path(QStringLiteral("x.lus")), flipped));
    prompts.calls.clear();
    // IDYES to the same warning leads to the save dialog, answered with mine.lus; calls[0] is the
    // warning and calls[1] the dialog.
    prompts.QueueAnswer(IDYES);
    prompts.QueuePath(path(QStringLiteral("mine.lus")));
    EXPECT_TRUE(doc.SaveAs(true));
    EXPECT_EQ(prompts.calls[1].kind, ScriptedPrompts::Kind::SaveFile);
    EXPECT_EQ(ReadAll(path(QStringLiteral("x.lus"))), flipped);
    // mine.lus holds only this document's group, and x.lus keeps the other copy's bytes.
    EXPECT_EQ(names(parseFile(path(QStringLiteral("mine.lus"))).samples), (QStringList{u"S1"_s, u"late"_s}));
    EXPECT_EQ(doc.GetPathName(), path(QStringLiteral("mine.lus")));
}

TEST_F(LusTest, TypesWithoutAWriterAreRefused)
{
    MakeColorDocument(1);
    // kept.lus is the path every refused save below must leave in place.
    ASSERT_TRUE(SaveAs(QStringLiteral("kept.lus")));
    Spectrum s(50.0f);
    doc.AddColorSample(s.v, s.v, TestModeSci, 0);
    ASSERT_TRUE(doc.IsDirty());

    // An existing file of such a type is refused without the question
    // whether to replace it.
    ASSERT_TRUE(WriteAll(path(QStringLiteral("old.csv")), "old"));
    // No writer has been set in this test, so .csv and .cpx are refused like the unknown types and
    // the extensionless name; old.csv exists already.
    for (const char* name : {"a.xls", "a.xml", "a.abc", "a.csv", "a.cpx", "a.qtx", "noext", "old.csv"}) {
        prompts.calls.clear();
        prompts.QueuePath(path(QString::fromLatin1(name)));
        EXPECT_FALSE(doc.SaveAs(false)) << name;
        // Only the refusal message appears, with no "already exists" question even for old.csv.
        ASSERT_EQ(prompts.MessageTexts().size(), 1u) << name;
        EXPECT_TRUE(prompts.MessageTexts().back().startsWith(u"暂不能保存此类型的文件")) << name;
        EXPECT_TRUE(doc.IsDirty()) << name;
        EXPECT_EQ(doc.GetPathName(), path(QStringLiteral("kept.lus"))) << name;
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), (QStringList{u"kept.lus"_s, u"old.csv"_s}));
    EXPECT_EQ(ReadAll(path(QStringLiteral("old.csv"))), "old");

    // A writer that fails is reported; one that succeeds saves.
    bool succeed = false;
    QString written;
    // The writer's result follows succeed, first false so the failure path is checked, then true.
    doc.SetExportWriter(QStringLiteral("csv"), [&](CKestrelDoc&, const QString& p) {
        written = p;
        return succeed;
    });
    // .CSV in capitals still reaches the csv writer, which gets the path as typed.
    prompts.QueuePath(path(QStringLiteral("b.CSV")));
    EXPECT_FALSE(doc.SaveAs(false));
    EXPECT_TRUE(prompts.MessageTexts().back().startsWith(u"保存失败："));
    EXPECT_TRUE(doc.IsDirty());
    succeed = true;
    prompts.QueuePath(path(QStringLiteral("b.CSV")));
    EXPECT_TRUE(doc.SaveAs(false));
    EXPECT_EQ(written, path(QStringLiteral("b.CSV")));
    EXPECT_FALSE(doc.IsDirty());
    EXPECT_EQ(doc.GetPathName(), path(QStringLiteral("b.CSV")));

    // Upper-case .LUS is an archive.
    prompts.QueuePath(path(QStringLiteral("RESULT.LUS")));
    EXPECT_TRUE(doc.SaveAs(false));
    EXPECT_EQ(parseFile(path(QStringLiteral("RESULT.LUS"))).standards.size(), 1u);
}

TEST_F(LusTest, ASavedArchiveReopensWithEveryStoredValue)
{
    MakeColorDocument(3);
    // Fields given values that differ from record to record, so the round trip below compares
    // distinct values.
    doc.m_listSamples[1]->m_fClarity = 87.25f;
    doc.m_listSamples[2]->m_bLabOffset = 1;
    doc.m_listSamples[2]->m_fOffsetL = -0.75f;
    doc.m_pNorm->m_nFormula = 4;
    doc.m_pNorm->m_fTolDE00 = 1.25f;
    doc.m_pNorm->m_strPassDEab = QStringLiteral("好");
    frame.standardName = QStringLiteral("haze");
    ASSERT_TRUE(SaveAs(QStringLiteral("x.lus")));

    const LusArchive::Contents c = parseFile(path(QStringLiteral("x.lus")));
    EXPECT_EQ(c.norm->m_nFormula, 4);
    EXPECT_EQ(c.norm->m_fTolDE00, 1.25f);
    EXPECT_EQ(c.norm->m_strPassDEab, u"好");
    ASSERT_EQ(c.standards.size(), 1u);
    ASSERT_EQ(c.samples.size(), 3u);

    // Each in-memory record paired with the one read back: the standard first, then the samples in
    // list order.
    std::vector<std::pair<const CSourceColor*, const CSourceColor*>> pairs{
        {doc.m_pStandard, c.standards[0].get()}};
    for (int k = 0; k < 3; ++k)
        pairs.emplace_back(doc.m_listSamples[k], c.samples[size_t(k)].get());
    for (auto [saved, loaded] : pairs) {
        SCOPED_TRACE(qPrintable(saved->m_strName));
        EXPECT_EQ(loaded->m_strName, saved->m_strName);
        EXPECT_EQ(loaded->m_nTime, saved->m_nTime);
        EXPECT_EQ(loaded->m_nTestMode, saved->m_nTestMode);
        EXPECT_EQ(loaded->m_dataType, saved->m_dataType);
        EXPECT_EQ(loaded->m_nSampleCount, saved->m_nSampleCount);
        EXPECT_EQ(loaded->m_fClarity, saved->m_fClarity);
        EXPECT_EQ(loaded->m_bLabOffset, saved->m_bLabOffset);
        EXPECT_EQ(loaded->m_fOffsetL, saved->m_fOffsetL);
        EXPECT_EQ(loaded->m_strTestStandard, saved->m_strTestStandard);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(loaded->m_fHaze[i], saved->m_fHaze[i]);
            EXPECT_EQ(loaded->m_fTotalTrans[i], saved->m_fTotalTrans[i]);
        }
        // The colour values, computed from the stored spectra.
        CColor a(*saved, 0, IllD65, nullptr), b(*loaded, 0, IllD65, nullptr);
        EXPECT_EQ(b.m_resSci.m_fL, a.m_resSci.m_fL);
        EXPECT_EQ(b.m_resSci.m_fA, a.m_resSci.m_fA);
        EXPECT_EQ(b.m_resSci.m_fB, a.m_resSci.m_fB);
        EXPECT_EQ(b.m_resSce.m_fL, a.m_resSce.m_fL);
        EXPECT_EQ(b.m_resSce.m_fY, a.m_resSce.m_fY);
    }
}

// The size a record will take is known before it is made, at each form of
// the strings' length prefix.
TEST_F(LusTest, ARecordsSizeIsKnownBeforeItIsMade)
{
    // The lengths are checked for both strings, the name first with a short standard string, then
    // the standard string with the long name.
    for (const qsizetype length : {0, 1, 254, 255, 65533, 65534, 70000}) {
        SCOPED_TRACE(length);
        CSourceColor rec;
        rec.m_strName = QString(length, u'名');
        rec.m_strTestStandard = QStringLiteral("ISO");
        // RecordBytes must equal the serialized size at every length, so a record's size and
        // offsets inside it can be known without serializing it.
        EXPECT_EQ(LusArchive::RecordBytes(rec), recordBytes(rec).size());
        rec.m_strTestStandard = QString(length, u'x');
        EXPECT_EQ(LusArchive::RecordBytes(rec), recordBytes(rec).size());
    }
}

} // namespace
