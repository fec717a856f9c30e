// The frame's side of the instrument link: it owns the link object, tells
// it what the document holds, shows what the link reports (link up and
// down, calibration results) and files the end of every press (its reading,
// the clarity that completes the record filed of it, its failure); and the
// measure commands F5 and F6.

#include "MainFrm.h"

#include "AnsiCodec.h"
#include "AuditLog.h"
#include "CalibrationDlg.h"
#include "Color.h"
#include "CommandIds.h"
#include "CommandRegistry.h"
#include "CommandTable.h"
#include "Language.h"
#include "KestrelDoc.h"
#include "LinkDialogs.h"
#include "LinkHandOns.h"
#include "LinkStrings.h"
#include "WriteStrings.h"
#include "Prompt.h"
#include "RECNameDlg.h"
#include "RecordContext.h"
#include "SourceColor.h"
#include "StringTable.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QEventLoop>
#include <QScopeGuard>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// An instrument dialog (calibration, information, averaging, haze test) is
// on the screen; a minimised one still is.
bool instrumentDialogShown()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(),
                       [](const QWidget* w) { return w->isVisible() && qobject_cast<const CInstrumentDialog*>(w); });
}

void showMessage(unsigned textId, unsigned icon)
{
    Prompts().MessageBox(LoadResString(textId), LoadResString(IDS_CAPTION_PROMPT), MB_OK | icon);
}

} // namespace

// --- set-up ------------------------------------------------------------------------

void CMainFrame::createLink(std::unique_ptr<CInstrumentLink> link)
{
    m_pLink = link ? link.release() : new CInstrumentLink;
    m_pLink->setParent(this);
    CInstrumentLink* l = m_pLink;
    // The records read what the link hands on from one owner.
    m_pLinkHandOns = std::make_unique<CLinkHandOns>(*l);
    GetRecordContext().m_pInstrument = m_pLinkHandOns.get();
    l->SetTimestamp([] { return int(GetLocalTimestamp()); });
    l->SetDocumentState([this] {
        CInstrumentLink::DocumentState s;
        const CKestrelDoc* doc = document();
        if (!doc)
            return s;
        s.present = true;
        s.modelCode = doc->m_nModelCode;
        s.hazeModel = doc->IsHazeModel();
        s.hazeStandard = TestStandardOf(doc->m_nHazeStandard);
        s.measureMethod = doc->m_nMeasureMethod;
        s.hazeMode = doc->m_nHazeMode;
        s.testMode = doc->m_nTestMode;
        s.hazeCaliber = doc->m_nHazeCaliber;
        s.calParams = &doc->m_calParams;
        s.averaging = IsAverageMode() && m_pAvgDlg;
        return s;
    });
    connect(l, &CInstrumentLink::linkUp, this, throughHold(&CMainFrame::OnLinkUp));
    connect(l, &CInstrumentLink::linkDown, this, throughHold(&CMainFrame::OnLinkDown));
    connect(l, &CInstrumentLink::linkOpenFailed, this, throughHold(&CMainFrame::OnLinkOpenFailed));
    connect(l, &CInstrumentLink::handshakeFailed, this,
            throughHold([this] { SetPaneText(3, LoadResString(IDS_HANDSHAKE_FAILED)); }));
    // A handshake that gave up may still complete (its answer late, or asked
    // again by a press): the link is then connected as after any other.
    connect(l, &CInstrumentLink::handshakeEnded, this,
            throughHold([this] { SetPaneText(3, LoadResString(IDS_USB_CONNECTED)); }));
    // A press waits for the handshake on its way: the user sees that it
    // waits. Once none waits, the handshake still runs (it is connected as
    // at link-up), unless its end or its give-up, told right after, says
    // otherwise.
    connect(l, &CInstrumentLink::pressWaitsForHandshake, this, throughHold([this](bool waits) {
        SetPaneText(3, LoadResString(waits                ? IDS_WAITING_FOR_HANDSHAKE
                                     : m_pLink->IsUp() ? IDS_USB_CONNECTED
                                                       : IDS_NOT_CONNECTED));
    }));
    connect(l, &CInstrumentLink::measureKeyPressed, this, [this] {
        // Nothing starts while a measurement or a calibration runs.
        if (IsMeasurementUnderway())
            return;
        const CKestrelDoc* doc = document();
        PostCommand(doc && doc->m_pStandardColor ? ID_CMD_MEASURE_SAMPLE : ID_CMD_MEASURE_STANDARD);
    });
    connect(l, &CInstrumentLink::deviceInfoArrived, this, throughHold([this](const DeviceInfoRecord& info) {
        if (CKestrelDoc* doc = document()) {
            doc->SetDeviceInfo(info);
            const auto text = [](const char* s, size_t n) {
                return AnsiDecode(QByteArray(s, qsizetype(strnlen(s, n))));
            };
            doc->SetModel(text(info.m_szModel, sizeof info.m_szModel));
            doc->SetSerial(text(info.m_szSerial, sizeof info.m_szSerial));
        }
        ShowDeviceInfo();
    }));
    connect(l, &CInstrumentLink::calibrationParametersArrived, this,
            throughHold([this](const CalibrationParameterBlock& p) {
                if (CKestrelDoc* doc = document())
                    doc->SetCalibrationParameters(p);
            }));
    connect(l, &CInstrumentLink::hazeReferencesChanged, this,
            throughHold([this](const HazeReferences& r) { m_pLinkHandOns->Take(r); }));
    connect(l, &CInstrumentLink::calibrateAgain, this, throughHold([] {
        Prompts().MessageBox(LoadResString(IDS_CALIBRATE_AGAIN), LoadResString(IDS_CALIBRATE_AGAIN_CAPTION), MB_OK);
    }));
    // Every press ends once. A reading is the document's once it came (a
    // save on the way writes it), and a failure the instrument reported
    // belongs to it too; the failure of a lost link and the end of a clarity,
    // which completes its own record wherever it stands, run over whatever
    // document is there. Nothing is told of a press given up.
    connect(l, &CInstrumentLink::pressFinished, this, [this](const std::shared_ptr<CPress>& press) {
        using End = CPress::End;
        if (press->GetEnd() == End::GivenUp)
            return;
        const CLinkHold::Kind kind = press->IsClarity() || press->LinkLost() ? CLinkHold::Kind::Other
                                     : press->GetEnd() == End::Came         ? CLinkHold::Kind::Reading
                                                                            : CLinkHold::Kind::Press;
        m_hold.Deliver(kind, [this, press] { OnPressFinished(*press); });
    });
    connect(l, &CInstrumentLink::calibrationFinished, this, throughHold(&CMainFrame::OnCalibrationFinished));
    connect(l, &CInstrumentLink::memoryReadProgress, this, throughHold(&CMainFrame::OnMemoryReadProgress));
    connect(l, &CInstrumentLink::memoryReadWaits, this, throughHold(&CMainFrame::OnMemoryReadWaits));
    connect(l, &CInstrumentLink::memoryReadDone, this, throughHold(&CMainFrame::OnMemoryReadDone));
    connect(l, &CInstrumentLink::memoryReadFailed, this, throughHold(&CMainFrame::OnMemoryReadFailed));
    connect(l, &CInstrumentLink::newStandardStored, this, throughHold(&CMainFrame::OnNewStandardStored));
    connect(l, &CInstrumentLink::newStandardRefused, this, throughHold(&CMainFrame::OnNewStandardRefused));
    connect(l, &CInstrumentLink::newStandardNotAcknowledged, this,
            throughHold(&CMainFrame::OnNewStandardNotAcknowledged));
}

