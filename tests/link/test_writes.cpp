// Writes to the instrument against the simulator (new standards, fitting
// tables, aperture) and the standard entry dialogs.

#include "link_fixture.h"

#include "AuditLog.h"
#include "CaliberSetting.h"
#include "Settings.h"
#include "EnterTargetDlg.h"
#include "InstrumentRecord.h"
#include "KestrelDoc.h"
#include "NewStandDlg.h"
#include "SpectralEntryDlg.h"
#include "TargetDialogs.h"
#include "ThDataFit.h"
#include "XPBar.h"
#include "WriteStrings.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSignalSpy>
#include <QAction>
#include <QToolButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QValidator>

#include <cstring>

namespace linktest {
namespace {

using Fault = InstrumentSimulator::Fault;

// Fixture for instrument writes. QueueNewStandard fills the new-standard dialog and records the
// clock around its OK. ExpectHazeRecord then checks the stored bytes against that time window.
class WritesTest : public LinkTest
{
protected:
    // The new-standard dialog answers with these fields and OK.
    void QueueNewStandard(const QString& name, const QString& haze, const QString& trans)
    {
        // The lambda copies the three strings and captures this, so it can run after the caller
        // returns and still write okFrom and okTo.
        prompts.QueueModal([=, this](QDialog& d) {
            auto& dlg = static_cast<NewStandDlg&>(d);
            dlg.NameEdit()->setText(name);
            dlg.HazeEdit()->setText(haze);
            dlg.TransmittanceEdit()->setText(trans);
            okFrom = GetLocalTimestamp();
            dlg.OnClickedOk();
            okTo = GetLocalTimestamp();
            return dlg.result();
        });
    }
    // The record of a typed haze standard, stamped with the clock at its OK.
    void ExpectHazeRecord(const std::array<uint8_t, 256>& stored, const char* name, float haze, float trans) const
    {
        // The stamp is read from bytes 252–255 and bounded by the OK window. It is then copied
        // into the expected record, so it is the only value taken from the stored record itself.
        int32_t stamp = 0;
        std::memcpy(&stamp, stored.data() + 252, 4);
        EXPECT_GE(stamp, okFrom);
        EXPECT_LE(stamp, okTo);
        // Expected layout: byte 0 = 1 (used), byte 2 = 2, name from byte 4, byte 69 = 2, haze
        // float at 76, transmittance float at 80, stamp at 252. Every other byte is zero.
        std::array<uint8_t, 256> r{};
        r[0] = 1;
        r[2] = 2;
        std::memcpy(r.data() + 4, name, std::strlen(name));
        r[69] = 2;
        std::memcpy(r.data() + 76, &haze, 4);
        std::memcpy(r.data() + 80, &trans, 4);
        std::memcpy(r.data() + 252, &stamp, 4);
        EXPECT_EQ(stored, r);
    }
    // The white tile is passed as both spectra, so SCI and SCE match.
    std::unique_ptr<CColor> QueuedRecord(const QString& name)
    {
        const sim::Spectrum white = sim::WhiteTile();
        auto c = std::make_unique<CColor>(white.data(), white.data(), 0, 0, 4, nullptr, 0);
        c->m_strName = name;
        return c;
    }
    static QString SlotName(const std::array<uint8_t, 256>& slot)
    {
        return QString::fromLatin1(reinterpret_cast<const char*>(slot.data() + 4));
    }
    // Marks slot k used and writes the name from byte 4, in the same layout the simulator stores.
    void UseSlot(int k, const char* name)
    {
        instrument->standards[size_t(k)][0] = 1;
        std::memcpy(instrument->standards[size_t(k)].data() + 4, name, std::strlen(name));
    }
    // The clock just before and after the last OK of the new-standard dialog.
    int32_t okFrom = 0;
    int32_t okTo = 0;
};

TEST_F(WritesTest, ATypedStandardIsStoredByteForByteInFiveAcknowledgedBlocks)
{
    Connect(1284);
    QueueNewStandard(QStringLiteral("Haze std"), QStringLiteral("12.5"), QStringLiteral("88"));
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_NEW_STANDARD_TO_INSTRUMENT));
    ASSERT_TRUE(WaitFor([this] { return MessageCount(IDS_DOWNLOAD_DONE) == 1; }));
    // Five 0xBB 0x06 blocks per standard. Byte 4 of each of the last five frames is the block
    // index, 0 to 4.
    EXPECT_EQ(instrument->CountReceived(0xBB, 0x06), 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(instrument->received[instrument->received.size() - 5 + size_t(k)][4], k);
    ExpectHazeRecord(instrument->standards[0], "Haze std", 12.5f, 88.0f);
    EXPECT_EQ(instrument->incomingRecord[256], 0);
    // -1 means no block is awaited. It is checked after every ended transfer: done, clash, full
    // memory and lost acknowledgement.
    EXPECT_EQ(frame->Link().StdBlockPending(), -1);
    // The command path marks a single download. The queue in a later test sets this to false.
    EXPECT_TRUE(frame->m_bSingleStdDownload);
}

TEST_F(WritesTest, AClashOrAFullMemoryEndsTheTransferAtBlockZero)
{
    Connect(1284);
    UseSlot(0, "Taken");
    QueueNewStandard(QStringLiteral("Taken"), QStringLiteral("1"), QStringLiteral("2"));
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_NEW_STANDARD_TO_INSTRUMENT));
    // The clash answer to block zero ends the transfer, and the message shows MB_OK with an
    // exclamation icon.
    ASSERT_TRUE(WaitFor([this] { return MessageCount(IDS_NAME_CLASH) == 1; }));
    EXPECT_EQ(prompts.calls.back().type, MB_OK | MB_ICONEXCLAMATION);

    for (int k = 0; k < InstrumentSimulator::kStandardSlots; ++k)
        instrument->standards[size_t(k)][0] = 1;
    QueueNewStandard(QStringLiteral("Another"), QStringLiteral("1"), QStringLiteral("2"));
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_NEW_STANDARD_TO_INSTRUMENT));
    ASSERT_TRUE(WaitFor([this] { return MessageCount(IDS_MEMORY_FULL) == 1; }));
    // Two blocks in total: block zero of each attempt, and nothing after either answer.
    EXPECT_EQ(instrument->CountReceived(0xBB, 0x06), 2);
    EXPECT_EQ(frame->Link().StdBlockPending(), -1);

    // The rename dialog closed: nothing is sent.
    auto record = QueuedRecord(QStringLiteral("Closed"));
    // The rename dialog opens for the record. Closing it sends no block and leaves nothing
    // pending.
    frame->SendRenamedStandard(record.get());
    EXPECT_EQ(prompts.calls.back().dialogClass, QStringLiteral("Cuildstanarddlg"));
    EXPECT_EQ(frame->Link().StdBlockPending(), -1);
    EXPECT_EQ(instrument->CountReceived(0xBB, 0x06), 2);
}

