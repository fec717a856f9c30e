#pragma once
// The description of a report font.

#include <QString>

// A font as the report describes it. lfHeight > 0 is the cell height in
// units, < 0 the character height; 0 takes the default. Escapement in tenths
// of a degree, counter-clockwise (-900 turns the text a quarter turn
// clockwise, reading downwards).
struct LOGFONTW
{
    int lfHeight = 0;
    int lfWidth = 0;
    int lfEscapement = 0;
    int lfOrientation = 0;
    int lfWeight = 0;
    unsigned char lfItalic = 0;
    unsigned char lfUnderline = 0;
    unsigned char lfStrikeOut = 0;
    unsigned char lfCharSet = 0;
    QString lfFaceName;

    bool operator==(const LOGFONTW&) const = default;
};

