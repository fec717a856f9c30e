// The record list without the instrument: decoding memory images, reading
// .lus and .cpx files, the transfers into the document, the standard
// database and files, and the folder rules of the save dialog.

#include "transfer_fixture.h"
#include "desktop_opener.h"
#include "../colour_cpx_text.h"
#include "../default_record_context.h"
#include "../fixed_instrument.h"
#include "../app/user_who_may_not_write.h"
#include "../fifo_without_writer.h"

#include "AnsiCodec.h"
#include "Archive.h"
#include "ChangeDataName.h"
#include "CpxReader.h"
#include "CpxWriter.h"
#include "Database.h"
#include "Color.h"
#include "ColorimetryTables.h"
#include "CLabPic.h"
#include "CsvWriter.h"
#include "KestrelView.h"
#include "LightSource.h"
#include "InstrumentMemory.h"
#include "LusArchive.h"
#include "Norm.h"
#include "SaveFileDlg.h"
#include "StdRecordStore.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace transfertest;
using sim::MemoryRecord;

namespace {

std::vector<uint8_t> emptyImage()
{
    return std::vector<uint8_t>(size_t(sim::kMemoryImageSize), 0);
}

struct Decoded {
    std::vector<std::unique_ptr<CSourceColor>> standards, samples;
};

Decoded decode(const std::vector<uint8_t>& image, int model)
{
    Decoded d;
    float ref[50] = {};
    memimage::DecodeImage(image.data(), model, ref, ref, d.standards, d.samples);
    return d;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

std::unique_ptr<CSourceColor> record(const QString& name, const QString& testStandard, float base = 20.0f)
{
    float sci[43], sce[43], ref[43];
    for (int i = 0; i < 43; ++i) {
        sci[i] = base + float(i);
        sce[i] = base / 2 + float(i);
        ref[i] = 90.0f;
    }
    auto r = std::make_unique<CSourceColor>(0, sci, sce, ref, ref, 1700000000, name);
    r->m_strTestStandard = testStandard;
    return r;
}

} // namespace

// --- memory image -----------------------------------------------------------------------

TEST(MemoryImageTest, DecodingFollowsTheUsedFlagsAndTheLayoutOfTheTypeCode)
{
    EXPECT_TRUE(decode(emptyImage(), 1281).standards.empty());

    std::vector<uint8_t> image = emptyImage();
    MemoryRecord r;
    r.name = QStringLiteral("ABCDEFGHIJKLMNOPQRST");   // 20 characters, 17 stored
    r.mode = 2;
    r.testStandard = 7;
    sim::PutRecord(image, 3, -1, r);
    // Slot 4: samples without their standard.
    sim::PutRecord(image, 4, 0, r);
    for (int j : {0, 5, 199}) {
        r.name = QStringLiteral("s%1").arg(j);
        r.testStandard = uint8_t(j == 5);
        sim::PutRecord(image, 3, j, r);
    }
    // The standard's own count field is not read.
    image[size_t(sim::RecordOffset(3, -1)) + 248] = 0x7F;
    // Spectral words as the instrument writes them.
    const size_t at = size_t(sim::RecordOffset(3, 0));
    image[at + 84] = 8550 & 0xFF;
    image[at + 85] = 8550 >> 8;
    image[at + 166] = 120;
    image[at + 167] = 0;

    Decoded d = decode(image, 1281);
    ASSERT_EQ(d.standards.size(), 1u);
    EXPECT_EQ(d.standards[0]->m_strName, QStringLiteral("ABCDEFGHIJKLMNOPQ"));
    EXPECT_EQ(d.standards[0]->m_nTestMode, 0);
    EXPECT_EQ(d.standards[0]->m_strTestStandard, QString());
    EXPECT_EQ(d.standards[0]->m_nSampleCount, 3);
    ASSERT_EQ(d.samples.size(), 3u);
    EXPECT_EQ(d.samples[0]->m_strName, QStringLiteral("s0"));
    EXPECT_EQ(d.samples[1]->m_strName, QStringLiteral("s5"));
    EXPECT_EQ(d.samples[2]->m_strName, QStringLiteral("s199"));
    EXPECT_EQ(d.samples[0]->m_nTestMode, 2);
    EXPECT_EQ(d.samples[0]->m_strTestStandard, QStringLiteral("ASTM"));
    EXPECT_EQ(d.samples[1]->m_strTestStandard, QStringLiteral("ISO"));
    EXPECT_FLOAT_EQ(d.samples[0]->m_fSci[0], 85.5f);
    EXPECT_FLOAT_EQ(d.samples[0]->m_fSce[0], 1.2f);
    EXPECT_EQ(d.samples[0]->m_nTime, r.time);
}

TEST(MemoryImageTest, TheHazeLayoutTakesHazeAndTransmittanceByIlluminant)
{
    struct Case {
        int model;
        uint8_t illuminant;
        float haze;
        float a, c;
    } cases[] = {
        {1283, 0, 49.0f, 49.0f, 50.0f},
        {1284, 1, 50.0f, 49.0f, 50.0f},
        {1285, 2, 50.0f, 49.0f, 50.0f},
        {1287, 0, 49.0f, 49.0f, 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        std::vector<uint8_t> image = emptyImage();
        MemoryRecord r;
        r.name = QStringLiteral("H");
        r.illuminant = c.illuminant;
        r.haze = c.haze;
        r.transmittance = 91.5f;
        sim::PutRecord(image, 0, -1, r);
        Decoded d = decode(image, c.model);
        ASSERT_EQ(d.standards.size(), 1u);
        const CSourceColor& s = *d.standards[0];
        EXPECT_EQ(s.m_dataType, 3);
        EXPECT_FLOAT_EQ(s.m_fHaze[0], c.a);
        EXPECT_FLOAT_EQ(s.m_fHaze[1], c.c);
        EXPECT_FLOAT_EQ(s.m_fHaze[2], c.c);
        for (float t : s.m_fTotalTrans)
            EXPECT_FLOAT_EQ(t, 91.5f);
    }
}

// Before any haze calibration the reference spectra are zero: a record of
// the spectral layout shows the haze and transmittance stored with it.
TEST(MemoryImageTest, WithoutReferenceSpectraTheStoredHazeIsShown)
{
    RestoreDefaultRecordContext();
    RecordContext& ctx = GetRecordContext();
    ctx.m_nMeasureMethod = 1;
    ctx.m_nHazeMode = 1;
    ctx.m_nModelCode = 1286;
    std::vector<uint8_t> image = emptyImage();
    MemoryRecord r;
    r.name = QStringLiteral("Film");
    r.illuminant = 1;
    r.haze = 79.58f;
    r.transmittance = 20.29f;
    r.first = sim::WhiteTile();
    r.second = sim::RedSample();
    sim::PutRecord(image, 0, -1, r);
    Decoded d = decode(image, 1286);
    ASSERT_EQ(d.standards.size(), 1u);
    const CSourceColor& s = *d.standards[0];
    EXPECT_EQ(s.m_dataType, 0);
    EXPECT_FLOAT_EQ(s.m_fHaze[1], 79.58f);
    EXPECT_FLOAT_EQ(s.m_fHaze[0], float(0.98 * double(79.58f)));
    EXPECT_FLOAT_EQ(s.m_fTotalTrans[2], 20.29f);
    EXPECT_FLOAT_EQ(s.m_fSci[20], sim::FromWord(sim::ToWord(r.first[20])));
    // With reference spectra the spectra give the haze.
    float ref[50];
    std::fill_n(ref, 50, 95.0f);
    Decoded withRef;
    memimage::DecodeImage(image.data(), 1286, ref, ref, withRef.standards, withRef.samples);
    EXPECT_NE(withRef.standards[0]->m_fHaze[1], 79.58f);
    RestoreDefaultRecordContext();
}

// --- files ------------------------------------------------------------------------------

class RecordListTest : public frametest::FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        Create();
        frame->m_pView = &listView;
        doc->SetViewServices(&listView);
        listView.SetCaptions({QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("光源"),
                              QStringLiteral("测试标准"), QStringLiteral("L*"), QStringLiteral("400nm")});
    }
    // What the dialogs hand the desktop to open; the file manager stays shut.
    DesktopOpener desktop;

    // A refused file: its reader keeps nothing and says only `shown`; the
    // open command says the same, shows no record list and leaves the
    // document on the path prev.
    void expectRefused(const QString& path, bool archive, const QString& shown, const QString& prev)
    {
        prompts.calls.clear();
        auto d = NewDialog();
        d->m_arrStandards.push_back(record(QStringLiteral("old"), QStringLiteral("ASTM")));
        EXPECT_FALSE(archive ? d->LoadArchiveFile(path) : d->LoadJsonFile(path));
        EXPECT_TRUE(d->m_arrStandards.empty() && d->m_arrSamples.empty());
        EXPECT_EQ(prompts.MessageTexts(), std::vector<QString>{shown});

        doc->m_strOpenPath = prev;
        doc->SetPathName(prev, true);
        prompts.calls.clear();
        frame->OpenRecordFile(path);
        EXPECT_EQ(prompts.MessageTexts(), std::vector<QString>{shown});
        EXPECT_TRUE(std::none_of(prompts.calls.begin(), prompts.calls.end(), [](const auto& call) {
            return call.kind == ScriptedPrompts::Kind::Modal;
        })) << "a record list was shown";
        EXPECT_EQ(doc->m_strOpenPath, prev);
        EXPECT_EQ(doc->GetPathName(), prev);
    }

