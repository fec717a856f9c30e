// Every reply belongs to the request that asked for it. Against an
// instrument that answers in order, as a real one does, but late, partly or
// not at all: one press files at most one reading, and what it files is the
// reading the instrument took for the request still awaited, both spectra
// value by value; a reply to a request superseded by its resend, given up,
// cancelled or lost with the link is dropped; a calibration takes effect
// only whole, and one that failed says so and leaves the one before in
// force (the same reading gives the same haze and transmittance as before).

#include "reading_fixture.h"

#include "CalibrationDlg.h"
#include "GetDataAvg.h"
#include "HazeDlg.h"
#include "InstrumentStrings.h"

#include <QFile>
#include <QPushButton>

namespace linktest {
namespace {

using Fault = InstrumentSimulator::Fault;

// What a reading gives once filed: haze and transmittance (A, C, D65) and
// the reference spectra of the calibration it was computed with.
struct Filed {
    std::array<float, 3> haze{}, trans{};
    std::array<float, 43> refFirst{}, refSecond{};
    bool operator==(const Filed&) const = default;
    friend void PrintTo(const Filed& f, std::ostream* os)
    {
        *os << "haze " << ::testing::PrintToString(f.haze) << ", transmittance " << ::testing::PrintToString(f.trans)
            << ", references at 550 nm " << f.refFirst[19] << " and " << f.refSecond[19];
    }
};

class LinkRequestTest : public ReadingTest
{
protected:
    // The reading taken by the newest request of a command (-1 none).
    int LastTaken(uint8_t family, uint8_t command) const
    {
        for (auto it = instrument->taken.rbegin(); it != instrument->taken.rend(); ++it)
            if (it->request[0] == family && it->request[1] == command)
                return it->reading;
        return -1;
    }
    // A haze-only record holds BD reading n: haze and total transmittance
    // from the calibration pair (T1, T3) and the reading (T2, T4).
    void ExpectHazeReading(const CSourceColor* r, int n) const
    {
        ASSERT_NE(r, nullptr);
        ASSERT_GE(n, 0);
        const auto& [T2, T4] = instrument->bdReadings[size_t(n) % instrument->bdReadings.size()];
        const float T1 = instrument->bdCalA, T3 = instrument->bdCalT;
        EXPECT_NEAR(r->m_fHaze[1], (T4 / T2 - T3 / T1) * 100.0f, 1e-3) << "BD reading " << n;
        EXPECT_NEAR(r->m_fTotalTrans[1], T2 / T1 * 100.0f, 1e-3) << "BD reading " << n;
    }
    static Filed FiledOf(const CSourceColor* r)
    {
        Filed f;
        if (!r)
            return f;
        std::copy_n(r->m_fHaze, 3, f.haze.begin());
        std::copy_n(r->m_fTotalTrans, 3, f.trans.begin());
        std::copy_n(r->m_fRefSci, 43, f.refFirst.begin());
        std::copy_n(r->m_fRefSce, 43, f.refSecond.begin());
        return f;
    }
    // Reading n measured as a sample: what it gives with the calibration in
    // force.
    Filed MeasureReading(int n, const QString& name)
    {
        instrument->readingIndex = n;
        const int before = Samples();
        MeasureSample(name);
        EXPECT_EQ(Samples(), before + 1);
        return FiledOf(LastSample());
    }

    // Every reply the instrument has sent or has on its way (late ones too)
    // has been read, and every frame of it parsed.
    bool Settled(int ms = 10000)
    {
        const bool done = WaitFor([this] { return instrument->Unread() == 0; }, ms);
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        return done;
    }
    // Settled, and nothing more asked for on account of what came.
    bool Quiet()
    {
        size_t asked = 0;
        do {
            asked = instrument->received.size();
            if (!Settled())
                return false;
            WaitFor([&] { return instrument->received.size() != asked; }, 100);
        } while (instrument->received.size() != asked);
        return true;
    }
    // F6 with a name; the test waits for what follows itself.
    void PressF6(const QString& name)
    {
        QueueName(name);
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
    }
    size_t Messages() const { return prompts.MessageTexts().size(); }

    // 校准 in a calibration dialog that is shown: waits until the dialog
    // closed or shows an outcome; gives its title then.
    static QString CalibrateIn(CCalibrationDlgBase& dlg, unsigned runningId)
    {
        const QString running = LoadResString(runningId);
        dlg.CalibrateButton()->click();
        EXPECT_TRUE(WaitFor([&] { return !dlg.isVisible() || dlg.windowTitle() != running; }));
        return dlg.windowTitle();
    }

