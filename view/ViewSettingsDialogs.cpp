/*
 * Implements ISettingsDialogs for one instrument frame: each Run method takes the frame's current
 * document, builds its dialog under the frame window and runs it modally through
 * Prompts().RunModal, returning that result. Without a document, the tolerance, test standard and
 * illuminant dialogs are not shown and IDCANCEL is returned.
 */
#include "ViewSettingsDialogs.h"

#include "KestrelDoc.h"
#include "LightDegreeSet.h"
#include "InstrumentFrame.h"
#include "NewNormDlg.h"
#include "Prompt.h"
#include "SelectOpption.h"
#include "SetTestMode.h"

#include <QPointer>

namespace {

class ViewSettingsDialogs : public ISettingsDialogs
{
public:
    explicit ViewSettingsDialogs(CInstrumentFrame& frame) : m_frame(frame) {}

    int RunToleranceDialog() override
    {
        CKestrelDoc* doc = document();
        if (!doc)
            return IDCANCEL;
        CNewNormDlg dlg(*doc, m_frame.FrameWindow());
        return Prompts().RunModal(dlg);
    }

    int RunTestStandardDialog(TestModeValues& values) override
    {
        CKestrelDoc* doc = document();
        if (!doc)
            return IDCANCEL;
        Csettestmode dlg(*doc, m_frame, m_frame.FrameWindow());
        const int result = Prompts().RunModal(dlg);
        // Copied back on Cancel too, so the caller gets whatever the dialog's fields held when it
        // closed.
        values.m_nTestMode = dlg.m_nTestMode;
        values.m_nHazeMode = dlg.m_nHazeMode;
        values.m_nMeasureMethod = dlg.m_nMeasureMethod;
        return result;
    }

    int RunIlluminantDialog() override
    {
        CKestrelDoc* doc = document();
        if (!doc)
            return IDCANCEL;
        CLIGHTDEGREESET dlg(*doc, m_frame.FrameWindow());
        return Prompts().RunModal(dlg);
    }

    int RunColumnOptionsDialog() override
    {
        // Made once; a child of the frame, which deletes it.
        if (!m_dlgSelectOpption)
            m_dlgSelectOpption = new CSelectOpption(m_frame, m_frame.FrameWindow());
        // Runs the initialisation again before every showing, because the same instance is kept
        // between runs.
        m_dlgSelectOpption->OnInitDialog();
        return Prompts().RunModal(*m_dlgSelectOpption);
    }

private:
    CKestrelDoc* document() const
    {
        return m_frame.document();
    }

    CInstrumentFrame& m_frame;
    // QPointer turns null if the frame deletes the dialog, so the next run builds a new one
    // instead of using a dangling pointer.
    QPointer<CSelectOpption> m_dlgSelectOpption;
};

} // namespace

std::unique_ptr<ISettingsDialogs> CreateSettingsDialogs(CInstrumentFrame& frame)
{
    return std::make_unique<ViewSettingsDialogs>(frame);
}
