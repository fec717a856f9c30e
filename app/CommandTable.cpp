/*
 * Holds the main window's three fixed tables as function-local statics, built on the first call
 * and returned by reference for the rest of the run. Command entries pair a command id with a
 * string-table text id and an optional accelerator. Toolbar entries pair an id with an image, a
 * text id or a literal. Menu-bitmap entries pair a bitmap with the command whose item it marks.
 * All three tables use the same command ids from CommandIds.h.
 */
#include "CommandTable.h"

#include "CommandIds.h"

const std::vector<CommandDef>& MainCommandTable()
{
    // Within each popup the entries follow menu order. The two calibration texts use named string
    // ids because other code changes those items; the others are plain numbers. The last three
    // entries have text id 0 and so get no menu item of their own. A null key means the command
    // has no accelerator.
    static const std::vector<CommandDef> table = {
        // File
        {ID_CMD_NEW, 20010, "Ctrl+N"},
        {ID_CMD_OPEN, 20011, "Ctrl+O"},
        {ID_CMD_SAVE, 20012, "Ctrl+S"},
        {ID_CMD_SAVE_AS, 20013, nullptr},
        {ID_CMD_PRINT, 20014, "Ctrl+P"},
        {ID_CMD_PRINT_SETUP, 20015, nullptr},
        {ID_APP_EXIT, 20016, nullptr},
        // Settings
        {ID_CMD_DATA_FITTING, 20020, nullptr},
        {ID_CMD_TOLERANCE, 20021, nullptr},
        {ID_CMD_TEST_STANDARD, 20022, nullptr},
        {ID_CMD_ILLUMINANT, 20023, nullptr},
        {ID_CMD_MANUAL_STANDARD, 20024, nullptr},
        {ID_CMD_LIST_OPTIONS, 20025, nullptr},
        {ID_CMD_PRINT_OPTIONS, 20026, nullptr},
        {ID_CMD_APERTURE, 20027, nullptr},
        // Measure
        {ID_CMD_WHITE_CAL, IDS_MENU_WHITE_CAL, "F4"},
        {ID_CMD_MEASURE_STANDARD, 20030, "F5"},
        {ID_CMD_MEASURE_SAMPLE, 20031, "F6"},
        {ID_CMD_SINGLE_TEST, 20032, nullptr},
        {ID_CMD_AVERAGE_TEST, 20033, nullptr},
        {ID_CMD_DELETE, 20034, nullptr},
        {ID_CMD_SET_STANDARD, 20035, nullptr},
        // Data transfer
        {ID_CMD_GET_INSTRUMENT_DATA, 20040, nullptr},
        {ID_CMD_NEW_STANDARD_TO_INSTRUMENT, 20041, nullptr},
        // Standard database
        {ID_CMD_STD_DATABASE, 20045, nullptr},
        {ID_CMD_ADD_TO_STD_DATABASE, 20046, nullptr},
        // Help
        {ID_HELP_FINDER, 20050, "F1"},
        {ID_APP_ABOUT, 20051, nullptr},
        // Language
        {ID_CMD_LANG_SIMPLIFIED, 20055, nullptr},
        {ID_CMD_LANG_TRADITIONAL, 20056, nullptr},
        {ID_CMD_LANG_ENGLISH, 20057, nullptr},
        // Without a menu item: F3 and the toolbar-only buttons.
        {ID_CMD_BLACK_CAL, IDS_MENU_BLACK_CAL, "F3"},
        {ID_CMD_AUX_CALIBRATION, 0, nullptr},
        {ID_CMD_INSTRUMENT, 0, nullptr},
        {ID_CMD_EMPTY_CAL, 0, nullptr},
    };
    // The static is built once, and in a thread-safe way, so every caller shares the same vector
    // and its address stays valid.
    return table;
}

const std::vector<ToolbarButtonDef>& MainToolbarTable()
{
    // Order is meaningful because the toolbar is addressed by index: 16 buttons and three
    // separators (id 0), 19 entries in all. The auxiliary calibration button has text id 0 and
    // uses its literal instead. Several buttons share one image id.
    static const std::vector<ToolbarButtonDef> table = {
        {ID_CMD_NEW, 132, 32799, nullptr},
        {ID_CMD_OPEN, 134, 32800, nullptr},
        {ID_CMD_SAVE, 138, 32801, nullptr},
        {ID_CMD_PRINT, 136, 32802, nullptr},
        {0, 0, 0, nullptr},
        {ID_CMD_INSTRUMENT, 187, 32862, nullptr},
        {ID_CMD_BLACK_CAL, 188, 32863, nullptr},
        {ID_CMD_WHITE_CAL, 189, 32864, nullptr},
        {ID_CMD_AUX_CALIBRATION, 189, 0, "C Cali"},
        {0, 0, 0, nullptr},
        {ID_CMD_TOLERANCE, 179, 32803, nullptr},
        {ID_CMD_STD_DATABASE, 182, 32804, nullptr},
        {ID_CMD_ADD_TO_STD_DATABASE, 142, 32805, nullptr},
        {ID_CMD_DELETE, 141, 32806, nullptr},
        {ID_CMD_SET_STANDARD, 133, 32807, nullptr},
        {0, 0, 0, nullptr},
        {ID_CMD_MEASURE_STANDARD, 139, 32809, nullptr},
        {ID_CMD_MEASURE_SAMPLE, 140, 32808, nullptr},
        {ID_CMD_EMPTY_CAL, 189, 131, nullptr},
    };
    return table;
}

const std::vector<MenuBitmapDef>& MenuBitmapTable()
{
    // Thirteen pairs in load order. One bitmap id appears twice, once for each measure command, so
    // a bitmap can mark more than one item.
    static const std::vector<MenuBitmapDef> table = {
        {240, ID_CMD_NEW},           {243, ID_CMD_OPEN},          {245, ID_CMD_SAVE},
        {244, ID_CMD_PRINT},         {236, ID_CMD_BLACK_CAL},     {247, ID_CMD_WHITE_CAL},
        {241, ID_CMD_TOLERANCE},     {237, ID_CMD_STD_DATABASE},  {239, ID_CMD_ADD_TO_STD_DATABASE},
        {238, ID_CMD_DELETE},        {242, ID_CMD_SET_STANDARD},  {246, ID_CMD_MEASURE_STANDARD},
        {246, ID_CMD_MEASURE_SAMPLE},
    };
    return table;
}
