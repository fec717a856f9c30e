#pragma once
// The fixed tables of the main window: its commands (menu text and
// accelerator), its menu popups and its toolbar. Texts are string-table ids.

#include "FrameStrings.h"

#include <vector>

// String ids of the menu texts (the frame's own part of the string table).
constexpr unsigned IDS_MENU_FILE = 20001;          // "文件(&F)"
constexpr unsigned IDS_MENU_SETTINGS = 20002;      // "设置(&S)"
constexpr unsigned IDS_MENU_MEASURE = 20003;       // "测量操作(&M)"
constexpr unsigned IDS_MENU_TEST_MODE = 20004;     // "平均/单次测试..."
constexpr unsigned IDS_MENU_TRANSFER = 20005;      // "数据传输(&T)"
constexpr unsigned IDS_MENU_STD_DATABASE = 20006;  // "标准库(&D)"
constexpr unsigned IDS_MENU_HELP = 20007;          // "帮助(&H)"
constexpr unsigned IDS_MENU_LANGUAGE = 20008;      // "语言"

// Texts of the About box.
constexpr unsigned IDS_ABOUT_CAPTION = 20070;  // "关于 Orvela"
constexpr unsigned IDS_ABOUT_OK = 20071;       // "确定"

// Menu item texts of the measure menu that other code changes.
constexpr unsigned IDS_MENU_BLACK_CAL = 330;  // "0%校(&B)\tF3"
constexpr unsigned IDS_MENU_WHITE_CAL = 331;  // "雾度校准(&W)\tF4"

// Other texts of the frame.
constexpr unsigned IDS_APP_TITLE = 32798;         // "Orvela"
constexpr unsigned IDS_MAKER_NAME = 323;          // the maker's name (status pane 2)
constexpr unsigned IDS_PANE_SIZING = 59141;       // "试样"
constexpr unsigned IDS_CLOSE_QUESTION = 41153;    // "是否关闭? (请确认数据保存后再关闭！)"
constexpr unsigned IDS_LOG_DELETE_DATA = 203;     // "删除数据： 通过安全检查！"
constexpr unsigned IDS_LOG_SET_STANDARD = 204;    // "设置标样： 通过安全检查！"
constexpr unsigned IDS_LOG_START = 170;           // "开启系统"

struct CommandDef {
    unsigned id;
    unsigned textId;  // menu text; 0: the command has no menu item of its own
    const char* key;  // accelerator in portable text ("Ctrl+N"), or nullptr
};

// Every command the main window offers, in menu order, then the commands
// without a menu item.
const std::vector<CommandDef>& MainCommandTable();

struct ToolbarButtonDef {
    unsigned id;       // 0: separator
    int image;         // image resource id of the button
    unsigned textId;   // text of the button (0: literal)
    const char* literal;  // text that is the same in every language
};

// The 19 entries of the toolbar, by index.
const std::vector<ToolbarButtonDef>& MainToolbarTable();

// The 13 menu bitmaps, in their load order, with the command of the menu
// item each one marks (236 marks the 0% calibration, whose item the frame
// removes).
struct MenuBitmapDef {
    int bitmap;   // bitmap resource id
    unsigned id;  // command of the item
};
const std::vector<MenuBitmapDef>& MenuBitmapTable();
