// Writes to the instrument: the aperture setting, new standards sent to the
// instrument's memory (one typed standard or a queue from the standard
// database), and the standard typed in by hand.
//
// A new standard travels as a 256-byte record in five 52-byte blocks; the
// instrument acknowledges each block and the next one follows. The record
// has its own buffer, so replies to readings during a transfer cannot touch
// it, and an acknowledgement that does not come within the time-out ends the
// transfer with a message.

#include "MainFrm.h"

#include "AuditLog.h"
#include "CaliberSetting.h"
#include "Color.h"
#include "CommandIds.h"
#include "CommandRegistry.h"
#include "CommandTable.h"
#include "EnterTargetDlg.h"
#include "InstrumentRecord.h"
#include "KestrelDoc.h"
#include "NewStandDlg.h"
#include "Prompt.h"
#include "SourceColor.h"
#include "SpectralEntryDlg.h"
#include "StringTable.h"
#include "ThDataFit.h"
#include "WriteStrings.h"

#include <algorithm>

void CMainFrame::wireWritesHandlers()
{
    CCommandRegistry& c = Commands();
    c.SetHandler(ID_CMD_APERTURE, [this] { OnApertureSetting(); });
    c.SetHandler(ID_CMD_NEW_STANDARD_TO_INSTRUMENT, [this] { OnNewStandardToInstrument(); });
    c.SetHandler(ID_CMD_DATA_FITTING, [this] { OnDataFitting(); });
    c.SetHandler(ID_CMD_MANUAL_STANDARD, [this] { OnManualStandard(); });
}

// --- commands ---------------------------------------------------------------------------

void CMainFrame::OnApertureSetting()
{
    if (CKestrelDoc* doc = document()) {
        CaliberSetting dialog(*doc, *this);
        Prompts().RunModal(dialog);
    }
}

void CMainFrame::OnNewStandardToInstrument()
{
    m_bSingleStdDownload = true;
    m_nTargetSelection = 0;
    NewStandDlg dialog;
    dialog.m_nPort = m_pLink->LinkKind();
    if (Prompts().RunModal(dialog) != IDOK)
        return;
    m_pLink->SendNewStandard(dialog.m_record.data(), dialog.m_record.size());
}

void CMainFrame::OnDataFitting()
{
    ThDataFit dialog(*this);
    Prompts().RunModal(dialog);
}

void CMainFrame::OnManualStandard()
{
    CKestrelDoc* doc = document();
    LogInfo(LoadResString(IDS_LOG_MANUAL_OPEN));
    CEnterTargetDlg dialog(doc ? doc->m_nModelCode : 1286);
    if (Prompts().RunModal(dialog) != IDOK || !doc) {
        LogInfo(LoadResString(IDS_LOG_MANUAL_CANCEL));
        LogInfo(LoadResString(IDS_LOG_MANUAL_CLOSE));
        return;
    }
    const int32_t nTime = GetLocalTimestamp();
    doc->SyncRecordContext();
    CSourceColor* record = nullptr;
    if (dialog.m_nDataType == 0) {
        float sci[43] = {}, sce[43] = {};
        std::copy_n(dialog.m_fSpectrumSci, 39, sci + 4);
        std::copy_n(dialog.m_fSpectrumSce, 39, sce + 4);
        const HazeReferences& refs = References();
        record = new CSourceColor(dialog.m_nTestMode, sci, sce, refs.m_arrCalSpectrum1, refs.m_arrCalSpectrum2, nTime,
                                  dialog.m_strName);
    } else {
        // In SCE mode the shown group holds the SCE values and the hidden
        // one the SCI values.
        const float* v = dialog.m_fValues;
        const bool swap = dialog.m_nTestMode == 1 && (dialog.m_nDataType == 1 || dialog.m_nDataType == 2);
        const float* sci = swap ? v + 3 : v;
        const float* sce = swap ? v : v + 3;
        record = new CSourceColor(dialog.m_nTestMode, dialog.m_nDataType, sci[0], sci[1], sci[2], sce[0], sce[1],
                                  sce[2], nTime, dialog.m_strName);
    }
    auto* color = new CColor(*record, doc->m_nDegreeMode[0], doc->m_nGyType[0], nullptr);
    doc->ReplaceStandard(record, color);
    if (IViewServices* v = view()) {
        v->RebuildResultList();
        v->RefreshDisplays();
    }
    LogInfo(LoadResString(IDS_LOG_MANUAL_OK));
    LogInfo(LoadResString(IDS_LOG_MANUAL_CLOSE));
}

