/*
 * Connects the standard database to the main frame. An adapter implementing IStdDbLinkServices
 * forwards link queries and transfers to the frame and writes directly into the frame's download
 * queue. It is registered as the process-wide service, and two callbacks pass download progress to
 * the standard-database dialog when one is open. Install and Remove must bracket the frame's life,
 * because the adapter and both callbacks hold a reference to the frame.
 */
#include "FrameStdDbLink.h"

#include "Color.h"
#include "MainFrm.h"
#include "StdDatabaseOperateDlg.h"
#include "StdDbLinkServices.h"

#include <memory>

namespace {

class CFrameStdDbLinkServices : public IStdDbLinkServices
{
public:
    explicit CFrameStdDbLinkServices(CMainFrame& frame) : m_frame(frame) {}

    bool IsLinkUp() const override { return m_frame.IsLinkUp(); }
    void ClearDownloadStandards() override
    {
        // The record pointer, the queue, the index and the single-download flag are reset
        // together, so the next transfer starts from the first queued record.
        m_frame.m_pDbDownloadRecord = nullptr;
        m_frame.m_arrDownloadStandards.clear();
        m_frame.m_nDbDownloadIndex = 0;
        m_frame.m_bSingleStdDownload = false;
    }
    void AppendDownloadStandard(std::unique_ptr<CColor> record) override
    {
        // The frame's queue takes ownership of the record.
        m_frame.m_arrDownloadStandards.push_back(std::move(record));
    }
    void SetSingleStdDownload(bool single) override { m_frame.m_bSingleStdDownload = single; }
    void SendRenamedStandard(const CColor* record) override { m_frame.SendRenamedStandard(record); }
    void SendNextNewStandard() override { m_frame.SendNextNewStandard(); }

private:
    CMainFrame& m_frame;
};

// Only one adapter exists at a time; installing again replaces the previous one.
std::unique_ptr<CFrameStdDbLinkServices> g_frameServices;

} // namespace

void InstallStdDbLink(CMainFrame& frame)
{
    g_frameServices = std::make_unique<CFrameStdDbLinkServices>(frame);
    SetStdDbLinkServices(g_frameServices.get());
    frame.m_fnStdDbSetProgress = [&frame](int position) {
        // The dialog is checked on every call, since progress can arrive while no
        // standard-database dialog is open.
        if (frame.m_pStdDbDlg)
            frame.m_pStdDbDlg->SetDownloadProgress(position);
    };
    frame.m_fnStdDbEndProgress = [&frame] {
        if (frame.m_pStdDbDlg)
            frame.m_pStdDbDlg->EndDownloadProgress();
    };
}

void RemoveStdDbLink(CMainFrame& frame)
{
    // The service is unregistered before the adapter is destroyed, so the registry never points at
    // a freed object.
    SetStdDbLinkServices(nullptr);
    g_frameServices.reset();
    frame.m_fnStdDbSetProgress = nullptr;
    frame.m_fnStdDbEndProgress = nullptr;
}
