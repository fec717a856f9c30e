#pragma once
// The settings dialogs of the view's side, as the main window's commands
// run them (see SettingsDialogs.h).

#include "SettingsDialogs.h"

#include <memory>

class CInstrumentFrame;

// The dialogs for a frame: each run works on the frame's document; the
// column options dialog is made once and kept with the frame.
std::unique_ptr<ISettingsDialogs> CreateSettingsDialogs(CInstrumentFrame& frame);
