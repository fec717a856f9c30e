#pragma once
// Command ids of the main window: menu items, toolbar buttons, accelerators
// and the commands the instrument posts. The string-table entry of a command
// id is its prompt ("status text\ntool tip").

// File
constexpr unsigned ID_CMD_NEW = 32772;
constexpr unsigned ID_CMD_OPEN = 32773;
constexpr unsigned ID_CMD_SAVE = 32774;
constexpr unsigned ID_CMD_SAVE_AS = 32775;
constexpr unsigned ID_CMD_PRINT = 32776;
constexpr unsigned ID_CMD_PRINT_SETUP = 32777;
constexpr unsigned ID_APP_EXIT = 57665;

// Settings
constexpr unsigned ID_CMD_DATA_FITTING = 32938;
constexpr unsigned ID_CMD_TOLERANCE = 32784;
constexpr unsigned ID_CMD_TEST_STANDARD = 32870;
constexpr unsigned ID_CMD_ILLUMINANT = 32902;
constexpr unsigned ID_CMD_MANUAL_STANDARD = 32879;
constexpr unsigned ID_CMD_LIST_OPTIONS = 32884;
constexpr unsigned ID_CMD_PRINT_OPTIONS = 32889;
constexpr unsigned ID_CMD_APERTURE = 32940;

// Measure
constexpr unsigned ID_CMD_WHITE_CAL = 32867;       // haze calibration, F4
constexpr unsigned ID_CMD_BLACK_CAL = 32866;       // 0% calibration, F3 (no menu item)
constexpr unsigned ID_CMD_MEASURE_STANDARD = 32779;  // F5
constexpr unsigned ID_CMD_MEASURE_SAMPLE = 32780;    // F6
constexpr unsigned ID_CMD_SINGLE_TEST = 32919;
constexpr unsigned ID_CMD_AVERAGE_TEST = 32920;
constexpr unsigned ID_CMD_DELETE = 32782;
constexpr unsigned ID_CMD_SET_STANDARD = 32783;

// Data transfer
constexpr unsigned ID_CMD_GET_INSTRUMENT_DATA = 32785;
constexpr unsigned ID_CMD_NEW_STANDARD_TO_INSTRUMENT = 32868;

// Standard database
constexpr unsigned ID_CMD_STD_DATABASE = 32778;
constexpr unsigned ID_CMD_ADD_TO_STD_DATABASE = 32781;
constexpr unsigned ID_CMD_FIND_NEAREST_COLOR = 32872;  // no menu item, key or button

// Help
constexpr unsigned ID_HELP_FINDER = 57670;  // F1
constexpr unsigned ID_APP_ABOUT = 57664;

// Language
constexpr unsigned ID_CMD_LANG_SIMPLIFIED = 32945;
constexpr unsigned ID_CMD_LANG_TRADITIONAL = 32947;
constexpr unsigned ID_CMD_LANG_ENGLISH = 32948;

// Toolbar only
constexpr unsigned ID_CMD_AUX_CALIBRATION = 32939;  // "C Cali", type 1286 only
constexpr unsigned ID_CMD_INSTRUMENT = 32865;       // hidden button
constexpr unsigned ID_CMD_EMPTY_CAL = 32899;        // hidden button
