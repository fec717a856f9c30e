/*
 * Names the string resources, by id, that the print dialogs and report pages load through
 * LoadResString. The dialogs' own texts run in order from 64800, grouped by dialog: the selection
 * dialog, then the content dialog, then the header dialog, then the progress text. The page texts
 * use scattered ids outside that range, shared with the rest of the program.
 */
#pragma once
// String ids of the report printing's own texts (64800 to 64849) and the
// texts the reports share with the rest of the program.

constexpr unsigned IDS_PRINT_CANNOT_START = 64800;
// The selection dialog's caption, radio buttons and confirm button, 64801 to 64805.
constexpr unsigned IDS_PRINT_DIALOG_CAPTION = 64801;
constexpr unsigned IDS_PRINT_RADIO_CURRENT = 64802;
constexpr unsigned IDS_PRINT_RADIO_ALL = 64803;
constexpr unsigned IDS_PRINT_RADIO_GRAPHICS = 64804;
constexpr unsigned IDS_PRINT_CONFIRM = 64805;
// The content dialog's texts, 64806 to 64817, including those of the labels and group it creates
// hidden.
constexpr unsigned IDS_PRINTPT_CAPTION = 64806;
constexpr unsigned IDS_PRINTPT_OPTIONS = 64807;
constexpr unsigned IDS_PRINTPT_LAB = 64808;
constexpr unsigned IDS_PRINTPT_SPECTRUM = 64809;
constexpr unsigned IDS_PRINTPT_CHROMA = 64810;
constexpr unsigned IDS_PRINTPT_DATA = 64811;
constexpr unsigned IDS_PRINTPT_OK = 64812;
constexpr unsigned IDS_PRINTPT_CANCEL = 64813;
constexpr unsigned IDS_PRINTPT_TOLERANCE = 64814;
constexpr unsigned IDS_PRINTPT_POSITION = 64815;
constexpr unsigned IDS_PRINTPT_SIZE = 64816;
constexpr unsigned IDS_PRINTPT_STATISTICS = 64817;
// The header dialog's caption, five field labels and OK button, 64818 to 64824.
constexpr unsigned IDS_REMARKS_CAPTION = 64818;
constexpr unsigned IDS_REMARKS_COMPANY = 64819;
constexpr unsigned IDS_REMARKS_TITLE = 64820;
constexpr unsigned IDS_REMARKS_SAMPLE = 64821;
constexpr unsigned IDS_REMARKS_DEPARTMENT = 64822;
constexpr unsigned IDS_REMARKS_TESTER = 64823;
constexpr unsigned IDS_REMARKS_OK = 64824;
// Progress of a report being made: page %1 of %2.
constexpr unsigned IDS_REPORT_PROGRESS = 64825;

// Texts of the report pages.
constexpr unsigned IDS_REPORT_TITLE_SINGLE = 32840;
constexpr unsigned IDS_REPORT_TITLE_MULTI = 32841;
constexpr unsigned IDS_REPORT_COMPANY = 32842;
constexpr unsigned IDS_REPORT_DEPARTMENT = 32843;
constexpr unsigned IDS_REPORT_SAMPLE = 32844;
constexpr unsigned IDS_REPORT_TITLE = 32845;
// The page ids are not in ascending order; each constant keeps its own value and none is derived
// from another.
constexpr unsigned IDS_REPORT_LIGHT = 32811;
constexpr unsigned IDS_REPORT_LIGHT_ANGLE = 32846;
constexpr unsigned IDS_REPORT_REMARK = 32848;
constexpr unsigned IDS_REPORT_INSPECTOR = 32849;
constexpr unsigned IDS_REPORT_CHECKER = 32850;
constexpr unsigned IDS_REPORT_DATE = 32851;
constexpr unsigned IDS_REPORT_NAME = 32812;
constexpr unsigned IDS_REPORT_TEST_MODE = 32813;
constexpr unsigned IDS_REPORT_DIFF_PLOT = 32889;
constexpr unsigned IDS_REPORT_INFO_COMPANY = 59395;
constexpr unsigned IDS_REPORT_INFO_DEPARTMENT = 59396;
constexpr unsigned IDS_REPORT_INFO_TESTER = 59397;
// The 61447 to 61449 block holds the sample, light and standard headings.
constexpr unsigned IDS_REPORT_SAMPLE_NAME = 61447;
constexpr unsigned IDS_REPORT_LIGHT_HEAD = 61448;
constexpr unsigned IDS_REPORT_STANDARD_NAME = 61449;
constexpr unsigned IDS_REPORT_TEST_STANDARD = 367;
