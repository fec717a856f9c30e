#pragma once
// The one owner of what the link hands on for the records: the references
// of the haze computation, as the link's signal delivers them (through the
// frame's hold while report pages are made, in order with the readings they
// belong to), and whether the link is up, asked of the link itself. The
// frame installs it in the records' context.

#include "InstrumentLink.h"
#include "InstrumentState.h"

class CLinkHandOns final : public IInstrumentState
{
public:
    explicit CLinkHandOns(const CInstrumentLink& link) : m_link(link) {}
    bool IsLinkUp() const override { return m_link.IsUp(); }
    const HazeReferences& References() const override { return m_refs; }
    void Take(const HazeReferences& references) { m_refs = references; }

private:
    const CInstrumentLink& m_link;
    HazeReferences m_refs;
};
