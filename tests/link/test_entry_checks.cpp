// What is typed into the dialogs that store a standard or a fitting table:
// an entry that cannot be taken is refused with a message, the dialog stays
// open and nothing reaches the instrument or the document.

#include "link_fixture.h"

#include "AuditLog.h"
#include "EnterTargetDlg.h"
#include "KestrelDoc.h"
#include "LinkStrings.h"
#include "NewStandDlg.h"
#include "ThDataFit.h"
#include "WriteStrings.h"

#include <QLineEdit>

#include <cstring>

namespace linktest {
namespace {

// Builds the message expected for a transmittance that parses but is too large for a float, with
// the typed text put into the resource string's placeholder. For "1e99" the expected message
// therefore repeats "1e99" exactly as entered.
QString TransBeyondFloat(const char* text)
{
    return LoadResString(IDS_TRANS_BEYOND_FLOAT).arg(QString::fromUtf8(text));
}

class EntryChecksTest : public LinkTest
{
protected:
    // Returns the newest message the prompts recorded, or an empty string if none was shown. A
    // case that raised no message then fails its comparison instead of reading from an empty
    // vector.
    QString LastMessage() const
    {
        const std::vector<QString> texts = prompts.MessageTexts();
        return texts.empty() ? QString() : texts.back();
    }
};

TEST_F(EntryChecksTest, NewStandardToTheInstrumentSendsOnlyWhatARecordCanHold)
{
    Connect(1284);
    struct Case {
        const char* name;
        const char* haze;
        const char* trans;
        QString message;
    };
    // Each refused case changes one field of the good entry "N", "12.5", "88", so the expected
    // message shows which check caught it. A name of blanks counts as no name, and "10,5" is
    // refused because a comma is not taken as a decimal point.
    const Case refused[] = {
        {"", "12.5", "88", LoadResString(IDS_ENTER_NAME)},
        {"   ", "12.5", "88", LoadResString(IDS_ENTER_NAME)},
        {"N", "abc", "88", LoadResString(IDS_HAZE_RANGE)},
        {"N", "", "88", LoadResString(IDS_HAZE_RANGE)},
        {"N", "12.5x", "88", LoadResString(IDS_HAZE_RANGE)},
        {"N", "10,5", "88", LoadResString(IDS_HAZE_RANGE)},
        {"N", "nan", "88", LoadResString(IDS_HAZE_RANGE)},
        {"N", "-0.01", "88", LoadResString(IDS_HAZE_RANGE)},
        {"N", "100.01", "88", LoadResString(IDS_HAZE_RANGE)},
        {"N", "12.5", "-20", LoadResString(IDS_TRANS_RANGE)},
        {"N", "12.5", "abc", LoadResString(IDS_TRANS_RANGE)},
        {"N", "12.5", "", LoadResString(IDS_TRANS_RANGE)},
        {"N", "12.5", "inf", LoadResString(IDS_TRANS_RANGE)},
        {"N", "12.5", "1e99", TransBeyondFloat("1e99")},
    };
    for (const Case& c : refused) {
        // The three texts are joined with "|" so that a failure names its case, even one with an
        // empty field.
        SCOPED_TRACE(std::string(c.name) + "|" + c.haze + "|" + c.trans);
        bool stayedOpen = false;
        // The handler captures c and stayedOpen by reference, and the checks after ExecuteCommand
        // read them, so it must have run by then.
        prompts.QueueModal([&](QDialog& d) {
            auto& dlg = static_cast<NewStandDlg&>(d);
            dlg.NameEdit()->setText(QString::fromUtf8(c.name));
            dlg.HazeEdit()->setText(QString::fromUtf8(c.haze));
            dlg.TransmittanceEdit()->setText(QString::fromUtf8(c.trans));
            dlg.accept();   // OK, as the button gives it
            // If the result is still 0 after accept, the dialog's own checks kept it from closing.
            stayedOpen = dlg.result() == 0;
            // Taken: the frame goes on; refused: the user then cancels.
            return dlg.result() == IDOK ? IDOK : IDCANCEL;
        });
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_NEW_STANDARD_TO_INSTRUMENT));
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(LastMessage(), c.message);
    }
    // After all fourteen refusals, no standard block is pending for the instrument.
    EXPECT_EQ(frame->Link().StdBlockPending(), -1);

