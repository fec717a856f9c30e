#include "RecordContext.h"

namespace {
RecordContext& instance()
{
    static RecordContext ctx;
    return ctx;
}
} // namespace

RecordContext& GetRecordContext()
{
    return instance();
}

void ResetRecordContext()
{
    instance() = RecordContext();
}