    // The haze-test wizard shown at a step; null for another dialog.
    static CHazeDlg* WizardAt(QDialog& d, int step)
    {
        auto* wizard = As<CHazeDlg>(d);
        if (wizard) {
            wizard->show();
            wizard->m_nStep = uint8_t(step);
            wizard->UpdateStep();
        }
        return wizard;
    }
    // The haze-test wizard (F5 under ISO) at its air-standard step: one
    // press of its button takes the two-step BB reading, filed as the
    // standard. The wizard is left once the standard is there (or after
    // ms); gives the wizard's step then.
    int AirStepOfTheWizard(const QString& name, int ms = 10000)
    {
        int step = -1;
        QueueName(name);
        prompts.QueueModal([&](QDialog& d) {
            auto* wizardOf = WizardAt(d, 2);
            if (!wizardOf)
                return IDCANCEL;
            auto& wizard = *wizardOf;
            wizard.m_btnAction->click();
            WaitFor([&] { return doc->m_pStandard && doc->m_pStandard->m_strName == name; }, ms);
            Settled();
            step = wizard.isVisible() ? int(wizard.m_nStep) : -1;
            if (wizard.isVisible())
                wizard.reject();
            return ResultOf(wizard);
        });
        EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_STANDARD));
        return step;
    }
    // A spectral type under ISO in transmission with haze on, both
    // calibrations done: F5 runs the wizard.
    void ConnectForTheWizard()
    {
        Connect(1282);
        MeasureHazeInTransmission(1);
        Calibrate();
    }

    ClarityView clarityView;
};

// The first step-0 reply comes after the resend: it answers the first
// request, which the resend superseded. Only the resend's first step may be
// paired with the second step, which the instrument answers from its newest
// reading.
TEST_F(LinkRequestTest, ALateFirstStepAfterItsResendIsNotPairedWithTheSecondStep)
{
    for (int type : {1281, 1286}) {
        SCOPED_TRACE(type);
        ConnectWithStandard(type);
        ShortenWaits(600, 5000, 5000);
        instrument->DelayReplyTo(0xBC, 0x02, 900, 0);
        const size_t taken = Taken(0xBC, 0x02).size();
        const int before = Samples();
        const int failures = MessageCount(IDS_MEASURE_FAILED);
        PressF6(QStringLiteral("late"));
        ASSERT_TRUE(WaitFor([&] { return Samples() > before; }));
        ASSERT_TRUE(Settled());
        EXPECT_EQ(Samples(), before + 1);
        // The request and its resend each took a reading.
        const std::vector<int> readings = Taken(0xBC, 0x02);
        ASSERT_EQ(readings.size(), taken + 2);
        EXPECT_NE(readings[taken], readings[taken + 1]);
        ExpectReading(LastSample(), readings[taken + 1]);
        EXPECT_EQ(instrument->LastReceived(0xBC, 0x02)[2], 1);
        EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), failures);
    }
}

// A press given up with the failure text: its reply is so late that the line
// does not come back in step for the resend, which is never sent. The late
// reply comes before the next press's own (the line is in order) and is
// dropped; the next press files its own reading.
TEST_F(LinkRequestTest, AReplyToAPressGivenUpIsNotFiledForTheNextPress)
{
    for (int type : {1286, 1284}) {
        SCOPED_TRACE(type);
        ConnectWithStandard(type);
        const bool hazeOnly = doc->IsHazeModel();
        const uint8_t family = hazeOnly ? 0xBD : 0xBC;
        instrument->bdReadings = {{88.0f, 1.6f}, {75.0f, 9.0f}, {62.0f, 14.5f}};
        ShortenWaits(300, 5000, 5000);
        instrument->DelayReplyTo(family, 0x02, 1500, 0);
        const int before = Samples();
        const int requests = instrument->CountReceived(family, 0x02);
        const size_t taken = Taken(family, 0x02).size();
        const int failures = MessageCount(IDS_MEASURE_FAILED);
        PressF6(QStringLiteral("given up"));
        ASSERT_TRUE(WaitFor([&] { return MessageCount(IDS_MEASURE_FAILED) == failures + 1; }));
        // The next press waits long enough for its reply behind the late ones.
        ShortenWaits(5000, 5000, 5000);
        PressF6(QStringLiteral("next"));
        ASSERT_TRUE(WaitFor([&] { return Samples() > before; }));
        ASSERT_TRUE(Settled());
        EXPECT_EQ(Samples(), before + 1);
        // The given-up press and the next press took one each.
        const std::vector<int> readings = Taken(family, 0x02);
        ASSERT_EQ(readings.size(), taken + 2);
        const int own = readings.back();
        EXPECT_EQ(LastSample()->m_strName, QStringLiteral("next"));
        if (hazeOnly)
            ExpectHazeReading(LastSample(), own);
        else
            ExpectReading(LastSample(), own);
        // Nothing asked on the dropped reply's account: the given-up press
        // and the next press (BC: and its second step).
        EXPECT_EQ(instrument->CountReceived(family, 0x02) - requests, hazeOnly ? 2 : 3);
        EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), failures + 1);
    }
}

