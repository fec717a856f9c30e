// Every file the program writes holds each record as the document (or the
// record list) holds it, whatever the document's haze test standard and
// the link's state at the time of writing: ASTM records of a type 1286,
// written after the document was set to ISO, with the link up and down.

#include "transfer_fixture.h"
#include "../fixed_instrument.h"

#include "Archive.h"
#include "CpxWriter.h"
#include "CsvWriter.h"
#include "ExportWriters.h"
#include "KestrelView.h"
#include "LusArchive.h"
#include "Norm.h"
#include "QtxWriter.h"
#include "StdRecordStore.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <map>

using namespace transfertest;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A .cpx without its GUIDs (each write makes new ones).
QJsonArray withoutGuids(const QByteArray& text)
{
    QJsonArray out;
    const QJsonArray standards = QJsonDocument::fromJson(text).array();
    for (const QJsonValue& v : standards) {
        QJsonObject s = v.toObject();
        s.remove(QStringLiteral("uuid"));
        QJsonArray samples;
        for (const QJsonValue& w : s.value(QStringLiteral("sampleList")).toArray()) {
            QJsonObject o = w.toObject();
            o.remove(QStringLiteral("uuid"));
            samples.append(o);
        }
        s.insert(QStringLiteral("sampleList"), samples);
        out.append(s);
    }
    return out;
}

// What a file shows of a record: its label, haze, transmittance, clarity
// and spectra.
void ExpectAsHeld(const CSourceColor& inFile, const CSourceColor& held, const char* where)
{
    SCOPED_TRACE(std::string(where) + ": " + held.m_strName.toStdString());
    EXPECT_EQ(inFile.m_strName, held.m_strName);
    EXPECT_EQ(inFile.m_strTestStandard, held.m_strTestStandard);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(inFile.m_fHaze[i], held.m_fHaze[i]) << "haze " << i;
        EXPECT_EQ(inFile.m_fTotalTrans[i], held.m_fTotalTrans[i]) << "total transmittance " << i;
    }
    EXPECT_EQ(inFile.m_fClarity, held.m_fClarity);
    for (int i = 4; i < kSpectrumPoints; ++i) {
        EXPECT_EQ(inFile.m_fSci[i], held.m_fSci[i]) << i;
        EXPECT_EQ(inFile.m_fSce[i], held.m_fSce[i]) << i;
    }
}

class FilesAsShownTest : public frametest::FrameTest
{
protected:
    // The link up or down, and the records told so.
    void Link(bool up)
    {
        instrument->up = up;
        LinkQuietly(up);
    }

    void SetUp() override
    {
        FrameTest::SetUp();
        Create();
        // What the link handed on: the references of a haze calibration.
        instrument = std::make_unique<FixedInstrument>();
        mainView = std::make_unique<CKestrelView>(doc.get());
        frame->m_pView = mainView.get();
        doc->SetViewServices(mainView.get());
        RegisterExportWriters(*doc);

        // A type 1286 in transmission with haze, under ASTM. The instrument
        // corrects ASTM haze (2 h below 35 %), not ISO haze, and maps the
        // ASTM total transmittance through a fitting table.
        DeviceInfoRecord info{};
        info.m_nTypeCode = 1286;
        doc->SetDeviceInfo(info);
        doc->m_nMeasureMethod = 1;
        doc->m_nHazeMode = 1;
        doc->m_nHazeStandard = 0;
        doc->m_calParams.m_fK[0] = 1.0f;
        doc->m_calParams.m_fA1[0] = 2.0f;
        doc->m_calParams.m_nTransSet = 1;
        doc->m_calParams.m_nTransCount = 2;
        doc->m_calParams.m_fTransMeasured[0] = 50.0f;
        doc->m_calParams.m_fTransTarget[0] = 52.0f;
        doc->m_calParams.m_fTransMeasured[1] = 90.0f;
        doc->m_calParams.m_fTransTarget[1] = 93.0f;
        doc->SyncRecordContext();
        std::fill_n(instrument->refs.m_arrCalSpectrum1, 43, 100.0f);
        std::fill_n(instrument->refs.m_arrCalSpectrum2, 43, 1.0f);
        Link(true);

        // The standard and two samples, measured: haze 8 % (4 % raw), total
        // transmittance 80 % before the table.
        const auto measure = [&](const QString& name, bool standard, float trans, float scatter, float clarity) {
            float t2[43], t4[43];
            std::fill_n(t2, 43, trans);
            std::fill_n(t4, 43, scatter);
            if (standard)
                doc->SetColorStandard(t2, t4, 0, 1700000000);
            else
                doc->AddColorSample(t2, t4, 0, 1700000100);
            CSourceColor* r = standard ? doc->m_pStandard : doc->m_listSamples.last();
            r->m_strName = name;
            r->m_fClarity = clarity;
            if (standard) {
                doc->m_pStandardColor->m_strName = name;
                doc->m_pStandardColor->m_fClarity = clarity;
            }
        };
        measure(QStringLiteral("W-STD"), true, 80.0f, 4.0f, 97.5f);
        measure(QStringLiteral("W-S1"), false, 70.0f, 5.0f, 96.0f);
        measure(QStringLiteral("W-S2"), false, 60.0f, 9.0f, 91.25f);
        mainView->RebuildResultList();
        ASSERT_EQ(doc->m_pStandard->m_strTestStandard, QStringLiteral("ASTM"));
        ASSERT_NEAR(doc->m_pStandard->m_fHaze[0], 8.0f, 1e-3f);
    }
    void TearDown() override
    {
        if (frame && doc) {
            LinkQuietly(false);
            frame->m_pView = &view;
            doc->SetViewServices(&view);
        }
        mainView.reset();
        instrument.reset();
        FrameTest::TearDown();
    }

