#pragma once
// What a reading is asked with: the document's settings when its press was
// asked. Every request of the press carries them (its steps, its resend), and
// its reply is computed from them and filed under them, whatever the
// document's are when the reply comes.

#include "TestStandard.h"

struct AskedWith {
    TestStandard standard = TestStandard::ASTM;
    bool hazeModel = false;     // a haze-only type (BD family)
    int measureMethod = 0;      // 1 transmission
    int hazeMode = 0;           // 1 haze measured
    bool averaging = false;     // the averaging dialog takes the readings
};
