/*
 * Picks the link services the standard database uses: the installed ones, or a built-in fallback
 * that keeps the queue but sends nothing.
 */
#include "StdDbLinkServices.h"

#include "Color.h"
#include "StdDbFrame.h"
#include "StdDatabaseOperateDlg.h"

#include <vector>

namespace {

// No transfer services installed: the queue is kept, nothing is sent, and
// the dialog's bar ends at once.
class CNoLinkServices : public IStdDbLinkServices
{
public:
    bool IsLinkUp() const override
    {
        const CFrameContext* frame = AfxGetFrameContext();
        return frame && frame->IsLinkUp();
    }
    void ClearDownloadStandards() override { m_queue.clear(); }
    void AppendDownloadStandard(std::unique_ptr<CColor> record) override { m_queue.push_back(std::move(record)); }
    void SetSingleStdDownload(bool) override {}
    void SendRenamedStandard(const CColor*) override {}
    void SendNextNewStandard() override
    {
        // The queue is never sent, so the dialog's bar is ended at once; without a frame or a
        // running dialog there is nothing to end.
        if (CStdDbFrame* frame = AfxGetStdDbFrame(); frame && frame->m_pStdDbDlg)
            frame->m_pStdDbDlg->EndDownloadProgress();
    }

private:
    std::vector<std::unique_ptr<CColor>> m_queue;
};

IStdDbLinkServices* g_services = nullptr;

} // namespace

IStdDbLinkServices& StdDbLinkServices()
{
    // As a function-local static, the fallback is built on first use and keeps its queue until the
    // program exits.
    static CNoLinkServices none;
    return g_services ? *g_services : none;
}

void SetStdDbLinkServices(IStdDbLinkServices* services)
{
    g_services = services;
}
