/*
 * Checks collecting item frames from a design by item name, and applying such a map back to a
 * design. The fixture builds an in-memory image document and appends named image holders, then
 * reads frames and clips back by index. The cx of a frame serves as its mark, which shows where
 * each frame ended up.
 */
#include "model/graphics/itemframes.h"

#include "imaging/include/hvz/imaging.h"
#include "model/graphics/graphicvalue.h"
#include "platform/com/variant.h"

#include <gtest/gtest.h>

namespace {

using hvzImage::THvzFrame;
using hvzImage::THvzRegion;

// cy follows cx, so frames with different marks differ in both.
THvzFrame frame(double cx, int units = 4)
{
    THvzFrame f;
    f.units = units;
    f.cx = cx;
    f.cy = cx + 1;
    f.w = 10;
    f.h = 20;
    f.rotation = 0.125;
    return f;
}

class ItemFrames : public testing::Test {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }

    // Appends an item named `name` at `at` with the clip given (kind 0: none).
    void add(const wchar_t *name, const THvzFrame &at, const THvzRegion &clip = THvzRegion())
    {
        const auto item = CreateImagingObject<IImage>(CLSID_ImageHolder);
        // A clip of kind 0 is passed as null, so the item is added without one.
        ASSERT_EQ(design->Add(Variant(), reinterpret_cast<LPCWSTR>(name), &at, clip.kind ? &clip : nullptr, item.get()),
                  S_OK);
    }
    THvzFrame frameAt(int index)
    {
        THvzFrame f;
        EXPECT_EQ(design->GetItemFrame(Variant{int32_t(index)}, &f), S_OK);
        return f;
    }
    THvzRegion clipAt(int index)
    {
        THvzRegion r;
        EXPECT_EQ(design->GetItemClip(Variant{int32_t(index)}, &r), S_OK);
        return r;
    }

    // Created with each test's fixture object, after SetUpTestSuite has registered the class, so
    // indexes start at 0 in every test.
    ComPtr<IImageItems> design = CreateImagingObject<IImageItems>(CLSID_ImageDocument);
};

TEST_F(ItemFrames, CollectingKeepsTheFirstOfANameAndSkipsUnnamedItems)
{
    add(L"a", frame(1));
    add(L"", frame(2));
    add(L"a", frame(3));
    add(L"B", frame(4));
    const ItemFrameMap frames = CollectDesignHolderFrames(design.get());
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames.at(CString("a")).cx, 1);
    EXPECT_EQ(frames.at(CString("B")).cx, 4);
    EXPECT_TRUE(CollectDesignHolderFrames(nullptr).empty());
}

TEST_F(ItemFrames, ApplyingSetsEveryItemOfANameAndItsAbsoluteClip)
{
    THvzRegion relative, absolute;
    // Both clips have kind 1 and differ in units: the one with 2 keeps its cx of 50, the one with
    // 3 goes from 60 to the holder's new 9.
    relative.kind = absolute.kind = 1;
    relative.frame = frame(50, 2);
    absolute.frame = frame(60, 3);
    add(L"a", frame(1), relative);
    add(L"a", frame(2), absolute);
    add(L"other", frame(3));
    // "gone" matches no item and must be ignored, while "other" has no entry and keeps its frame.
    ItemFrameMap frames{{CString("a"), frame(9)}, {CString("gone"), frame(7)}};
    ApplyDesignHolderFrames(design.get(), frames);
    EXPECT_EQ(frameAt(0).cx, 9);
    EXPECT_EQ(frameAt(1).cx, 9);
    EXPECT_EQ(frameAt(2).cx, 3);
    EXPECT_EQ(clipAt(0).frame.cx, 50); // relative clips move with their holder
    EXPECT_EQ(clipAt(1).frame.cx, 9);
    EXPECT_EQ(clipAt(2).kind, 0);
    // A null target has to be accepted without an error.
    ApplyItemFrames(nullptr, frames);
}

} // namespace