    // Then one that is taken: haze 0 is the end of its range, and a
    // transmittance above 100 is taken; the name is cut to 17 bytes between
    // characters.
    int32_t okFrom = 0, okTo = 0;
    // Reading the clock just before and just after accept brackets the moment the standard is
    // stamped.
    prompts.QueueModal([&okFrom, &okTo](QDialog& d) {
        auto& dlg = static_cast<NewStandDlg&>(d);
        dlg.NameEdit()->setText(QStringLiteral("标样标样标样标样标样"));
        // The blanks around " 0 " are tolerated, and 0 is the lowest haze taken.
        dlg.HazeEdit()->setText(QStringLiteral(" 0 "));
        dlg.TransmittanceEdit()->setText(QStringLiteral("100.5"));
        okFrom = GetLocalTimestamp();
        dlg.accept();
        okTo = GetLocalTimestamp();
        return dlg.result();
    });
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_NEW_STANDARD_TO_INSTRUMENT));
    // Waits for the one download-done message before reading the simulator's log and slots.
    ASSERT_TRUE(WaitFor([this] { return MessageCount(IDS_DOWNLOAD_DONE) == 1; }));
    // The simulator's log holds the five blocks of that one standard only.
    EXPECT_EQ(instrument->CountReceived(0xBB, 0x06), 5);
    // The expected 256-byte slot is zero except for the bytes set below, so one comparison covers
    // the whole block.
    std::array<uint8_t, 256> expected{};
    expected[0] = 1;
    expected[2] = 2;
    const uint8_t name[16] = {0xB1, 0xEA, 0xD1, 0xF9, 0xB1, 0xEA, 0xD1, 0xF9,
                              0xB1, 0xEA, 0xD1, 0xF9, 0xB1, 0xEA, 0xD1, 0xF9};
    std::memcpy(expected.data() + 4, name, sizeof name);
    expected[69] = 2;
    const float haze = 0.0f, trans = 100.5f;
    // Haze and transmittance go in as raw floats at offsets 76 and 80, copied byte for byte as
    // memcpy gives them.
    std::memcpy(expected.data() + 76, &haze, 4);
    std::memcpy(expected.data() + 80, &trans, 4);
    // Stamped with the clock at OK.
    int32_t stamp = 0;
    // The stamp cannot be known in advance, so it is read back from offset 252, checked against
    // the bracket, then copied into the expected block.
    std::memcpy(&stamp, instrument->standards[0].data() + 252, 4);
    EXPECT_GE(stamp, okFrom);
    EXPECT_LE(stamp, okTo);
    std::memcpy(expected.data() + 252, &stamp, 4);
    EXPECT_EQ(instrument->standards[0], expected);
    // Every slot after the first still has a zero first byte, so the instrument received only this
    // one standard.
    for (int k = 1; k < InstrumentSimulator::kStandardSlots; ++k)
        EXPECT_EQ(instrument->standards[size_t(k)][0], 0) << k;
}

TEST_F(EntryChecksTest, FittingSendsNoTableWithACellThatIsNoNumber)
{
    Connect(1284);
    const QString measuredHead = LoadResString(IDS_FIT_MEASURED), targetHead = LoadResString(IDS_FIT_TARGET);
    // All refused tables are tried within one opening of the dialog, which stays open after each
    // refusal.
    prompts.QueueModal([&](QDialog& d) {
        auto& dlg = static_cast<ThDataFit&>(d);
        // Row 3 of either column holds the text; row 1 is a good pair.
        const struct { const char* text; bool target; } refused[] = {
            {"abc", false}, {"10,5", true}, {"1e99", false}, {"inf", true}, {"nan", false},
            {"1.2.3", true}, {"0x10", false}, {"5 x", true}, {"-", false}};
        for (const auto& c : refused) {
            SCOPED_TRACE(c.text);
            dlg.ClearEdits();
            dlg.m_listMeasuredEdits[0]->setText(QStringLiteral("1"));
            dlg.m_listTargetEdits[0]->setText(QStringLiteral("2"));
            (c.target ? dlg.m_listMeasuredEdits : dlg.m_listTargetEdits)[2]->setText(QStringLiteral("3"));
            (c.target ? dlg.m_listTargetEdits : dlg.m_listMeasuredEdits)[2]->setText(QString::fromUtf8(c.text));
            dlg.OnFit();
            EXPECT_FALSE(dlg.IsSending());
            EXPECT_EQ(LastMessage(), LoadResString(IDS_FIT_NOT_A_NUMBER)
                                         .arg(3)
                                         .arg(c.target ? targetHead : measuredHead, QString::fromUtf8(c.text)));
        }
        // No fit-done message follows the nine refusals.
        EXPECT_EQ(MessageCount(IDS_FIT_DONE), 0);

        // Then a table that is taken: an empty cell of a half-filled row is
        // 0, negative values and blanks around a number are fine.
        dlg.ClearEdits();
        // Only rows 2 and 5 are filled. The sent table holds just those two rows: measured {-1.5,
        // 2}, and target {0, 30}, because row 2's empty target becomes 0 and "3e1" becomes 30.
        dlg.m_listMeasuredEdits[1]->setText(QStringLiteral("-1.5"));
        dlg.m_listMeasuredEdits[4]->setText(QStringLiteral(" 2 "));
        dlg.m_listTargetEdits[4]->setText(QStringLiteral("3e1"));
        dlg.OnFit();
        // The handler waits for sending to finish before it cancels the dialog.
        EXPECT_TRUE(WaitFor([&] { return !dlg.IsSending(); }));
        return IDCANCEL;
    });
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_DATA_FITTING));
    // It first waits for at least four packets, then asserts exactly four, so any extra packet is
    // caught.
    ASSERT_TRUE(WaitFor([this] { return instrument->fitPackets.size() >= 4; }));
    // The simulator's log holds the four packets of that table only.
    ASSERT_EQ(instrument->fitPackets.size(), 4u);
    const float m[2] = {-1.5f, 2.0f}, t[2] = {0.0f, 30.0f};
    const FitTableBlock sent = MakeFitTableBlock(2, m, t);
    // Packet k carries 50 bytes of the block starting at its byte 4, namely block bytes 50k to
    // 50k+49. Packet 3, for example, holds bytes 150 to 199.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(std::memcmp(instrument->fitPackets[size_t(k)].first.data() + 4,
                              reinterpret_cast<const uint8_t*>(&sent) + 50 * k, 50),
                  0)
            << k;
    EXPECT_EQ(MessageCount(IDS_FIT_DONE), 1);
    // The document's haze count matches the two rows sent.
    EXPECT_EQ(doc->m_calParams.m_nHazeCount, 2);
}

