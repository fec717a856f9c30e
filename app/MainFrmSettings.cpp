// The settings menu of the main window: tolerances, test standard,
// illuminants, list and print columns. The dialogs themselves are installed
// with SetSettingsDialogs; these handlers write the audit lines around them
// and bring the view in line afterwards.

#include "MainFrm.h"

#include "AuditLog.h"
#include "Color.h"
#include "CommandIds.h"
#include "CommandRegistry.h"
#include "KestrelDoc.h"
#include "Prompt.h"
#include "SettingsDialogs.h"
#include "StringTable.h"

namespace {

// Audit lines of the settings commands.
constexpr unsigned IDS_LOG_TOLERANCE_OPEN = 175;
constexpr unsigned IDS_LOG_TOLERANCE_CLOSE = 176;
constexpr unsigned IDS_LOG_TOLERANCE_OK = 177;
constexpr unsigned IDS_LOG_TOLERANCE_CANCEL = 178;
constexpr unsigned IDS_LOG_TEST_STANDARD_OPEN = 179;
constexpr unsigned IDS_LOG_TEST_STANDARD_CLOSE = 180;
constexpr unsigned IDS_LOG_ILLUMINANT_OPEN = 181;
constexpr unsigned IDS_LOG_ILLUMINANT_CLOSE = 182;
constexpr unsigned IDS_LOG_LIST_OPTIONS_OPEN = 187;
constexpr unsigned IDS_LOG_LIST_OPTIONS_CLOSE = 188;
constexpr unsigned IDS_LOG_PRINT_OPTIONS_OPEN = 189;
constexpr unsigned IDS_LOG_PRINT_OPTIONS_CLOSE = 190;

void log(unsigned id)
{
    LogInfo(LoadResString(id));
}

} // namespace

void CMainFrame::SetSettingsDialogs(std::unique_ptr<ISettingsDialogs> dialogs)
{
    m_pSettingsDialogs = std::move(dialogs);
}

void CMainFrame::wireSettingsHandlers()
{
    CCommandRegistry& c = Commands();
    c.SetHandler(ID_CMD_TOLERANCE, [this] { OnToleranceSetting(); });
    c.SetHandler(ID_CMD_TEST_STANDARD, [this] { OnTestStandard(); });
    c.SetHandler(ID_CMD_ILLUMINANT, [this] { OnIlluminantSetting(); });
    c.SetHandler(ID_CMD_LIST_OPTIONS, [this] { OnListOptions(); });
    c.SetHandler(ID_CMD_PRINT_OPTIONS, [this] { OnPrintOptions(); });
}

void CMainFrame::OnToleranceSetting()
{
    if (!m_pView || !m_pDoc)
        return;
    log(IDS_LOG_TOLERANCE_OPEN);
    const int result = m_pSettingsDialogs ? m_pSettingsDialogs->RunToleranceDialog() : IDCANCEL;
    if (result == IDOK) {
        // The compared colour is graded again against the edited record;
        // the rows follow.
        if (m_pDoc->m_pCurrentColor)
            m_pDoc->m_pCurrentColor->EvaluateTolerance(m_pDoc->m_pNorm);
        m_pView->UpdateResultRows();
        m_pView->RefreshDisplays();
        log(IDS_LOG_TOLERANCE_OK);
    } else {
        log(IDS_LOG_TOLERANCE_CANCEL);
    }
    log(IDS_LOG_TOLERANCE_CLOSE);
}

void CMainFrame::OnTestStandard()
{
    if (!m_pView || !m_pDoc)
        return;
    log(IDS_LOG_TEST_STANDARD_OPEN);
    if (m_pSettingsDialogs) {
        ISettingsDialogs::TestModeValues values;
        m_pSettingsDialogs->RunTestStandardDialog(values);
        // Taken over however the dialog ended (it starts from transmission
        // and SCI).
        m_pDoc->m_nTestMode = values.m_nTestMode;
        m_pDoc->m_nHazeMode = values.m_nHazeMode;
        m_pDoc->m_nMeasureMethod = values.m_nMeasureMethod;
        m_pDoc->SyncRecordContext();
    }
    log(IDS_LOG_TEST_STANDARD_CLOSE);
}

void CMainFrame::OnIlluminantSetting()
{
    if (!m_pView || !m_pDoc)
        return;
    log(IDS_LOG_ILLUMINANT_OPEN);
    const int result = m_pSettingsDialogs ? m_pSettingsDialogs->RunIlluminantDialog() : IDCANCEL;
    if (result == IDOK && m_pDoc->m_pStandardColor) {
        // The summary and the panels show the compared colour: it follows
        // the new set 1 before they are refreshed.
        m_pDoc->ApplyFirstSetToColors();
        m_pView->RebuildResultList();
        m_pView->RefreshDisplays();
    }
    log(IDS_LOG_ILLUMINANT_CLOSE);
}

void CMainFrame::OnListOptions()
{
    if (!m_pView || !m_pDoc)
        return;
    log(IDS_LOG_LIST_OPTIONS_OPEN);
    m_nSelectOpptionMode = 0;
    const int result = m_pSettingsDialogs ? m_pSettingsDialogs->RunColumnOptionsDialog() : IDCANCEL;
    if (result == IDOK)
        m_pView->AutoSizeResultColumns();
    log(IDS_LOG_LIST_OPTIONS_CLOSE);
}

void CMainFrame::OnPrintOptions()
{
    if (!m_pView || !m_pDoc)
        return;
    log(IDS_LOG_PRINT_OPTIONS_OPEN);
    m_nSelectOpptionMode = 1;
    if (m_pSettingsDialogs)
        m_pSettingsDialogs->RunColumnOptionsDialog();
    log(IDS_LOG_PRINT_OPTIONS_CLOSE);
}
