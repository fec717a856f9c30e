#include "StdDbLinkServices.h"

#include "Color.h"
#include "MainFrm.h"

#include <vector>

namespace {

// No link installed: the queue is kept, nothing is sent.
class CNoLinkServices : public IStdDbLinkServices
{
public:
    bool IsLinkUp() const override { return g_bLinkUp; }
    void ClearDownloadStandards() override { m_queue.clear(); }
    void AppendDownloadStandard(std::unique_ptr<CColor> record) override { m_queue.push_back(std::move(record)); }
    void SetSingleStdDownload(bool) override {}
    void SendRenamedStandard(const CColor*) override {}
    void SendNextNewStandard() override {}

private:
    std::vector<std::unique_ptr<CColor>> m_queue;
};

IStdDbLinkServices* g_services = nullptr;

} // namespace

IStdDbLinkServices& StdDbLinkServices()
{
    static CNoLinkServices none;
    return g_services ? *g_services : none;
}

void SetStdDbLinkServices(IStdDbLinkServices* services)
{
    g_services = services;
}