    std::unique_ptr<ThGetFileDlg> NewDialog()
    {
        auto d = std::make_unique<ThGetFileDlg>();
        d->m_pDoc = doc.get();
        d->m_pView = &listView;
        d->m_pFrame = frame.get();
        return d;
    }
    // The save dialog answers "CSV into folder".
    void QueueCsvSave(const QString& folder)
    {
        prompts.QueueModal([folder](QDialog& dlg) {
            auto& s = static_cast<CSaveFileDlg&>(dlg);
            s.OnSaveAsCsv();
            s.m_editPath->setText(folder);
            s.OnOK();
            return IDOK;
        });
    }
    // Standards A (a1, a2) and B (b1).
    void FillAB(ThGetFileDlg& d, const QString& testStandard = QStringLiteral("ASTM"))
    {
        d.m_arrStandards.push_back(record(QStringLiteral("A"), testStandard, 20));
        d.m_arrStandards.back()->m_nSampleCount = 2;
        d.m_arrStandards.push_back(record(QStringLiteral("B"), testStandard, 30));
        d.m_arrStandards.back()->m_nSampleCount = 1;
        for (const char* n : {"a1", "a2", "b1"})
            d.m_arrSamples.push_back(record(QString::fromLatin1(n), testStandard, 25));
        d.OnInitDialog();
        d.OnTimer(ThGetFileDlg::IDT_START_READER);
        d.FillStandardList();
    }
    QStringList DocSampleNames() const
    {
        QStringList names;
        for (const CSourceColor* s : doc->m_listSamples)
            names << s->m_strName;
        return names;
    }
    QString file(const QString& name) const { return home.path() + u'/' + name; }
    // A document of an instrument type measuring haze in transmission under ASTM.
    void UseHazeDocument(int typeCode)
    {
        DeviceInfoRecord info{};
        info.m_nTypeCode = typeCode;
        doc->SetDeviceInfo(info);
        doc->m_nMeasureMethod = 1;
        doc->m_nHazeMode = 1;
        doc->m_nHazeStandard = 0;
        doc->SyncRecordContext();
    }

    ListView listView;
};

TEST_F(RecordListTest, AnArchiveSavedFromTheDialogReopensEqual)
{
    auto d = NewDialog();
    FillAB(*d);
    // A memory read has no tolerance record: a default one is written.
    const QString lus = file(QStringLiteral("x.lus"));
    QString error;
    ASSERT_TRUE(d->WriteArchive(lus, &error)) << error.toStdString();
    ASSERT_TRUE(d->m_pNorm);

    auto e = NewDialog();
    ASSERT_TRUE(e->LoadArchiveFile(lus));
    ASSERT_EQ(e->m_arrStandards.size(), 2u);
    ASSERT_EQ(e->m_arrSamples.size(), 3u);
    EXPECT_EQ(e->m_arrStandards[0]->m_nSampleCount, 2);
    EXPECT_EQ(e->m_arrStandards[1]->m_nSampleCount, 1);
    EXPECT_EQ(e->m_arrSamples[2]->m_strName, QStringLiteral("b1"));
    EXPECT_EQ(e->m_arrStandards[1]->m_fSci[10], d->m_arrStandards[1]->m_fSci[10]);
    ASSERT_TRUE(e->m_pNorm);
    // Saved again through the save dialog: the same bytes; a file that
    // cannot be written says so and leaves the old one whole.
    const QByteArray before = readAll(lus);
    for (const QString& target : {lus, file(QStringLiteral("missing/z.lus"))}) {
        prompts.calls.clear();
        prompts.QueueModal([&](QDialog& dlg) {
            auto& s = static_cast<CSaveFileDlg&>(dlg);
            s.m_editPath->setText(target);
            s.OnOK();
            return IDOK;
        });
        e->OnSaveFile();
    }
    EXPECT_EQ(readAll(lus), before);
    ASSERT_EQ(prompts.MessageTexts().size(), 1u);
    EXPECT_TRUE(prompts.MessageTexts()[0].startsWith(LoadResString(64104).arg(file(QStringLiteral("missing/z.lus")))));
    // Bytes after the last group are not read.
    const QString again = file(QStringLiteral("y.lus"));
    ASSERT_TRUE(writeAll(again, readAll(lus) + "tail"));
    auto f = NewDialog();
    EXPECT_TRUE(f->LoadArchiveFile(again));
    EXPECT_EQ(f->m_arrSamples.size(), 3u);
}

// 保存文件 as one archive writes no file that the open command would refuse
// (1,000 records with names of 140,000 characters: some 280 MB): it says so,
// as Save As does, and a file of that name stays as it was.
TEST_F(RecordListTest, AnArchiveTooBigToOpenAgainIsNotWritten)
{
    auto d = NewDialog();
    const QString longName(140000, u'名');   // one text, shared by every record
    d->m_arrStandards.push_back(record(longName, QStringLiteral("ASTM")));
    d->m_arrStandards.back()->m_nSampleCount = 999;
    for (int k = 0; k < 999; ++k)
        d->m_arrSamples.push_back(record(longName, QStringLiteral("ASTM")));
    const QString lus = file(QStringLiteral("big.lus"));
    ASSERT_TRUE(writeAll(lus, "kept"));
    prompts.QueueModal([&](QDialog& dlg) {
        auto& s = static_cast<CSaveFileDlg&>(dlg);
        s.m_editPath->setText(lus);
        s.OnOK();
        return IDOK;
    });
    d->OnSaveFile();
    EXPECT_EQ(readAll(lus), QByteArray("kept"));
    EXPECT_EQ(prompts.MessageTexts(),
              std::vector<QString>{LoadResString(IDS_SAVE_FAILED).arg(QDir::toNativeSeparators(lus)) + u'\n'
                                   + LoadResString(IDS_SAVE_TOO_BIG).arg(LusArchive::kMaxFileBytes >> 20)});
}

// Names that begin with U+FEFF (the byte-order mark as a character) keep it
// through an archive: opened, saved again with 保存文件, opened again.
TEST_F(RecordListTest, ANameBeginningWithTheByteOrderMarkKeepsIt)
{
    const QString name = QChar(0xFEFF) + QStringLiteral("标样");
    auto d = NewDialog();
    d->m_arrStandards.push_back(record(name, QStringLiteral("ASTM")));
    d->m_arrStandards.back()->m_nSampleCount = 1;
    d->m_arrSamples.push_back(record(QString(QChar(0xFEFF)), QStringLiteral("ASTM")));
    const QString first = file(QStringLiteral("first.lus")), second = file(QStringLiteral("second.lus"));
    ASSERT_TRUE(d->WriteArchive(first, nullptr));
    auto e = NewDialog();
    ASSERT_TRUE(e->LoadArchiveFile(first));
    ASSERT_TRUE(e->WriteArchive(second, nullptr));
    auto f = NewDialog();
    ASSERT_TRUE(f->LoadArchiveFile(second));
    ASSERT_EQ(f->m_arrStandards.size(), 1u);
    ASSERT_EQ(f->m_arrSamples.size(), 1u);
    EXPECT_EQ(f->m_arrStandards[0]->m_strName, name);
    EXPECT_EQ(f->m_arrSamples[0]->m_strName, QString(QChar(0xFEFF)));
    EXPECT_EQ(readAll(second), readAll(first));
}

// An archive opened while the link is up, before any haze calibration: the
// records show, take into the document and save again the haze and
// transmittance of the file, not values computed from a zero reference.
TEST_F(RecordListTest, AnArchiveKeepsItsHazeWithoutAReferenceThroughLoadAndSave)
{
    const QString lus = file(QStringLiteral("haze.lus"));
    {
        auto d = NewDialog();
        FillAB(*d);
        for (auto* list : {&d->m_arrStandards, &d->m_arrSamples})
            for (auto& r : *list) {
                std::fill_n(r->m_fHaze, 3, 79.58f);
                std::fill_n(r->m_fTotalTrans, 3, 20.29f);
            }
        ASSERT_TRUE(d->WriteArchive(lus, nullptr));
    }
    UseHazeDocument(1286);
    LinkQuietly(true);
    const auto kept = [](const CSourceColor& r) {
        return r.m_fHaze[0] == 79.58f && r.m_fHaze[1] == 79.58f && r.m_fHaze[2] == 79.58f
               && r.m_fTotalTrans[1] == 20.29f;
    };

    auto e = NewDialog();
    ASSERT_TRUE(e->LoadArchiveFile(lus));
    e->OnInitDialog();
    e->OnTimer(ThGetFileDlg::IDT_START_READER);
    e->FillStandardList();
    for (auto* list : {&e->m_arrStandards, &e->m_arrSamples})
        for (auto& r : *list)
            EXPECT_TRUE(kept(*r)) << r->m_strName.toStdString() << " " << r->m_fHaze[1];
    e->OnLoadAll();
    ASSERT_TRUE(doc->m_pStandard);
    EXPECT_TRUE(kept(*doc->m_pStandard));
    EXPECT_TRUE(kept(*doc->m_pStandardColor));
    for (const CSourceColor* s : doc->m_listSamples)
        EXPECT_TRUE(kept(*s)) << s->m_strName.toStdString();

    const QString again = file(QStringLiteral("again.lus"));
    ASSERT_TRUE(SaveAs(again));
    auto f = NewDialog();
    ASSERT_TRUE(f->LoadArchiveFile(again));
    ASSERT_FALSE(f->m_arrSamples.empty());
    for (auto* list : {&f->m_arrStandards, &f->m_arrSamples})
        for (auto& r : *list)
            EXPECT_TRUE(kept(*r)) << r->m_strName.toStdString() << " " << r->m_fHaze[1];
    LinkQuietly(false);
}