TEST_F(WritesTest, ALostAcknowledgementEndsTheTransferWithAMessageAndALateOneStartsNothing)
{
    Connect(1284);
    // A short acknowledgement timeout, so the held block counts as lost after 150 ms.
    link->Timings().newStandard.ackMs = 150;
    instrument->InjectFaultFor(0xBB, 0x06, Fault::Hold);
    QueueNewStandard(QStringLiteral("Lost"), QStringLiteral("1"), QStringLiteral("2"));
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_NEW_STANDARD_TO_INSTRUMENT));
    ASSERT_TRUE(WaitFor([this] { return MessageCount(IDS_TRANSFER_FAILED) == 1; }));
    EXPECT_EQ(prompts.calls.back().type, MB_OK | MB_ICONERROR);
    EXPECT_EQ(frame->Link().StdBlockPending(), -1);
    // The acknowledgement arrives after all: nothing more is sent.
    instrument->Release();
    // An idle wait lets the late acknowledgement be handled. The count stays 1, so it started no
    // further block.
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(instrument->CountReceived(0xBB, 0x06), 1);
}

TEST_F(WritesTest, F6DuringATransferStartsNothingAndTheRecordStaysWhole)
{
    Connect(1281);
    // Calibrating and measuring a standard first means F6 would otherwise measure a sample.
    doc->m_nHazeStandard = 0;
    Calibrate();
    MeasureStandard(QStringLiteral("Std"));
    instrument->InjectFaultFor(0xBB, 0x06, Fault::Hold);
    QueueNewStandard(QStringLiteral("Mid"), QStringLiteral("3.25"), QStringLiteral("91"));
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_NEW_STANDARD_TO_INSTRUMENT));
    ASSERT_TRUE(WaitFor([this] { return instrument->CountReceived(0xBB, 0x06) == 1; }));
    // F6 while the acknowledgement is out: nothing starts.
    const int measures = instrument->CountReceived(0xBC, 0x02);
    const size_t names = prompts.calls.size();
    // The command is accepted but opens no name dialog and leaves the frame not busy while the
    // block is held.
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
    EXPECT_EQ(prompts.calls.size(), names) << "a name dialog was opened";
    EXPECT_FALSE(frame->IsBusy());
    instrument->Release();
    ASSERT_TRUE(WaitFor([this] { return MessageCount(IDS_DOWNLOAD_DONE) == 1; }));
    ExpectHazeRecord(instrument->standards[0], "Mid", 3.25f, 91.0f);
    // No 0xBC 0x02 measurement was sent while the transfer ran.
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x02), measures);
    // Once it is stored, F6 measures.
    MeasureSample(QStringLiteral("After"));
    EXPECT_EQ(doc->m_listSamples.size(), 1);
}