// The haze calibration's second step never comes whole: the dialog says the
// calibration failed and does not close as done, and the calibration before
// stays in force whole (step 0 already came with new references).
TEST_F(LinkRequestTest, AHazeCalibrationWhoseSecondStepIsLostLeavesTheOldOneWhole)
{
    ConnectWithStandard(1281);
    const int n = instrument->readingIndex;
    const Filed before = MeasureReading(n, QStringLiteral("before"));
    ShortenWaits(5000, 300, 400);
    const struct {
        const char* what;
        Fault fault;
    } cases[] = {
        {"both blocks of step 1 lost", Fault::Drop},
        {"block 1 of step 1 lost", Fault::DropLast},
    };
    float level = 97.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A calibration with other references than the one in force.
        instrument->calStep0.fill(level);
        instrument->calStep1.fill(level / 100.0f);
        level -= 2.0f;
        instrument->InjectFaultFor(0xBC, 0x01, c.fault, 1, 1);
        QString title;
        bool iconDone = true;
        int result = 0;
        QueueShown<CWhiteCalibrationDlg>([&](CWhiteCalibrationDlg& dlg) {
            title = CalibrateIn(dlg, IDS_HAZE_CAL_RUNNING);
            iconDone = dlg.StatusIconDone();
            if (dlg.isVisible())
                dlg.reject();
            result = ResultOf(dlg);
        });
        const int stepRequests = instrument->CountReceived(0xBC, 0x01);
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_WHITE_CAL));
        ASSERT_EQ(prompts.calls.back().dialogClass, QStringLiteral("CWhiteCalibrationDlg"));
        EXPECT_EQ(instrument->CountReceived(0xBC, 0x01) - stepRequests, 2);
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(title == LoadResString(IDS_HAZE_CAL_FAILED) || title == LoadResString(IDS_HAZE_CAL_TIMEOUT))
            << title.toStdString();
        EXPECT_FALSE(iconDone);
        EXPECT_EQ(MeasureReading(n, QString::fromLatin1(c.what)), before);
    }
}

// A calibration reply that nobody waits for any more (the dialog was left,
// or the link gave the request up) is dropped: it asks for nothing, shows
// nothing and leaves the calibration in force.
TEST_F(LinkRequestTest, ACalibrationReplyNobodyWaitsForChangesNothing)
{
    // Leaves a calibration dialog of a command while its request is out.
    const auto leaveDialog = [this](unsigned command, uint8_t family, uint8_t request) {
        const int sent = instrument->CountReceived(family, request);
        QueueShown<CCalibrationDlgBase>([=, this](CCalibrationDlgBase& dlg) {
            dlg.CalibrateButton()->click();
            EXPECT_TRUE(WaitFor([&] { return instrument->CountReceived(family, request) > sent; }));
            dlg.reject();
        });
        ASSERT_TRUE(frame->ExecuteCommand(command));
    };
    const struct {
        int type;
        const char* what;
        uint8_t family, command;
        std::function<void()> giveUp;
    } cases[] = {
        {1281, "0 % calibration, failed", 0xBC, 0x00,
         [&] {
             instrument->calResult = 0;
             leaveDialog(ID_CMD_BLACK_CAL, 0xBC, 0x00);
         }},
        {1281, "haze calibration, step 0 with other references", 0xBC, 0x01,
         [&] {
             instrument->calStep0.fill(93.0f);
             instrument->calStep1.fill(0.9f);
             leaveDialog(ID_CMD_WHITE_CAL, 0xBC, 0x01);
         }},
        {1284, "0 % calibration, failed", 0xBD, 0x00,
         [&] {
             instrument->calResult = 0;
             leaveDialog(ID_CMD_BLACK_CAL, 0xBD, 0x00);
         }},
        {1284, "haze calibration with another pair", 0xBD, 0x01,
         [&] {
             instrument->bdCalA = 92.0f;
             instrument->bdCalT = 1.5f;
             leaveDialog(ID_CMD_WHITE_CAL, 0xBD, 0x01);
         }},
        // No dialog: the link's time-out gives it up.
        {1286, "clarity calibration", 0xBC, 0x03,
         [&] { ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_AUX_CALIBRATION)); }},
    };
    int type = 0;
    int n = 0;
    Filed before;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.what);
        if (c.type != type) {
            type = c.type;
            ConnectWithStandard(type);
            n = instrument->readingIndex;
            before = MeasureReading(n, QStringLiteral("before"));
        }
        ShortenWaits(5000, 150, 5000);
        instrument->DelayReplyTo(c.family, c.command, 600);
        const int requests = instrument->CountReceived(c.family, c.command);
        const size_t messages = Messages();
        c.giveUp();
        ASSERT_TRUE(WaitFor([&] { return instrument->CountReceived(c.family, c.command) == requests + 1; }));
        const size_t afterRequest = instrument->received.size();
        ASSERT_TRUE(Quiet());
        EXPECT_EQ(instrument->received.size(), afterRequest) << "a request on a dropped reply's account";
        EXPECT_EQ(Messages(), messages) << prompts.MessageTexts().back().toStdString();
        instrument->calResult = 1;
        ShortenWaits(5000, 5000, 5000);
        EXPECT_EQ(MeasureReading(n, QStringLiteral("after")), before);
    }
}