void CMainFrame::wireLinkHandlers()
{
    CCommandRegistry& c = Commands();
    c.SetHandler(ID_CMD_MEASURE_STANDARD, [this] { OnMeasureStandard(); });
    c.SetHandler(ID_CMD_MEASURE_SAMPLE, [this] { OnMeasureSample(); });
    c.SetHandler(ID_CMD_SINGLE_TEST, [this] { OnSingleTest(); });
    c.SetHandler(ID_CMD_AVERAGE_TEST, [this] { OnAverageTest(); });
}

// --- what the link tells ----------------------------------------------------------------

void CMainFrame::OnLinkUp()
{
    SetPaneText(3, LoadResString(IDS_USB_CONNECTED));
    UpdateCommandUI();
}

void CMainFrame::OnLinkDown()
{
    SetPaneText(3, LoadResString(IDS_NOT_CONNECTED));
    if (CKestrelDoc* doc = document()) {
        doc->SetModel(LoadResString(IDS_LINK_DISCONNECTED));
        doc->SetSerial(LoadResString(IDS_LINK_DISCONNECTED));
    }
    UpdateCommandUI();
}

void CMainFrame::OnLinkOpenFailed()
{
    UpdateCommandUI();
    Prompts().MessageBox(LoadResString(IDS_NOT_CONNECTED), QString(), MB_OK | MB_ICONEXCLAMATION);
}