TEST_F(WritesTest, AQueueStoresEveryStandardAndAnswersClashesAndAFullMemory)
{
    Connect(1281);
    int ended = 0;
    std::vector<int> positions;
    // The progress hooks replace the dialog's bar. ended counts the end-of-queue calls; positions
    // collects the bar values in order.
    frame->m_fnStdDbEndProgress = [&] { ++ended; };
    frame->m_fnStdDbSetProgress = [&](int p) { positions.push_back(p); };
    // Not dereferenced by the link: only whether a dialog is open counts.
    frame->m_pStdDbDlg = reinterpret_cast<CStdDatabaseOperateDlg*>(frame.get());
    // Rebuilds the queue, rewinds the index to 0, marks it as a queue rather than a single
    // download, and starts the first record.
    const auto queue = [&](std::initializer_list<const char*> names) {
        frame->m_arrDownloadStandards.clear();
        for (const char* n : names)
            frame->m_arrDownloadStandards.push_back(QueuedRecord(QString::fromLatin1(n)));
        frame->m_nDbDownloadIndex = 0;
        frame->m_bSingleStdDownload = false;
        frame->SendNextNewStandard();
    };

    queue({"Q1", "Q2", "Q3"});
    ASSERT_TRUE(WaitFor([&] { return ended == 1; }));
    EXPECT_EQ(instrument->UsedStandards(), 3);
    // One bar step per stored record, with no step for position 0.
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 3}));
    // The spectrum rides as hundredths from byte 84.
    const sim::Spectrum white = sim::WhiteTile();
    for (int i = 0; i < 43; ++i) {
        const uint16_t w = uint16_t(instrument->standards[0][size_t(84 + 2 * i)]
                                    | instrument->standards[0][size_t(85 + 2 * i)] << 8);
        EXPECT_EQ(w, uint16_t(std::lround(white[size_t(i)] * 100.0f))) << i;
    }
    // A queue ends through the end hook, not with the single-download message.
    EXPECT_EQ(MessageCount(IDS_DOWNLOAD_DONE), 0);

    // A clash answered Yes: renamed and sent; answered No: skipped.
    for (auto& s : instrument->standards)
        s[0] = 0;
    UseSlot(0, "R2");
    UseSlot(1, "R3");
    QueueClashRename(prompts, QStringLiteral("R2"), QStringLiteral("R2 new"));
    prompts.QueueAnswer(IDNO);
    ended = 0;
    queue({"R1", "R2", "R3"});
    ASSERT_TRUE(WaitFor([&] { return ended == 1; }));
    std::vector<QString> names;
    for (const auto& s : instrument->standards)
        if (s[0] == 1)
            names.push_back(SlotName(s));
    // R2 (Yes, renamed) and R3 (No, skipped) clash with slots 0 and 1. R1 takes slot 2, and "R2
    // new" takes slot 3.
    EXPECT_EQ(names, (std::vector<QString>{"R2", "R3", "R1", "R2 new"}));
    // One clash message for each of R2 and R3.
    EXPECT_EQ(MessageCount(IDS_NAME_CLASH_RENAME), 2);

    // A full memory hides the bar and sends nothing more.
    for (auto& s : instrument->standards)
        s[0] = 1;
    ended = 0;
    const int before = instrument->CountReceived(0xBB, 0x06);
    queue({"F1", "F2"});
    ASSERT_TRUE(WaitFor([&] { return ended == 1; }));
    EXPECT_EQ(MessageCount(IDS_MEMORY_FULL), 1);
    // One more block: F1's block zero got the full answer, and F2 never started.
    EXPECT_EQ(instrument->CountReceived(0xBB, 0x06), before + 1);
    // The fake dialog pointer is cleared before the fixture tears the frame down.
    frame->m_pStdDbDlg = nullptr;
}

TEST(InstrumentRecordTest, TheNameIsCutToWholeCharacters)
{
    if (!AnsiCodecAvailable())
        GTEST_SKIP();
    // Twelve characters that need the ANSI code page, so they only encode where that codec exists.
    const QString twelve = QStringLiteral("一二三四五六七八九十百千");
    const InstrumentRecordBytes r = instrumentrecord::NewRecord(twelve, 0, 0);
    const QByteArray name(reinterpret_cast<const char*>(r.data() + 4), 18);
    // The name field is read as bytes 4–21. The first 16 bytes decode to exactly the first eight
    // characters, and bytes 16 and 17 stay zero, so no character is split.
    EXPECT_EQ(AnsiDecode(name.left(16)), twelve.left(8));
    EXPECT_EQ(name[16], 0);
    EXPECT_EQ(name[17], 0);
    // Seventeen ASCII bytes keep byte 21 at 0.
    EXPECT_EQ(instrumentrecord::NewRecord(QString(20, u'x'), 0, 0)[21], 0);
    // Twenty 'x' give 17 name bytes, at record bytes 4–20, followed by the zero at byte 21.
    EXPECT_EQ(instrumentrecord::NewRecord(QString(20, u'x'), 0, 0)[20], 'x');
}

