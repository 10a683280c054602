/*
 * Checks which key colour a chroma keyer reports for a loaded profile text. The keyer is created
 * through CoCreateInstance, given a text with LoadProfile and then asked with GetKeyColour. The
 * two answers are separate: LoadProfile's result tells whether the text was taken as the keyer's
 * own format, while GetKeyColour succeeds either way and falls back to white.
 */
#include "imagingtest.h"

#include "imaging/include/hvz/chromakeyer.h"
#include "platform/com/comclasses.h"

using ChromaKeyer = ImagingTest;

namespace {

ComPtr<IChromaKeyer> newKeyer()
{
    ComPtr<IChromaKeyer> keyer;
    EXPECT_EQ(CoCreateInstance(CLSID_ChromaKeyer, nullptr, CLSCTX_ALL, IChromaKeyer::iid(),
                               reinterpret_cast<void **>(keyer.put())),
              S_OK);
    return keyer;
}

constexpr COLORREF kKeyWhite = 0x00FFFFFF;

} // namespace

TEST_F(ChromaKeyer, KeyColourOfTheLoadedProfile)
{
    struct Case {
        const char *what;
        const char16_t *profile; // null: nothing loaded
        HRESULT loaded;
        // COLORREF keeps red in the low byte, so key=12,34,56 (0x0C, 0x22, 0x38) is expected as
        // 0x0038220C. A text with the right tag but an unusable key still loads with S_OK.
        COLORREF key;
    } cases[] = {
        {"nothing loaded", nullptr, S_OK, kKeyWhite},
        {"ours", u"HVZK1;alg=0;key=0,177,64;wy=50;in=1,2;mid=3,4;out=5,6;spill=c;solid=1,2,3", S_OK, 0x0040B100},
        {"ours, fields in another order", u"HVZK1;foo=bar;alg=1;key=12,34,56", S_OK, 0x0038220C},
        {"ours without a key", u"HVZK1;alg=0", S_OK, kKeyWhite},
        {"ours with a key out of range", u"HVZK1;key=256,0,0", S_OK, kKeyWhite},
        {"ours with two values", u"HVZK1;key=10,20", S_OK, kKeyWhite},
        {"another keyer's text", u"ProKey 2.1 key=0,177,64", S_FALSE, kKeyWhite},
        {"a later version", u"HVZK2;key=0,177,64", S_FALSE, kKeyWhite},
        {"empty", u"", S_FALSE, kKeyWhite},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IChromaKeyer> keyer = newKeyer();
        if (c.profile) {
            BSTR text = SysAllocString(c.profile);
            EXPECT_EQ(keyer->LoadProfile(text), c.loaded);
            SysFreeString(text);
        }
        COLORREF key = 0;
        ASSERT_EQ(keyer->GetKeyColour(&key), S_OK);
        EXPECT_EQ(key, c.key);
    }
}

TEST_F(ChromaKeyer, ForeignTextAfterOursLeavesNoProfile)
{
    ComPtr<IChromaKeyer> keyer = newKeyer();
    BSTR ours = SysAllocString(u"HVZK1;key=1,2,3");
    EXPECT_EQ(keyer->LoadProfile(ours), S_OK);
    SysFreeString(ours);
    // Null is answered like a foreign text and drops the 1,2,3 profile, so the key goes back to
    // white.
    EXPECT_EQ(keyer->LoadProfile(nullptr), S_FALSE);
    COLORREF key = 0;
    ASSERT_EQ(keyer->GetKeyColour(&key), S_OK);
    EXPECT_EQ(key, kKeyWhite);
    EXPECT_EQ(keyer->GetKeyColour(nullptr), E_POINTER);
}
