/*
 * Binds the standard-database commands to the frame and runs the standard-database dialog modally
 * for each one, logging around the run. Add mode first needs rows collected from the result list.
 * While the dialog runs, frame.m_pStdDbDlg points to it, so the link services can reach its
 * progress bar.
 */
#include "StdDbCommands.h"

#include "AuditLog.h"
#include "CommandIds.h"
#include "CommandRegistry.h"
#include "StdDbFrame.h"
#include "Prompt.h"
#include "StdDatabaseOperateDlg.h"
#include "StdDbViewAccess.h"
#include "StdDbStrings.h"
#include "StringTable.h"

#include <QKeySequence>

namespace {

// Runs the dialog while m_pStdDbDlg points to it.
void runDialog(CStdDbFrame& frame, bool addMode)
{
    CStdDatabaseOperateDlg dlg;
    dlg.m_bAddMode = addMode ? 1 : 0;
    // The pointer is set before DoModal and cleared before this stack dialog is destroyed. If it
    // were left set, the link would reach a destroyed dialog.
    frame.m_pStdDbDlg = &dlg;
    dlg.DoModal();
    frame.m_pStdDbDlg = nullptr;
}

} // namespace

void OnStdDatabase(CStdDbFrame& frame)
{
    LogInfo(LoadResString(IDS_LOG_OPEN_WINDOW));
    runDialog(frame, false);
    LogInfo(LoadResString(IDS_LOG_CLOSE_WINDOW));
}

void OnAddToStdDatabase(CStdDbFrame& frame)
{
    LogInfo(LoadResString(IDS_LOG_ADD_TO_DB));
    if (!StdDbViewAccess().CollectSelectedRows()) {
        Prompts().MessageBox(LoadResString(IDS_SELECT_ROWS_TO_ADD), LoadResString(IDS_PROMPT_CAPTION),
                             MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    runDialog(frame, true);
}

void InstallStdDatabaseCommands(CStdDbFrame& frame)
{
    // The lambdas capture the frame by reference, so the frame must outlive the handlers in its
    // command table.
    frame.Commands().SetHandler(ID_CMD_STD_DATABASE, [&frame] { OnStdDatabase(frame); });
    frame.Commands().SetHandler(ID_CMD_ADD_TO_STD_DATABASE, [&frame] { OnAddToStdDatabase(frame); });
    // The similar-colour search: a command without a menu item, key or
    // button.
    if (!frame.Commands().Contains(ID_CMD_FIND_NEAREST_COLOR))
        frame.Commands().Add(ID_CMD_FIND_NEAREST_COLOR, LoadResString(IDS_CMD_FIND_NEAREST), QKeySequence());
    frame.Commands().SetHandler(ID_CMD_FIND_NEAREST_COLOR, [&frame] { frame.OnFindNearestColor(); });
}
