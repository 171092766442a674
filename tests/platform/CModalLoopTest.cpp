#include "platform/CModalLoop.h"

#include <gtest/gtest.h>

#include <string>

// What waits for the loops runs once, after the outermost one, in the order asked.
TEST(CModalLoopTest, WhatWaitsRunsOnceTheOutermostLoopEnds)
{
    std::string ran;
    CModalLoop::WhenNoneOpen([&] { ran += "now "; });
    EXPECT_EQ(ran, "now ");
    {
        CModalLoop::CScope outer;
        EXPECT_EQ(CModalLoop::Depth(), 1);
        {
            CModalLoop::CScope inner;
            EXPECT_EQ(CModalLoop::Depth(), 2);
            CModalLoop::WhenNoneOpen([&] { ran += "first "; });
        }
        CModalLoop::WhenNoneOpen([&] { ran += "second "; });
        EXPECT_EQ(ran, "now ");
    }
    EXPECT_EQ(CModalLoop::Depth(), 0);
    EXPECT_EQ(ran, "now first second ");
    {
        CModalLoop::CScope again;
    }
    EXPECT_EQ(ran, "now first second ") << "an action ran twice";
}

// The end of every loop goes innermost first; the request stands until the outermost loop is
// over, so that a loop about to open meanwhile does not.
TEST(CModalLoopTest, EndAllEndsEveryLoopInnermostFirst)
{
    std::string ended;
    CModalLoop::EndAll(); // none open: nothing to end, nothing left requested
    EXPECT_FALSE(CModalLoop::EndRequested());
    {
        CModalLoop::CScope outer([&] { ended += "outer "; });
        {
            CModalLoop::CScope inner([&] { ended += "inner "; });
            CModalLoop::CScope scripted; // a loop that only reads the request
            CModalLoop::EndAll();
            EXPECT_EQ(ended, "inner outer ");
            EXPECT_TRUE(CModalLoop::EndRequested());
        }
        EXPECT_TRUE(CModalLoop::EndRequested());
    }
    EXPECT_FALSE(CModalLoop::EndRequested());
}