// A haze-only instrument: its records carry no spectra, and the frame's
// pairs belong to its last reading. A .cpx of such records, opened with the
// link up or down after a calibration, shows and takes into the document the
// haze and transmittance of the file, not those of the last reading.
TEST_F(RecordListTest, AHazeOnlyInstrumentKeepsTheHazeOfACpxFile)
{
    const char* colourFile =
        R"([{"name":"F1","standardId":0,"isHazeData":true,"haze":"79.580000","passValue":"20.290000",)"
        R"("m_dataType":0,"sampleList":[{"name":"f1","standardId":0,"isHazeData":true,)"
        R"("dataT1":[0,0],"haze":"61.250000","passValue":"35.500000","m_dataType":0}]}])";
    const char* hazeFile =
        R"({"name":"F1","dataType":0,"haze_A":79.58,"haze_C":79.58,"haze_D65":79.58,"passValue_A":20.29,)"
        R"("passValue_C":20.29,"passValue_D65":20.29,"sampleList":[{"name":"f1","dataType":0,"haze_A":61.25,)"
        R"("haze_C":61.25,"haze_D65":61.25,"passValue_A":35.5,"passValue_C":35.5,"passValue_D65":35.5}]})";
    UseHazeDocument(1283);
    // The last calibration and reading: haze about 1.4, transmittance 88.9.
    FixedInstrument instrument;
    for (int i = 0; i < 3; ++i) {
        instrument.refs.m_arrHazeCalData[i][0] = 90.0f;
        instrument.refs.m_arrHazeCalData[i][1] = 1.0f;
        instrument.refs.m_arrHazeCalData[3 + i][0] = 80.0f;
        instrument.refs.m_arrHazeCalData[3 + i][1] = 2.0f;
    }
    const auto kept = [](const CSourceColor& r, float haze, float trans) {
        for (int i = 0; i < 3; ++i)
            if (r.m_fHaze[i] != haze || r.m_fTotalTrans[i] != trans)
                return false;
        return true;
    };
    const QString cpx = file(QStringLiteral("haze.cpx"));
    for (const char* text : {colourFile, hazeFile})
        for (bool linkUp : {true, false}) {
            SCOPED_TRACE(std::string(text == hazeFile ? "haze file" : "colour file")
                         + (linkUp ? ", link up" : ", link down"));
            LinkQuietly(linkUp);
            instrument.up = linkUp;
            ASSERT_TRUE(writeAll(cpx, text));
            auto d = NewDialog();
            ASSERT_TRUE(d->LoadJsonFile(cpx));
            ASSERT_EQ(d->m_arrStandards.size(), 1u);
            ASSERT_EQ(d->m_arrSamples.size(), 1u);
            EXPECT_TRUE(kept(*d->m_arrStandards[0], 79.58f, 20.29f)) << d->m_arrStandards[0]->m_fHaze[1];
            EXPECT_TRUE(kept(*d->m_arrSamples[0], 61.25f, 35.5f)) << d->m_arrSamples[0]->m_fHaze[1];
            d->OnInitDialog();
            d->OnTimer(ThGetFileDlg::IDT_START_READER);
            d->FillStandardList();
            d->m_listStandards->setCurrentRow(0);
            d->OnLoadSelected();
            ASSERT_TRUE(doc->m_pStandard);
            ASSERT_EQ(doc->m_listSamples.size(), 1);
            EXPECT_TRUE(kept(*doc->m_pStandard, 79.58f, 20.29f)) << doc->m_pStandard->m_fHaze[1];
            EXPECT_TRUE(kept(*doc->m_pStandardColor, 79.58f, 20.29f));
            EXPECT_TRUE(kept(*doc->m_listSamples[0], 61.25f, 35.5f)) << doc->m_listSamples[0]->m_fHaze[1];
        }
    LinkQuietly(false);
}

// A type 1286 whose transmittance fitting table maps what the spectra give
// (81.63 % and 61.22 %) to 81.26 % and 62.38 %: a standard and a sample
// measured under ASTM and written to a .cpx with illuminant A in set 1.
// Opened with no instrument (no table), under an ASTM and under an ISO
// document, the file's haze (in every slot) and its transmittance (in A's)
// stay in the record list, in a copy and in the document after 调出全部 (and
// 调出 under ASTM); the transmittance of C and D65, which the file does not
// hold, is what the spectra give.
TEST_F(RecordListTest, ACpxOpenedWithoutTheInstrumentKeepsTheHazeAndTransmittanceItHeld)
{
    UseHazeDocument(1286);
    CalibrationParameterBlock& table = doc->m_calParams;
    table.m_nTransSet = 1;
    table.m_nTransCount = 2;
    table.m_fTransMeasured[0] = 61.22f;
    table.m_fTransTarget[0] = 62.38f;
    table.m_fTransMeasured[1] = 81.63f;
    table.m_fTransTarget[1] = 81.26f;
    doc->SyncRecordContext();
    FixedInstrument instrument;
    instrument.up = true;
    const auto measure = [](const char* name, float t2, float t4) {
        float t1[43], sci[43], t3[43], sce[43];
        std::fill_n(t1, 43, 100.0f);
        std::fill_n(sci, 43, t2);
        std::fill_n(t3, 43, 1.0f);
        std::fill_n(sce, 43, t4);
        return std::make_unique<CSourceColor>(0, sci, sce, t1, t3, 1700000000, QString::fromLatin1(name));
    };
    const auto standard = measure("A-STD", 81.63f, 2.5f);
    const auto sample = measure("A-S1", 61.22f, 3.0f);
    ASSERT_NEAR(standard->m_fTotalTrans[0], 81.26f, 0.01f);
    ASSERT_NEAR(sample->m_fTotalTrans[0], 62.38f, 0.01f);
    // As the file holds them: illuminant A's; and the transmittance the
    // spectra give.
    struct Held {
        float haze, trans, spectra;
    } const heldStandard{standard->m_fHaze[0], standard->m_fTotalTrans[0], 81.63f},
        heldSample{sample->m_fHaze[0], sample->m_fTotalTrans[0], 61.22f};
    const QString cpx = file(QStringLiteral("m.cpx"));
    ASSERT_TRUE(writeAll(cpx, ColorCpxText(*standard, {sample.get()}, IllA)));

    // The program started with no instrument.
    instrument.up = false;
    doc->m_calParams = CalibrationParameterBlock{};
    const auto kept = [](const CSourceColor& r, Held held) {
        for (int i = 0; i < 3; ++i) {
            const float trans = i == 0 ? held.trans : held.spectra;
            if (std::fabs(r.m_fHaze[i] - held.haze) > 1e-4f || std::fabs(r.m_fTotalTrans[i] - trans) > 1e-4f)
                return testing::AssertionFailure()
                       << r.m_strName.toStdString() << " slot " << i << ": haze " << r.m_fHaze[i] << ", transmittance "
                       << r.m_fTotalTrans[i] << " (held " << held.haze << ", " << trans << ")";
        }
        if (r.m_strTestStandard != QStringLiteral("ASTM"))
            return testing::AssertionFailure() << r.m_strName.toStdString() << " labelled "
                                               << r.m_strTestStandard.toStdString();
        return testing::AssertionSuccess();
    };
    for (int standardOfTheDocument : {0, 1}) {
        for (bool all : {true, false}) {
            if (standardOfTheDocument == 1 && !all)
                continue;   // 调出 refuses an ASTM standard there
            SCOPED_TRACE(std::string(standardOfTheDocument ? "ISO document" : "ASTM document")
                         + (all ? ", 调出全部" : ", 调出"));
            doc->m_nHazeStandard = standardOfTheDocument;
            doc->SyncRecordContext();
            doc->DeleteAllSamples();
            auto d = NewDialog();
            ASSERT_TRUE(d->LoadJsonFile(cpx));
            ASSERT_EQ(d->m_arrStandards.size(), 1u);
            ASSERT_EQ(d->m_arrSamples.size(), 1u);
            EXPECT_TRUE(kept(*d->m_arrStandards[0], heldStandard));
            EXPECT_TRUE(kept(*d->m_arrSamples[0], heldSample));
            EXPECT_TRUE(kept(CSourceColor(*d->m_arrSamples[0]), heldSample)) << "a copy";
            d->OnInitDialog();
            d->OnTimer(ThGetFileDlg::IDT_START_READER);
            d->FillStandardList();
            d->m_listStandards->setCurrentRow(0);
            if (all)
                d->OnLoadAll();
            else
                d->OnLoadSelected();
            ASSERT_TRUE(doc->m_pStandard);
            ASSERT_EQ(doc->m_listSamples.size(), 1);
            EXPECT_TRUE(kept(*doc->m_pStandard, heldStandard));
            EXPECT_TRUE(kept(*doc->m_pStandardColor, heldStandard));
            EXPECT_TRUE(kept(*doc->m_listSamples[0], heldSample));
        }
    }
}

// A colour .cpx as the program writes it with illuminant C in set 1: a
// standard with haze values whose "passValue" is C's (31.00, as a fitting
// table made it) and a sample without haze values. Opened with the
// instrument not linked, the standard keeps 31.00 under C and its haze in
// every slot, and gets A's and D65's transmittance from its spectra; the
// sample has no reference spectra and gets Y of its first spectrum under each
// illuminant, linked or not. The document after 调出全部 and a .lus saved
// from it hold the same.
TEST_F(RecordListTest, ACpxGivesEachIlluminantTheTransmittanceMeasuredUnderIt)
{
    UseHazeDocument(1286);
    doc->m_nGyType[0] = IllC;
    doc->m_nGyType[1] = IllA;
    doc->m_nGyType[2] = IllD65;
    doc->SyncRecordContext();
    FixedInstrument instrument;
    // As its colour record has them (2° observer): T2 / T1 and Y of the
    // first spectrum, under A, C and D65.
    colourcpx::ColourObject standard;
    standard.name = "C-STD";
    standard.haze = 2.5f;
    standard.passValue = 31.0f;
    float measured[3], firstSpectrumY[3];
    for (int i = 0; i < 3; ++i) {
        const int ill = std::array{IllA, IllC, IllD65}[size_t(i)];
        const auto Y = [ill](const colourcpx::Spectrum& s) {
            return CColor(s.data(), s.data(), TestModeSci, Observer2, ill, nullptr, 0).m_resSci.m_fY;
        };
        firstSpectrumY[i] = Y(standard.values);
        measured[i] = Y(standard.values) / Y(standard.t1) * 100.0f;
    }
    colourcpx::ColourObject sample = standard;
    sample.name = "C-S1";
    sample.isHazeData = false;
    sample.haze = 0.0f;
    sample.passValue = 25.0f;
    const QString cpx = file(QStringLiteral("m.cpx"));
    ASSERT_TRUE(writeAll(cpx, colourcpx::FileText(standard, {sample})));

    for (bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "linked" : "not linked");
        const auto asMeasured = [&](const CSourceColor& r) {
            for (int i = 0; i < 3; ++i) {
                const float want = r.m_bHaze == 0 ? firstSpectrumY[i] : !linked && i == 1 ? 31.0f : measured[i];
                if (std::fabs(r.m_fTotalTrans[i] - want) > 1e-3f)
                    return testing::AssertionFailure() << r.m_strName.toStdString() << " slot " << i
                                                       << ": transmittance " << r.m_fTotalTrans[i] << ", not " << want;
                if (!linked && r.m_bHaze && r.m_fHaze[i] != 2.5f)
                    return testing::AssertionFailure() << r.m_strName.toStdString() << " slot " << i << ": haze "
                                                       << r.m_fHaze[i] << ", not the file's 2.5";
            }
            return testing::AssertionSuccess();
        };
        LinkQuietly(linked);
        instrument.up = linked;
        doc->DeleteAllSamples();
        auto d = NewDialog();
        ASSERT_TRUE(d->LoadJsonFile(cpx));
        ASSERT_EQ(d->m_arrStandards.size(), 1u);
        ASSERT_EQ(d->m_arrSamples.size(), 1u);
        EXPECT_TRUE(asMeasured(*d->m_arrStandards[0]));
        EXPECT_TRUE(asMeasured(*d->m_arrSamples[0]));
        d->OnInitDialog();
        d->OnTimer(ThGetFileDlg::IDT_START_READER);
        d->FillStandardList();
        d->OnLoadAll();
        ASSERT_TRUE(doc->m_pStandard);
        ASSERT_EQ(doc->m_listSamples.size(), 1);
        EXPECT_TRUE(asMeasured(*doc->m_pStandard));
        EXPECT_TRUE(asMeasured(*doc->m_pStandardColor));
        EXPECT_TRUE(asMeasured(*doc->m_listSamples[0]));

        const QString lus = file(linked ? QStringLiteral("linked.lus") : QStringLiteral("m.lus"));
        ASSERT_TRUE(SaveAs(lus));
        auto e = NewDialog();
        ASSERT_TRUE(e->LoadArchiveFile(lus));
        ASSERT_EQ(e->m_arrStandards.size(), 1u);
        ASSERT_EQ(e->m_arrSamples.size(), 1u);
        EXPECT_TRUE(asMeasured(*e->m_arrStandards[0])) << "in the .lus";
        EXPECT_TRUE(asMeasured(*e->m_arrSamples[0])) << "in the .lus";
    }
    LinkQuietly(false);
}

