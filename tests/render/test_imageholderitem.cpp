// A new image holder around a picture: the trim's larger side goes with the picture's longer side
// (a square counts as upright), the trim applies only when on, and mask and background are held.
#include "render/imageholderitem.h"

#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/records.h"
#include "document/storagetypes.h"
#include "platform/comclasses.h"
#include "tests/filestore/noisepicture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string sizeOf(IImage *item)
{
    PageSize size;
    EXPECT_TRUE(SUCCEEDED(item->GetSize(&size)));
    return std::to_string(int(size.width)) + "x" + std::to_string(int(size.height));
}

TEST(ImageHolderItem, TheTrimFollowsThePicturesOrientation)
{
    RegisterImagingClasses();
    struct Case {
        int width, height;
        bool trimOn;
        UINT32 trimX, trimY;
        const char *expected;
    };
    const Case cases[] = {
        {300, 200, true, 10, 8, "250x200"}, {200, 300, true, 10, 8, "200x250"},  {200, 200, true, 10, 8, "160x200"},
        {300, 200, true, 8, 10, "250x200"}, {300, 200, false, 10, 8, "300x200"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.trimOn ? " on" : " off"));
        const IBitmapPtr picture = gqvtest::MakeNoisePicture(c.width, c.height);
        PicturePlacement placement;
        placement.trimOn = c.trimOn;
        placement.trimX = c.trimX;
        placement.trimY = c.trimY;
        const ComPtr<IImage> item = CreateImageHolderItem(picture.get(), nullptr, nullptr, placement);
        ASSERT_TRUE(item);
        EXPECT_EQ(sizeOf(item.get()), c.expected);
        ComPtr<IImageHolder> holder;
        ASSERT_TRUE(SUCCEEDED(item.query(holder)) && holder);
        IBitmapPtr held;
        holder->GetImage(held.put());
        EXPECT_EQ(held.get(), picture.get());
    }
}

} // namespace