TEST_F(EntryChecksTest, ManualStandardRefusesAHazeOrTransmittanceThatIsNoNumber)
{
    // Only Create is called, so no instrument is linked; the manual standard is entered into the
    // document alone.
    Create();
    doc->m_nModelCode = 1286;
    // Unlike the instrument's dialog, this one refuses a negative transmittance such as "-0.01",
    // and "1e99" as a haze gives the haze range message.
    const struct { const char* haze; const char* trans; QString message; } refused[] = {
        {"abc", "88", LoadResString(IDS_HAZE_RANGE)},
        {"", "88", LoadResString(IDS_HAZE_RANGE)},
        {"1e99", "88", LoadResString(IDS_HAZE_RANGE)},
        {"12,5", "88", LoadResString(IDS_HAZE_RANGE)},
        {"100.01", "88", LoadResString(IDS_HAZE_RANGE)},
        {"12.5", "-20", LoadResString(IDS_TRANS_RANGE)},
        {"12.5", "-0.01", LoadResString(IDS_TRANS_RANGE)},
        {"12.5", "abc", LoadResString(IDS_TRANS_RANGE)},
        {"12.5", " 12,5 ", LoadResString(IDS_TRANS_RANGE)},
        {"12.5", "", LoadResString(IDS_TRANS_RANGE)},
        {"12.5", "1e99", TransBeyondFloat("1e99")},
        {"12.5", "-1e39", TransBeyondFloat("-1e39")}};
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.haze) + "|" + c.trans);
        bool stayedOpen = false;
        prompts.QueueModal([&](QDialog& d) {
            auto& dlg = static_cast<CEnterTargetDlg&>(d);
            dlg.ValueEdit(0)->setText(QString::fromUtf8(c.haze));
            dlg.ValueEdit(1)->setText(QString::fromUtf8(c.trans));
            dlg.accept();
            stayedOpen = dlg.result() == 0;
            return dlg.result() == IDOK ? IDOK : IDCANCEL;
        });
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MANUAL_STANDARD));
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(LastMessage(), c.message);
        // After each refusal, the document still has no standard.
        EXPECT_EQ(doc->m_pStandard, nullptr);
    }

    // An empty name is taken, and so is a transmittance of 100 or above.
    for (const float trans : {100.0f, 150.0f}) {
        prompts.QueueModal([trans](QDialog& d) {
            auto& dlg = static_cast<CEnterTargetDlg&>(d);
            dlg.NameEdit()->clear();
            dlg.ValueEdit(0)->setText(QStringLiteral("12.5"));
            // QString::number turns 100 and 150 into "100" and "150", so both ends of the accepted
            // range are typed as plain integers.
            dlg.ValueEdit(1)->setText(QString::number(trans));
            dlg.accept();
            return dlg.result();
        });
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MANUAL_STANDARD));
        ASSERT_NE(doc->m_pStandard, nullptr);
        EXPECT_TRUE(doc->m_pStandard->m_strName.isEmpty());
        // Index 2 of the haze and total-transmittance arrays receives the entered values.
        EXPECT_FLOAT_EQ(doc->m_pStandard->m_fHaze[2], 12.5f);
        EXPECT_FLOAT_EQ(doc->m_pStandard->m_fTotalTrans[2], trans);
    }
}

} // namespace
} // namespace linktest