// --- fitting tables ---------------------------------------------------------------------------

TEST_F(WritesTest, FittingTablesGoInFourSpacedPacketsAndUpdateTheDocument)
{
    Connect(1284);
    // Filled inside the modal lambda with the block the dialog should have sent. The packets are
    // compared with it after the dialog closes.
    FitTableBlock sent{};
    prompts.QueueModal([&](QDialog& d) {
        auto& dlg = static_cast<ThDataFit&>(d);
        // Row 1 has a measured and a target value; row 4 has only a target.
        dlg.m_listMeasuredEdits[1]->setText(QStringLiteral("10.5"));
        dlg.m_listTargetEdits[1]->setText(QStringLiteral("11"));
        dlg.m_listTargetEdits[4]->setText(QStringLiteral("7"));
        dlg.OnFit();
        EXPECT_TRUE(dlg.IsSending());
        EXPECT_FALSE(dlg.FitButton()->isEnabled());
        dlg.reject();   // held while sending
        EXPECT_TRUE(WaitFor([&] { return !dlg.IsSending(); }));
        EXPECT_TRUE(dlg.FitButton()->isEnabled());
        const std::vector<qint64>& times = dlg.PacketTimes();
        EXPECT_EQ(times.size(), 4u);
        // The dialog's packet times are 50,000,000 ns (50 ms) apart or more, measured at the
        // sending side.
        for (size_t k = 1; k < times.size(); ++k)
            EXPECT_GE(times[k] - times[k - 1], 50'000'000) << k;
        // The expected block holds two pairs, in row order: (10.5, 11) from row 1 and (0, 7) from
        // row 4, where the empty measured edit counts as 0.
        const float m[2] = {10.5f, 0.0f}, t[2] = {11.0f, 7.0f};
        sent = MakeFitTableBlock(2, m, t);

        // Clear, then a read shows empty edits.
        dlg.ClearTable();
        dlg.OnReadTable();
        EXPECT_TRUE(dlg.m_listMeasuredEdits[0]->text().isEmpty());
        return IDCANCEL;
    });
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_DATA_FITTING));
    // Four 0x21 table packets followed by one 0x22 packet, which comes from ClearTable.
    ASSERT_TRUE(WaitFor([this] { return instrument->fitPackets.size() == 5; }));
    for (int k = 0; k < 4; ++k) {
        const CommandFrame& f = instrument->fitPackets[size_t(k)].first;
        EXPECT_EQ(f[1], 0x21);
        // Packet k carries bytes 50k to 50k + 49 of the expected block from frame byte 4, and its
        // index at byte 3.
        EXPECT_EQ(f[3], k);
        EXPECT_EQ(std::memcmp(f.data() + 4, reinterpret_cast<const uint8_t*>(&sent) + 50 * k, 50), 0) << k;
        // In order at the instrument; the 50 ms gaps are checked where they
        // are kept (the pseudo-terminal may deliver an earlier packet late on a
        // busy machine, which shortens the gap seen at its end).
        if (k > 0) {
            EXPECT_LT(instrument->fitPackets[size_t(k - 1)].second, instrument->fitPackets[size_t(k)].second);
        }
    }
    EXPECT_EQ(instrument->fitPackets[4].first[1], 0x22);
    EXPECT_EQ(doc->m_calParams.m_nHazeCount, 2);
    EXPECT_EQ(doc->m_calParams.m_nHazeSet, 0);
    // The largest measured value of the two pairs: max(10.5, 0).
    EXPECT_FLOAT_EQ(doc->m_calParams.m_fHazeLargest, 10.5f);
    // The records' haze computation may have sorted the pairs since.
    const float* targets = doc->m_calParams.m_fHazeTarget;
    EXPECT_EQ(std::min(targets[0], targets[1]), 7.0f);
    EXPECT_EQ(std::max(targets[0], targets[1]), 11.0f);
    EXPECT_EQ(MessageCount(IDS_FIT_DONE), 1);
    // One message for the fit and one for the clear.
    EXPECT_EQ(MessageCount(IDS_CLEAR_DONE), 1);
}

