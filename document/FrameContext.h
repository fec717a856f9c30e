#pragma once
// The main window as the parts of the program below app/ see it: the
// document and the view it shows, the names of the next readings, the result
// parameter names and the printed report's columns, and the few services of
// the window itself (its command table, its caption, a parent for dialogs).
//
// The main frame (app/) derives from this class through the frame classes of
// the instrument dialogs and the standard database, each of which adds what
// its own folder needs. Code below app/ reaches the frame only this way,
// never through the frame's own header.

#include "ViewServices.h"

#include <QString>
#include <array>

class CColor;
class CCommandRegistry;
class CKestrelDoc;
class QWidget;

class CFrameContext : public IFrameServices
{
public:
    static constexpr int kParamNameCount = 225;
    static constexpr int kPrintParamCapacity = 15;

    CFrameContext();
    ~CFrameContext() override;
    CFrameContext(const CFrameContext&) = delete;
    CFrameContext& operator=(const CFrameContext&) = delete;

    // The document and the view that the frame shows; m_pDoc and m_pView
    // take them when the link start-up timer runs.
    void SetActiveDocument(CKestrelDoc* doc) { m_pActiveDoc = doc; }
    void SetActiveView(IViewServices* view) { m_pActiveView = view; }

    // The window's commands, for the parts that add their handlers.
    virtual CCommandRegistry& Commands() const = 0;
    // The window, as the parent of the dialogs the parts open.
    virtual QWidget* FrameWindow() = 0;
    // The instrument's port is open: the link object's own state. Commands
    // that need the instrument are disabled while it is down.
    virtual bool IsLinkUp() const = 0;

    // --- frame services of the document -------------------------------------
    QString StandardName() const override { return m_strStandardName; }
    QString SampleName() const override { return m_strSampleName; }
    bool AutoNameSamples() const override { return m_bAutoNameSamples; }
    bool IsAverageMode() const override { return m_bAverageMode; }
    float AvgHaze() const override { return m_fAvgHaze; }
    float AvgTransmittance() const override { return m_fAvgTransmittance; }

    // --- result texts ----------------------------------------------------------
    // The 225 SCI and SCE texts of a colour record with the document's
    // options: bRaw false subtracts the standard colour's L*a*b* offsets
    // (result view, reports), true shows the values as computed (CSV, database
    // pages, record list). The tolerance record is the document's, and the
    // "Milm" point is the record's own L*a*b* under the document's set 2,
    // stored in m_fRefLabSci / m_fRefLabSce as writers do before formatting.
    // Without a document: no offsets, the record context's tolerances and the
    // origin as the point. Always 0.
    int FormatResultValues(const CColor& color, QString* sci, QString* sce, bool bRaw);

    // --- members -------------------------------------------------------------
    bool m_bAverageMode = false;
    float m_fAvgHaze = 0.0f;
    float m_fAvgTransmittance = 0.0f;
    QString m_strStandardName = QStringLiteral("Target");
    QString m_strSampleName = QStringLiteral("Sample");
    unsigned char m_nNameKind = 0;
    bool m_bAutoNameSamples = false;
    IViewServices* m_pView = nullptr;
    CKestrelDoc* m_pDoc = nullptr;
    std::array<QString, kParamNameCount> m_strParamNames;
    int m_nSelectOpptionMode = 0;
    std::array<QString, kPrintParamCapacity> m_strPrintParams;
    int m_nPrintParamCount = 0;

    // The document and the view shown: m_pDoc / m_pView once the link
    // start-up timer has run, before that the ones the frame was given.
    CKestrelDoc* document() const { return m_pDoc ? m_pDoc : m_pActiveDoc; }
    IViewServices* view() const { return m_pView ? m_pView : m_pActiveView; }

protected:
    CKestrelDoc* m_pActiveDoc = nullptr;
    IViewServices* m_pActiveView = nullptr;
};

// The main window of the program (null while there is none).
CFrameContext* AfxGetFrameContext();