// The wizard's air-standard reading (BB 01, two steps) whose first reply is
// lost: the time-out repeats that request, not another family's; the
// reading filed is the one the repeat took, both steps. Also when an earlier
// wizard run ended in its second sample pass.
TEST_F(LinkRequestTest, TheWizardsTwoStepReadingIsResentAsItself)
{
    ConnectForTheWizard();
    for (bool afterSecondPass : {false, true}) {
        SCOPED_TRACE(afterSecondPass);
        if (afterSecondPass) {
            // A run whose second sample pass filed its reading.
            QueueName(QStringLiteral("earlier"));
            prompts.QueueModal([&](QDialog& d) {
                auto* wizardOf = WizardAt(d, 4);
                if (!wizardOf)
                    return IDCANCEL;
                auto& wizard = *wizardOf;
                wizard.m_btnAction->click();
                EXPECT_TRUE(WaitFor([&] { return !wizard.isVisible(); }));
                return ResultOf(wizard);
            });
            ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_STANDARD));
            ASSERT_TRUE(WaitFor([this] { return doc->m_pStandard && doc->m_pStandard->m_strName == "earlier"; }));
            ASSERT_TRUE(Settled());
        }
        ShortenWaits(500, 5000, 5000);
        // The first step's reply comes after the repeat was sent, the
        // repeat's behind it within the repeat's time-out. (One lost
        // whole ends the press with the failure text: the repeat's reply
        // cannot be told from the lost one come late, and the second step
        // answers the newest reading.)
        instrument->lateMs = 700;
        instrument->InjectFaultFor(0xBB, 0x01, Fault::Late, 1, 0);
        const int bcRequests = instrument->CountReceived(0xBC, 0x02);
        const int bbRequests = instrument->CountReceived(0xBB, 0x01);
        const size_t taken = Taken(0xBB, 0x01).size();
        const QString name = afterSecondPass ? QStringLiteral("air 2") : QStringLiteral("air");
        const int step = AirStepOfTheWizard(name, 3000);
        EXPECT_EQ(instrument->CountReceived(0xBC, 0x02), bcRequests);
        EXPECT_EQ(step, 4);  // on to the sample pass, not closed
        // The request, its repeat and the second step; the repeat as sent first.
        std::vector<CommandFrame> bb;
        for (const CommandFrame& f : instrument->received)
            if (f[0] == 0xBB && f[1] == 0x01)
                bb.push_back(f);
        EXPECT_EQ(int(bb.size()) - bbRequests, 3);
        if (int(bb.size()) - bbRequests == 3) {
            EXPECT_EQ(bb[bb.size() - 2], bb[bb.size() - 3]);
            EXPECT_EQ(bb.back()[4] & 1, 1);
        }
        EXPECT_EQ(Taken(0xBB, 0x01).size(), taken + 2);
        const bool filed = doc->m_pStandard && doc->m_pStandard->m_strName == name;
        EXPECT_TRUE(filed) << "no standard filed";
        if (filed)
            ExpectReading(doc->m_pStandard, LastTaken(0xBB, 0x01), true);
    }
}

