#pragma once
// In place of the owner of what the link hands on, for tests of the
// records: the references and the link's state as the test sets them,
// installed in the records' context while it lives (the owner it replaced
// comes back after it).

#include "InstrumentState.h"
#include "RecordContext.h"

class FixedInstrument final : public IInstrumentState
{
public:
    FixedInstrument() : m_pReplaced(GetRecordContext().m_pInstrument) { GetRecordContext().m_pInstrument = this; }
    ~FixedInstrument() override
    {
        if (GetRecordContext().m_pInstrument == this)
            GetRecordContext().m_pInstrument = m_pReplaced;
    }
    FixedInstrument(const FixedInstrument&) = delete;
    FixedInstrument& operator=(const FixedInstrument&) = delete;

    bool IsLinkUp() const override { return up; }
    const HazeReferences& References() const override { return refs; }

    bool up = false;
    HazeReferences refs;

private:
    const IInstrumentState* m_pReplaced;
};
