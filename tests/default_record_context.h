#pragma once
// The records' context as a fresh process has it: every field at its
// default and no owner of what the link hands on installed. A test that
// changed the context puts it back with this before the next one reads it.

#include "RecordContext.h"

inline void RestoreDefaultRecordContext()
{
    GetRecordContext() = RecordContext{};
}