    // The document's records, the standard first.
    std::vector<const CSourceColor*> Records() const
    {
        std::vector<const CSourceColor*> out{doc->m_pStandard};
        for (const CSourceColor* s : doc->m_listSamples)
            out.push_back(s);
        return out;
    }

    // The document set to ISO as 设置 > 测试标准 leaves it.
    void DocumentToIso()
    {
        doc->m_nHazeStandard = 1;
        doc->SyncRecordContext();
    }

    std::unique_ptr<ThGetFileDlg> NewDialog()
    {
        auto d = std::make_unique<ThGetFileDlg>();
        d->m_pDoc = doc.get();
        d->m_pView = mainView.get();
        d->m_pFrame = frame.get();
        return d;
    }

    QString file(const QString& name) const { return docs.path() + u'/' + name; }

    std::unique_ptr<FixedInstrument> instrument;
    std::unique_ptr<CKestrelView> mainView;
};

// The document's own files: .lus, .cpx, .csv (the result list) and .qtx,
// written by Save As's writers. Each holds the records as the document
// holds and shows them, byte for byte the file written before the document
// was set to ISO.
TEST_F(FilesAsShownTest, TheDocumentsFilesHoldItsRecordsAsShownAfterItsStandardChanged)
{
    const QStringList types{QStringLiteral("lus"), QStringLiteral("cpx"), QStringLiteral("csv"),
                            QStringLiteral("qtx")};
    std::map<QString, QByteArray> before;
    for (const QString& type : types) {
        const QString path = file(QStringLiteral("before.") + type);
        ASSERT_TRUE(doc->SaveToPath(path)) << type.toStdString();
        before[type] = readAll(path);
    }
    ASSERT_TRUE(before[QStringLiteral("csv")].contains("ASTM"));

    // What the document holds and its list shows stays as it was.
    std::vector<std::unique_ptr<CSourceColor>> held;
    for (const CSourceColor* r : Records()) {
        held.push_back(std::make_unique<CSourceColor>());
        QByteArray bytes;
        {
            CArchive ar(&bytes);
            const_cast<CSourceColor*>(r)->Serialize(ar);
        }
        CArchive in(bytes);
        held.back()->Serialize(in);
    }

    DocumentToIso();
    for (bool linkUp : {true, false}) {
        const char* where = linkUp ? "link up" : "link down";
        SCOPED_TRACE(where);
        Link(linkUp);
        for (const QString& type : types) {
            SCOPED_TRACE(type.toStdString());
            const QString path = file(QStringLiteral("after.") + type);
            ASSERT_TRUE(doc->SaveToPath(path));
            const QByteArray after = readAll(path);
            if (type == QStringLiteral("cpx"))
                EXPECT_EQ(withoutGuids(after), withoutGuids(before[type]));
            else
                EXPECT_EQ(after, before[type]);
        }
        // Read back, the archive holds the records as the document does.
        LusArchive::Contents c;
        ASSERT_TRUE(LusArchive::Parse(readAll(file(QStringLiteral("after.lus"))), &c));
        ASSERT_EQ(c.standards.size(), 1u);
        ASSERT_EQ(c.samples.size(), 2u);
        EXPECT_EQ(c.standards[0]->m_nSampleCount, 2);
        const auto records = Records();
        ExpectAsHeld(*c.standards[0], *records[0], where);
        for (size_t k = 0; k < 2; ++k)
            ExpectAsHeld(*c.samples[k], *records[k + 1], where);
        for (size_t k = 0; k < records.size(); ++k)
            ExpectAsHeld(*records[k], *held[k], "the document");
        for (int row = 0; row < mainView->ResultRowCount(); ++row)
            EXPECT_EQ(mainView->ResultCellText(row, 3), QStringLiteral("ASTM")) << row;
    }
}