// Leaving the averaging dialog or the wizard with a reading outstanding
// gives the request up: its reply, late or never, files nothing and asks for
// nothing, and a reading nobody asked for later is no reading either. The
// next press files its own reading.
TEST_F(LinkRequestTest, ACancelGivesUpTheOutstandingReading)
{
    ConnectWithStandard(1281);
    const struct {
        const char* what;
        bool wizard;
        bool lost;  // else late
    } cases[] = {
        {"averaging dialog, late reply", false, false},
        {"averaging dialog, reply lost, then a reading nobody asked for", false, true},
        {"haze wizard in its second pass, late reply", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.modals.clear();
        doc->m_nHazeStandard = c.wizard ? 1 : 0;
        if (c.lost)
            instrument->InjectFaultFor(0xBC, 0x02, Fault::Drop, 1, 0);
        else
            instrument->DelayReplyTo(0xBC, 0x02, 400, 0);
        const int before = Samples();
        const int requests = instrument->CountReceived(0xBC, 0x02);
        const auto outstanding = [&] {
            return WaitFor([&] { return instrument->CountReceived(0xBC, 0x02) == requests + 1; });
        };
        if (!c.wizard) {
            ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_AVERAGE_TEST));
        }
        QueueName(QString::fromLatin1(c.what));
        if (c.wizard) {
            prompts.QueueModal([&](QDialog& d) {
                auto* wizardOf = WizardAt(d, 4);
                if (!wizardOf)
                    return IDCANCEL;
                auto& wizard = *wizardOf;
                wizard.m_btnAction->click();
                EXPECT_TRUE(outstanding());
                wizard.reject();
                return ResultOf(wizard);
            });
        } else {
            QueueShown<CGetDataAvg>([&](CGetDataAvg& dlg) {
                dlg.MeasureOnceButton()->click();
                EXPECT_TRUE(outstanding());
                dlg.reject();
            });
        }
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_SINGLE_TEST));
        if (c.lost) {
            for (const CommandFrame& request : {wire::BuildFrame(0xBC, 0x02, 0), wire::BuildFrame(0xBC, 0x02, 1)})
                for (const CommandFrame& f : instrument->Answer(request))
                    instrument->SendRaw(QByteArray(reinterpret_cast<const char*>(f.data()), 60));
        }
        ASSERT_TRUE(Quiet());
        EXPECT_EQ(Samples(), before);
        EXPECT_EQ(instrument->CountReceived(0xBC, 0x02), requests + 1);
    }
    doc->m_nHazeStandard = 0;
    MeasureSample(QStringLiteral("own"));
    ExpectReading(LastSample(), LastTaken(0xBC, 0x02));
}

// Type 1286 with a clarity column measures clarity after each reading. The
// reading is filed as it comes, and its clarity completes it; when the
// clarity never comes (its reply lost, or held past its wait and late), the
// reading stays filed with clarity 0 (not measured), the time-out is told
// with the measurement failure text, and a late reply goes into no record.
TEST_F(LinkRequestTest, AReadingWhoseClarityNeverCameStaysFiledWithoutIt)
{
    ConnectWithStandard(1286);
    frame->SetActiveView(&clarityView);
    frame->m_pView = &clarityView;
    doc->SetViewServices(&clarityView);
    ShortenWaits(5000, 300, 5000);
    enum class Clarity { Comes, Lost, Late };
    for (const Clarity how : {Clarity::Comes, Clarity::Lost, Clarity::Late}) {
        SCOPED_TRACE(int(how));
        if (how == Clarity::Lost)
            instrument->InjectFaultFor(0xBC, 0x04, Fault::Drop);
        if (how == Clarity::Late)
            instrument->InjectFaultFor(0xBC, 0x04, Fault::Hold);
        const int before = Samples();
        const int clarityRequests = instrument->CountReceived(0xBC, 0x04);
        const int failures = MessageCount(IDS_MEASURE_FAILED);
        const QString name = how == Clarity::Comes ? QStringLiteral("clarity") : QStringLiteral("no clarity");
        PressF6(name);
        ASSERT_TRUE(WaitFor([&] { return instrument->CountReceived(0xBC, 0x04) > clarityRequests; }));
        // Filed as it came, before its clarity.
        ASSERT_EQ(Samples(), before + 1);
        EXPECT_EQ(LastSample()->m_strName, name);
        ExpectReading(LastSample(), LastTaken(0xBC, 0x02));
        if (how == Clarity::Comes) {
            EXPECT_TRUE(WaitFor([&] { return LastSample()->m_fClarity != 0.0f; }));
        } else {
            EXPECT_TRUE(WaitFor([&] { return MessageCount(IDS_MEASURE_FAILED) > failures; }));
        }
        if (how == Clarity::Late) {
            instrument->Release();
            EXPECT_TRUE(WaitFor([&] { return instrument->Unread() == 0; }));
        }
        ASSERT_TRUE(Settled());
        ASSERT_EQ(Samples(), before + 1);
        EXPECT_EQ(MessageCount(IDS_CLARITY_PORT_PROMPT), int(how) + 1);
        if (how == Clarity::Comes) {
            EXPECT_EQ(LastSample()->m_fClarity, instrument->clarities[size_t(LastTaken(0xBC, 0x04))]);
            EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), failures);
        } else {
            EXPECT_EQ(LastSample()->m_fClarity, 0.0f);
            EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), failures + 1);
        }
        // No record took another's clarity.
        for (const CSourceColor* s : doc->m_listSamples)
            EXPECT_EQ(s->m_fClarity == 0.0f, s->m_strName == QLatin1String("no clarity"))
                << s->m_strName.toStdString();
    }
}

