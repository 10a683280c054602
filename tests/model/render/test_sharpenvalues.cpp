#include "model/render/sharpenvalues.h"

#include "tests/model/recordtesting.h"

TEST(SharpenValues, StoredForm)
{
    const SharpenValues values{true, 7, -300};
    const std::string hex = Written([&](Archive &ar) { WriteSharpenValuesRecord(ar, values); });
    EXPECT_EQ(hex, "2A 00 01 01 07 00 D4 FE");
    SharpenValues back;
    ReadHex(hex, back, ReadSharpenValuesRecord);
    EXPECT_TRUE(back == values);
    ReadHex("2A 7F 01 00 05 00 32 00", back, ReadSharpenValuesRecord); // the low byte is not looked at
    EXPECT_EQ(back.Kernel, 5);
    struct Case {
        const char *what;
        const char *hex;
        bool schema;
    } failures[] = {
        {"another tag", "2B 00 01 01 03 00 32 00", true},
        {"version 2", "2A 00 02 01 03 00 32 00", true},
        {"cut after the kernel", "2A 00 01 01 03 00", false},
        {"empty", "", false},
    };
    for (const Case &c : failures) {
        SCOPED_TRACE(c.what);
        if (c.schema)
            EXPECT_THROW(ReadHex(c.hex, back, ReadSharpenValuesRecord), Archive::BadSchema);
        else
            EXPECT_THROW(ReadHex(c.hex, back, ReadSharpenValuesRecord), Archive::EndOfFile);
    }
}
