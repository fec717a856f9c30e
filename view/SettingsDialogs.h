#pragma once
// The dialogs of the settings menu, as the main window's commands run them.
//
// The view's side of the program implements them (ViewSettingsDialogs.h);
// the program installs them with the main frame's SetSettingsDialogs.
// Without them the settings commands write their audit lines and run
// nothing.

class ISettingsDialogs
{
public:
    virtual ~ISettingsDialogs() = default;

    // CNewNormDlg: edits the document's tolerance record and CMC factors.
    // IDOK or IDCANCEL.
    virtual int RunToleranceDialog() = 0;

    // Csettestmode. Whatever it returns, the test mode, haze mode and
    // measuring method the dialog ended with are given back in these.
    struct TestModeValues {
        int m_nTestMode = 0;
        int m_nHazeMode = 0;
        int m_nMeasureMethod = 0;
    };
    virtual int RunTestStandardDialog(TestModeValues& values) = 0;

    // CLIGHTDEGREESET: the illuminant/observer sets of setup.ini and the
    // document.
    virtual int RunIlluminantDialog() = 0;

    // The frame's list and print column options dialog, in the mode of
    // CFrameContext::m_nSelectOpptionMode.
    virtual int RunColumnOptionsDialog() = 0;
};