// Pulled with a reading outstanding (its first or its second step): the
// user is told once with the measurement failure text, nothing is filed,
// and the next link measures as before.
TEST_F(LinkRequestTest, UnpluggedWithAReadingOutstandingTellsTheUserOnce)
{
    ConnectWithStandard(1281);
    for (int step : {0, 1}) {
        SCOPED_TRACE(step);
        const int before = Samples();
        const int failures = MessageCount(IDS_MEASURE_FAILED);
        instrument->InjectFaultFor(0xBC, 0x02, Fault::Hold, 1, step);
        const int requests = instrument->CountReceived(0xBC, 0x02);
        PressF6(QStringLiteral("pulled"));
        ASSERT_TRUE(WaitFor([&] { return instrument->CountReceived(0xBC, 0x02) == requests + 1 + step; }));
        instrument->Vanish();
        ASSERT_TRUE(WaitFor([this] { return frame->PaneText(3) == LoadResString(IDS_NOT_CONNECTED); }));
        EXPECT_TRUE(WaitFor([&] { return MessageCount(IDS_MEASURE_FAILED) > failures; }));
        // Back again: a new handshake, and nothing more is told or filed.
        ASSERT_TRUE(instrument->Return());
        ASSERT_TRUE(WaitFor([this] { return HandshakeDone(); }));
        Calibrate();
        ASSERT_TRUE(Settled());
        EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), failures + 1);
        EXPECT_EQ(Samples(), before);
    }
    MeasureSample(QStringLiteral("after"));
    ExpectReading(LastSample(), LastTaken(0xBC, 0x02));
}

// The wizard's two-step BB reading files the first step's spectrum first and
// the second step's second, as the instrument sent them; a first step that
// comes twice asks for one second step and files one reading.
TEST_F(LinkRequestTest, TheTwoStepBBReadingFilesBothStepsSpectra)
{
    ConnectForTheWizard();
    for (bool doubled : {false, true}) {
        SCOPED_TRACE(doubled);
        if (doubled)
            instrument->InjectFaultFor(0xBB, 0x01, Fault::Duplicate, 1, 0);
        const size_t taken = Taken(0xBB, 0x01).size();
        const int requests = instrument->CountReceived(0xBB, 0x01);
        const QString name = doubled ? QStringLiteral("air twice") : QStringLiteral("air");
        EXPECT_EQ(AirStepOfTheWizard(name), 4);
        EXPECT_EQ(Taken(0xBB, 0x01).size(), taken + 1);
        EXPECT_EQ(instrument->CountReceived(0xBB, 0x01) - requests, 2);
        ASSERT_NE(doc->m_pStandard, nullptr);
        EXPECT_EQ(doc->m_pStandard->m_strName, name);
        ExpectReading(doc->m_pStandard, LastTaken(0xBB, 0x01), true);
    }
}

// A whole reply lost for good puts the line out of step: the link asks for a
// device-information piece before the next request (the resend included)
// and drops whatever comes before its answer. The resend's reading is filed
// with no failure shown, and the press after it files its own reading with
// nothing asked but its own two steps.
TEST_F(LinkRequestTest, AReadingWhoseReplyIsLostIsMadeGoodByTheResendAndTheNextPressIsClean)
{
    ConnectWithStandard(1286);
    ShortenWaits(300, 5000, 5000);
    instrument->InjectFaultFor(0xBC, 0x02, Fault::Drop, 1, 0);
    const int failures = MessageCount(IDS_MEASURE_FAILED);
    const size_t taken = Taken(0xBC, 0x02).size();
    const int pieces = instrument->CountReceived(0xBB, 0x12);
    MeasureSample(QStringLiteral("resent"));
    ASSERT_FALSE(HasFatalFailure()) << "not filed";
    const std::vector<int> readings = Taken(0xBC, 0x02);
    ASSERT_EQ(readings.size(), taken + 2);   // the lost one and the resend's
    ExpectReading(LastSample(), readings.back());
    EXPECT_EQ(LastSample()->m_strName, QStringLiteral("resent"));
    EXPECT_EQ(instrument->CountReceived(0xBB, 0x12), pieces + 1);
    EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), failures);

    // F6 again at once, no fault: one reading, its two steps and nothing else.
    const size_t asked = instrument->received.size();
    MeasureSample(QStringLiteral("next"));
    ASSERT_TRUE(Quiet());
    ExpectReading(LastSample(), LastTaken(0xBC, 0x02));
    EXPECT_EQ(instrument->received.size(), asked + 2);
    EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), failures);
}

