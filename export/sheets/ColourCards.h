#pragma once
// The colour-card lookup: names the L*a*b* rows of a workbook after the
// nearest card of the colour-card table "PANTONE C 15".

#include <QString>

class CDbConnection;

// The connection of the colour-card table. The program opens none (it stays
// null); whoever has such a database sets it.
extern CDbConnection* g_pColorCardConnection;

// The name of the card nearest to L*, a*, b* (the distance in float
// arithmetic, strictly below the best so far, starting at 5000; a tie keeps
// the first card), or "" when none is that near. A table that cannot be
// read shows "error: <reason>" under the application's title and gives "".
// Rows whose L, a or b is NULL or no number are passed over.
QString FindColourCardName(float L, float a, float b);
// The same; ok (when given) is false when the table could not be read.
QString FindColourCardName(float L, float a, float b, bool* ok);

// Asks for an .xls workbook, names rows 3 to 26 of its sheet "sheet1" (those
// with a name in column A) after their nearest card in column G, sets the
// sheet's cells to the text format and saves the workbook as .xlsx beside
// the file chosen (the .xls stays as it was); then "查找完成", or, when
// lookups could not read the table, how many of them failed. A workbook
// that cannot be read or saved, or lacks the sheet, shows the reason under
// the application's title and ends the command.
void LookupColourCards();
