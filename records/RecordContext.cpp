/*
 * Provides the process-wide RecordContext, created on first use, and its haze references, with a
 * static default when no instrument is installed.
 */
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

const HazeReferences& RecordContext::References() const
{
    static const HazeReferences none;
    return m_pInstrument ? m_pInstrument->References() : none;
}