void CMainFrame::OnPressFinished(const CPress& press)
{
    if (press.IsClarity()) {
        takeClarity(press);
    } else if (press.GetEnd() == CPress::End::Came) {
        OnReading(press.GetReading(), press.Standard());
        return;
    }
    if (press.GetEnd() != CPress::End::Failed)
        return;
    // A record whose clarity failed keeps clarity 0 (not measured). The
    // failures of a lost link are told once the link is down, after what
    // the loss itself shows.
    const unsigned textId = press.FailureText();
    if (press.LinkLost())
        QMetaObject::invokeMethod(this, [this, textId] { OnMeasurementFailed(textId); }, Qt::QueuedConnection);
    else
        OnMeasurementFailed(textId);
}

void CMainFrame::OnMeasurementFailed(unsigned textId)
{
    showMessage(textId, textId == IDS_MEASURE_FAILED ? MB_ICONEXCLAMATION : MB_ICONERROR);
}

void CMainFrame::OnCalibrationFinished(CInstrumentLink::Calibration kind, CInstrumentLink::CalResult result)
{
    using Cal = CInstrumentLink::Calibration;
    // A link that went down tells its own loss.
    if (result == CInstrumentLink::CalResult::TimedOut || result == CInstrumentLink::CalResult::LinkLost)
        return;
    if (result == CInstrumentLink::CalResult::Failed) {
        showMessage(IDS_CAL_FAILED, MB_ICONERROR);
        return;
    }
    switch (kind) {
    case Cal::Zero: setWizardStep(1); break;
    case Cal::Haze: setWizardStep(3); break;
    case Cal::Clarity:
    case Cal::BBClarity: showMessage(IDS_CAL_SUCCESS, 0); break;
    case Cal::BBZero:
    case Cal::BBHaze:
        if (m_pHazeDlg)
            setWizardStep(kind == Cal::BBZero ? 1 : 2);
        else
            showMessage(IDS_CAL_SUCCESS, 0);
        break;
    }
}

void CMainFrame::setWizardStep(int step, bool update)
{
    if (!m_pHazeDlg)
        return;
    m_pHazeDlg->m_nStep = uint8_t(step);
    if (update)
        m_pHazeDlg->UpdateStep();
}

bool CMainFrame::resultListHasColumn(const QString& caption, bool trimmed) const
{
    IViewServices* v = view();
    const QAbstractItemModel* list = v ? v->ResultListModel() : nullptr;
    if (!list)
        return false;
    for (int i = 4; i < list->columnCount(); ++i) {
        const QString text = list->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        if ((trimmed ? text.trimmed() : text) == caption)
            return true;
    }
    return false;
}

CSourceColor* CMainFrame::fileReading(bool rebuildForStandard,
                                      const std::function<CSourceColor*(CKestrelDoc&)>& asStandard,
                                      const std::function<CSourceColor*(CKestrelDoc&)>& asSample)
{
    CKestrelDoc* doc = document();
    IViewServices* v = view();
    CSourceColor* record = nullptr;
    if (doc && IsMeasureStandard()) {
        record = asStandard(*doc);
        if (v) {
            if (rebuildForStandard)
                v->RebuildResultList();
            else
                v->UpdateResultRows();
            v->RefreshDisplays();
        }
    } else if (doc && doc->m_pStandardColor) {
        record = asSample(*doc);
        if (v) {
            v->AppendLatestSampleRows();
            v->RefreshDisplays();
        }
    } else {
        showMessage(IDS_NO_STANDARD, MB_ICONEXCLAMATION);
    }
    return record;
}

CSourceColor* CMainFrame::fileColourReading(const float* pFirst, const float* pSecond, int nTestMode, int nTime,
                                            bool rebuildForStandard, TestStandard measuredUnder,
                                            const float* pCompPort)
{
    if (IsAverageMode() && m_pAvgDlg) {
        m_pAvgDlg->AddMeasurement(pFirst, pSecond, nTestMode, nTime, pCompPort);
        return nullptr;
    }
    return fileReading(
        rebuildForStandard,
        [&](CKestrelDoc& d) {
            return d.SetColorStandard(pFirst, pSecond, nTestMode, nTime, pCompPort, measuredUnder);
        },
        [&](CKestrelDoc& d) { return d.AddColorSample(pFirst, pSecond, nTestMode, nTime, pCompPort, measuredUnder); });
}

