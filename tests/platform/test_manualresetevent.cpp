#include "platform/manualresetevent.h"

#include <gtest/gtest.h>

#include <thread>

TEST(ManualResetEvent, StaysSetUntilReset)
{
    ManualResetEvent event(false);
    EXPECT_FALSE(event.TryWait());
    event.Set();
    EXPECT_TRUE(event.TryWait());
    EXPECT_TRUE(event.TryWait());
    event.Wait(); // set: returns at once
    event.Reset();
    EXPECT_FALSE(event.TryWait());
    EXPECT_TRUE(ManualResetEvent(true).TryWait());
}

// A waiter sees what was written before the event was set.
TEST(ManualResetEvent, WakesWaitersAndHandsOverData)
{
    ManualResetEvent ready(false);
    ManualResetEvent seen(false);
    int value = 0;
    int read = 0;
    std::thread waiter([&] {
        ready.Wait();
        read = value;
        seen.Set();
    });
    value = 42;
    ready.Set();
    seen.Wait();
    waiter.join();
    EXPECT_EQ(read, 42);
}
