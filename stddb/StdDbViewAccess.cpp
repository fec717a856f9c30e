#include "StdDbViewAccess.h"

#include "FrameContext.h"

namespace {

// Without the view's own access: no columns, no rows; the refresh calls go
// to the main frame's view services.
class FrameViewAccess : public IStdDbViewAccess
{
public:
    void RebuildResultList() override
    {
        if (CFrameContext* f = AfxGetFrameContext(); f && f->m_pView)
            f->m_pView->RebuildResultList();
    }
    void RefreshDisplays() override
    {
        if (CFrameContext* f = AfxGetFrameContext(); f && f->m_pView)
            f->m_pView->RefreshDisplays();
    }
};

IStdDbViewAccess* g_access = nullptr;

} // namespace

IStdDbViewAccess& StdDbViewAccess()
{
    static FrameViewAccess fallback;
    return g_access ? *g_access : fallback;
}

void SetStdDbViewAccess(IStdDbViewAccess* access)
{
    g_access = access;
}
