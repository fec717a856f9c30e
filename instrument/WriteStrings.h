#pragma once
// String-table ids of the writes to the instrument and of the standard entry
// dialogs (resources/strings/*/writes.txt). 41111 is the frame's caption
// "提示" (IDS_CAPTION_PROMPT); 32829 belongs to the standard database's
// texts; 183 to 186 and 32858, 32859 are the frame's and the charts'.

constexpr unsigned IDS_LOG_MANUAL_OPEN = 183;
constexpr unsigned IDS_LOG_MANUAL_CLOSE = 184;
constexpr unsigned IDS_LOG_MANUAL_OK = 185;
constexpr unsigned IDS_LOG_MANUAL_CANCEL = 186;
constexpr unsigned IDS_LOG_MANUAL_ACCEPTED = 293;      // written by the entry dialog itself
constexpr unsigned IDS_FIT_DONE = 365;                 // "拟合成功!"
constexpr unsigned IDS_TRANSFER_FAILED = 371;          // "数据传输失败！"
constexpr unsigned IDS_ENTER_DATA_FIRST = 372;         // "请先输入数据！"
constexpr unsigned IDS_CLEAR_DONE = 373;               // "清零完成！"
constexpr unsigned IDS_HAZE_RANGE = 379;               // "雾度值必须是一个0到100之内的数"
constexpr unsigned IDS_NAME_TOO_LONG = 382;            // "名字太长"
constexpr unsigned IDS_ASK_CLEAR_EDITS = 385;          // "是否要清空编辑框的数据"
constexpr unsigned IDS_DOWNLOAD_DONE = 32828;          // "下载成功!"
constexpr unsigned IDS_NAME_CLASH = 32829;             // "名称冲突!"
constexpr unsigned IDS_NAME_CLASH_RENAME = 32830;      // rename and send again, or skip
constexpr unsigned IDS_MEMORY_FULL = 32831;            // "空间满了！"
constexpr unsigned IDS_COLUMN_VALUE = 32858;           // "反射率/透过率"
constexpr unsigned IDS_COLUMN_WAVELENGTH = 32859;      // "波长"

// Dialog texts.
constexpr unsigned IDS_APERTURE_CAPTION = 21900;       // "测量口径"
constexpr unsigned IDS_APERTURE_LABEL = 21901;         // "口径大小"
constexpr unsigned IDS_NEWSTD_NAME = 21910;            // "名称"
constexpr unsigned IDS_NEWSTD_ILLUMINANT = 21911;      // "光源"
constexpr unsigned IDS_NEWSTD_STANDARD = 21912;        // "标准"
constexpr unsigned IDS_HAZE = 21913;                   // "雾度"
constexpr unsigned IDS_TRANSMITTANCE = 21914;          // "透过率"
constexpr unsigned IDS_FIT_DATA_TYPE = 21920;          // "数据类型"
constexpr unsigned IDS_CLARITY = 21921;                // "清晰度"
constexpr unsigned IDS_FIT_MEASURED = 21922;           // "测试数据"
constexpr unsigned IDS_FIT_TARGET = 21923;             // "靠拢数据"
constexpr unsigned IDS_FIT_CLEAR_EDITS = 21924;        // "清空编辑框"
constexpr unsigned IDS_FIT_READ = 21925;               // "读取系数"
constexpr unsigned IDS_FIT_SEND = 21926;               // "拟合"
constexpr unsigned IDS_FIT_CLEAR = 21927;              // "清零"
constexpr unsigned IDS_ENTRY_CAPTION = 21930;          // "输入标样"
constexpr unsigned IDS_ENTRY_NAME = 21931;             // "名称："
constexpr unsigned IDS_ENTRY_DATA_TYPE = 21932;        // "数据类型："
constexpr unsigned IDS_ENTRY_HAZE_TRANS = 21933;       // "雾度和透过率"
constexpr unsigned IDS_REFLECTANCE = 21934;            // "反射率"
constexpr unsigned IDS_ENTRY_TEST_MODE = 21935;        // "测试模式"
constexpr unsigned IDS_SPECTRAL_CAPTION = 21940;       // "新建标样"
constexpr unsigned IDS_NAME_COLON = 21941;             // "名称:"
constexpr unsigned IDS_CONFIRM = 21942;                // "确认"
constexpr unsigned IDS_TARGET_SELECT_CAPTION = 21950;  // "标样选择"
constexpr unsigned IDS_ADD_STANDARD_CAPTION = 21951;   // "添加标样"
constexpr unsigned IDS_TRANS_RANGE = 21960;            // "透过率必须是一个不小于0的数"
constexpr unsigned IDS_TRANS_BEYOND_FLOAT = 21963;     // %1: the text
constexpr unsigned IDS_FIT_NOT_A_NUMBER = 21961;       // row, column heading, text