// The record list's saves (.lus, a CSV per standard, the standard
// database) write the records as the list holds them, whatever the
// document's standard and the link's state.
TEST_F(FilesAsShownTest, TheRecordListsSavesHoldItsRecordsAsItHoldsThem)
{
    const QString source = file(QStringLiteral("source.lus"));
    ASSERT_TRUE(doc->SaveToPath(source));
    const QString db = file(QStringLiteral("lib.mdb"));
    {
        CStdRecordStore store;
        ASSERT_NO_FATAL_FAILURE(InstallStandardDatabase(home.path(), db, store));
    }

    // Written under ASTM: what the others are held to.
    auto d = NewDialog();
    ASSERT_TRUE(d->LoadArchiveFile(source));
    d->OnInitDialog();
    d->OnTimer(ThGetFileDlg::IDT_START_READER);
    d->FillStandardList();
    d->m_listStandards->setCurrentRow(0);
    QStringList written;
    ASSERT_TRUE(d->WriteRecordCsv(0, docs.path(), &written));
    ASSERT_EQ(written.size(), 1);
    const QByteArray csvBefore = readAll(written[0]);

    DocumentToIso();
    for (bool linkUp : {true, false}) {
        const char* where = linkUp ? "link up" : "link down";
        SCOPED_TRACE(where);
        Link(linkUp);

        const QString lus = file(QStringLiteral("list.lus"));
        QString error;
        ASSERT_TRUE(d->WriteArchive(lus, &error)) << error.toStdString();
        LusArchive::Contents c;
        ASSERT_TRUE(LusArchive::Parse(readAll(lus), &c));
        ASSERT_EQ(c.standards.size(), 1u);
        ASSERT_EQ(c.samples.size(), 2u);
        ExpectAsHeld(*c.standards[0], *d->m_arrStandards[0], where);
        for (size_t k = 0; k < 2; ++k)
            ExpectAsHeld(*c.samples[k], *d->m_arrSamples[k], where);

        written.clear();
        ASSERT_TRUE(d->WriteRecordCsv(0, docs.path(), &written));
        EXPECT_EQ(readAll(written[0]), csvBefore);

        // Every row into an empty database.
        QFile::remove(db);
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORVELA_BINARY_DIR "/resources/stddatabase.mdb"), db));
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        d->m_nLastSelection = -1;
        d->OnSelChangeStandards();
        d->m_listRecords->selectAll();
        prompts.calls.clear();
        d->OnSaveToStdDatabase();
        QProcess p;
        p.start(QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sqlite3,sys\n"
                                "for r in sqlite3.connect(sys.argv[1]).execute('SELECT name, TesttingStandard,"
                                " HazeValueA, HazeValueC, HazeValueD65, TotalTA, TotalTC, TotalTD65, Clarity"
                                " FROM database1 ORDER BY ID'):\n"
                                "    print('|'.join(str(v) for v in r))"),
                 db});
        ASSERT_TRUE(p.waitForFinished(-1));
        const QStringList rows = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        std::vector<const CSourceColor*> listed{d->m_arrStandards[0].get()};
        for (const auto& s : d->m_arrSamples)
            listed.push_back(s.get());
        ASSERT_EQ(rows.size(), qsizetype(listed.size())) << p.readAllStandardError().toStdString();
        for (size_t k = 0; k < listed.size(); ++k) {
            const CSourceColor& r = *listed[k];
            const QStringList cells = rows[qsizetype(k)].split(u'|');
            ASSERT_EQ(cells.size(), 9);
            EXPECT_EQ(cells[0], r.m_strName);
            EXPECT_EQ(cells[1], r.m_strTestStandard) << r.m_strName.toStdString();
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(cells[2 + i].toFloat(), r.m_fHaze[i]) << r.m_strName.toStdString() << " haze " << i;
                EXPECT_EQ(cells[5 + i].toFloat(), r.m_fTotalTrans[i]) << r.m_strName.toStdString() << " trans " << i;
            }
            EXPECT_EQ(cells[8].toFloat(), r.m_fClarity);
        }
    }
}

} // namespace
