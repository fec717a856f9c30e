#pragma once
// String ids of the frame that the dialogs below it show too: the caption of
// its messages, the calibration captions, and the link's state.

constexpr unsigned IDS_NOT_CONNECTED = 32826;     // "未连接"
constexpr unsigned IDS_USB_CONNECTED = 32827;     // "USB已经连接"
constexpr unsigned IDS_CAPTION_PROMPT = 41111;    // "提示"
constexpr unsigned IDS_BUTTON_BLACK_CAL = 132;    // "0%校准"
constexpr unsigned IDS_BUTTON_WHITE_CAL = 133;    // "雾度校准"
constexpr unsigned IDS_BUTTON_CALIBRATE = 375;    // "校准" (one-step flow)
