#pragma once
// The main window with its real link against the instrument simulator on a
// pseudo-terminal: ORVELA_PORT names the simulator's port, the link's
// intervals are short, waits are bounded loops over the event loop.

#include "Color.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "Language.h"
#include "LinkStrings.h"
#include "SourceColor.h"
#include "EventLoopWait.h"
#include "InstrumentSimulator.h"
#include "RECNameDlg.h"
#include "SerialPort.h"
#include "SpectralEntryDlg.h"
#include "test_frame_support.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QTest>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <tuple>

namespace linktest {

using sim::InstrumentSimulator;

// The next name dialog answers with a name (and the automatic-naming box)
// and OK.
inline void QueueRecordName(ScriptedPrompts& prompts, const QString& name, bool autoName = false)
{
    prompts.QueueModal([name, autoName](QDialog& d) {
        auto& dlg = static_cast<CRECName&>(d);
        dlg.NameEdit()->setText(name);
        dlg.AutoNameBox()->setChecked(autoName);
        return dlg.OnOK() ? IDOK : IDCANCEL;
    });
}

// The next name clash is answered Yes and the rename dialog, opened on the
// record named shown, confirms it as renamed.
inline void QueueClashRename(ScriptedPrompts& prompts, const QString& shown, const QString& renamed)
{
    prompts.QueueAnswer(IDYES);
    prompts.QueueModal([shown, renamed](QDialog& d) {
        auto& dlg = static_cast<Cuildstanarddlg&>(d);
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.NameEdit()->text(), shown);
        dlg.NameEdit()->setText(renamed);
        dlg.OnConfirm();
        return dlg.result();
    });
}

// The test's prompts with hooks: one run while a message box is open (its
// modal loop), before it is answered, and one run when a save or an open
// dialog opens.
class HookedPrompts : public IPromptService
{
public:
    explicit HookedPrompts(ScriptedPrompts& inner) : m_inner(inner) {}
    std::function<void(const QString& text)> whileOpen;
    std::function<void()> onSaveDialog;
    std::function<void()> onOpenDialog;

    int MessageBox(const QString& text, const QString& caption, unsigned type) override
    {
        if (whileOpen)
            whileOpen(text);
        return m_inner.MessageBox(text, caption, type);
    }
    QString GetOpenFileName(const QString& c, const QString& d, const QString& f) override
    {
        if (onOpenDialog)
            onOpenDialog();
        return m_inner.GetOpenFileName(c, d, f);
    }
    QString GetSaveFileName(const QString& c, const QString& d, const QString& f, QString* chosen,
                            OverwriteQuestion o) override
    {
        if (onSaveDialog)
            onSaveDialog();
        return m_inner.GetSaveFileName(c, d, f, chosen, o);
    }
    QString GetExistingDirectory(const QString& c, const QString& d) override
    {
        return m_inner.GetExistingDirectory(c, d);
    }
    int RunModal(QDialog& dialog) override { return m_inner.RunModal(dialog); }

private:
    ScriptedPrompts& m_inner;
};