TEST_F(RecordListTest, TruncatedAndNegativeCountsAreRefused)
{
    auto d = NewDialog();
    FillAB(*d);
    const QString lus = file(QStringLiteral("x.lus"));
    ASSERT_TRUE(d->WriteArchive(lus, nullptr));
    const QByteArray good = readAll(lus);

    // Damaged: one message naming the file, no dialog, nothing kept.
    QByteArray negative = good;
    const int countAt = int(good.indexOf(QByteArray("\x02\0\0\0", 4), 8));
    (void)countAt;
    CSourceColor probe;
    QByteArray head;
    {
        CArchive ar(&head);
        ar << g_nFileVersion << int32_t(1);
        CNorm().Serialize(ar);
    }
    auto neg = record(QStringLiteral("N"), QStringLiteral("ASTM"));
    neg->m_nSampleCount = -3;
    QByteArray body;
    {
        CArchive ar(&body);
        neg->Serialize(ar);
    }
    // Counts that claim more records than the bytes hold (2^31 - 1
    // standards; a standard of 2^31 - 1 samples) make no more than the bytes.
    QByteArray manyStandards = head;
    manyStandards.replace(4, 4, QByteArray("\xFF\xFF\xFF\x7F", 4));
    neg->m_nSampleCount = INT32_MAX;
    QByteArray manySamples;
    {
        CArchive ar(&manySamples);
        neg->Serialize(ar);
    }
    for (const QByteArray& bytes : {good.left(good.size() - 10), head + body, head, manyStandards + body,
                                    head + manySamples + body}) {
        prompts.calls.clear();
        ASSERT_TRUE(writeAll(lus, bytes));
        auto f = NewDialog();
        EXPECT_FALSE(f->LoadArchiveFile(lus));
        EXPECT_TRUE(f->m_arrStandards.empty() && f->m_arrSamples.empty());
        ASSERT_EQ(prompts.MessageTexts().size(), 1u);
        EXPECT_EQ(prompts.MessageTexts()[0], LoadResString(21305).arg(lus));
    }
}

TEST_F(RecordListTest, JsonFilesAsTheirWritersWriteThem)
{
    struct Case {
        const char* what;
        QByteArray text;
        std::vector<int> counts;   // sample count of each standard
        std::function<void(ThGetFileDlg&)> check;
    } cases[] = {
        {"haze file without samples",
         R"({"name":"H1","dataType":1,"haze_A":2.5,"haze_C":2.6,"haze_D65":2.6,"passValue_A":90,"passValue_C":91,"passValue_D65":91})",
         {0},
         [](ThGetFileDlg& d) {
             const CSourceColor& s = *d.m_arrStandards[0];
             EXPECT_EQ(s.m_strName, QStringLiteral("H1"));
             EXPECT_EQ(s.m_strTestStandard, QStringLiteral("ASTM"));
             EXPECT_EQ(s.m_dataType, 3);
             EXPECT_EQ(s.m_bHaze, 1);
             EXPECT_FLOAT_EQ(s.m_fHaze[0], 2.5f);
             EXPECT_FLOAT_EQ(s.m_fHaze[2], 2.6f);
             EXPECT_FLOAT_EQ(s.m_fTotalTrans[0], 90.0f);
             EXPECT_FLOAT_EQ(s.m_fTotalTrans[1], 91.0f);
         }},
        {"haze file of ISO with samples",
         R"({"name":"H","dataType":2,"haze_A":1,"sampleList":[{"name":"h1","haze_A":3},{"name":"h2","haze_A":4},7,{"name":"h3","haze_A":5}]})",
         {2},
         [](ThGetFileDlg& d) { EXPECT_EQ(d.m_arrStandards[0]->m_strTestStandard, QStringLiteral("ISO")); }},
        {"haze file without dataType", R"({"name":"H","haze_A":1})", {0},
         [](ThGetFileDlg& d) { EXPECT_EQ(d.m_arrStandards[0]->m_strTestStandard, QString()); }},
        {"colour file, split over lines",
         "[{\"name\":\"C1\",\"standardId\":1,\"m_dataType\":1,\"haze\":\"1.25\",\"isHazeData\":false,\"dataT1\":[5,5],\r\n"
         "\"dataValues\":[1,2,3],\"sampleList\":[{\"name\":\"c1\",\"haze\":1.25},{\"name\":\"c2\"}]},\n"
         "{\"name\":\"C2\"}]",
         {2, 0},
         [](ThGetFileDlg& d) {
             const CSourceColor& s = *d.m_arrStandards[0];
             EXPECT_EQ(s.m_strTestStandard, QStringLiteral("ISO"));
             EXPECT_FLOAT_EQ(s.m_fSci[2], 3.0f);
             EXPECT_FLOAT_EQ(s.m_fSci[3], 0.0f);
             EXPECT_FLOAT_EQ(s.m_fRefSci[0], 0.0f);
             EXPECT_FLOAT_EQ(s.m_fHaze[1], 1.25f);
             EXPECT_FLOAT_EQ(d.m_arrSamples[0]->m_fHaze[0], 0.0f);
             EXPECT_EQ(d.m_arrStandards[1]->m_strTestStandard, QStringLiteral("ASTM"));
         }},
    };
    const QString cpx = file(QStringLiteral("x.cpx"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeAll(cpx, c.text));
        auto d = NewDialog();
        EXPECT_TRUE(d->LoadJsonFile(cpx));
        ASSERT_EQ(d->m_arrStandards.size(), c.counts.size());
        size_t total = 0;
        for (size_t k = 0; k < c.counts.size(); ++k) {
            EXPECT_EQ(d->m_arrStandards[k]->m_nSampleCount, c.counts[k]);
            total += size_t(c.counts[k]);
        }
        EXPECT_EQ(d->m_arrSamples.size(), total);
        if (c.check)
            c.check(*d);
    }
    EXPECT_TRUE(prompts.calls.empty());
}

// A file that Open finds no records in gives the damaged-file message and
// opens nothing: an empty list would pass for an empty file.
TEST_F(RecordListTest, OpenRefusesDamagedFilesWithAMessage)
{
    const std::pair<const char*, QByteArray> texts[] = {
        {"not JSON", "{\"name\": "},
        {"cut short", "[{\"name\":\"C1\",\"sampleList\":[{\"name\":\"c1\"}"},
        {"empty array", "[]"},
        {"array of null", "[null,{\"name\":\"C1\"}]"},
        {"object of another shape", "{\"name\":\"C1\",\"haze\":1}"},
        {"a number", "5"},
        {"binary", QByteArray("\xF1\0\0\0\x01\0\0\0", 8)},
    };
    const QString cpx = file(QStringLiteral("x.cpx"));
    for (const auto& [what, text] : texts) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(writeAll(cpx, text));
        prompts.calls.clear();
        auto d = NewDialog();
        d->m_arrStandards.push_back(record(QStringLiteral("old"), QStringLiteral("ASTM")));
        EXPECT_FALSE(d->LoadJsonFile(cpx));
        EXPECT_TRUE(d->m_arrStandards.empty() && d->m_arrSamples.empty());
        ASSERT_EQ(prompts.MessageTexts().size(), 1u);
        EXPECT_EQ(prompts.MessageTexts()[0], LoadResString(IDS_FILE_DAMAGED).arg(cpx));
        EXPECT_EQ(prompts.calls[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    }

    // Through the Open command: the message, no dialog, the document as it
    // was; a file of another type likewise.
    frame->m_fnCreateRecordList = [this] { return std::unique_ptr<CRecordListBase>(NewDialog()); };
    ASSERT_TRUE(writeAll(cpx, "[]"));
    const QString text = file(QStringLiteral("notes.txt"));
    ASSERT_TRUE(writeAll(text, "[{\"name\":\"C1\"}]"));
    doc->m_strOpenPath.clear();
    for (const QString& target : {cpx, text}) {
        prompts.calls.clear();
        frame->OpenRecordFile(target);
        ASSERT_EQ(prompts.calls.size(), 1u) << qPrintable(target);
        EXPECT_EQ(prompts.calls[0].kind, ScriptedPrompts::Kind::MessageBox);
        EXPECT_EQ(prompts.calls[0].text, LoadResString(IDS_FILE_DAMAGED).arg(target));
        EXPECT_EQ(doc->m_strOpenPath, QString());
        EXPECT_EQ(doc->GetPathName(), QString());
    }
}

// A file that cannot be read is told so, naming it, by its reader and by
// the open command, which then opens nothing and keeps the document: not as
// a damaged file.
class CannotReadTest : public RecordListTest
{
protected:
    void SetUp() override
    {
        RecordListTest::SetUp();
        auto d = NewDialog();
        FillAB(*d);
        ASSERT_TRUE(d->WriteArchive(prev, nullptr));
        frame->m_fnCreateRecordList = [this] { return std::unique_ptr<CRecordListBase>(NewDialog()); };
    }
    void expectToldCannotBeRead(const QString& target)
    {
        SCOPED_TRACE(target.toStdString());
        expectRefused(target, target.endsWith(u".lus"), LoadResString(IDS_FILE_CANNOT_READ).arg(target), prev);
    }
    const QString prev = file(QStringLiteral("prev.lus"));
};

// A missing file, a folder and a fifo of either kind. The fifo is not
// opened: nothing waits for a writer that never comes.
TEST_F(CannotReadTest, MissingFilesFoldersAndFifos)
{
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("folder.cpx"))));
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("folder.lus"))));
    FifoWithoutWriter cpxFifo(file(QStringLiteral("fifo.cpx")));
    FifoWithoutWriter lusFifo(file(QStringLiteral("fifo.lus")));
    ASSERT_TRUE(cpxFifo.Made() && lusFifo.Made());
    for (const char* name : {"gone.cpx", "gone.lus", "folder.cpx", "folder.lus", "fifo.cpx", "fifo.lus"})
        expectToldCannotBeRead(file(QString::fromLatin1(name)));
    EXPECT_FALSE(cpxFifo.OpenedByReader());
    EXPECT_FALSE(lusFifo.OpenedByReader());
}