TEST_F(WritesTest, FittingTableReadEmptyAndRefusedWrites)
{
    // The frame is created without Connect, so there is no port for the writes below.
    Create();
    doc->m_calParams.m_nTransSet = 1;
    doc->m_calParams.m_nTransCount = 2;
    doc->m_calParams.m_fTransMeasured[1] = 2.5f;
    doc->m_calParams.m_fTransTarget[1] = 3.0f;
    ThDataFit dlg(*frame);
    dlg.RadioTransmittance()->setChecked(true);
    dlg.OnReadTable();
    // The table is read from the document and shown with five decimals.
    EXPECT_EQ(dlg.m_listMeasuredEdits[1]->text(), QStringLiteral("2.50000"));
    EXPECT_EQ(dlg.m_listTargetEdits[1]->text(), QStringLiteral("3.00000"));
    EXPECT_TRUE(dlg.m_listMeasuredEdits[2]->text().isEmpty());

    // No pair: 372. No port: 371 and the document keeps its table.
    dlg.ClearEdits();
    dlg.OnFit();
    EXPECT_EQ(MessageCount(IDS_ENTER_DATA_FIRST), 1);
    // One measured value is enough to make a pair, so the fit proceeds to the missing port.
    dlg.m_listMeasuredEdits[0]->setText(QStringLiteral("-1"));
    dlg.OnFit();
    EXPECT_FALSE(dlg.IsSending());
    // The failed write leaves the dialog not sending.
    EXPECT_EQ(MessageCount(IDS_TRANSFER_FAILED), 1);
    dlg.ClearTable();
    // ClearTable fails the same way and gives the second message.
    EXPECT_EQ(MessageCount(IDS_TRANSFER_FAILED), 2);
    // Neither failed write changed the document's transmittance table.
    EXPECT_EQ(doc->m_calParams.m_nTransSet, 1);
    EXPECT_EQ(doc->m_calParams.m_nTransCount, 2);
}

// --- aperture --------------------------------------------------------------------------------

