// The frame's hold of what the link delivers, on its own: what comes while
// something holds runs after the last holder, in order, from the event loop;
// a replaced document gives the press up once and drops its outcomes, and
// nothing else.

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
// list): the link gives up once, the outcomes of the press kept or still to
// come are dropped, the rest runs. The next hold gives up again; outside a
// hold the give-up is at once.
TEST_F(LinkHoldTest, AReplacedDocumentGivesThePressUpOnceAndDropsItsOutcome)
{
    {
        const CLinkHold::Scope command(hold);
        hold.Deliver(Kind::Press, Note("reading"));
        hold.Deliver(Kind::Other, Note("device information"));
        hold.DocumentReplaced();
        hold.Deliver(Kind::Press, Note("failure"));
        hold.DocumentReplaced();
        hold.Deliver(Kind::Other, Note("calibration"));
        EXPECT_EQ(giveUps, 1);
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
    EXPECT_EQ(giveUps, 1);
    {
        const CLinkHold::Scope command(hold);
        hold.DocumentReplaced();
    }
    EXPECT_EQ(giveUps, 2);
    hold.DocumentReplaced();
    EXPECT_EQ(giveUps, 3);
}

} // namespace