// Files either reader takes, of mode 0 in a folder open to all, opened by a
// user who is not root (as root, the test takes the user nobody).
TEST_F(CannotReadTest, AFileTheUserMayNotRead)
{
    QTemporaryDir lockedFolder;
    ASSERT_TRUE(lockedFolder.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(lockedFolder.path()).constData(), 0755), 0);
    const QString cpx = lockedFolder.filePath(QStringLiteral("locked.cpx"));
    const QString lus = lockedFolder.filePath(QStringLiteral("locked.lus"));
    ASSERT_TRUE(writeAll(cpx, "[{\"name\":\"C1\"}]"));
    ASSERT_TRUE(QFile::copy(prev, lus));
    for (const QString& locked : {cpx, lus})
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    frametest::UserWhoMayNotWrite user(home.path(), {docs.path(), runtime.path()});
    if (!user.Active())
        GTEST_SKIP() << user.why.toStdString();
    // (Tried by opening: the permission tests of QFileInfo ask for the real
    // user, and only the effective one is nobody.)
    const auto mayRead = [](const QString& path) { return QFile(path).open(QIODevice::ReadOnly); };
    if (mayRead(cpx) || mayRead(lus))
        GTEST_SKIP() << "this user may read a file of mode 0 and cannot change user";
    expectToldCannotBeRead(cpx);
    expectToldCannotBeRead(lus);
}

// Files the open command refuses, through the reader and through the
// command: one message, no record list, and the document, its path and the
// path of the file opened last as they were.
TEST_F(RecordListTest, RefusedFilesOpenNothingAndKeepTheLastPath)
{
    const QString prev = file(QStringLiteral("prev.lus"));
    {
        auto d = NewDialog();
        FillAB(*d);
        ASSERT_TRUE(d->WriteArchive(prev, nullptr));
    }
    QByteArray otherVersion = readAll(prev);
    otherVersion[0] = char(0xF2);
    // 3,001 haze records in 72 kB: more than a file of its size holds.
    QByteArray manyRecords = R"({"name":"H","haze_A":1,"sampleList":[)";
    for (int i = 0; i < 3000; ++i)
        manyRecords += QByteArray(i ? "," : "") + R"({"name":"h","haze_A":1})";
    manyRecords += "]}";
    struct Case {
        const char* what;
        const char* name;
        QByteArray bytes;   // empty: a file one byte above the size bound
        // 325 the version message, 21314 the size bound's, 21315 the
        // records', else the damaged-file message
        unsigned message;
    } cases[] = {
        {"archive of another version", "other.lus", otherVersion, 325},
        {"more records than its size holds", "many.cpx", manyRecords, 21315},
        {"above the size bound", "big.cpx", QByteArray(), 21314},
        {"standardId beyond int", "a.cpx", R"([{"name":"C1","standardId":1e300}])", 21305},
        {"m_dataType beyond int", "b.cpx", R"([{"name":"C1","m_dataType":-1e300}])", 21305},
        {"m_dataType just past int", "c.cpx", R"([{"name":"C1","m_dataType":2147483648}])", 21305},
        {"m_dataType fractional", "d.cpx", R"([{"name":"C1","m_dataType":1.5}])", 21305},
        {"a sample's standardId", "e.cpx",
         R"([{"name":"C1","sampleList":[{"name":"c1"},{"name":"c2","standardId":-1e300}]}])", 21305},
        {"dataType of a haze file", "f.cpx", R"({"name":"H","dataType":1e300,"haze_A":1})", 21305},
        {"haze beyond float", "g.cpx", R"({"name":"H","haze_A":1e300})", 21305},
        {"transmittance of a haze sample", "h.cpx",
         R"({"name":"H","haze_A":1,"sampleList":[{"name":"h1","haze_A":1,"passValue_C":-1e39}]})", 21305},
        {"spectrum value beyond float", "i.cpx", R"([{"name":"C1","dataValues":[1,2,1e39]}])", 21305},
        {"clarity beyond float", "j.cpx", R"([{"name":"C1","isHazeData":true,"clarity":1e300}])", 21305},
        {"haze text beyond float", "k.cpx", R"([{"name":"C1","haze":"1e999"}])", 21305},
        {"haze text not a number", "l.cpx", R"([{"name":"C1","passValue":"nan"}])", 21305},
    };
    frame->m_fnCreateRecordList = [this] { return std::unique_ptr<CRecordListBase>(NewDialog()); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = file(QString::fromLatin1(c.name));
        if (c.bytes.isEmpty()) {
            QFile sparse(path);
            ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(CpxReader::kMaxFileBytes + 1));
        } else {
            ASSERT_TRUE(writeAll(path, c.bytes));
        }
        const QString shown = c.message == 325     ? LoadResString(325)
                              : c.message == 21314 ? LoadResString(21314).arg(path).arg(CpxReader::kMaxFileBytes >> 20)
                                                   : LoadResString(c.message).arg(path);

        // The readers keep nothing.
        if (c.message == 21305 || c.message == 21315) {
            CpxReader::Contents contents;
            EXPECT_EQ(CpxReader::Read(path, {}, &contents),
                      c.message == 21315 ? CpxReader::ReadStatus::TooBig : CpxReader::ReadStatus::Damaged);
            EXPECT_TRUE(contents.standards.empty() && contents.samples.empty());
        }
        // The dialog's reader and the open command: the message and nothing else.
        expectRefused(path, c.bytes.startsWith('\xF2'), shown, prev);
        EXPECT_TRUE(doc->IsPathSaveTarget());
        EXPECT_FALSE(frame->Caption().contains(path));
    }
}

TEST_F(RecordListTest, NamesWithABackslashTrailByteReadFromBothKindsOfFile)
{
    // 誠 and 淺 end in 0x5C in code page 936.
    const QString name = QStringLiteral("誠淺\"x\\");
    ASSERT_EQ(AnsiEncode(QStringLiteral("誠")).at(1), '\\');
    auto standard = record(name, QStringLiteral("ASTM"));
    auto sample = record(QStringLiteral("淺"), QStringLiteral("ASTM"));
    QList<CSourceColor*> samples{sample.get()};
    const QString cpx = file(QStringLiteral("x.cpx"));
    // As the writer writes it (UTF-8), and as older files hold it: the
    // code page's bytes with every backslash byte escaped.
    const QByteArray utf8 = "[" + ColorCpxText(*standard, samples, 4) + "]";
    QByteArray escaped = "[{\"name\":\"";
    for (char b : AnsiEncode(name)) {
        if (b == '\\' || b == '"')
            escaped += '\\';
        escaped += b;
    }
    escaped += "\",\"sampleList\":[{\"name\":\"" + AnsiEncode(QStringLiteral("淺")).replace("\\", "\\\\") + "\"}]}]";
    for (const QByteArray& text : {utf8.startsWith("[[") ? utf8.mid(1, utf8.size() - 2) : utf8, escaped}) {
        ASSERT_TRUE(writeAll(cpx, text));
        auto d = NewDialog();
        d->LoadJsonFile(cpx);
        ASSERT_EQ(d->m_arrStandards.size(), 1u);
        EXPECT_EQ(d->m_arrStandards[0]->m_strName, name);
        ASSERT_EQ(d->m_arrSamples.size(), 1u);
        EXPECT_EQ(d->m_arrSamples[0]->m_strName, QStringLiteral("淺"));
    }
}

// --- listing and loads ----------------------------------------------------------------------

TEST_F(RecordListTest, TheListingMovesTheBarSlotBySlot)
{
    auto d = NewDialog();
    for (int k = 0; k < 15; ++k)
        d->m_arrStandards.push_back(record(QStringLiteral("Standard %1").arg(k), QStringLiteral("ASTM")));
    d->OnInitDialog();
    d->OnTimer(ThGetFileDlg::IDT_START_READER);
    d->FillStandardList();
    EXPECT_EQ(d->m_listStandards->count(), 15);
    EXPECT_EQ(d->m_listStandards->item(14)->text(), QStringLiteral("Standar"));
    EXPECT_EQ(d->m_progress->value(), 9895);
    // The positions on the way: slot i in tens of blocks.
    EXPECT_EQ(int(int64_t(1) * 51456 / 52 / 10), 98);
    EXPECT_EQ(int(int64_t(14) * 51456 / 52 / 10), 1385);
    // A result list of the four fixed columns only: three columns, no values.
    listView.SetCaptions({QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("光源"),
                          QStringLiteral("测试标准")});
    auto f = NewDialog();
    FillAB(*f);
    f->m_listStandards->setCurrentRow(0);
    EXPECT_EQ(f->m_listRecords->columnCount(), 3);
    EXPECT_EQ(f->m_listRecords->rowCount(), 3);
    EXPECT_EQ(f->m_listRecords->item(2, 2)->text(), QStringLiteral("ASTM"));
    // Closing stops a listing under way.
    auto e = NewDialog();
    for (int k = 0; k < 1000; ++k)
        e->m_arrStandards.push_back(record(QStringLiteral("s"), QStringLiteral("ASTM")));
    e->OnInitDialog();
    e->OnTimer(ThGetFileDlg::IDT_START_READER);
    e->FillStandardList();
    e->reject();
    EXPECT_FALSE(e->IsFilling());
    EXPECT_EQ(e->m_listStandards->count(), ThGetFileDlg::kFillChunk);
}