void CMainFrame::OnReading(const CInstrumentLink::Reading& r, TestStandard measuredUnder)
{
    using Source = CInstrumentLink::Reading::Source;
    CKestrelDoc* doc = document();
    if (!doc)
        return;
    // Filed under the test standard it was measured under, should the
    // document's have changed while it was on its way.
    const bool iso = measuredUnder == TestStandard::ISO;
    // Under ISO the reading is computed against its own specimen's pass at
    // the compensation port.
    const float* compPort = r.hasCompPortPass ? r.compPortPass : nullptr;

    switch (r.source) {
    case Source::BCReference:
        setWizardStep(4);
        return;
    case Source::BD:
    case Source::BDInstrument: {
        if (r.source == Source::BD && m_pHazeDlg) {
            setWizardStep(iso ? 5 : 4, false);
            if (m_pAvgDlg) {
                if (!iso)
                    return;
            } else {
                m_pHazeDlg->UpdateStep();
            }
        }
        if (m_pAvgDlg) {
            m_pAvgDlg->AddHazeMeasurement(r.haze, r.transmittance, r.time);
            return;
        }
        fileReading(
            false, [&](CKestrelDoc& d) { return d.SetHazeStandard(r.haze, r.transmittance, r.time, measuredUnder); },
            [&](CKestrelDoc& d) {
                return IsAverageMode() ? d.AddHazeSample(m_fAvgHaze, m_fAvgTransmittance, r.time, measuredUnder)
                                       : d.AddHazeSample(r.haze, r.transmittance, r.time, measuredUnder);
            });
        return;
    }
    case Source::BBTwoStep:
        setWizardStep(4);
        fileColourReading(r.first, r.second, r.testMode, r.time, false, measuredUnder);
        return;
    case Source::BBBoth:
        fileColourReading(r.first, r.second, r.testMode, r.time, true, measuredUnder);
        return;
    case Source::BBOneGeometry:
        fileColourReading(r.first, r.second, r.testMode, r.time, false, measuredUnder);
        return;
    case Source::BCTwoStep:
        break;
    }

    setWizardStep(iso ? 5 : 4);
    // The reading is filed; its clarity follows for the type that measures
    // it, when the list shows it, and completes the record when it comes.
    const bool asksForClarity = readingAsksForClarity(r);
    CSourceColor* record = fileColourReading(r.first, r.second, 0, r.time, false, measuredUnder, compPort);
    if (record && asksForClarity)
        askClarity(*doc, record);
}

void CMainFrame::askClarity(CKestrelDoc& doc, CSourceColor* record)
{
    // Awaited from now on: the prompt turns the event loop, and the record
    // is forgotten should it leave meanwhile.
    doc.AwaitClarity(record);
    m_bClarityPromptOpen = true;
    Prompts().MessageBox(LoadResString(IDS_CLARITY_PORT_PROMPT), LoadResString(IDS_CAPTION_PROMPT),
                         MB_OK | MB_ICONINFORMATION);
    m_bClarityPromptOpen = false;
    if (!doc.IsAwaitingClarity())
        return;
    // Not asked (the line busy): the record keeps clarity 0. Asked on a lost
    // link, its press fails and says so.
    if (std::shared_ptr<CPress> press = m_pLink->SendClarityMeasureBC())
        doc.AwaitClarity(record, std::move(press));
    else
        doc.ForgetAwaitedClarity();
}

void CMainFrame::DocumentToBeWritten(bool recordsGo)
{
    // Before its records go, the save waits for the measurement on its way:
    // its reading is the document's. What it ends with is kept by the hold
    // and runs below: the reading is filed (and may ask for its clarity), a
    // failure is told.
    if (recordsGo && m_pLink && m_pLink->IsReadingOnItsWay())
        waitForPressEnd([this] { return !m_pLink->IsReadingOnItsWay(); }, IDS_WAITING_FOR_MEASUREMENT);
    m_hold.DocumentToBeWritten();
    CKestrelDoc* doc = document();
    const std::shared_ptr<CPress> press = doc ? doc->ClarityPress() : nullptr;
    if (!press)
        return;
    if (!press->IsFinished()) {
        // A plain save writes the record as it is (clarity 0, not measured);
        // the clarity completes it when it comes.
        if (!recordsGo)
            return;
        waitForPressEnd([&press] { return press->IsFinished(); }, IDS_WAITING_FOR_CLARITY);
    }
    // Its record takes what came now, to be written with it (what the user
    // is told of it follows as the press's end runs).
    takeClarity(*press);
}

bool CMainFrame::IsMeasurementOnItsWay() const
{
    return (m_pLink && m_pLink->IsReadingOnItsWay()) || m_hold.KeepsReading();
}

void CMainFrame::takeClarity(const CPress& press)
{
    // Into the record it was asked for, and what is shown of it.
    CKestrelDoc* doc = document();
    if (doc && doc->TakeClarity(press)) {
        if (IViewServices* v = view()) {
            v->RebuildResultList();
            v->RefreshDisplays();
        }
    }
}

