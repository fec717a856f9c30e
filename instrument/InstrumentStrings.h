#pragma once
// String ids of the instrument dialogs: the 0 % and haze calibrations, the
// instrument information, the averaged measurement and the haze-test wizard.
// 132 "0%校准", 133 "雾度校准" and 375 "校准" are the frame's (FrameStrings.h).

#include "FrameStrings.h"

constexpr unsigned IDS_TEST = 137;                 // "测试"
constexpr unsigned IDS_LOG_OPEN_ZERO_CAL = 195;
constexpr unsigned IDS_LOG_CLOSE_ZERO_CAL = 196;
constexpr unsigned IDS_LOG_OPEN_HAZE_CAL = 197;
constexpr unsigned IDS_LOG_CLOSE_HAZE_CAL = 198;
// Haze-test wizard instructions.
constexpr unsigned IDS_WIZARD_ZERO_CAL = 326;
constexpr unsigned IDS_WIZARD_HAZE_CAL = 327;
constexpr unsigned IDS_WIZARD_AIR_STANDARD = 328;
constexpr unsigned IDS_WIZARD_SAMPLE_HAZE_PORT = 329;
constexpr unsigned IDS_WIZARD_SAMPLE_COMP_PORT = 349;
// Calibration dialogs: running, time-out, done, failed; prompts.
constexpr unsigned IDS_ZERO_CAL_RUNNING = 336;
constexpr unsigned IDS_HAZE_CAL_RUNNING = 337;
constexpr unsigned IDS_ZERO_CAL_TIMEOUT = 338;
constexpr unsigned IDS_ZERO_CAL_DONE = 339;
constexpr unsigned IDS_ZERO_CAL_FAILED = 340;
constexpr unsigned IDS_HAZE_CAL_TIMEOUT = 341;
constexpr unsigned IDS_HAZE_CAL_DONE = 342;
constexpr unsigned IDS_HAZE_CAL_FAILED = 343;
constexpr unsigned IDS_ZERO_CAL_PROMPT = 344;
constexpr unsigned IDS_HAZE_CAL_PROMPT = 345;
// Instrument information.
constexpr unsigned IDS_INFO_CAL_RUNNING = 351;
constexpr unsigned IDS_INFO_CAL_DONE = 355;
constexpr unsigned IDS_INFO_CAL_FAILED = 356;
constexpr unsigned IDS_INFO_CAL_TIMEOUT = 357;
constexpr unsigned IDS_INFO_HINT_ASTM = 358;
constexpr unsigned IDS_INFO_HINT_ISO = 359;
constexpr unsigned IDS_AVERAGE_TEST = 32888;       // "平均测试"

// The dialogs' own texts.
constexpr unsigned IDS_DLG_ZERO_CAL_CAPTION = 21200;
constexpr unsigned IDS_DLG_HAZE_CAL_CAPTION = 21201;
constexpr unsigned IDS_DLG_CALIBRATE = 21202;
constexpr unsigned IDS_DLG_EXIT = 21203;
constexpr unsigned IDS_DLG_INSTRUMENT_INFO = 21204;
constexpr unsigned IDS_DLG_MODEL = 21205;
constexpr unsigned IDS_DLG_SERIAL = 21206;
constexpr unsigned IDS_DLG_HAZE_CAL_LABEL = 21207;
constexpr unsigned IDS_DLG_HAZE_CAL_BUTTON = 21208;
constexpr unsigned IDS_DLG_CALIBRATE_FIRST = 21209;
constexpr unsigned IDS_DLG_SKIP = 21210;
constexpr unsigned IDS_DLG_ZERO_CAL_LABEL = 21211;
constexpr unsigned IDS_DLG_ZERO_CAL_BUTTON = 21212;
constexpr unsigned IDS_DLG_AVERAGE = 21213;
constexpr unsigned IDS_DLG_TEST_ONCE = 21214;
constexpr unsigned IDS_DLG_DELETE = 21215;
constexpr unsigned IDS_DLG_CANCEL = 21216;
constexpr unsigned IDS_DLG_HAZE_TEST = 21217;

// Every "100%" removed: the texts of the one-step flow.
#include <QString>
inline QString WithoutHundredPercent(QString text)
{
    return text.remove(QStringLiteral("100%"));
}
