// The frame's hold of what the link delivers, on its own: what comes while
// something holds runs after the last holder, in order, from the event loop;
// a document about to be written takes the outcomes of a press kept by then,
// with what came before them; a replaced document gives the press up and
// drops its outcomes, and nothing else; a holder of press outcomes alone
// lets the rest run as it comes.

#include "LinkHold.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = CLinkHold::Kind;

class LinkHoldTest : public ::testing::Test
{
protected:
    void SetUp() override { testsupport::EnsureApplication(); }
    static void Turn()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    std::function<void()> Note(const std::string& what)
    {
        return [this, what] { ran.push_back(what); };
    }

    QObject context;
    int giveUps = 0;
    CLinkHold hold{&context, [this] { ++giveUps; }};
    std::vector<std::string> ran;
};

// Pages made, then a command typed before what they kept has run: it stays
// kept until the command ends, then runs from the event loop in the order it
// came; what comes while kept pieces wait goes behind them.
TEST_F(LinkHoldTest, WhatComesWhileHeldRunsInOrderAfterTheLastHolder)
{
    hold.Deliver(Kind::Press, Note("before"));
    EXPECT_EQ(ran, std::vector<std::string>{"before"});

    hold.Begin();  // the pages
    hold.Deliver(Kind::Press, Note("reading"));
    hold.Deliver(Kind::Other, Note("link down"));
    hold.End();
    {
        const CLinkHold::Scope command(hold);
        Turn();
        EXPECT_EQ(ran.size(), 1u) << "ran while the command held";
        EXPECT_TRUE(hold.IsHolding());
    }
    EXPECT_EQ(ran.size(), 1u) << "ran inside the command";
    hold.Deliver(Kind::Other, Note("link up"));
    EXPECT_EQ(ran.size(), 1u) << "ran ahead of what was kept";
    for (int i = 0; i < 3; ++i)
        Turn();
    EXPECT_EQ(ran, (std::vector<std::string>{"before", "reading", "link down", "link up"}));
    EXPECT_FALSE(hold.IsHolding());
    EXPECT_EQ(giveUps, 0);
}

// The document replaced while held (twice, as two loads from one record
// list): the link is asked to give the press up each time (its give-up ends
// a press once), the outcomes of the press kept by then are dropped, the
// rest runs; a hold without a replacement keeps the press. Outside a hold
// the give-up is at once.
TEST_F(LinkHoldTest, EachReplacementAsksTheLinkToGiveThePressUpAndDropsItsOutcome)
{
    {
        const CLinkHold::Scope command(hold);
        hold.Deliver(Kind::Reading, Note("reading"));
        hold.Deliver(Kind::Other, Note("device information"));
        hold.DocumentReplaced();
        hold.Deliver(Kind::Press, Note("failure"));
        hold.DocumentReplaced();
        hold.Deliver(Kind::Other, Note("calibration"));
        EXPECT_EQ(giveUps, 2);
    }
    Turn();
    Turn();
    EXPECT_EQ(ran, (std::vector<std::string>{"device information", "calibration"}));

    {
        const CLinkHold::Scope command(hold);
        hold.Deliver(Kind::Press, Note("next reading"));
    }
    Turn();
    EXPECT_EQ(ran.back(), "next reading") << "a hold without a replacement kept the press";
    EXPECT_EQ(giveUps, 2);
    hold.DocumentReplaced();
    EXPECT_EQ(giveUps, 3);
}

// A save on the way: the outcomes of a press kept by the write (its
// reading, or the failure told for it) run before it, in order with what
// came before them; what came after the last of them stays kept, and runs
// once the command has ended. A reading delivered after the write is
// dropped by the replacement.
TEST_F(LinkHoldTest, AWriteTakesThePressOutcomesKeptByThenWithWhatCameBeforeThem)
{
    {
        const CLinkHold::Scope command(hold);
        hold.Deliver(Kind::Other, Note("references"));
        hold.Deliver(Kind::Reading, Note("reading"));
        hold.Deliver(Kind::Other, Note("link down"));
        hold.Deliver(Kind::Press, Note("failure"));
        hold.Deliver(Kind::Other, Note("link up"));
        EXPECT_TRUE(hold.KeepsReading());
        hold.DocumentToBeWritten();
        EXPECT_EQ(ran, (std::vector<std::string>{"references", "reading", "link down", "failure"}));
        EXPECT_FALSE(hold.KeepsReading());
        hold.DocumentToBeWritten();
        EXPECT_EQ(ran.size(), 4u) << "nothing more to write";
        hold.Deliver(Kind::Reading, Note("after the write"));
        hold.DocumentReplaced();
        EXPECT_EQ(giveUps, 1);
    }
    Turn();
    Turn();
    EXPECT_EQ(ran, (std::vector<std::string>{"references", "reading", "link down", "failure", "link up"}));
    EXPECT_FALSE(hold.IsHolding());

    // Backed out after the write: what came after it runs once the command
    // has ended.
    ran.clear();
    {
        const CLinkHold::Scope command(hold);
        hold.DocumentToBeWritten();
        hold.Deliver(Kind::Reading, Note("late reading"));
    }
    EXPECT_TRUE(ran.empty());
    Turn();
    EXPECT_EQ(ran, std::vector<std::string>{"late reading"});
}

// The memory read's record list keeps the outcomes of a press alone: the
// read's own progress and the rest run as they come, also behind a reading
// kept; what its question held runs once the question has ended. Backed out
// of, the reading runs; records loaded drop it.
TEST_F(LinkHoldTest, AHolderOfPressOutcomesLetsTheRestRunAsItComes)
{
    for (const bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "records loaded" : "backed out");
        ran.clear();
        {
            const CLinkHold::Scope read(hold, CLinkHold::Keeps::Presses);
            {
                const CLinkHold::Scope question(hold);
                hold.Deliver(Kind::Other, Note("link up"));
            }
            EXPECT_TRUE(ran.empty());
            Turn();
            EXPECT_EQ(ran, std::vector<std::string>{"link up"});
            hold.Deliver(Kind::Reading, Note("reading"));
            hold.Deliver(Kind::Other, Note("progress"));
            EXPECT_EQ(ran, (std::vector<std::string>{"link up", "progress"}));
            EXPECT_TRUE(hold.IsHolding());
            Turn();
            EXPECT_EQ(ran.size(), 2u) << "the reading ran while the list was open";
            hold.Deliver(Kind::Press, Note("failure"));
            if (loaded)
                hold.DocumentReplaced();
        }
        Turn();
        Turn();
        if (loaded)
            EXPECT_EQ(ran, (std::vector<std::string>{"link up", "progress"}));
        else
            EXPECT_EQ(ran, (std::vector<std::string>{"link up", "progress", "reading", "failure"}));
        EXPECT_FALSE(hold.IsHolding());
    }
    EXPECT_EQ(giveUps, 1);
}

} // namespace