TEST_F(RecordListTest, LoadTakesTheChosenStandardWithItsOwnSamples)
{
    auto d = NewDialog();
    FillAB(*d);
    d->m_listStandards->setCurrentRow(1);
    EXPECT_EQ(d->m_listRecords->rowCount(), 2);
    EXPECT_EQ(d->m_listRecords->item(1, 0)->text(), QStringLiteral("b1"));
    d->OnLoadSelected();
    ASSERT_TRUE(doc->m_pStandard);
    EXPECT_EQ(doc->m_pStandard->m_strName, QStringLiteral("B"));
    EXPECT_EQ(DocSampleNames(), QStringList{QStringLiteral("b1")});
    EXPECT_EQ(frame->m_strStandardName, QStringLiteral("B"));

    d->OnLoadAll();
    EXPECT_EQ(doc->m_pStandard->m_strName, QStringLiteral("A"));
    EXPECT_EQ(DocSampleNames(), (QStringList{"a1", "a2", "B", "b1"}));
    EXPECT_EQ(doc->m_pStandard->m_nSampleCount, 4);
    EXPECT_EQ(doc->m_pStandardColor->m_nSampleCount, 4);

    // A standard of the other test standard changes nothing.
    auto e = NewDialog();
    FillAB(*e, QStringLiteral("ISO"));
    doc->m_nHazeStandard = 0;
    e->m_listStandards->setCurrentRow(0);
    prompts.calls.clear();
    e->OnLoadSelected();
    EXPECT_EQ(prompts.MessageTexts(), std::vector<QString>{LoadResString(168)});
    EXPECT_EQ(DocSampleNames(), (QStringList{"a1", "a2", "B", "b1"}));
}

// ISO records of a .cpx and of a .lus, opened in an ASTM document of a
// spectral instrument after a haze calibration. Listed, loaded and saved
// again they keep "ISO" with their haze values while their values are not
// recomputed (the link is down). With the link up a .cpx record's haze comes
// from its spectra as it is read, under its own standard: the list shows it
// as ISO with the ISO value. Load refuses them whether or not the link is up;
// Load all takes them, and a copy in the document is computed under ISO still:
// a .cpx record against its own reference readings, a .lus record (whose file
// holds none) not at all, keeping its stored values.
TEST_F(RecordListTest, RecordsKeepTheTestStandardTheirHazeWasComputedUnder)
{
    UseHazeDocument(1286);
    // The instrument corrects ASTM haze (2 h below 35 %), not ISO haze.
    doc->m_calParams.m_fK[0] = 1.0f;
    doc->m_calParams.m_fA1[0] = 2.0f;
    doc->SyncRecordContext();
    FixedInstrument instrument;
    std::fill_n(instrument.refs.m_arrCalSpectrum1, 43, 100.0f);
    std::fill_n(instrument.refs.m_arrCalSpectrum2, 43, 1.0f);
    constexpr float kIsoHaze = 4.0f;

    // Spectra that give a haze of 4 % (ISO) or 8 % (ASTM); the files say
    // 61.25 % (sample 35.5 %).
    const auto spectrum = [](int v) {
        QStringList values;
        for (int i = 0; i < 43; ++i)
            values << QString::number(v);
        return QStringLiteral("[%1]").arg(values.join(u',')).toLatin1();
    };
    const auto object = [&](const char* name, const char* haze) {
        return "{\"name\":\"" + QByteArray(name) + "\",\"standardId\":1,\"isHazeData\":true,\"dataT1\":"
               + spectrum(100) + ",\"dataT3\":" + spectrum(1) + ",\"dataT4\":" + spectrum(4)
               + ",\"dataValues\":" + spectrum(80) + ",\"haze\":\"" + haze + "\",\"passValue\":\"20.5\",\"m_dataType\":0";
    };
    const QString cpx = file(QStringLiteral("iso.cpx"));
    ASSERT_TRUE(writeAll(cpx, "[" + object("I1", "61.25") + ",\"sampleList\":[" + object("i1", "35.5") + "}]}]"));
    const QString lus = file(QStringLiteral("iso.lus"));
    {
        auto d = NewDialog();
        d->m_arrStandards.push_back(record(QStringLiteral("I1"), QStringLiteral("ISO")));
        d->m_arrStandards.back()->m_nSampleCount = 1;
        d->m_arrSamples.push_back(record(QStringLiteral("i1"), QStringLiteral("ISO")));
        for (auto* r : {d->m_arrStandards[0].get(), d->m_arrSamples[0].get()}) {
            std::fill_n(r->m_fHaze, 3, r == d->m_arrSamples[0].get() ? 35.5f : 61.25f);
            std::fill_n(r->m_fTotalTrans, 3, 20.5f);
        }
        ASSERT_TRUE(d->WriteArchive(lus, nullptr));
    }
    const auto isoAsRead = [](const CSourceColor& r, float haze) {
        return r.m_strTestStandard == QStringLiteral("ISO") && std::fabs(r.m_fHaze[0] - haze) < 1e-4f
               && std::fabs(r.m_fHaze[2] - haze) < 1e-4f;
    };

    // What the main window lists.
    CKestrelView mainView(doc.get());
    frame->m_pView = &mainView;
    doc->SetViewServices(&mainView);
    frame->m_fnCreateRecordList = [&] {
        auto d = NewDialog();
        d->m_pView = &mainView;
        return std::unique_ptr<CRecordListBase>(std::move(d));
    };
    for (bool linkUp : {false, true}) {
        LinkQuietly(linkUp);
        instrument.up = linkUp;
        for (const QString& path : {cpx, lus}) {
            // Read with the link up, a .cpx record is recomputed at once;
            // copies into the document are recomputed while the link is up.
            const bool recomputedOnRead = linkUp && path == cpx;
            const bool recomputed = linkUp;
            SCOPED_TRACE(path.toStdString() + (linkUp ? ", link up" : ", link down"));
            doc->DeleteAllSamples();
            prompts.calls.clear();
            prompts.QueueModal([&](QDialog& dlg) {
                auto& d = static_cast<ThGetFileDlg&>(dlg);
                d.OnInitDialog();
                d.FillStandardList();
                d.m_listStandards->setCurrentRow(0);
                EXPECT_EQ(d.m_listRecords->item(0, 2)->text(), QStringLiteral("ISO"));
                EXPECT_TRUE(isoAsRead(*d.m_arrStandards[0], recomputedOnRead ? kIsoHaze : 61.25f))
                    << d.m_arrStandards[0]->m_fHaze[1];
                EXPECT_TRUE(isoAsRead(*d.m_arrSamples[0], recomputedOnRead ? kIsoHaze : 35.5f));
                // Refused: the document keeps what it holds.
                d.OnLoadSelected();
                EXPECT_EQ(prompts.MessageTexts(), std::vector<QString>{LoadResString(168)});
                EXPECT_EQ(doc->m_listSamples.size(), 0);
                d.OnLoadAll();
                return IDCANCEL;
            });
            frame->OpenRecordFile(path);
            ASSERT_TRUE(doc->m_pStandard);
            ASSERT_EQ(doc->m_listSamples.size(), 1);
            ASSERT_EQ(mainView.ResultRowCount(), 2);
            if (!recomputed) {
                EXPECT_TRUE(isoAsRead(*doc->m_pStandard, 61.25f)) << doc->m_pStandard->m_strTestStandard.toStdString();
                EXPECT_TRUE(isoAsRead(*doc->m_pStandardColor, 61.25f));
                EXPECT_TRUE(isoAsRead(*doc->m_listSamples[0], 35.5f));
                for (int row = 0; row < 2; ++row)
                    EXPECT_EQ(mainView.ResultCellText(row, 3), QStringLiteral("ISO")) << row;
            } else {
                // Under their own standard, not the document's.
                for (const CSourceColor* r : {doc->m_pStandard, doc->m_listSamples[0]}) {
                    EXPECT_EQ(r->m_strTestStandard, QStringLiteral("ISO"));
                    if (path == cpx)
                        EXPECT_NEAR(r->m_fHaze[1], kIsoHaze, 1e-4f);
                    else
                        EXPECT_EQ(r->m_fHaze[1], r == doc->m_pStandard ? 61.25f : 35.5f);
                }
                continue;
            }
            // Saved by the document in both formats and read back as saved.
            const QString savedLus = file(QStringLiteral("saved.lus")), savedCpx = file(QStringLiteral("saved.cpx"));
            QFile::remove(savedLus);
            ASSERT_TRUE(SaveAs(savedLus));
            QString error;
            ASSERT_TRUE(ExportCpx(*doc, savedCpx, &error)) << error.toStdString();
            auto fromLus = NewDialog(), fromCpx = NewDialog();
            ASSERT_TRUE(fromLus->LoadArchiveFile(savedLus));
            ASSERT_TRUE(fromCpx->LoadJsonFile(savedCpx));
            for (auto* saved : {fromLus.get(), fromCpx.get()}) {
                ASSERT_EQ(saved->m_arrSamples.size(), 1u);
                EXPECT_TRUE(isoAsRead(*saved->m_arrStandards[0], 61.25f)) << saved->m_arrStandards[0]->m_strTestStandard.toStdString();
                EXPECT_TRUE(isoAsRead(*saved->m_arrSamples[0], 35.5f)) << saved->m_arrSamples[0]->m_strTestStandard.toStdString();
            }
        }
    }
    LinkQuietly(false);
    frame->m_pView = &listView;
    doc->SetViewServices(&listView);
}