TEST_F(WritesTest, ApertureChangesVoidTheCalibrationsAndAskForTheInstrumentInformation)
{
    Create();
    QSignalSpy shown(frame.get(), &CMainFrame::WM_SHOW_INSTRUMENT_INFO);
    // stored is the document's aperture before the dialog opens, and want is the value expected
    // after OK. changed says whether the calibration is voided and the information flag set.
    struct Case { int stored; bool linkUp; bool choose7; int want; bool changed; };
    const Case cases[] = {
        {1, false, true, 1, false},    // OK without a change
        {0, false, true, 1, true},     // change without a link: no message now
        {5, false, false, 0, true},    // any other value opens on 21 mm
        {0, true, true, 1, true},      // change on a live link
    };
    for (const Case& c : cases) {
        doc->m_nHazeCaliber = c.stored;
        // Sets the white calibration as done before each case, so a 0 afterwards shows that the
        // change voided it.
        frame->Link().TakeCalibrationResults(1, 1);
        frame->m_bShowInstrumentInfo = false;
        if (c.linkUp)
            LinkQuietly(true);
        shown.clear();
        CaliberSetting dlg(*doc, *frame);
        EXPECT_EQ(dlg.Radio7mm()->isChecked(), c.stored == 1);
        EXPECT_EQ(dlg.Radio21mm()->isChecked(), c.stored != 1);
        (c.choose7 ? dlg.Radio7mm() : dlg.Radio21mm())->setChecked(true);
        dlg.OnClickedOk();
        EXPECT_EQ(dlg.result(), IDOK);
        EXPECT_EQ(doc->m_nHazeCaliber, c.want);
        // Only a changed aperture resets the white calibration.
        EXPECT_EQ(frame->Link().WhiteCalDone(), c.changed ? 0 : 1) << c.stored;
        EXPECT_EQ(frame->m_bShowInstrumentInfo, c.changed);
        // The signal fires only for a change while the link is up, which is the fourth case.
        EXPECT_EQ(shown.count(), c.changed && c.linkUp ? 1 : 0) << c.stored;
    }
    // The posted message brings up the instrument information.
    QCoreApplication::processEvents();
    // The signal queued in the last case runs after processEvents and opens the instrument dialog.
    ASSERT_FALSE(prompts.calls.empty());
    EXPECT_EQ(prompts.calls.back().dialogClass, QStringLiteral("CInstrumentDlg"));
    QFile ini(path(QStringLiteral("setup.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The last case stored 1, and it is written to setup.ini.
    EXPECT_TRUE(ini.readAll().contains("hazeCaliber=1"));
}

// --- manual entry ----------------------------------------------------------------------------

TEST_F(WritesTest, ManualEntryBuildsTheStandardOfEachLayout)
{
    Create();
    doc->m_nModelCode = 1282;
    struct Case {
        int item;      // combo item
        int mode;      // test mode radio
        QString value0;
        int dataType;
    };
    // Combo items 0 to 3 give data types 3, 1, 2 and 0.
    const Case cases[] = {
        {0, 0, QStringLiteral("12.5"), 3},
        {1, 1, QStringLiteral("50"), 1},   // L*a*b* in SCE mode: the shown values are SCE
        {2, 2, QStringLiteral("20"), 2},
        {3, 2, QStringLiteral("40"), 0},
    };
    // One sample exists before the loop. The final count shows that manual entry adds none.
    doc->AddHazeSample(1.0f, 2.0f, 0);
    for (const Case& c : cases) {
        prompts.QueueModal([&](QDialog& d) {
            auto& dlg = static_cast<CEnterTargetDlg&>(d);
            dlg.NameEdit()->setText(QStringLiteral("Typed"));
            dlg.DataTypeCombo()->setCurrentIndex(c.item);
            dlg.Radio(c.mode)->click();
            if (c.dataType != 3) {
                EXPECT_TRUE(dlg.TestModeGroup()->isVisibleTo(&dlg));
            }
            dlg.ValueEdit(0)->setText(c.value0);
            // Edit 3 is read for the L*a*b* case, where it lands in m_fSci[0] as 7.
            dlg.ValueEdit(3)->setText(QStringLiteral("7"));
            for (int i = 0; i < CEnterTargetDlg::kCells; ++i) {
                dlg.Cell(0, i)->setText(c.value0);
                dlg.Cell(1, i)->setText(QStringLiteral("60"));
            }
            EXPECT_EQ(dlg.Grid(0)->isVisibleTo(&dlg), c.dataType == 0);
            // The second grid is shown only for the spectral layout in mode 2, which is where
            // m_fSce[42] gets 60.
            EXPECT_EQ(dlg.Grid(1)->isVisibleTo(&dlg), c.dataType == 0 && c.mode == 2);
            return dlg.OnOK() ? IDOK : IDCANCEL;
        });
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MANUAL_STANDARD));
        ASSERT_NE(doc->m_pStandard, nullptr);
        const CSourceColor& s = *doc->m_pStandard;
        EXPECT_EQ(s.m_strName, QStringLiteral("Typed"));
        EXPECT_EQ(s.m_dataType, c.dataType);
        switch (c.dataType) {
        case 3: EXPECT_FLOAT_EQ(s.m_fHaze[1], 12.5f); break;
        case 1:
            EXPECT_FLOAT_EQ(s.m_fSce[0], 50.0f);
            EXPECT_FLOAT_EQ(s.m_fSci[0], 7.0f);
            break;
        case 2: EXPECT_FLOAT_EQ(s.m_fSci[0], 20.0f); break;
        case 0:
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(s.m_fSci[i], 0.0f);
            // The grid fills from index 4: indices 0–3 stay 0 and index 4 gets 40.
            EXPECT_FLOAT_EQ(s.m_fSci[4], 40.0f);
            EXPECT_FLOAT_EQ(s.m_fSce[42], 60.0f);
            break;
        }
        EXPECT_EQ(doc->m_pStandardColor, doc->m_pCurrentColor);
    }
    EXPECT_EQ(doc->m_listSamples.size(), 1);
    // At least one view rebuild per entered standard.
    EXPECT_EQ(view.rebuilds >= 4, true);
}

TEST_F(WritesTest, ManualEntryChecksTheHazeAndRemembersTheEntry)
{
    Create();
    doc->m_nModelCode = 1286;
    {
        // With this model code only the haze layout is offered: one combo item, the label H:, and
        // edit 2 hidden.
        CEnterTargetDlg dlg(1286);
        EXPECT_EQ(dlg.DataTypeCombo()->count(), 1);
        EXPECT_TRUE(dlg.NameEdit()->text().isEmpty());
        EXPECT_EQ(dlg.ValueLabel(0)->text(), QStringLiteral("H:"));
        EXPECT_FALSE(dlg.ValueEdit(2)->isVisibleTo(&dlg));
        EXPECT_EQ(dlg.NameEdit()->maxLength(), 30);
        // Values just outside 0–100 are rejected, each with its own message.
        for (const char* bad : {"-0.01", "100.01"}) {
            dlg.ValueEdit(0)->setText(QString::fromLatin1(bad));
            EXPECT_FALSE(dlg.OnOK()) << bad;
        }
        EXPECT_EQ(MessageCount(IDS_HAZE_RANGE), 2);
        // Both ends of the range are accepted even with an empty name.
        for (const char* good : {"0", "100"}) {
            dlg.ValueEdit(0)->setText(QString::fromLatin1(good));
            dlg.NameEdit()->clear();
            EXPECT_TRUE(dlg.OnOK()) << good;
        }
    }
    const QString file = CEnterTargetDlg::RememberedEntryPath();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // 356 bytes: a 4-byte header, two int32 at 4, eight floats at 12, and 78 floats at 44 (44 + 78
    // × 4 = 356).
    EXPECT_EQ(f.size(), 356);
    f.close();
    // The layout as another reader sees it.
    QProcess py;
    py.start(QStringLiteral("python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import struct,sys;b=open(sys.argv[1],'rb').read();"
                             "assert b[:4]==b'\\xff\\xfe\\xff\\x00';"
                             "m,t=struct.unpack_from('<ii',b,4);v=struct.unpack_from('<8f',b,12);"
                             "s=struct.unpack_from('<78f',b,44);print(m,t,v[0],len(b))"),
              file});
    ASSERT_TRUE(py.waitForFinished(-1));
    // The output is compared only when python3 ran and exited normally, so a machine without it
    // does not fail the test.
    if (py.exitStatus() == QProcess::NormalExit && py.error() == QProcess::UnknownError) {
        // The expected output reads 0 for m, 3 for t and 100.0 for the first value, from the last
        // OK above.
        EXPECT_EQ(QString::fromLatin1(py.readAllStandardOutput()).trimmed(), QStringLiteral("0 3 100.0 356"));
    }

    // Opened again: the values come back, the data type does not.
    doc->m_nModelCode = 1282;
    CEnterTargetDlg again(1282);
    // The remembered value comes back with two decimals.
    EXPECT_EQ(again.ValueEdit(0)->text(), QStringLiteral("100.00"));
    EXPECT_EQ(again.DataTypeCombo()->currentIndex(), 0);
    // Item 0 gives data type 3, as in the layout test, so the remembered type 3 is not restored
    // through the combo.
    EXPECT_EQ(again.m_nDataType, 3);
}

