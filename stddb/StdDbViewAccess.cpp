#include "StdDbViewAccess.h"

namespace {

IStdDbViewAccess* g_access = nullptr;

} // namespace

IStdDbViewAccess& StdDbViewAccess()
{
    static IStdDbViewAccess none;
    return g_access ? *g_access : none;
}

void SetStdDbViewAccess(IStdDbViewAccess* access)
{
    g_access = access;
}
