#pragma once
// The main window's commands of the standard database: 32778 "标准库操作"
// opens the standard-database dialog, 32781 "添加到标准库" opens it in add
// mode for the rows selected in the result list; 32872 (no menu item) runs
// the similar-colour search.

class CMainFrame;

// Binds both commands to their handlers in the frame's command table.
void InstallStdDatabaseCommands(CMainFrame& frame);

void OnStdDatabase(CMainFrame& frame);
void OnAddToStdDatabase(CMainFrame& frame);