void CMainFrame::waitForPressEnd(const std::function<bool()>& ended, unsigned textId)
{
    // A press ends however its requests end: it came, or did not within its
    // time-outs, or the link was lost. The window repaints and shows that it
    // waits; the user's input waits with the save.
    QEventLoop wait;
    connect(m_pLink, &CInstrumentLink::pressFinished, &wait, [&] {
        if (ended())
            wait.quit();
    });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString shown = PaneText(0);
    SetPaneText(0, LoadResString(textId));
    if (!ended())
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    SetPaneText(0, shown);
    QApplication::restoreOverrideCursor();
}

bool CMainFrame::readingAsksForClarity(const CInstrumentLink::Reading& r) const
{
    const CKestrelDoc* doc = document();
    return doc && r.source == CInstrumentLink::Reading::Source::BCTwoStep
           && !(IsAverageMode() && m_pAvgDlg) && doc->m_nModelCode == kModelSpectral3
           && resultListHasColumn(QStringLiteral("Clarity"), false) && (IsMeasureStandard() || doc->m_pStandardColor);
}

// --- measure commands ----------------------------------------------------------------------

void CMainFrame::OnMeasureStandard()
{
    measure(true);
}

void CMainFrame::OnMeasureSample()
{
    measure(false);
}

bool CMainFrame::IsMeasurementUnderway() const
{
    const CInstrumentLink& l = *m_pLink;
    return l.IsBusy() || l.IsMemoryReadRunning() || l.StdBlockPending() >= 0 || m_bMeasureCommandRunning
           || m_bNameDialogOpen || m_bClarityPromptOpen || m_pAvgDlg || m_pHazeDlg || instrumentDialogShown()
           || m_hold.IsHolding();
}

void CMainFrame::measure(bool standard)
{
    LogInfo(LoadResString(standard ? IDS_LOG_MEASURE_STANDARD : IDS_LOG_MEASURE_SAMPLE));
    // One at a time: a command that comes while another runs (the
    // instrument's key posts one) changes nothing.
    if (IsMeasurementUnderway())
        return;
    CKestrelDoc* doc = document();
    if (!doc)
        return;
    m_bMeasureCommandRunning = true;
    const auto done = qScopeGuard([this] { m_bMeasureCommandRunning = false; });
    if (doc->m_nModelCode == kModelSpectral3 && resultListHasColumn(QStringLiteral("Clarity"), true))
        Prompts().MessageBox(LoadResString(IDS_HAZE_PORT_PROMPT), LoadResString(IDS_CAPTION_PROMPT),
                             MB_OK | MB_ICONINFORMATION);
    // The haze calibration first (the ISO haze test calibrates in its own
    // steps).
    if ((doc->IsHazeModel() || doc->m_nHazeStandard == 0) && m_pLink->WhiteCalDone() == 0) {
        RunWhiteCalibrationDialog();
        if (m_pLink->WhiteCalDone() == 0)
            return;
    }
    SetMeasureStandard(standard);
    if (!standard && !doc->m_pStandardColor) {
        Prompts().MessageBox(LoadResString(IDS_MEASURE_STANDARD_FIRST), LoadResString(IDS_CAPTION_PROMPT),
                             MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!m_pAvgDlg && (standard || !m_bAutoNameSamples)) {
        m_nNameKind = standard ? 2 : 0;
        m_bNameDialogOpen = true;
        CRECName dialog(m_strStandardName, m_strSampleName, m_bAutoNameSamples, m_nNameKind);
        const int result = Prompts().RunModal(dialog);
        m_bNameDialogOpen = false;
        // The instrument information that waited for the name comes next.
        if (std::exchange(m_bInstrumentInfoWaits, false))
            emit WM_SHOW_INSTRUMENT_INFO();
        if (result != IDOK)
            return;
    }
    if (m_bAverageMode)
        RunAveragedMeasurement();
    else if (doc->m_nHazeStandard == 0)
        doc->IsHazeModel() ? SendMeasureBD(0) : SendMeasureBC(0);
    else if (doc->IsHazeModel())
        SendMeasureBD(1);
    else
        RunHazeWizard();
}

void CMainFrame::OnSingleTest()
{
    LogInfo(LoadResString(IDS_LOG_SINGLE_TEST));
    m_bAverageMode = false;
    UpdateCommandUI();
}

void CMainFrame::OnAverageTest()
{
    LogInfo(LoadResString(IDS_LOG_AVERAGE_TEST));
    m_bAverageMode = true;
    UpdateCommandUI();
}