// --- new standards ------------------------------------------------------------------------

void CMainFrame::BuildNewStandardRecord(const QString& name, int nTime, int kind, const float* spectrum)
{
    using namespace instrumentrecord;
    InstrumentRecordBytes record = NewRecord(name, uint8_t(kind), nTime);
    if (kind != 3 && kind != 4)
        PutSpectrum(record, spectrum);
    m_pLink->SendNewStandard(record.data(), record.size());
}

void CMainFrame::SendNextNewStandard()
{
    if (m_nDbDownloadIndex >= 0 && m_nDbDownloadIndex < int(m_arrDownloadStandards.size())) {
        CColor* record = m_arrDownloadStandards[size_t(m_nDbDownloadIndex)].get();
        m_pDbDownloadRecord = record;
        ++m_nDbDownloadIndex;
        BuildNewStandardRecord(record->m_strName, GetLocalTimestamp(), record->m_nTestMode, record->m_fSci);
        return;
    }
    if (m_pStdDbDlg && m_fnStdDbEndProgress)
        m_fnStdDbEndProgress();
}

void CMainFrame::SendRenamedStandard(const CSourceColor* record)
{
    Cuildstanarddlg dialog;
    dialog.m_pSource = record;
    if (Prompts().RunModal(dialog) != Cuildstanarddlg::IDC_CONFIRM)
        return;
    BuildNewStandardRecord(dialog.m_strName, GetLocalTimestamp(), dialog.m_nTestMode, dialog.m_fValues);
}

void CMainFrame::OnNewStandardStored()
{
    if (m_bSingleStdDownload) {
        Prompts().MessageBox(LoadResString(IDS_DOWNLOAD_DONE), LoadResString(IDS_CAPTION_PROMPT), MB_OK);
        return;
    }
    // The bar shows the standards handled so far.
    if (m_pStdDbDlg && m_fnStdDbSetProgress)
        m_fnStdDbSetProgress(m_nDbDownloadIndex);
    SendNextNewStandard();
}

void CMainFrame::OnNewStandardRefused(int reason)
{
    const QString caption = LoadResString(IDS_CAPTION_PROMPT);
    if (reason == 2) {
        Prompts().MessageBox(LoadResString(IDS_MEMORY_FULL), caption, MB_OK);
        if (m_pStdDbDlg && m_fnStdDbEndProgress)
            m_fnStdDbEndProgress();
        return;
    }
    if (m_bSingleStdDownload) {
        Prompts().MessageBox(LoadResString(IDS_NAME_CLASH), caption, MB_OK | MB_ICONEXCLAMATION);
    } else if (Prompts().MessageBox(LoadResString(IDS_NAME_CLASH_RENAME), caption, MB_YESNO | MB_ICONQUESTION)
                   == IDYES
               && m_pDbDownloadRecord) {
        SendRenamedStandard(m_pDbDownloadRecord);
        // Renaming cancelled: the queue ends here, and so does its bar.
        if (m_pLink->StdBlockPending() < 0 && m_pStdDbDlg && m_fnStdDbEndProgress)
            m_fnStdDbEndProgress();
    } else {
        if (m_pStdDbDlg && m_fnStdDbSetProgress)
            m_fnStdDbSetProgress(m_nDbDownloadIndex);
        SendNextNewStandard();
    }
}

void CMainFrame::OnNewStandardNotAcknowledged(bool linkLost)
{
    if (m_pStdDbDlg && m_fnStdDbEndProgress)
        m_fnStdDbEndProgress();
    const auto tell = [] {
        Prompts().MessageBox(LoadResString(IDS_TRANSFER_FAILED), LoadResString(IDS_CAPTION_PROMPT),
                             MB_OK | MB_ICONERROR);
    };
    // A lost link is told once it is down, after what the loss itself says.
    if (linkLost)
        QMetaObject::invokeMethod(this, tell, Qt::QueuedConnection);
    else
        tell();
}