// Records of both geometries from the instrument's memory, loaded into the
// main result list: every cell under its own caption, in the list, its CSV
// and the illuminant the L*a*b* window takes from a clicked row.
TEST_F(RecordListTest, MemoryRecordsOfBothGeometriesKeepEveryCellUnderItsCaption)
{
    DeviceInfoRecord info{};
    info.m_nTypeCode = 1286;
    doc->SetDeviceInfo(info);
    doc->SyncRecordContext();
    CKestrelView mainView(doc.get());
    frame->m_pView = &mainView;
    doc->SetViewServices(&mainView);
    std::vector<uint8_t> image = emptyImage();
    MemoryRecord r;
    r.name = QStringLiteral("STD");
    for (size_t i = 0; i < r.first.size(); ++i) {
        r.first[i] = 40.0f + 0.5f * float(i);
        r.second[i] = 2.0f + 0.1f * float(i);
    }
    sim::PutRecord(image, 0, -1, r);
    r.name = QStringLiteral("both");
    r.mode = 2;
    sim::PutRecord(image, 0, 0, r);
    r.name = QStringLiteral("sce");
    r.mode = 1;
    r.testStandard = 1;
    sim::PutRecord(image, 0, 1, r);
    auto d = NewDialog();
    d->m_pView = &mainView;
    d->m_pImage = image.data();
    d->OnInitDialog();
    d->OnMemoryReadDone();
    d->m_listStandards->setCurrentRow(0);
    d->OnLoadAll();

    const QString label = GetLightSourceText(doc->m_nDegreeMode[0], doc->m_nGyType[0]);
    ASSERT_FALSE(label.isEmpty());
    // Row: 0 STD, 1 both SCI, 2 both SCE, 3 sce SCE.
    struct Row {
        const char* name;
        QString column2;
        const char* testStandard;
    } rows[] = {{"STD", label, "ASTM"},
                {"both", label + QStringLiteral(" SCI"), "ASTM"},
                {"both", label + QStringLiteral(" SCE"), "ASTM"},
                {"sce", label + QStringLiteral(" SCE"), "ISO"}};
    ASSERT_EQ(mainView.ResultRowCount(), 4);
    ASSERT_EQ(mainView.ResultColumnCaption(4), QStringLiteral("L*"));
    const QList<QByteArray> csv = AnsiDecode(ResultListCsvText(*mainView.ResultListModel())).toUtf8().split('\n');
    ASSERT_GE(csv.size(), 5);
    const QStringList header = QString::fromUtf8(csv[0]).trimmed().split(u',');
    ASSERT_GE(header.size(), 5);
    EXPECT_EQ(header[3], QStringLiteral("测试标准"));
    EXPECT_EQ(header[4], QStringLiteral("L*"));
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(mainView.ResultCellText(row, 1), QString::fromLatin1(rows[row].name));
        EXPECT_EQ(mainView.ResultCellText(row, 2), rows[row].column2);
        EXPECT_EQ(mainView.ResultCellText(row, 3), QString::fromLatin1(rows[row].testStandard));
        bool number = false;
        mainView.ResultCellText(row, 4).toDouble(&number);
        EXPECT_TRUE(number) << "L* shows " << mainView.ResultCellText(row, 4).toStdString();
        const QStringList cells = QString::fromUtf8(csv[row + 1]).trimmed().split(u',');
        ASSERT_EQ(cells.size(), mainView.ResultColumnCount());
        for (int c = 0; c < cells.size(); ++c)
            EXPECT_EQ(cells[c], mainView.ResultCellText(row, c)) << "CSV column " << c;
    }
    // The two geometries of one record show their own L*.
    EXPECT_NE(mainView.ResultCellText(1, 4), mainView.ResultCellText(2, 4));

    // The L*a*b* window takes the illuminant of the clicked row, whatever
    // its layout.
    mainView.ShowLabChart();
    ASSERT_TRUE(mainView.m_pLabPic);
    for (int row : {3, 0}) {
        mainView.m_pLabPic->m_strLightSource.clear();
        mainView.OnClickResultList(row);
        EXPECT_EQ(mainView.m_pLabPic->m_strLightSource, label) << "row " << row;
    }
    frame->m_pView = &listView;
    doc->SetViewServices(&listView);
}

TEST_F(RecordListTest, TheDocumentTakesTheFilesPathOnlyWhenItHoldsTheWholeFile)
{
    const QString one = file(QStringLiteral("one.lus")), two = file(QStringLiteral("two.lus"));
    {
        auto d = NewDialog();
        FillAB(*d);
        ASSERT_TRUE(d->WriteArchive(two, nullptr));
        d->m_arrStandards.pop_back();
        d->m_arrSamples.pop_back();
        ASSERT_TRUE(d->WriteArchive(one, nullptr));
    }
    struct Case {
        QString path;
        bool loadAll;
        bool target;
    } cases[] = {{one, false, true}, {one, true, true}, {two, true, false}, {two, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + (c.loadAll ? " all" : " one"));
        frame->m_fnCreateRecordList = [this] {
            auto d = NewDialog();
            return std::unique_ptr<CRecordListBase>(std::move(d));
        };
        prompts.QueueModal([&](QDialog& dlg) {
            auto& d = static_cast<ThGetFileDlg&>(dlg);
            EXPECT_TRUE(listView.model.columnCount() > 0);
            d.FillStandardList();
            d.m_listStandards->setCurrentRow(0);
            c.loadAll ? d.OnLoadAll() : d.OnLoadSelected();
            return IDCANCEL;
        });
        frame->OpenRecordFile(c.path);
        EXPECT_EQ(doc->GetPathName(), c.path);
        EXPECT_EQ(doc->IsPathSaveTarget(), c.target);
        EXPECT_TRUE(frame->Caption().contains(c.path));
        // The records taken changed the document: the next command asks
        // whether to save them, and the user says No.
        ASSERT_TRUE(doc->IsDirty());
        prompts.QueueAnswer(IDNO);
    }
    // Records from the instrument: the path of the file opened last is not
    // taken, and Save no longer writes over it.
    frame->m_fnCreateRecordList = [this] { return std::unique_ptr<CRecordListBase>(NewDialog()); };
    prompts.QueueModal([&](QDialog& dlg) {
        auto& d = static_cast<ThGetFileDlg&>(dlg);
        FillAB(d);
        d.m_listStandards->setCurrentRow(0);
        d.OnLoadSelected();
        return IDCANCEL;
    });
    doc->SetPathName(one, true);
    frame->OnGetInstrumentData();
    EXPECT_EQ(doc->m_strOpenPath, QString());
    EXPECT_EQ(doc->GetPathName(), one);
    EXPECT_FALSE(doc->IsPathSaveTarget());
    // Save asks for a name instead of writing over the file.
    const QByteArray kept = readAll(one);
    prompts.calls.clear();
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_SAVE));
    ASSERT_FALSE(prompts.calls.empty());
    EXPECT_EQ(prompts.calls[0].kind, ScriptedPrompts::Kind::SaveFile);
    EXPECT_EQ(readAll(one), kept);
}

TEST_F(RecordListTest, AFileOpenedBeforeTheStartUpTimerLoadsIntoTheShownDocument)
{
    const QString path = file(QStringLiteral("early.lus"));
    {
        auto d = NewDialog();
        FillAB(*d);
        ASSERT_TRUE(d->WriteArchive(path, nullptr));
    }
    // As in the first 400 ms: the frame shows a document and a view, but its
    // m_pDoc and m_pView are not set yet.
    frame->m_pDoc = nullptr;
    frame->m_pView = nullptr;
    frame->SetActiveView(&listView);
    frame->m_fnCreateRecordList = CreateRecordListDialog;
    prompts.QueueModal([](QDialog& dlg) {
        auto& d = static_cast<ThGetFileDlg&>(dlg);
        d.FillStandardList();
        d.OnLoadAll();
        return IDCANCEL;
    });
    const int rebuilds = listView.rebuilds;
    frame->OpenRecordFile(path);
    ASSERT_TRUE(doc->m_pStandard);
    EXPECT_EQ(doc->m_pStandard->m_strName, QStringLiteral("A"));
    EXPECT_EQ(DocSampleNames(), (QStringList{"a1", "a2", "B", "b1"}));
    EXPECT_GT(listView.rebuilds, rebuilds) << "the shown result list is not rebuilt";
}

// --- standard database, CSV and the save dialog ------------------------------------------------

TEST_F(RecordListTest, SelectedRowsGoToTheStandardDatabaseWithClashesAnswered)
{
    auto d = NewDialog();
    FillAB(*d);
    // No database yet.
    d->m_listStandards->setCurrentRow(0);
    d->OnSaveToStdDatabase();
    EXPECT_EQ(prompts.MessageTexts().back(), LoadResString(151));

    const QString db = file(QStringLiteral("lib.mdb"));
    {
        CStdRecordStore store;
        ASSERT_NO_FATAL_FAILURE(InstallStandardDatabase(home.path(), db, store));
        store.OpenDatabase();
        auto clash = std::make_unique<CColor>(*record(QStringLiteral("a\"1"), QStringLiteral("ASTM")), 0, 4, nullptr);
        ASSERT_TRUE(store.AddRecord(clash.get()));
        auto other = std::make_unique<CColor>(*record(QStringLiteral("a2"), QStringLiteral("ASTM")), 0, 4, nullptr);
        ASSERT_TRUE(store.AddRecord(other.get()));
    }
    d->m_arrSamples[0]->m_strName = QStringLiteral("a\"1");
    d->m_nLastSelection = -1;
    d->OnSelChangeStandards();
    d->m_listRecords->clearSelection();
    d->OnSaveToStdDatabase();
    EXPECT_EQ(prompts.MessageTexts().back(), LoadResString(41131));

    // Rows 0..2: A (new), a"1 (clash: Yes replaces), a2 (clash: No and a new name).
    d->m_listRecords->selectAll();
    prompts.calls.clear();
    prompts.QueueAnswer(IDYES);
    prompts.QueueAnswer(IDNO);
    prompts.QueueModal([](QDialog& dlg) {
        dlg.findChild<QLineEdit*>()->setText(QStringLiteral("a2 new"));
        static_cast<CChangeDataName&>(dlg).OnOK();
        return IDOK;
    });
    d->OnSaveToStdDatabase();
    // The summary names what was stored, under the names stored.
    EXPECT_EQ(prompts.MessageTexts().back(),
              LoadResString(32834) + QStringLiteral("A、a\"1、a2 new") + LoadResString(32835));
    CStdRecordStore store;
    store.m_strDatabasePath = db;
    store.OpenDatabase();
    for (const char* n : {"A", "a\"1", "a2", "a2 new"}) {
        int found = 0;
        store.FindByName(found, QString::fromUtf8(n));
        EXPECT_EQ(found, 1) << n;
    }
    // Cancel ends the run without a summary.
    d->m_listRecords->selectAll();
    prompts.calls.clear();
    prompts.QueueAnswer(IDCANCEL);
    d->OnSaveToStdDatabase();
    EXPECT_EQ(prompts.MessageTexts().size(), 1u);
}

namespace {

// The database of the record list's transfers: remembered, with one record
// named "a2".
QString RememberedLibrary(const QString& db)
{
    EXPECT_TRUE(QDir().mkpath(QFileInfo(db).absolutePath() + QStringLiteral("/data")));
    EXPECT_TRUE(QFile::copy(QStringLiteral(ORVELA_BINARY_DIR "/resources/stddatabase.mdb"), db));
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    CStdRecordStore store;
    store.m_strDatabasePath = db;
    EXPECT_TRUE(store.SaveInitParameters());
    store.OpenDatabase();
    auto other = std::make_unique<CColor>(*record(QStringLiteral("a2"), QStringLiteral("ASTM")), 0, 4, nullptr);
    EXPECT_TRUE(store.AddRecord(other.get()));
    return db;
}

QStringList LibraryNames(const QString& db)
{
    CDbConnection c;
    CDbRecordset rs;
    QString error;
    EXPECT_TRUE(c.Open(db, &error));
    EXPECT_TRUE(c.Query(QStringLiteral("SELECT name FROM database1 ORDER BY ID"), {}, rs, &error));
    QStringList names;
    for (; !rs.IsEOF(); rs.MoveNext())
        names << rs.Value(0).toString();
    return names;
}

} // namespace

