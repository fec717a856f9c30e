#pragma once
// The instrument link's side of sending stored records as new standards:
// the main frame's queue and transfer, offered to the standard database.

class CMainFrame;

// Installs the frame's link services for the standard database and the
// frame's hooks that move and end the standard-database dialog's bar.
// RemoveStdDbLink undoes it before the frame goes.
void InstallStdDbLink(CMainFrame& frame);
void RemoveStdDbLink(CMainFrame& frame);
