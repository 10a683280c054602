/*
 * Checks that a source installed with SetAppChannel is the one AppChannel returns and broadcasts
 * through, and that passing null brings back the plain source seen before.
 */
#include "controls/appchannel.h"

#include <gtest/gtest.h>

namespace {
struct Counter : EventSink {
    int events = 0;
    int OnEvent(EventSource *, Event &) override { return ++events; }
};
} // namespace

TEST(AppChannel, InstalledSourceReplacesThePlainOneUntilRemoved)
{
    EventSource &plain = AppChannel();
    EventSource installed;
    Counter sink;
    installed.Attach(&sink);
    SetAppChannel(&installed);
    EXPECT_EQ(&AppChannel(), &installed);
    AppChannel().Broadcast(Event());
    EXPECT_EQ(sink.events, 1);
    SetAppChannel(nullptr);
    EXPECT_EQ(&AppChannel(), &plain);
}
