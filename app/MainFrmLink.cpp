// The frame's side of the instrument link: it owns the link object, tells
// it what the document holds, shows what the link reports (link up and
// down, failures, calibration results) and files the readings it hands over;
// and the measure commands F5 and F6.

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
        s.hazeStandard = doc->m_nHazeStandard;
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
    // A reading is the document's once it came, and a save on the way
    // writes it; so is the clarity that completes it.
    connect(l, &CInstrumentLink::readingArrived, this,
            throughHold(&CMainFrame::OnReading, CLinkHold::Kind::Reading));
    connect(l, &CInstrumentLink::measurementFailed, this, [this](unsigned textId) {
        // A clarity that fails leaves its record filed with clarity 0 (not
        // measured), in whatever document it is: its failure is told.
        m_hold.Deliver(clarityWillNotCome() ? CLinkHold::Kind::Other : CLinkHold::Kind::Press,
                       [this, textId] { OnMeasurementFailed(textId); });
    });
    // A clarity asked does not come over a lost link (the loss tells the
    // failure; one asked after the loss fails as it is asked).
    connect(l, &CInstrumentLink::linkDown, this, [this](bool measurementOutstanding) {
        if (measurementOutstanding)
            clarityWillNotCome();
    });
    connect(l, &CInstrumentLink::calibrationFinished, this, throughHold(&CMainFrame::OnCalibrationFinished));
    connect(l, &CInstrumentLink::memoryReadProgress, this, throughHold(&CMainFrame::OnMemoryReadProgress));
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

void CMainFrame::OnLinkDown(bool measurementOutstanding)
{
    SetPaneText(3, LoadResString(IDS_NOT_CONNECTED));
    if (CKestrelDoc* doc = document()) {
        doc->SetModel(LoadResString(IDS_LINK_DISCONNECTED));
        doc->SetSerial(LoadResString(IDS_LINK_DISCONNECTED));
    }
    UpdateCommandUI();
    // The failures are told once the link is down (not from inside it): a
    // press that was waiting for its reading is told it failed.
    if (measurementOutstanding)
        QMetaObject::invokeMethod(
            this, [] { showMessage(IDS_MEASURE_FAILED, MB_ICONEXCLAMATION); }, Qt::QueuedConnection);
}

