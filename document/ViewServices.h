#pragma once
// What the document asks of the main view and the main frame.
//
// The document lives below the view and the frame, so it reaches them only
// through these two small interfaces, installed with
// CKestrelDoc::SetViewServices and CKestrelDoc::SetFrameServices. Without an
// installed service every call is a no-op and every query answers its
// default, which is what tests of the document rely on.

#include <QString>

class QAbstractItemModel;

// The main view (result list, summary list and panels).
class IViewServices
{
public:
    virtual ~IViewServices() = default;

    // Refills the summary list and repaints the panels from the document.
    virtual void RefreshDisplays() {}
    // Empties the result list and fills it again from the document.
    virtual void RebuildResultList() {}
    // Brings the result rows in line with the document without clearing.
    virtual void UpdateResultRows() {}
    // Appends the rows of the sample just added.
    virtual void AppendLatestSampleRows() {}

    // Used by the main frame once the instrument type is known:
    // inserts the result list's parameter columns for the type,
    virtual void LoadParameterColumns() {}
    // Fits every column of the result list to its content and caption.
    virtual void AutoSizeResultColumns() {}
    // shows or hides the L*a*b* chart, chromaticity and spectrum panels
    // (each only once it exists).
    virtual void ShowColourPanels(bool show) { (void)show; }

    // The result list as a table: column captions in the horizontal header,
    // cell texts under the display role (the CSV export reads it); null
    // while there is none.
    virtual const QAbstractItemModel* ResultListModel() const { return nullptr; }

    // The row operations of the delete and make-standard commands:
    // removes the records of the selected rows (false: nothing removed),
    virtual bool DeleteSelectedRows() { return false; }
    // makes the record of the row last clicked the standard.
    virtual void SetSelectedRowAsStandard() {}
    // The result-list row last clicked; -1 none.
    virtual int SelectedRow() const { return -1; }
    virtual void SetSelectedRow(int row) { (void)row; }
};

// The values of the main frame that the document reads at the moment of a
// call, and the frame's caption.
class IFrameServices
{
public:
    virtual ~IFrameServices() = default;

    // Name of the next standard ("Target" until the user names one).
    virtual QString StandardName() const { return QStringLiteral("Target"); }
    // Name, or with automatic naming the stem, of the next sample.
    virtual QString SampleName() const { return QStringLiteral("Sample"); }
    // Samples are named stem + "%03d" of their number.
    virtual bool AutoNameSamples() const { return false; }
    // An averaged measurement is running; its mean haze and total
    // transmittance replace those of a haze-only reading.
    virtual bool IsAverageMode() const { return false; }
    virtual float AvgHaze() const { return 0.0f; }
    virtual float AvgTransmittance() const { return 0.0f; }

    // Puts the document's path into the main window's caption.
    virtual void UpdateMainTitle() {}
    // The document is about to be written to a file (every question of the
    // save answered): what has come for it by now is filed into it first.
    // recordsGo: the save before its records are replaced, which waits for
    // what is on its way for them (a measurement, a clarity); any other
    // writes the records as they are.
    virtual void DocumentToBeWritten(bool recordsGo) { (void)recordsGo; }
    // A measurement is on its way for the document (asked, or come and not
    // yet filed): its reading is the document's.
    virtual bool IsMeasurementOnItsWay() const { return false; }
};
