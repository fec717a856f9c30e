#pragma once
// The main window's commands of the standard database: 32778 "标准库操作"
// opens the standard-database dialog, 32781 "添加到标准库" opens it in add
// mode for the rows selected in the result list; 32872 (no menu item) runs
// the similar-colour search.

class CStdDbFrame;

// Binds both commands to their handlers in the frame's command table.
void InstallStdDatabaseCommands(CStdDbFrame& frame);

void OnStdDatabase(CStdDbFrame& frame);
void OnAddToStdDatabase(CStdDbFrame& frame);