void CMainFrame::OnLinkOpenFailed()
{
    UpdateCommandUI();
    Prompts().MessageBox(LoadResString(IDS_NOT_CONNECTED), QString(), MB_OK | MB_ICONEXCLAMATION);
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

void CMainFrame::fileReading(bool rebuildForStandard, const std::function<void(CKestrelDoc&)>& asStandard,
                             const std::function<void(CKestrelDoc&)>& asSample)
{
    CKestrelDoc* doc = document();
    IViewServices* v = view();
    if (doc && IsMeasureStandard()) {
        asStandard(*doc);
        if (v) {
            if (rebuildForStandard)
                v->RebuildResultList();
            else
                v->UpdateResultRows();
            v->RefreshDisplays();
        }
    } else if (doc && doc->m_pStandardColor) {
        asSample(*doc);
        if (v) {
            v->AppendLatestSampleRows();
            v->RefreshDisplays();
        }
    } else {
        showMessage(IDS_NO_STANDARD, MB_ICONEXCLAMATION);
    }
}

bool CMainFrame::fileColourReading(const float* pFirst, const float* pSecond, int nTestMode, int nTime,
                                   bool rebuildForStandard, const float* pCompPort)
{
    if (IsAverageMode() && m_pAvgDlg) {
        m_pAvgDlg->AddMeasurement(pFirst, pSecond, nTestMode, nTime, pCompPort);
        return false;
    }
    fileReading(
        rebuildForStandard,
        [&](CKestrelDoc& d) { d.SetColorStandard(pFirst, pSecond, nTestMode, nTime, pCompPort); },
        [&](CKestrelDoc& d) { d.AddColorSample(pFirst, pSecond, nTestMode, nTime, pCompPort); });
    return true;
}

void CMainFrame::OnReading(const CInstrumentLink::Reading& r)
{
    using Source = CInstrumentLink::Reading::Source;
    CKestrelDoc* doc = document();
    if (!doc)
        return;
    const bool iso = doc->m_nHazeStandard == 1;
    // Under ISO the reading is computed against its own specimen's pass at
    // the compensation port.
    const float* compPort = r.hasCompPortPass ? r.compPortPass : nullptr;

    if (r.hasClarity) {
        // The clarity of a reading filed before: into that record, and what
        // is shown of it.
        if (doc->TakeClarity(r.clarity)) {
            if (IViewServices* v = view()) {
                v->RebuildResultList();
                v->RefreshDisplays();
            }
        }
        clarityEnded();
        return;
    }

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
            false, [&](CKestrelDoc& d) { d.SetHazeStandard(r.haze, r.transmittance, r.time); },
            [&](CKestrelDoc& d) {
                if (IsAverageMode())
                    d.AddHazeSample(m_fAvgHaze, m_fAvgTransmittance, r.time);
                else
                    d.AddHazeSample(r.haze, r.transmittance, r.time);
            });
        return;
    }
    case Source::BBTwoStep:
        setWizardStep(4);
        fileColourReading(r.first, r.second, r.testMode, r.time, false);
        return;
    case Source::BBBoth:
        fileColourReading(r.first, r.second, r.testMode, r.time, true);
        return;
    case Source::BBOneGeometry:
        fileColourReading(r.first, r.second, r.testMode, r.time, false);
        return;
    case Source::BCTwoStep:
        break;
    }

    setWizardStep(iso ? 5 : 4);
    // The reading is filed; its clarity follows for the type that measures
    // it, when the list shows it, and completes the record when it comes.
    const bool asksForClarity = readingAsksForClarity(r);
    if (!fileColourReading(r.first, r.second, 0, r.time, false, compPort) || !asksForClarity)
        return;
    doc->AwaitClarity();
    m_bClarityPromptOpen = true;
    Prompts().MessageBox(LoadResString(IDS_CLARITY_PORT_PROMPT), LoadResString(IDS_CAPTION_PROMPT),
                         MB_OK | MB_ICONINFORMATION);
    m_bClarityPromptOpen = false;
    // Not asked: the record keeps clarity 0. The link went down under the
    // prompt: the failure it tells ends the wait for the clarity.
    if (!m_pLink->SendClarityMeasureBC(r) && m_pLink->IsUp())
        doc->ForgetAwaitedClarity();
}

void CMainFrame::DocumentToBeWritten()
{
    m_hold.DocumentToBeWritten();
    CKestrelDoc* doc = document();
    if (!doc || !doc->IsAwaitingClarity())
        return;
    if (m_pLink->IsUp() && !m_pLink->HasLiveReading()) {
        // Nothing asked it any more.
        doc->ForgetAwaitedClarity();
        return;
    }
    // The clarity on its way completes its record before the write: the
    // wait ends when it came, failed or the link went down (the request's
    // own time-out bounds it). The user's input waits meanwhile.
    const CLinkHold::Writing writing(m_hold);
    QEventLoop wait;
    m_pClarityWait = &wait;
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    m_pClarityWait = nullptr;
}

void CMainFrame::clarityEnded()
{
    if (m_pClarityWait)
        m_pClarityWait->quit();
}

bool CMainFrame::clarityWillNotCome()
{
    CKestrelDoc* doc = document();
    if (!doc || !doc->IsAwaitingClarity())
        return false;
    doc->ForgetAwaitedClarity();
    clarityEnded();
    return true;
}

bool CMainFrame::readingAsksForClarity(const CInstrumentLink::Reading& r) const
{
    const CKestrelDoc* doc = document();
    return doc && !r.hasClarity && r.source == CInstrumentLink::Reading::Source::BCTwoStep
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
