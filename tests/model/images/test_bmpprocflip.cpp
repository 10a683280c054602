/*
 * Tests a processor that mirrors a picture line by line, first through its fixed answers to a
 * caller's questions and then through the bytes it changes. A line starts with its length in two
 * bytes, low byte first, followed by pixels of three bytes each. The reversal happens in place, so
 * each case works on a copy of its input.
 */
#include "model/images/bmpprocflip.h"

#include "platform/com/bstr.h"
#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include <vector>

TEST(BmpProcFlip, AnswersTheQuestionsOfAProcessor)
{
    const ComPtr<CBmpProcFlip> flip(new CBmpProcFlip);
    BSTR name = nullptr;
    EXPECT_EQ(flip->GetName(&name), S_OK);
    // SysStringLen also gives 0 for null, so this check is what proves that a real empty string
    // was returned, which the caller then frees.
    ASSERT_TRUE(name);
    EXPECT_EQ(SysStringLen(name), 0u);
    SysFreeString(name);

    // Ids other than 0 and 1 still succeed but answer an empty value.
    const struct {
        SHORT id;
        VARTYPE type;
        SHORT value;
    } properties[] = {{0, VT_I2, 1}, {1, VT_I2, 5}, {2, VT_EMPTY, 0}, {-1, VT_EMPTY, 0}};
    for (const auto &p : properties) {
        SCOPED_TRACE(p.id);
        VARIANT value;
        value.vt = VT_R8; // not cleared first: overwritten
        EXPECT_EQ(flip->GetProperty(p.id, &value), S_OK);
        EXPECT_EQ(value.vt, p.type);
        if (p.type == VT_I2) {
            EXPECT_EQ(value.iVal, p.value);
        }
    }
    // Starts at -1, so that a 0 found afterwards must have been written by the call.
    LONG flags = -1;
    LONG options = -1;
    RasterChannels channels{};
    EXPECT_EQ(flip->GetRasterFlags(&flags), S_OK);
    EXPECT_EQ(flip->GetChannels(&channels), S_OK);
    EXPECT_EQ(flip->GetRasterOptions(&options), S_OK);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(options, 0);
    EXPECT_EQ(channels.blue, 2);
    EXPECT_EQ(channels.green, 1);
    EXPECT_EQ(channels.red, 0);
    EXPECT_EQ(flip->Reserved1(), S_OK);
    EXPECT_EQ(flip->Reserved2(), S_OK);

    EXPECT_EQ(flip->GetName(nullptr), E_POINTER);
    EXPECT_EQ(flip->GetProperty(0, nullptr), E_POINTER);
    EXPECT_EQ(flip->GetRasterFlags(nullptr), E_POINTER);
    EXPECT_EQ(flip->GetChannels(nullptr), E_POINTER);
    EXPECT_EQ(flip->GetRasterOptions(nullptr), E_POINTER);
}

TEST(BmpProcFlip, ReversesTheWholePixelsOfALine)
{
    // A length of 7 holds two whole pixels and one spare byte: {1, 2, 3} and {4, 5, 6} change
    // places with their own bytes in order, and the 9 stays at the end.
    const struct {
        const char *what;
        std::vector<BYTE> before, after;
    } cases[] = {
        {"two pixels and a spare byte", {7, 0, 1, 2, 3, 4, 5, 6, 9}, {7, 0, 4, 5, 6, 1, 2, 3, 9}},
        {"three pixels: the middle stays", {9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 0, 7, 8, 9, 4, 5, 6, 1, 2, 3}},
        {"one pixel", {3, 0, 1, 2, 3}, {3, 0, 1, 2, 3}},
        {"two spare bytes only", {2, 0, 1, 2}, {2, 0, 1, 2}},
    };
    const ComPtr<CBmpProcFlip> flip(new CBmpProcFlip);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> line = c.before;
        EXPECT_EQ(flip->ProcessRaster(0, line.data()), S_OK);
        EXPECT_EQ(line, c.after);
    }
    // A line longer than 255 bytes: the count's high byte counts.
    std::vector<BYTE> wide(2 + 300);
    // 300 is stored as 44 and 1. If the high byte were ignored, only 14 pixels would be reversed
    // and the first would become 13 instead of 99.
    wide[0] = 300 & 0xFF;
    wide[1] = 300 >> 8;
    for (int i = 0; i < 300; ++i)
        wide[2 + i] = BYTE(i / 3);
    ASSERT_EQ(flip->ProcessRaster(7, wide.data()), S_OK);
    EXPECT_EQ(wide[2], 99);
    // The last of the 100 pixels starts at byte 297 after the length and now holds the former
    // first one.
    EXPECT_EQ(wide[2 + 297], 0);
}