TEST_F(RecordListTest, StoringCountsWhatWasStoredAndSaysWhyTheRestFailed)
{
    auto d = NewDialog();
    FillAB(*d);
    d->m_listStandards->setCurrentRow(0);
    d->OnSelChangeStandards();
    const QString db = RememberedLibrary(file(QStringLiteral("lib.mdb")));
    // The file refuses the record "a1"; "a2" clashes and is stored under a
    // new name.
    {
        CDbConnection c;
        QString error;
        ASSERT_TRUE(c.Open(db, &error));
        ASSERT_TRUE(c.Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON database1 WHEN NEW.name = 'a1' "
                                             "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"),
                              {}, &error))
            << error.toStdString();
    }
    d->m_listRecords->selectAll();   // A, a1, a2
    prompts.calls.clear();
    prompts.QueueAnswer(IDNO);
    prompts.QueueModal([](QDialog& dlg) {
        dlg.findChild<QLineEdit*>()->setText(QStringLiteral("a2 new"));
        static_cast<CChangeDataName&>(dlg).OnOK();
        return IDOK;
    });
    d->OnSaveToStdDatabase();
    // One closing message: the stored names, then the failure with its
    // reason in the chosen language and the engine's text as detail.
    ASSERT_EQ(prompts.MessageTexts().size(), 2u);   // the clash question, the summary
    const QString summary = prompts.MessageTexts().back();
    EXPECT_TRUE(summary.startsWith(LoadResString(32834) + QStringLiteral("A、a2 new") + LoadResString(32835)))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(LoadResString(21312).arg(1).arg(QStringLiteral("a1"), LoadResString(16042)
                                                                                      + u'\n')))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("refused by the test")));
    EXPECT_EQ(prompts.calls.back().type & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(LibraryNames(db), (QStringList{QStringLiteral("a2"), QStringLiteral("A"), QStringLiteral("a2 new")}));
}

TEST_F(RecordListTest, ALockedLibraryStoresNothingAndSaysSoOnce)
{
    auto d = NewDialog();
    FillAB(*d);
    d->m_listStandards->setCurrentRow(0);
    d->OnSelChangeStandards();
    const QString db = RememberedLibrary(file(QStringLiteral("lib.mdb")));
    CDbConnection::SetBusyTimeout(30);
    const int waits = CDbConnection::BusyWaitCount();
    {
        // Another program holds the file: no lookup can be made, so no name
        // is taken as free.
        CDbConnection holder;
        QString error;
        ASSERT_TRUE(holder.Open(db, &error));
        ASSERT_TRUE(holder.Execute(QStringLiteral("BEGIN EXCLUSIVE"), {}, &error)) << error.toStdString();
        d->m_listRecords->selectAll();
        prompts.calls.clear();
        d->OnSaveToStdDatabase();
        holder.Rollback();
    }
    CDbConnection::SetBusyTimeout(5000);
    ASSERT_EQ(prompts.MessageTexts().size(), 1u);
    const QString summary = prompts.MessageTexts()[0];
    EXPECT_FALSE(summary.contains(LoadResString(32834))) << summary.toStdString();
    EXPECT_TRUE(summary.startsWith(LoadResString(21312).arg(3).arg(QStringLiteral("A、a1、a2"), QString())))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(LoadResString(16039))) << "busy: try again later";
    EXPECT_TRUE(summary.contains(QStringLiteral("database is locked"))) << "the engine's text as detail";
    EXPECT_GT(CDbConnection::BusyWaitCount(), waits) << "the wait showed the busy cursor";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(LibraryNames(db), QStringList{QStringLiteral("a2")});
}

TEST_F(RecordListTest, TwoStandardsOfOneNameGetTwoCsvFilesAndTheSecondIsNamed)
{
    auto d = NewDialog();
    FillAB(*d);
    d->m_arrStandards[1]->m_strName = QStringLiteral("A");
    const QString folder = file(QStringLiteral("csv"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A file of an earlier save is replaced as before.
    ASSERT_TRUE(writeAll(folder + QStringLiteral("/A.csv"), "earlier"));
    for (int save = 0; save < 2; ++save) {
        prompts.calls.clear();
        QueueCsvSave(folder);
        d->OnSaveFile();
        // The first standard (two samples) keeps A.csv, the second (one
        // sample) is in "A (2).csv"; a second save replaces both.
        const QStringList first = QString::fromLatin1(readAll(folder + QStringLiteral("/A.csv"))).split(QStringLiteral("\r\n"));
        const QStringList second =
            QString::fromLatin1(readAll(folder + QStringLiteral("/A (2).csv"))).split(QStringLiteral("\r\n"));
        ASSERT_GE(first.size(), 4) << save;
        EXPECT_TRUE(first[2].startsWith(QStringLiteral("a1,"))) << save;
        EXPECT_TRUE(first[3].startsWith(QStringLiteral("a2,"))) << save;
        ASSERT_GE(second.size(), 3) << save;
        EXPECT_TRUE(second[1].startsWith(QStringLiteral("A,"))) << save;
        EXPECT_TRUE(second[2].startsWith(QStringLiteral("b1,"))) << save;
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/A (3).csv")));
        ASSERT_EQ(prompts.MessageTexts().size(), 1u) << save;
        EXPECT_EQ(prompts.MessageTexts()[0], LoadResString(21313).arg(QStringLiteral("A (2).csv")));
    }
}

TEST_F(RecordListTest, CsvFilesReadBackWithPythonAndNeverOutsideTheFolder)
{
    auto d = NewDialog();
    FillAB(*d);
    d->m_arrStandards[1]->m_strName = QStringLiteral("B, \"q\"\n2");
    d->m_arrStandards[0]->m_nTestMode = 2;
    // Sets 1 and 3, set 3 under an illuminant without a name.
    doc->m_nDataStyle[1] = 1;
    doc->m_nGyType[2] = 26;
    doc->m_nDegreeMode[2] = 1;
    const QString folder = file(QStringLiteral("csv"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QueueCsvSave(folder);
    d->OnSaveFile();
    EXPECT_EQ(desktop.Last(), folder);

    const char* script = R"(
import csv, io, sys
for path in sys.argv[1:]:
    text = open(path, 'rb').read().decode('cp936')
    rows = list(csv.reader(io.StringIO(text, newline='')))
    print(len(rows), '|'.join(len(r).__str__() for r in rows), '|'.join(r[0] + '/' + r[2] + '/' + r[3] for r in rows[1:]))
)";
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QString::fromLatin1(script), folder + QStringLiteral("/A.csv"),
              folder + QStringLiteral("/B, \"q\"\n2.csv")});
    ASSERT_TRUE(py.waitForFinished(-1));
    const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split(u'\n');
    ASSERT_GE(lines.size(), 2) << py.readAllStandardError().toStdString();
    // A: header + (2 rows + 2 samples) under set 1 and set 3; 7 cells each
    // (4 fixed, L*, 400nm and the empty cell after the last comma).
    const QString set1 = QStringLiteral("/%1/10°").arg(IlluminantName(doc->m_nGyType[0]));
    // Grouped by record, then by set; the quoted name stays one cell.
    EXPECT_EQ(lines[0], QStringLiteral("9 7|7|7|7|7|7|7|7|7 A%1|A%1|A//2°|A//2°|a1%1|a1//2°|a2%1|a2//2°").arg(set1));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[1], QStringLiteral("5 7|7|7|7|7 B, \"q\""));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("2%1|").arg(set1))) << lines[2].toStdString();

    // A name that is not one file-name component writes nothing.
    d->m_arrStandards[1]->m_strName = QStringLiteral("../x");
    const QString inner = folder + QStringLiteral("/inner");
    ASSERT_TRUE(QDir().mkpath(inner));
    prompts.calls.clear();
    QueueCsvSave(inner);
    d->OnSaveFile();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/x.csv")));
    EXPECT_TRUE(QFile::exists(inner + QStringLiteral("/A.csv")));
    ASSERT_EQ(prompts.MessageTexts().size(), 1u);
    EXPECT_EQ(prompts.MessageTexts()[0], LoadResString(21306).arg(QStringLiteral("../x")));
    EXPECT_EQ(desktop.Last(), inner);
}

TEST(PathDialogTest, FolderRules)
{
    struct Case {
        const char* path;
        int code;
    } cases[] = {
        {"/", 0},          {"/tmp", 0},      {"/a/b/c", 0},  {"", 1},        {"tmp", 1},
        {"/a/", 1},        {"//a", 1},       {"/a//b", 1},   {"/.a", 1},     {"/a.", 1},
        {"/a ", 1},        {"/ a", 1},       {"/a*b", 1},    {"/a:b", 1},    {"/a|b", 1},
        {"/a?b", 1},       {"/a<b", 1},      {"/a\"b", 1},   {"/a\\b", 1},   {"/a.b/c d", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPathDialog::CreateFolderLevels(QString::fromUtf8(c.path), true), c.code) << c.path;
}

TEST_F(RecordListTest, AMissingFolderIsCreatedLevelByLevelWhenTheUserAgrees)
{
    const QString top = file(QStringLiteral("one"));
    ASSERT_TRUE(QDir().mkpath(top));
    const QString path = top + QStringLiteral("/two/three");
    prompts.QueueAnswer(IDNO);
    EXPECT_EQ(CPathDialog::ValidateFolderPath(path), -1);
    EXPECT_FALSE(QFileInfo::exists(top + QStringLiteral("/two")));
    prompts.QueueAnswer(IDYES);
    EXPECT_EQ(CPathDialog::ValidateFolderPath(path), 0);
    EXPECT_TRUE(QFileInfo(path).isDir());
    ASSERT_EQ(prompts.MessageTexts().size(), 2u);
    // A file in the way cannot become a folder.
    ASSERT_TRUE(writeAll(top + QStringLiteral("/file"), "x"));
    prompts.calls.clear();
    prompts.QueueAnswer(IDYES);
    EXPECT_EQ(CPathDialog::ValidateFolderPath(top + QStringLiteral("/file/sub")), 2);
    EXPECT_TRUE(prompts.MessageTexts().back().endsWith(QStringLiteral("can not be created. Please double check.")));
}