TEST_F(WritesTest, ManualEntryWritesItsAuditLines)
{
    Create();
    // Cancelled at once, so no standard is set, but the open, cancel and close lines are still
    // written.
    prompts.QueueModal([](QDialog&) { return IDCANCEL; });
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MANUAL_STANDARD));
    EXPECT_EQ(doc->m_pStandard, nullptr);
    QFile log(GetLogFolder() + u'/' + GetLogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QStringList lines;
    for (const QString& line : AnsiDecode(log.readAll()).split(u'\n', Qt::SkipEmptyParts))
        lines.append(line.trimmed());
    ASSERT_GE(lines.size(), 3);
    // Each audit line ends with the resource text followed by '%'.
    const auto is = [](const QString& line, unsigned id) { return line.endsWith(LoadResString(id) + u'%'); };
    EXPECT_TRUE(is(lines[lines.size() - 3], IDS_LOG_MANUAL_OPEN));
    EXPECT_TRUE(is(lines[lines.size() - 2], IDS_LOG_MANUAL_CANCEL));
    EXPECT_TRUE(is(lines.last(), IDS_LOG_MANUAL_CLOSE));
}

// --- spectral entry ----------------------------------------------------------------------------

TEST_F(WritesTest, SpectralEntryNamesValuesAndTheOpenEditor)
{
    Create();
    CColor source(sim::RedSample().data(), sim::RedSample().data(), 0, 0, 4, nullptr, 0);
    source.m_strName = QStringLiteral("Red");
    Cuildstanarddlg dlg;
    dlg.m_pSource = &source;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.NameEdit()->text(), QStringLiteral("Red"));
    // Values are listed with six decimals; row 0 is labelled 360nm.
    EXPECT_EQ(dlg.List()->item(5, 1)->text(), QString::number(source.m_fSci[5], 'f', 6));
    EXPECT_EQ(dlg.List()->item(0, 0)->text(), QStringLiteral("360nm"));
    EXPECT_FALSE(dlg.RadioSci()->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.RadioSce()->isVisibleTo(&dlg));

    // 13 characters are refused and leave the result at 0; 12 are accepted below.
    dlg.NameEdit()->setText(QString(13, u'n'));
    dlg.OnConfirm();
    EXPECT_EQ(MessageCount(IDS_NAME_TOO_LONG), 1);
    EXPECT_EQ(dlg.result(), 0);

    // A value still in the editor is taken.
    dlg.List()->editItem(dlg.List()->item(7, 1));
    ASSERT_NE(dlg.List()->OpenEditor(), nullptr);
    QLineEdit* editor = dlg.List()->OpenEditor();
    editor->setText(QStringLiteral("55.5"));
    QString twoPoints = QStringLiteral("1.2.3");
    int pos = 0;
    // The editor's validator refuses a second decimal point.
    EXPECT_EQ(editor->validator()->validate(twoPoints, pos), QValidator::Invalid);
    // Text that does not parse becomes 0.
    dlg.List()->item(8, 1)->setText(QStringLiteral("abc"));
    dlg.NameEdit()->setText(QString(12, u'n'));
    dlg.OnConfirm();
    EXPECT_EQ(dlg.result(), Cuildstanarddlg::IDC_CONFIRM);
    EXPECT_FLOAT_EQ(dlg.m_fValues[7], 55.5f);
    EXPECT_FLOAT_EQ(dlg.m_fValues[8], 0.0f);
    // An untouched row comes back as its six-decimal text parsed again, not as the exact source
    // float.
    EXPECT_FLOAT_EQ(dlg.m_fValues[6], float(SettingsTextToDouble(QString::number(source.m_fSci[6], 'f', 6))));

    CBuildEmptyWhite white;
    // The empty-white dialog has a fixed, read-only name and confirms with all values zero.
    EXPECT_EQ(white.NameEdit()->text(), QStringLiteral("EmptyWhite"));
    EXPECT_TRUE(white.NameEdit()->isReadOnly());
    white.OnConfirm();
    EXPECT_EQ(white.result(), CBuildEmptyWhite::IDC_CONFIRM);
    for (float v : white.m_fValues)
        EXPECT_EQ(v, 0.0f);
}

} // namespace
} // namespace linktest

