#pragma once
// The main window's start-up intervals in ms (tests give their own).

struct FrameTimings {
    int linkStartMs = 400;   // timer 1: view and document taken up, link started
    int secondMs = 900;      // timer 2
};
