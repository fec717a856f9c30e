/*
 * Declares the string-table and command ids the standard database loads with LoadResString or
 * binds as commands. Each is constexpr at namespace scope, so every file that includes this header
 * gets its own internal-linkage copy and no definition clashes.
 */
#pragma once
// String-table ids of the standard database's texts. The name clash of a
// standard sent to the instrument (IDS_NAME_CLASH, 32829) is the link's.

#include "WriteStrings.h"

constexpr unsigned IDS_SEARCH_CUE = 150;
constexpr unsigned IDS_OPEN_OR_NEW_FIRST = 151;
constexpr unsigned IDS_DB_EXISTS = 154;
constexpr unsigned IDS_NEW_OR_OPEN_FILE = 155;
constexpr unsigned IDS_CHOOSE_PATH = 156;
// Shown by the add command, with IDS_PROMPT_CAPTION as caption, when no rows of the result list
// are collected; the dialog then does not open.
constexpr unsigned IDS_SELECT_ROWS_TO_ADD = 157;
constexpr unsigned IDS_STDDB_SAVE_TITLE = 159;
constexpr unsigned IDS_IMPORT_OK = 161;
constexpr unsigned IDS_IMPORT_FAILED = 162;
constexpr unsigned IDS_IMPORT_CLASH = 166;
// IDS_LOG_OPEN_WINDOW and IDS_LOG_CLOSE_WINDOW are logged before and after the plain dialog run.
// IDS_LOG_ADD_TO_DB is logged at the start of the add command, before the row check, so it appears
// even when no rows are selected.
constexpr unsigned IDS_LOG_OPEN_WINDOW = 212;
constexpr unsigned IDS_LOG_CLOSE_WINDOW = 213;
constexpr unsigned IDS_LOG_ADD_TO_DB = 214;
constexpr unsigned IDS_LOG_NEW_DB = 313;
constexpr unsigned IDS_LOG_SAVE_DB = 314;
constexpr unsigned IDS_LOG_OPEN_DB = 315;
constexpr unsigned IDS_LOG_IMPORT = 317;
constexpr unsigned IDS_LOG_ADD_SELECTED = 318;
constexpr unsigned IDS_LOG_AS_STANDARD = 319;
constexpr unsigned IDS_OTHER_FOLDER = 320;
constexpr unsigned IDS_TEST_STANDARD = 367;
constexpr unsigned IDS_FILE_EXISTS = 374;
constexpr unsigned IDS_ADD_FAILED = 381;
// The ids from here to IDS_LAST run consecutively from 16000 to 16008. A new text needs a free
// value, because a value already in use would load the other text.
constexpr unsigned IDS_DLG_TITLE = 16000;
constexpr unsigned IDS_OPEN_DB_LABEL = 16001;
constexpr unsigned IDS_SEARCH_GROUP = 16002;
constexpr unsigned IDS_FIND = 16003;
constexpr unsigned IDS_PAGES_GROUP = 16004;
constexpr unsigned IDS_FIRST = 16005;
constexpr unsigned IDS_PREVIOUS = 16006;
constexpr unsigned IDS_NEXT = 16007;
constexpr unsigned IDS_LAST = 16008;
constexpr unsigned IDS_PAGE_SHOWN = 16009;
constexpr unsigned IDS_DLG_NEW = 16010;
// Has the same value as IDS_DLG_NEW, so both names load one text.
constexpr unsigned IDS_NEW_DB = 16010;
constexpr unsigned IDS_SAVE_DB = 16011;
constexpr unsigned IDS_OPEN_DB = 16012;
constexpr unsigned IDS_DOWNLOAD = 16013;
constexpr unsigned IDS_IMPORT_DB = 16014;
constexpr unsigned IDS_ADD_SELECTED = 16015;
constexpr unsigned IDS_AS_STANDARD = 16016;
constexpr unsigned IDS_MENU_EDIT = 16017;
constexpr unsigned IDS_MENU_DELETE = 16018;
constexpr unsigned IDS_DLG_CHANGE_NAME = 16019;
constexpr unsigned IDS_DATA_NAME = 16020;
constexpr unsigned IDS_OK = 16021;
constexpr unsigned IDS_CANCEL = 16022;
constexpr unsigned IDS_DLG_MODIFY = 16023;
constexpr unsigned IDS_NAME_LABEL = 16024;
constexpr unsigned IDS_REMARK_LABEL = 16025;
constexpr unsigned IDS_NAME_CUE = 16026;
constexpr unsigned IDS_REMARK_CUE = 16027;
constexpr unsigned IDS_NEW_LABEL = 16029;
constexpr unsigned IDS_BROWSE = 16030;
constexpr unsigned IDS_BROWSE_TITLE = 32801;
constexpr unsigned IDS_NAME = 32812;
constexpr unsigned IDS_REMARK = 32823;
constexpr unsigned IDS_PROMPT_CAPTION = 41111;
constexpr unsigned IDS_SAVED = 41123;
constexpr unsigned IDS_SELECT_DATA_FIRST = 41125;
constexpr unsigned IDS_CONFIRM_DELETE = 41126;
constexpr unsigned IDS_CHOOSE_DATA_FIRST = 59400;
constexpr unsigned IDS_LIGHT_SOURCE = 61448;
constexpr unsigned IDS_NO_REMEMBERED_DB = 149;
constexpr unsigned IDS_L_RANGE = 163;
constexpr unsigned IDS_A_RANGE = 164;
constexpr unsigned IDS_B_RANGE = 165;
constexpr unsigned IDS_LOG_OPEN_NEAREST = 215;
constexpr unsigned IDS_LOG_CLOSE_NEAREST = 216;
constexpr unsigned IDS_LOG_DOWNLOAD = 316;
constexpr unsigned IDS_TEST_MODE = 32813;
constexpr unsigned IDS_SIMULATED_COLOUR = 32824;
constexpr unsigned IDS_USB_NOT_CONNECTED = 41127;
constexpr unsigned IDS_SELECT_DOWNLOAD_FIRST = 41128;
constexpr unsigned IDS_RUNNING_NUMBER = 41180;
constexpr unsigned IDS_NO_DATA_OR_WRONG_TYPE = 59403;
// Given as the similar-colour command's text when the command table does not yet hold that
// command.
constexpr unsigned IDS_CMD_FIND_NEAREST = 16031;
constexpr unsigned IDS_DLG_STANDARD_LAB = 16032;
constexpr unsigned IDS_USE_MODIFIED_LAB = 16033;
constexpr unsigned IDS_DLG_NEAREST = 16034;
constexpr unsigned IDS_NEAREST_DB_LABEL = 16035;
constexpr unsigned IDS_SELECTION_GROUP = 16036;
constexpr unsigned IDS_SHOW_COUNT = 16037;
// A stored row that has left the file; database failures by kind, and the
// engine's text as their detail.
constexpr unsigned IDS_ROW_GONE = 16038;
constexpr unsigned IDS_DB_BUSY = 16039;
constexpr unsigned IDS_DB_NOT_STANDARD = 16040;
constexpr unsigned IDS_DB_DAMAGED = 16041;
constexpr unsigned IDS_DB_FAILED = 16042;
constexpr unsigned IDS_DB_DETAIL = 16043;
constexpr unsigned IDS_DB_MISSING_COLUMNS = 16050;   // %1: the columns

// Commands of the record list (32911 and 32913 on its context menu; nothing
// issues 32912).
constexpr unsigned ID_STDDB_EDIT_NAME_REMARK = 32911;
// The dialog's OnCommand maps this id to OnModifyLab; for any id outside 32911, 32912 and 32913,
// OnCommand returns false.
constexpr unsigned ID_STDDB_MODIFY_LAB = 32912;
constexpr unsigned ID_STDDB_DELETE = 32913;
