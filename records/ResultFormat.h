#pragma once
// The display texts of a colour record's 225 result parameters, for SCI and
// SCE, in the order of the result-parameter table (ParamTable.h). Every
// writer of result texts (result list, reports, CSV, standard database pages,
// instrument record list) goes through FormatResultValues, so one record
// gives one text everywhere. Texts never follow the user's locale.

#include <QString>

class CColor;
class CNorm;
class CSourceColor;

struct LabPoint
{
    float L = 0, a = 0, b = 0;
};

// What a caller must decide for every call has no default: the raw flag and
// the standard whose offsets apply. The main frame's FormatResultValues
// supplies the document's; other callers name theirs.
struct ResultFormatOptions
{
    ResultFormatOptions(bool bRaw, const CSourceColor* pOffsetStandard)
        : raw(bRaw), offsetStandard(pOffsetStandard)
    {
    }

    // false: the L*, a*, b* texts of both rows have the offsets of
    // offsetStandard subtracted when its offset flag is 1 (result view and
    // reports); true: as computed (CSV, database pages, record list).
    bool raw;
    // The document's standard colour, whose L*a*b* offsets apply; may be null.
    const CSourceColor* offsetStandard;
    // The tolerance record of the pass/fail texts; null: the record context's.
    const CNorm* norm = nullptr;
    // The reference points of "Milm", SCI and SCE (see MilmReferenceAt).
    LabPoint refSci, refSce;
};

// Assigns sci[0..224] and sce[0..179]; sce[180..224] are left as given.
// Always returns 0.
int FormatResultValues(const CColor& color, QString* sci, QString* sce,
                       const ResultFormatOptions& options);

// The reference points of "Milm" for a record: its SCI and SCE L*, a*, b*
// under the given observer and illuminant (the writers pass illuminant/
// observer set 2), as a colour built afresh from the record computes them.
// The colour passed in is not changed.
struct MilmReference
{
    LabPoint sci, sce;
};
MilmReference MilmReferenceAt(const CColor& color, int nObserver, int nIlluminant);

// "%1.2f" of one stored SCI value of a colour by name: "L*", "DL*", "a*",
// "Da*", "b*", "WI(ASTM E313-73)", "DWI(ASTM E313-73)", "X", "DX" (no
// offsets taken off); "" for any other name or a null colour.
QString FormatValueByName(const CColor* pColor, const QString& name);
