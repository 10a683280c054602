/*
 * Checks that a SettingsPass runs its rows' load and save functions in table order, skips null
 * ones, and saves nothing unless LoadAll ran first.
 */
#include "app/settingspass.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> calls;

template <int N> void load()
{
    calls.push_back("load" + std::to_string(N));
}
template <int N> void save()
{
    calls.push_back("save" + std::to_string(N));
}

const SettingsRow kRows[] = {
    {"first", load<1>, save<1>},     {"load only", load<2>, nullptr}, {"empty row", nullptr, nullptr},
    {"save only", nullptr, save<4>}, {"last", load<5>, save<5>},
};

TEST(SettingsPass, LoadsAndSavesInTableOrder)
{
    calls.clear();
    SettingsPass pass(kRows, std::size(kRows));
    pass.LoadAll();
    EXPECT_TRUE(pass.IsLoaded());
    EXPECT_TRUE(pass.SaveAll());
    // "load only" adds load2 but no save2, "save only" adds just save4, and the empty row leaves
    // no trace.
    const std::vector<std::string> expected = {"load1", "load2", "load5", "save1", "save4", "save5"};
    EXPECT_EQ(calls, expected);
}

TEST(SettingsPass, NothingIsSavedWhenNothingWasLoaded)
{
    calls.clear();
    SettingsPass pass(kRows, std::size(kRows));
    EXPECT_FALSE(pass.SaveAll());
    EXPECT_TRUE(calls.empty());
}

} // namespace
