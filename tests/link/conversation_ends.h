#pragma once
// How a test of the link model (link_conversation.h) ends a conversation.

#include "link_conversation.h"

#include <gtest/gtest.h>

namespace conversation {

// Finish: the line delivers what it holds and the link's waits run out.
// Fails with the fault when anything that must hold (link_conversation.h)
// broke on the way or at the end.
inline ::testing::AssertionResult EndsSound(Conversation& c)
{
    c.Finish();
    if (c.fault.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << c.fault;
}

} // namespace conversation
