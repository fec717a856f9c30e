#pragma once
// String-table ids of the instrument link (resources/strings/*/link.txt).
// The caption 41111, 32826, 32827, 32873 and 41183 are the frame's and the
// document's (FrameStrings.h, Language.h).

constexpr unsigned IDS_MEASURE_ERROR = 141;            // "测量出错" (reply FF)
constexpr unsigned IDS_LENS_APERTURE_MISMATCH = 142;   // reply FE
constexpr unsigned IDS_CAL_MEASURE_MISMATCH = 143;     // reply FD
constexpr unsigned IDS_LOG_MEASURE_STANDARD = 199;
constexpr unsigned IDS_LOG_MEASURE_SAMPLE = 200;
constexpr unsigned IDS_LOG_SINGLE_TEST = 201;
constexpr unsigned IDS_LOG_AVERAGE_TEST = 202;
constexpr unsigned IDS_MEASURE_FAILED = 376;           // "测量失败，请重新测量！"
constexpr unsigned IDS_ENTER_NAME = 377;               // "请输入名称"
constexpr unsigned IDS_HAZE_PORT_PROMPT = 383;
constexpr unsigned IDS_CLARITY_PORT_PROMPT = 384;
constexpr unsigned IDS_CAL_SUCCESS = 41140;            // "校准成功！"
constexpr unsigned IDS_CAL_FAILED = 41141;             // "校准失败！"
constexpr unsigned IDS_NO_STANDARD = 41179;            // "标样不存在，请添加标样"

constexpr unsigned IDS_NAME_DIALOG_CAPTION = 21100;    // "名称"
constexpr unsigned IDS_NAME_DIALOG_LABEL = 21101;      // "名称："
constexpr unsigned IDS_NAME_DIALOG_AUTO = 21102;       // "自动命名(名称+测试序号)"
constexpr unsigned IDS_HANDSHAKE_FAILED = 21103;
constexpr unsigned IDS_CALIBRATE_AGAIN = 21105;        // "Please calibrate again!"
constexpr unsigned IDS_CALIBRATE_AGAIN_CAPTION = 21106;  // "Reminder"
constexpr unsigned IDS_WAITING_FOR_CLARITY = 21107;
constexpr unsigned IDS_WAITING_FOR_MEASUREMENT = 21108;
constexpr unsigned IDS_WAITING_FOR_HANDSHAKE = 21109;
