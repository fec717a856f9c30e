#pragma once
// The main window as the standard database sees it: the standard-database
// dialog while it runs (its bar follows a queue of standards sent to the
// instrument) and the similar-colour search, command 32872.

#include "InstrumentFrame.h"

class CStdDatabaseOperateDlg;

class CStdDbFrame : public CInstrumentFrame
{
public:
    // Command 32872: the stored colours nearest to the current colour.
    void OnFindNearestColor();

    // The standard-database dialog while it runs; null otherwise.
    CStdDatabaseOperateDlg* m_pStdDbDlg = nullptr;
};

// The main window of the program (null while there is none).
CStdDbFrame* AfxGetStdDbFrame();