// The 0 % calibration's reply lost: the dialog says it timed out; 校准 again
// at once calibrates (the reply to it is not taken for the lost one's).
TEST_F(LinkRequestTest, AZeroCalibrationWhoseReplyWasLostWorksTheNextTime)
{
    ConnectWithStandard(1286);
    ShortenWaits(5000, 300, 400);
    instrument->InjectFaultFor(0xBC, 0x00, Fault::Drop);
    QString first;
    int result = 0;
    QueueShown<CBlackCalibrationDlg>([&](CBlackCalibrationDlg& dlg) {
        first = CalibrateIn(dlg, IDS_ZERO_CAL_RUNNING);
        dlg.CalibrateButton()->click();
        EXPECT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
        if (dlg.isVisible())
            dlg.reject();
        result = ResultOf(dlg);
    });
    const int requests = instrument->CountReceived(0xBC, 0x00);
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_BLACK_CAL));
    EXPECT_EQ(first, LoadResString(IDS_ZERO_CAL_TIMEOUT));
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x00), requests + 2);
    EXPECT_EQ(frame->Link().BlackCalDone(), 1);
}

// The clarity reply of one press lost: that press's reading keeps clarity 0
// and its failure is told; the next press's reading is filed with its own
// clarity.
TEST_F(LinkRequestTest, AfterALostClarityReplyTheNextPressFilesItsClarity)
{
    ConnectWithStandard(1286);
    frame->SetActiveView(&clarityView);
    frame->m_pView = &clarityView;
    doc->SetViewServices(&clarityView);
    ShortenWaits(5000, 300, 5000);
    instrument->InjectFaultFor(0xBC, 0x04, Fault::Drop);
    const int before = Samples();
    const int failures = MessageCount(IDS_MEASURE_FAILED);
    PressF6(QStringLiteral("lost clarity"));
    ASSERT_TRUE(WaitFor([&] { return MessageCount(IDS_MEASURE_FAILED) > failures; }));
    ShortenWaits(5000, 5000, 5000);
    PressF6(QStringLiteral("clarity"));
    ASSERT_TRUE(WaitFor([&] { return Samples() > before + 1 && LastSample()->m_fClarity != 0.0f; }));
    ASSERT_TRUE(Settled());
    ASSERT_EQ(Samples(), before + 2);
    EXPECT_EQ(doc->m_listSamples[before]->m_strName, QStringLiteral("lost clarity"));
    EXPECT_EQ(doc->m_listSamples[before]->m_fClarity, 0.0f);
    EXPECT_EQ(LastSample()->m_strName, QStringLiteral("clarity"));
    ExpectReading(LastSample(), LastTaken(0xBC, 0x02));
    EXPECT_EQ(LastSample()->m_fClarity, instrument->clarities[size_t(LastTaken(0xBC, 0x04))]);
    EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), failures + 1);
}

// The step-0 reply held past the resend's time-out (the instrument answers
// in order, so everything after it waits too): the press fails. The next
// press, made before the held reply comes, files its own reading whole, not
// the held reading paired with its own second step.
TEST_F(LinkRequestTest, AReplyHeldPastEveryTimeOutIsNotMixedIntoTheNextReading)
{
    ConnectWithStandard(1286);
    ShortenWaits(300, 5000, 5000);
    instrument->InjectFaultFor(0xBC, 0x02, Fault::Hold, 1, 0);
    const int before = Samples();
    const int failures = MessageCount(IDS_MEASURE_FAILED);
    PressF6(QStringLiteral("held"));
    ASSERT_TRUE(WaitFor([&] { return MessageCount(IDS_MEASURE_FAILED) > failures; }));
    ShortenWaits(5000, 5000, 5000);
    const size_t asked = instrument->received.size();
    PressF6(QStringLiteral("next"));
    ASSERT_TRUE(WaitFor([&] { return instrument->received.size() > asked; }));
    instrument->Release();
    ASSERT_TRUE(WaitFor([&] { return Samples() > before; }));
    ASSERT_TRUE(Quiet());
    ASSERT_EQ(Samples(), before + 1);
    EXPECT_EQ(LastSample()->m_strName, QStringLiteral("next"));
    ExpectReading(LastSample(), LastTaken(0xBC, 0x02));
    EXPECT_EQ(MessageCount(IDS_MEASURE_FAILED), failures + 1);
}

