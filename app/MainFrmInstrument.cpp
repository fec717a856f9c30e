// The instrument dialogs of the main window: the calibration commands F3 and
// F4 and the clarity calibration, the instrument information after the
// device information, and the ways of measuring that run a dialog (the haze
// calibration a measurement needs first, the averaged measurement, the
// haze-test wizard).

#include "MainFrm.h"

#include "AuditLog.h"
#include "CalibrationDlg.h"
#include "CommandIds.h"
#include "CommandRegistry.h"
#include "GetDataAvg.h"
#include "HazeDlg.h"
#include "InstrumentDlg.h"
#include "InstrumentStrings.h"
#include "KestrelDoc.h"
#include "LinkDialogs.h"
#include "LinkStrings.h"
#include "Prompt.h"
#include "StringTable.h"

#include <memory>

void CMainFrame::wireInstrumentHandlers()
{
    CCommandRegistry& c = Commands();
    c.SetHandler(ID_CMD_BLACK_CAL, [this] { OnBlackCalibration(); });
    c.SetHandler(ID_CMD_WHITE_CAL, [this] { OnWhiteCalibration(); });
    c.SetHandler(ID_CMD_AUX_CALIBRATION, [this] { OnAuxCalibration(); });
    // The test-standard dialog runs the calibrations after a change of
    // standard.
    m_fnRunBlackCalibration = [this] {
        CBlackCalibrationDlg dialog(*this);
        return Prompts().RunModal(dialog);
    };
    m_fnRunWhiteCalibration = [this] {
        CWhiteCalibrationDlg dialog(*this);
        return Prompts().RunModal(dialog);
    };
}

namespace {

// F3 and F4: the dialog starts from the link's flag; a calibration that
// succeeded set the flag in the link itself.
template <class Dialog>
void runCalibrationCommand(CMainFrame& frame, int flag, unsigned openLog, unsigned closeLog)
{
    LogInfo(LoadResString(openLog));
    Dialog dialog(frame);
    dialog.m_nResult = flag;
    Prompts().RunModal(dialog);
    LogInfo(LoadResString(closeLog));
}

} // namespace

void CMainFrame::OnBlackCalibration()
{
    runCalibrationCommand<CBlackCalibrationDlg>(*this, m_pLink->BlackCalDone(), IDS_LOG_OPEN_ZERO_CAL,
                                                IDS_LOG_CLOSE_ZERO_CAL);
}

void CMainFrame::OnWhiteCalibration()
{
    runCalibrationCommand<CWhiteCalibrationDlg>(*this, m_pLink->WhiteCalDone(), IDS_LOG_OPEN_HAZE_CAL,
                                                IDS_LOG_CLOSE_HAZE_CAL);
}

void CMainFrame::OnAuxCalibration()
{
    m_pLink->SendClarityCalibrationBC();
}

void CMainFrame::OnShowInstrumentInfo()
{
    // Not over the name dialog of a measurement (a device information that
    // came with a replug while it was open): opened over it, this dialog
    // would take the Enter that gives the name. It follows that dialog.
    if (m_bNameDialogOpen) {
        m_bInstrumentInfoWaits = true;
        return;
    }
    const CKestrelDoc* doc = document();
    CInstrumentDlg dialog(*this);
    if (doc) {
        dialog.m_strModel = doc->GetModel();
        dialog.m_strSerial = doc->GetSerial();
    }
    dialog.m_nBlackResult = m_pLink->BlackCalDone();
    dialog.m_nWhiteResult = m_pLink->WhiteCalDone();
    if (!m_bShowInstrumentInfo)
        return;
    m_bShowInstrumentInfo = false;
    const int result = Prompts().RunModal(dialog);
    if (result == IDOK || result == CInstrumentDlg::IDC_SKIP) {
        m_pLink->TakeCalibrationResults(dialog.m_nBlackResult, dialog.m_nWhiteResult);
    } else {
        // Shown again after the next device information.
        m_bShowInstrumentInfo = true;
    }
}

// A measurement that needs the haze calibration first: the link sets its
// flag, which the caller reads afterwards.
void CMainFrame::RunWhiteCalibrationDialog()
{
    CWhiteCalibrationDlg dialog(*this);
    Prompts().RunModal(dialog);
}

void CMainFrame::RunAveragedMeasurement()
{
    // One averaging dialog at a time (the measure key may post a measure
    // command while it is open).
    if (m_pAvgDlg)
        return;
    auto dialog = std::make_unique<CGetDataAvg>(*this);
    m_pAvgDlg = dialog.get();
    const int result = Prompts().RunModal(*dialog);
    m_pAvgDlg = nullptr;
    dialog.reset();
    // A reading still outstanding has no dialog to go to: it is given up.
    m_pLink->GiveUpReading();
    if (result != IDOK)
        return;

    CKestrelDoc* doc = document();
    if (!doc)
        return;
    IViewServices* v = view();
    const int nTime = GetLocalTimestamp();
    const bool hazeOnly = doc->IsHazeModel();
    const float* compPort = m_bAvgCompPort ? m_arrAvgCompPort : nullptr;
    if (IsMeasureStandard()) {
        if (hazeOnly)
            doc->SetHazeStandard(m_fAvgHaze, m_fAvgTransmittance, nTime);
        else
            doc->SetColorStandard(m_arrAvgSCI, m_arrAvgSCE, doc->m_nTestMode, nTime, compPort);
        if (v)
            v->RebuildResultList();
    } else if (doc->m_pStandardColor) {
        if (hazeOnly)
            doc->AddHazeSample(m_fAvgHaze, m_fAvgTransmittance, nTime);
        else
            doc->AddColorSample(m_arrAvgSCI, m_arrAvgSCE, doc->m_nTestMode, nTime, compPort);
        if (v)
            v->AppendLatestSampleRows();
    } else {
        // The standard went away while the dialog was open.
        Prompts().MessageBox(LoadResString(IDS_NO_STANDARD), LoadResString(IDS_CAPTION_PROMPT),
                             MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (v)
        v->RefreshDisplays();
}

void CMainFrame::RunHazeWizard()
{
    CHazeDlg dialog(*this);
    m_pHazeDlg = &dialog;
    Prompts().RunModal(dialog);
    m_pHazeDlg = nullptr;
    // Left with a step outstanding: its reading finds no wizard and is
    // given up. The clarity of the final reading is no step of it: that
    // reading is filed, and the clarity completes it.
    m_pLink->GiveUpReading();
}