class LinkTest : public frametest::FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        ASSERT_TRUE(portDir.isValid());
        // A name of its own: the serial port layer locks ports by name.
        portPath = portDir.path() + QStringLiteral("/instrument-%1").arg(QCoreApplication::applicationPid());
        qputenv("ORVELA_PORT", portPath.toLocal8Bit());
    }
    void TearDown() override
    {
        frame.reset();
        instrument.reset();
        qunsetenv("ORVELA_PORT");
        FrameTest::TearDown();
    }

    static bool WaitFor(const std::function<bool()>& done, int ms = 10000) { return WaitUntil(done, ms); }

    void StartInstrument(int typeCode)
    {
        instrument = std::make_unique<InstrumentSimulator>(typeCode);
        ASSERT_TRUE(instrument->Start(portPath));
    }

    // Window created, link opened; with handshake, waits until it is done.
    void Connect(int typeCode, bool waitForHandshake = true)
    {
        if (!instrument)
            StartInstrument(typeCode);
        Create(false);
        LinkTimings& t = link->Timings();
        t.line.calTimeoutMs = 5000;
        t.line.measureBBTimeoutMs = 5000;
        t.line.measureTimeoutMs = 5000;
        t.handshake.timeoutMs = 1000;
        t.line.calStepMs = 5;
        t.arrivalMs = 10;
        t.portPollMs = portPollMs;
        frame->OnTimer(CMainFrame::IDT_LINK_START);
        if (waitForHandshake) {
            ASSERT_TRUE(WaitFor([this] { return HandshakeDone(); }));
        }
    }

    // Window created and link opened against an instrument that drops its
    // first three answers to this request: the handshake asks for it three
    // times and gives up, the status bar tells so. The handshake's waits run
    // out only when the line is quiet.
    void ConnectUntilTheHandshakeGivesUp(int typeCode, uint8_t family, uint8_t command)
    {
        StartInstrument(typeCode);
        instrument->InjectFaultFor(family, command, InstrumentSimulator::Fault::Drop, 3);
        Connect(typeCode, false);
        link->Clocks().Hold(TestClocks::Handshake);
        ASSERT_TRUE(WaitRunningOutHeld(
            [this] { return frame->PaneText(3) == LoadResString(IDS_HANDSHAKE_FAILED); }, {TestClocks::Handshake}));
        ASSERT_EQ(instrument->CountReceived(family, command), 3);
    }

    // The waits a test sits out, made short (tests set them here only): the
    // measurement's time-out (a resend, then the failure text), the link's
    // time-out of a calibration and of the clarity reading, and a
    // calibration's whole wait (its dialog's). Read when a request is sent.
    void ShortenWaits(int measureMs, int calibrationMs, int dialogWaitMs)
    {
        LinkTimings& t = link->Timings();
        t.line.measureTimeoutMs = measureMs;
        t.line.measureBBTimeoutMs = measureMs;
        t.line.calTimeoutMs = calibrationMs;
        t.line.calWaitMs = dialogWaitMs;
    }

    bool HandshakeDone() const
    {
        return frame->Link().IsUp() && frame->Link().HandshakeStage() == 0 && instrument->CountReceived(0xBC, 0x19) > 0
               && !frame->IsBusy();
    }

    // The haze calibration of the instrument's family, done.
    void Calibrate()
    {
        frame->Link().TakeCalibrationResults(frame->Link().BlackCalDone(), 0);
        if (doc->IsHazeModel())
            ASSERT_TRUE(frame->SendHazeCalibrationBD());
        else
            ASSERT_TRUE(frame->SendHazeCalibrationBC(0));
        ASSERT_TRUE(WaitFor([this] { return frame->Link().WhiteCalDone() == 1 && !frame->IsBusy(); }));
    }

    void QueueName(const QString& name) { QueueRecordName(prompts, name); }

    // F5 / F6 with a name, and wait until the reading is filed.
    void MeasureStandard(const QString& name)
    {
        QueueName(name);
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_STANDARD));
        ASSERT_TRUE(WaitFor([this, name] {
            return doc->m_pStandard && doc->m_pStandard->m_strName == name && !frame->IsBusy();
        }));
    }
    void MeasureSample(const QString& name)
    {
        const int before = int(doc->m_listSamples.size());
        QueueName(name);
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
        ASSERT_TRUE(WaitFor([this, before] { return int(doc->m_listSamples.size()) > before && !frame->IsBusy(); }));
    }

    // L*a*b* of SCI as the colour engine computes them for these spectra
    // under the document's illuminant and observer.
    std::array<float, 3> ExpectedLab(const sim::Spectrum& first, const sim::Spectrum& second) const
    {
        CColor c(first.data(), second.data(), 0, doc->m_nDegreeMode[0], doc->m_nGyType[0], nullptr, 0);
        return {c.m_resSci.m_fL, c.m_resSci.m_fA, c.m_resSci.m_fB};
    }
    static std::array<float, 3> LabOf(const CColor* c)
    {
        return {c->m_resSci.m_fL, c->m_resSci.m_fA, c->m_resSci.m_fB};
    }

    // The line is quiet: every request the link wrote taken by the
    // instrument, every reply it sent read and handled, no frame cut short
    // waiting for its rest. Requests written while the port was gone never
    // arrive: QuietFromNow() counts them as taken, once the line is quiet
    // again (after a handshake).
    bool LineQuiet()
    {
        const auto empty = [this] {
            return instrument->Unread() == 0 && link->FramesWritten() == instrument->received.size() + neverTaken
                   && link->Clocks().WakeOf(TestClocks::PartialFrame) < 0;
        };
        const auto state = [this] {
            return std::tuple(link->FramesWritten(), link->FramesRejected(), instrument->BytesSent(),
                              link->MemoryRead().BlocksReceived(), link->HandshakeStage());
        };
        if (!empty())
            return false;
        // The frames read reach the parser through the event loop.
        const auto before = state();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return empty() && state() == before;
    }
    void QuietFromNow() { neverTaken = link->FramesWritten() - instrument->received.size(); }
    // Runs the event loop until done() holds, at most ms. The waits of the
    // clocks held (TestClocks::Hold) run out only when the line is quiet,
    // the one due first first: a request is asked for again, or given up,
    // only when its reply was lost or is held, however slowly the machine
    // runs.
    bool WaitRunningOutHeld(const std::function<bool()>& done, std::initializer_list<TestClocks::Which> held,
                            int ms = 60000)
    {
        return WaitFor([&] {
            if (!done() && LineQuiet()) {
                std::optional<TestClocks::Which> first;
                for (TestClocks::Which w : held)
                    if (link->Clocks().WakeOf(w) >= 0
                        && (!first || link->Clocks().WakeOf(w) < link->Clocks().WakeOf(*first)))
                        first = w;
                if (first)
                    link->Clocks().RunOut(*first);
            }
            return done();
        }, ms);
    }

    int MessageCount(unsigned id) const
    {
        int n = 0;
        for (const QString& t : prompts.MessageTexts())
            n += t == LoadResString(id);
        return n;
    }

    QTemporaryDir portDir;
    QString portPath;
    // The port watcher's interval the link starts with (Connect).
    int portPollMs = 20;
    std::unique_ptr<InstrumentSimulator> instrument;
    // Requests the link wrote that the instrument never took (LineQuiet).
    uint64_t neverTaken = 0;
};

} // namespace linktest
