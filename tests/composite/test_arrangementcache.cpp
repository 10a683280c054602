#include "composite/arrangementcache.h"

#include <gtest/gtest.h>

// Without a document nothing is found and storing does nothing.
TEST(ArrangementCache, WithoutADocument)
{
    CArrangementCache cache(nullptr);
    cache.Store(CString("key"), CString("2455206 0 "));
    EXPECT_TRUE(cache.Lookup(CString("key")).IsEmpty());
}
