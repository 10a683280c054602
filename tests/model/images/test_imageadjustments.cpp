/*
 * Checks that a picture's adjustments (turn, flips, sharpening and look-up table) report whether
 * they change anything, and that they survive storage in an image record. A value goes in through
 * SetAdjustments, which leaves the table and the sharpening as bytes in two archives of the record
 * and raises a flag, and comes back through GetAdjustments. The stored bytes are also read by
 * separate decoders, so a mistake shared by the writer and the reader still shows.
 */
#include "model/images/imageadjustments.h"

#include "model/images/imagerecord.h"
#include "platform/com/guid.h"
#include "tests/model/images/luttesting.h"
#include "tests/model/recordtesting.h"

namespace {

using ImageAdjustmentsTest = LutEntryTest;

} // namespace

TEST_F(ImageAdjustmentsTest, DefaultsAndIsSet)
{
    const ImageAdjustments defaults;
    EXPECT_FALSE(defaults.IsSet());
    EXPECT_FALSE(defaults.Lut.IsSet());
    EXPECT_EQ(defaults.Sharpen.Kernel, 3);
    EXPECT_EQ(defaults.Sharpen.Strength, 100);
    struct Case {
        const char *what;
        ImageAdjustments a;
        bool set;
    } cases[] = {
        {"turn",
         [] {
             ImageAdjustments a;
             a.Orientation = 3;
             return a;
         }(),
         true},
        {"flip",
         [] {
             ImageAdjustments a;
             a.FlipHorizontal = 1;
             return a;
         }(),
         true},
        {"sharpen",
         [] {
             ImageAdjustments a;
             a.Sharpen.On = true;
             return a;
         }(),
         true},
        {"table",
         [] {
             ImageAdjustments a;
             a.Lut = entryWithTable(u"id", u"n");
             return a;
         }(),
         true},
        {"entry without a table",
         [] {
             // An id and a name alone do not make the entry set: IsSet follows the table, so the
             // whole value still counts as changing nothing.
             ImageAdjustments a;
             a.Lut.Id = u"id";
             a.Lut.Name = u"n";
             return a;
         }(),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a.IsSet(), c.set);
    }
}

TEST_F(ImageAdjustmentsTest, RoundTripThroughTheImageRecord)
{
    // One record serves all four passes, so each SetAdjustments has to replace what the pass
    // before left. The third pass, with sharpening off again after 5 and 80, would show values
    // kept from the second.
    CImageRecord record;
    EXPECT_FALSE(record.GetAdjustments().IsSet()); // flag clear: the defaults
    for (bool withLut : {false, true}) {
        for (bool sharpen : {false, true}) {
            SCOPED_TRACE(std::to_string(withLut) + std::to_string(sharpen));
            ImageAdjustments a;
            a.Orientation = 2;
            a.FlipVertical = 1;
            if (withLut)
                a.Lut = entryWithTable(u"Key22Characters_______", u"Warm \u00e9");
            a.Sharpen = sharpen ? SharpenValues{true, 5, 80} : SharpenValues{};
            record.SetAdjustments(a);
            EXPECT_TRUE(record.flags & CImageRecord::FlagAdjustments);
            const ImageAdjustments back = record.GetAdjustments();
            EXPECT_EQ(back.Orientation, 2);
            EXPECT_EQ(back.FlipVertical, 1);
            EXPECT_EQ(back.FlipHorizontal, 0);
            EXPECT_TRUE(back.Sharpen == a.Sharpen);
            EXPECT_EQ(back.Lut.IsSet(), withLut);
            EXPECT_EQ(back.Lut.Id, a.Lut.Id);
            EXPECT_EQ(back.Lut.Name, a.Lut.Name);
            EXPECT_EQ(tableOf(back.Lut), tableOf(a.Lut));
            // The independent decoders read both archives.
            const QJsonObject s = RunPacksScript("sharpen", {{"hex", hexOf(record.sharpen)}});
            EXPECT_EQ(s["on"].toInt(), sharpen ? 1 : 0);
            // The strength is stored even with sharpening off; the decoder then finds the default
            // 100.
            EXPECT_EQ(s["strength"].toInt(), a.Sharpen.Strength);
            const QJsonObject lut = frameOf(hexOf(record.lut));
            EXPECT_EQ(lut["clsid"].toString(), withLut ? GuidToString(CLSID_Lut) : QString());
            EXPECT_EQ(lut["name"].toString(), withLut ? QStringLiteral(u"Warm \u00e9") : QString());
            if (withLut) {
                EXPECT_EQ(recordOf(lut["data"].toString())["kind"].toInt(), LUT_KIND_INPUT);
            }
        }
    }
}

TEST_F(ImageAdjustmentsTest, RecordsWrittenBeforeTheTableObjectStillRead)
{
    // Until the table object existed, the record's entry was kept as raw bytes: an entry without a
    // table, or one carried over from a file of the Windows program (the table class with a payload
    // of its own form). Both read and write back unchanged.
    QByteArray windows;
    // 29 is odd, so the values run through all 256 bytes before they repeat (3, 32, 61 and on);
    // the payload thus holds zeros and high bytes too.
    for (int i = 0; i < 700; ++i)
        windows.append(char((i * 29 + 3) % 256));
    const std::string lutClass = "AE 43 FC 20 C7 74 19 48 94 12 15 34 23 78 87 75";
    const struct {
        const char *what;
        // Serves both as input and as expected output, so it has to be spelled the way Hex spells
        // it: upper-case pairs with single spaces between.
        std::string hex;
        bool table;
    } cases[] = {
        {"an entry without a table", "00 01 00 00 2A 00 00 00 00", false},
        // 16 + 700 bytes: the count 0x02CC.
        {"a table of the Windows program",
         "00 01 02 69 64 01 77 2A CC 02 00 00 " + lutClass + " " + windows.toHex(' ').toUpper().toStdString(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CImageRecord record;
        // Raised by hand because the bytes go straight into the archives here; with the flag clear
        // GetAdjustments would answer the defaults.
        record.flags |= CImageRecord::FlagAdjustments;
        const QByteArray bytes = Bytes(c.hex);
        record.lut.Write(bytes.constData(), ULONG(bytes.size()));
        // The length is given because the literal contains zero bytes, which would end it early if
        // it were measured as a string.
        record.sharpen.Write("*\x00\x01\x00\x03\x00\x64\x00", 8);
        const ImageAdjustments a = record.GetAdjustments();
        EXPECT_EQ(a.Lut.IsSet(), c.table);
        record.SetAdjustments(a);
        EXPECT_EQ(Hex(record.lut), c.hex);
    }
}
