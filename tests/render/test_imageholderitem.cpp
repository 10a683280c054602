// A new image holder around a picture: the trim's larger side goes with the picture's longer side
// (a square counts as upright), the trim applies only when on, placement, mask and background are
// held, and a holder class that cannot be made is the renderer's error.
#include "render/imageholderitem.h"

#include "foundation/myexception.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/records.h"
#include "imaging/include/hvz/testing.h"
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

class ImageHolderItem : public ::testing::Test {
protected:
    void SetUp() override { RegisterImagingClasses(); }
    void TearDown() override { imaging::testing::ShowAllInterfaces(); }
};

TEST_F(ImageHolderItem, TheTrimFollowsThePicturesOrientation)
{
    struct Case {
        int width, height;
        bool trimOn;
        UINT32 trimX, trimY;
        const char *expected;
    };
    const Case cases[] = {
        {3000, 2000, true, 10, 8, "2500x2000"}, {2000, 3000, true, 10, 8, "2000x2500"},
        {2000, 2000, true, 10, 8, "1600x2000"}, {3000, 2000, true, 8, 10, "2500x2000"},
        {300, 200, false, 10, 8, "300x200"},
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

TEST_F(ImageHolderItem, WithoutTheTrimInterfaceTheTrimIsLeftOut)
{
    imaging::testing::HideInterface(CLSID_ImageHolder, IID_IHolderTrim);
    const IBitmapPtr picture = gqvtest::MakeNoisePicture(300, 200);
    const ComPtr<IImage> item = CreateImageHolderItem(picture.get(), nullptr, nullptr, {0, 0, 1.0, true, 10, 8});
    ASSERT_TRUE(item);
    EXPECT_EQ(sizeOf(item.get()), "300x200");
}

TEST_F(ImageHolderItem, AHolderThatCannotBeMadeIsTheRenderersError)
{
    imaging::testing::HideInterface(CLSID_ImageHolder, IID_IImageHolder);
    const IBitmapPtr picture = gqvtest::MakeNoisePicture(30, 20);
    try {
        CreateImageHolderItem(picture.get(), nullptr, nullptr, PicturePlacement());
        FAIL() << "no exception";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_NOINTERFACE);
        EXPECT_TRUE(std::string(e.what()).rfind(" render(312)") != std::string::npos) << e.what();
    }
}

} // namespace