// The instrument's key between the blocks of a reading's reply starts
// nothing while that reading is outstanding: one reading filed, whole.
TEST_F(LinkRequestTest, TheKeyDuringAReadingsReplyStartsNothing)
{
    ConnectWithStandard(1286);
    instrument->PressMeasureKeyInReplyTo(0xBC, 0x02, 1, 0);
    const int before = Samples();
    const int requests = instrument->CountReceived(0xBC, 0x02);
    MeasureSample(QStringLiteral("keyed"));
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(Samples(), before + 1);
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x02), requests + 2);
    ExpectReading(LastSample(), LastTaken(0xBC, 0x02));
}

// A failed BD 00 0 % calibration (result byte 0) says so and leaves the zero
// of the one before: the same reading gives the same haze and transmittance.
TEST_F(LinkRequestTest, AFailedZeroCalibrationLeavesTheZeroBefore)
{
    ConnectWithStandard(1283);
    const auto zeroCalibration = [this] {
        QueueShown<CBlackCalibrationDlg>([&](CBlackCalibrationDlg& dlg) { CalibrateIn(dlg, IDS_ZERO_CAL_RUNNING); });
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_BLACK_CAL));
    };
    instrument->bdZero = 0.4f;
    zeroCalibration();
    ASSERT_EQ(frame->Link().BlackCalDone(), 1);
    const int n = instrument->readingIndex;
    const Filed before = MeasureReading(n, QStringLiteral("before"));
    const int failures = MessageCount(IDS_CAL_FAILED);
    instrument->bdZero = 3.5f;
    instrument->calResult = 0;
    zeroCalibration();
    EXPECT_EQ(MessageCount(IDS_CAL_FAILED), failures + 1);
    EXPECT_EQ(frame->Link().BlackCalDone(), 0);
    instrument->calResult = 1;
    EXPECT_EQ(MeasureReading(n, QStringLiteral("after")), before);
}

// A failed clarity calibration (result byte 0) shows the calibration failure
// text, not the success text.
TEST_F(LinkRequestTest, AFailedClarityCalibrationSaysSo)
{
    ConnectWithStandard(1286);
    for (int result : {1, 0}) {
        SCOPED_TRACE(result);
        instrument->calResult = result;
        const int done = MessageCount(IDS_CAL_SUCCESS), failed = MessageCount(IDS_CAL_FAILED);
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_AUX_CALIBRATION));
        ASSERT_TRUE(WaitFor([&] { return MessageCount(IDS_CAL_SUCCESS) + MessageCount(IDS_CAL_FAILED) > done + failed; }));
        ASSERT_TRUE(Settled());
        EXPECT_EQ(MessageCount(IDS_CAL_SUCCESS), done + result);
        EXPECT_EQ(MessageCount(IDS_CAL_FAILED), failed + 1 - result);
    }
}

// A clean line sees the conversation it always saw, byte for byte: the
// handshake, a haze and a 0 % calibration, a standard and a sample, and a
// memory read stopped after 20 blocks (tests/link/clean_conversation.txt,
// one request a line; ORVELA_RECORD_CONVERSATION=1 writes it anew).
TEST_F(LinkRequestTest, ACleanLineSeesTheSameConversation)
{
    Connect(1286);
    doc->m_nHazeStandard = 0;
    Calibrate();
    ASSERT_TRUE(frame->SendZeroCalibrationBC());
    ASSERT_TRUE(WaitFor([this] { return frame->Link().BlackCalDone() == 1 && !frame->IsBusy(); }));
    MeasureStandard(QStringLiteral("Std"));
    MeasureSample(QStringLiteral("S1"));
    CInstrumentLink& link = frame->Link();
    QObject::connect(&link, &CInstrumentLink::memoryReadProgress, &link, [&link](int position) {
        if (position == 2)
            link.StopMemoryRead();
    });
    link.ClearMemoryImage();
    link.StartMemoryRead();
    ASSERT_TRUE(WaitFor([&] { return !link.IsMemoryReadRunning(); }));
    ASSERT_TRUE(Quiet());
    QByteArray log;
    for (const CommandFrame& f : instrument->received)
        log += QByteArray(reinterpret_cast<const char*>(f.data()), int(f.size())).toHex(' ') + '\n';
    QFile fixture(QStringLiteral(ORVELA_SOURCE_DIR "/tests/link/clean_conversation.txt"));
    if (qEnvironmentVariableIsSet("ORVELA_RECORD_CONVERSATION")) {
        ASSERT_TRUE(fixture.open(QIODevice::WriteOnly | QIODevice::Truncate));
        fixture.write(log);
        return;
    }
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QList<QByteArray> expected = fixture.readAll().split('\n'), got = log.split('\n');
    EXPECT_EQ(got.size(), expected.size());
    for (qsizetype i = 0; i < std::min(got.size(), expected.size()); ++i)
        ASSERT_EQ(got[i].toStdString(), expected[i].toStdString()) << "request " << i;
}

} // namespace
} // namespace linktest