namespace linktest {
namespace {

TEST_F(WritesTest, StandardTypeDialogsStoreTheirChoicesInTheFrame)
{
    Create();
    frame->m_nTargetSelection = 1;
    CTargetSelect select(*frame);
    // Constructing the dialog resets the selection to 0, and reflectance is checked.
    EXPECT_EQ(frame->m_nTargetSelection, 0);
    EXPECT_TRUE(select.RadioReflectance()->isChecked());
    select.RadioValues()->click();
    EXPECT_EQ(frame->m_nTargetSelection, 0 + 1);

    {
        // Named: the edit shows "Target"; L*a*b* relabels the rows.
        CNEW_COLOR_LAB_XYZ dlg(*frame);
        EXPECT_TRUE(dlg.NameEdit()->isVisibleTo(&dlg));
        EXPECT_EQ(dlg.NameEdit()->text(), QStringLiteral("Target"));
        dlg.RadioLab()->click();
        EXPECT_EQ(dlg.ValueLabel(0)->text(), QStringLiteral("L*:"));
        dlg.ValueEdit(0)->setText(QStringLiteral("52.5"));
        // "abc" gives 0 and "-3x" gives -3, so parsing keeps a leading number.
        dlg.ValueEdit(1)->setText(QStringLiteral("abc"));
        dlg.ValueEdit(2)->setText(QStringLiteral("-3x"));
        dlg.OnOK();
        EXPECT_EQ(frame->m_nNewStandardType, 1);
        EXPECT_FLOAT_EQ(frame->m_fNewStandardValues[0], 52.5f);
        EXPECT_FLOAT_EQ(frame->m_fNewStandardValues[1], 0.0f);
        EXPECT_FLOAT_EQ(frame->m_fNewStandardValues[2], -3.0f);
        EXPECT_EQ(frame->m_strNewStandardName, QStringLiteral("Target"));
    }
    // With selection 0, the name edit is hidden, the XYZ labels show, the type is 2 and the name
    // stays empty.
    frame->m_nTargetSelection = 0;
    CNEW_COLOR_LAB_XYZ hidden(*frame);
    EXPECT_FALSE(hidden.NameEdit()->isVisibleTo(&hidden));
    EXPECT_EQ(hidden.ValueLabel(0)->text(), QStringLiteral("X:"));
    hidden.OnOK();
    EXPECT_EQ(frame->m_nNewStandardType, 2);
    EXPECT_TRUE(frame->m_strNewStandardName.isEmpty());
}

TEST_F(WritesTest, TheToolbarFramesOnlyTheHotButtonUnderTheCursor)
{
    QWidget host;
    CXPBar bar(&host);
    QAction* first = bar.addAction(QStringLiteral("One"));
    bar.addAction(QStringLiteral("Two"));
    host.resize(300, 60);
    bar.resize(300, 40);
    host.show();
    // HotButton maps a global point to the tool button under it.
    QWidget* button = bar.widgetForAction(first);
    ASSERT_NE(button, nullptr);
    const QPoint inside = button->mapToGlobal(button->rect().center());
    EXPECT_EQ(static_cast<QWidget*>(bar.HotButton(inside)), button);
    EXPECT_EQ(bar.HotButton(bar.mapToGlobal(QPoint(-5, -5))), nullptr);
    first->setEnabled(false);
    // A disabled action's button is no longer hot, even with the cursor on it.
    EXPECT_EQ(bar.HotButton(inside), nullptr);
    // The bar's button text is pure blue.
    EXPECT_EQ(bar.palette().color(QPalette::ButtonText), QColor(0, 0, 255));
}

} // namespace
} // namespace linktest
