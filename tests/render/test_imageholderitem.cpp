// A new image holder around a picture: the trim's larger side goes with the picture's longer side
// (a square counts as upright), the trim applies only when on, placement, mask and background are
// held, a given identity is the holder's, the holder made at once draws and measures as one made
// setter by setter, and a holder class that cannot be made is the renderer's error.
#include "render/composition/imageholderitem.h"

#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/records.h"
#include "imaging/include/hvz/testing.h"
#include "document/storagetypes.h"
#include "foundation/files/bytestreams.h"
#include "platform/com/comclasses.h"
#include "platform/com/taskmem.h"
#include "platform/com/variant.h"
#include "render/devices/renderbitmap.h"
#include "tests/filestore/noisepicture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// The tests make holders with CreateImageHolderItem and judge them by what can be read back: size,
// identity, drawn pixels, properties and reference counts. The main comparison sets such a holder
// beside one put together through the component's setters. Hiding an interface of the holder class
// makes the function take another way or fail, and what must survive that is checked as well. A
// hidden interface has to be shown again before a later holder can use it.
std::string sizeOf(IImage *item)
{
    PageSize size;
    EXPECT_TRUE(SUCCEEDED(item->GetSize(&size)));
    return std::to_string(int(size.width)) + "x" + std::to_string(int(size.height));
}

using Identity = std::array<BYTE, kImageIdentityBytes>;

// The array starts zeroed, so a failing GetIdentity leaves no indeterminate bytes to be compared.
Identity identityOf(IImage *item)
{
    Identity identity{};
    EXPECT_EQ(item->GetIdentity(identity.data()), S_OK);
    return identity;
}

// The item drawn into a 60 x 40 bitmap, as the bytes of a BMP file.
QByteArray drawn(IImage *item)
{
    const ComPtr<IBitmap> bitmap = RenderItemToBitmap(nullptr, item, 60, 40);
    QByteArray bytes;
    // The stream writes straight into bytes and lives until this statement ends. With the size and
    // the format fixed, two drawings with equal pixels give equal bytes.
    EXPECT_EQ(bitmap->SaveToStream(MakeCom<CBytes_IStream>(&bytes).get(), BITMAP_FILE_BMP, 24, 0), S_OK);
    return bytes;
}

// The holder made through each interface's setters, with the trim sides as given.
ComPtr<IImage> holderBySetters(IBitmap *picture, IBitmap *mask, IBitmap *background, const PicturePlacement &placement,
                               const Identity &identity)
{
    ComPtr<IImageHolder> holder;
    EXPECT_EQ(CoCreateInstance(CLSID_ImageHolder, nullptr, CLSCTX_ALL, IImageHolder::iid(),
                               reinterpret_cast<void **>(holder.put())),
              S_OK);
    holder->SetPicture(picture);
    // Each query asks the same object for another of its interfaces, so all the setters below act
    // on the one holder.
    ComPtr<IHolderPlacement> place;
    holder.query(place);
    place->SetOffsetX(placement.offsetX);
    place->SetOffsetY(placement.offsetY);
    place->SetZoom(placement.zoom);
    // With the trim off neither the sides nor the switch are touched, and the holder keeps the
    // trim state it was created with.
    if (placement.trimOn) {
        ComPtr<IHolderTrim> trim;
        holder.query(trim);
        trim->SetTrimX(placement.trimX);
        trim->SetTrimY(placement.trimY);
        trim->SetTrimOn(1);
    }
    ComPtr<IHolderMask> holderMask;
    holder.query(holderMask);
    // Mask and background are passed on even when null, so the unmasked cases also go through
    // these setters.
    holderMask->SetMask(mask);
    ComPtr<IHolderBackground> holderBackground;
    holder.query(holderBackground);
    holderBackground->SetBackground(background);
    ComPtr<IImageIdentity> given;
    holder.query(given);
    given->SetIdentity(identity.data());
    ComPtr<IImage> item;
    holder.query(item);
    return item;
}

class ImageHolderItem : public ::testing::Test {
protected:
    void SetUp() override { RegisterImagingClasses(); }
    // Runs after a failed assertion too, so a test that stops between hiding and showing does not
    // leave the next one with a reduced holder class.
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
    // The trim cuts the picture to the ratio of its sides. For 3000 x 2000 at 10 to 8 the height
    // stays and the width becomes 2000 * 10 / 8 = 2500. For 2000 x 3000 the sides change places,
    // giving a height of 2500. The square counts as upright, so its width becomes 2000 * 8 / 10 =
    // 1600. Sides given as 8 and 10 lead to the same 2500 x 2000 as 10 and 8.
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
        // The pointers are compared, so the holder must refer to the caller's picture itself and
        // not to a copy of equal content.
        EXPECT_EQ(held.get(), picture.get());
    }
}

TEST_F(ImageHolderItem, WithoutTheTrimInterfaceTheTrimIsLeftOut)
{
    // A trim of 10 to 8 would cut 300 x 200 down to 250 x 200. Without the interface the holder is
    // still made and measures the full picture.
    imaging::testing::HideInterface(CLSID_ImageHolder, IID_IHolderTrim);
    const IBitmapPtr picture = gqvtest::MakeNoisePicture(300, 200);
    const ComPtr<IImage> item = CreateImageHolderItem(picture.get(), nullptr, nullptr, {0, 0, 1.0, true, 10, 8});
    ASSERT_TRUE(item);
    EXPECT_EQ(sizeOf(item.get()), "300x200");
}

TEST_F(ImageHolderItem, AGivenIdentityHolderDrawsAsOneMadeSetterBySetter)
{
    // A landscape picture: the trim's larger side goes across, so the setters get it as given.
    const IBitmapPtr picture = gqvtest::MakeNoisePicture(90, 60);
    const IBitmapPtr mask = gqvtest::MakeNoisePicture(30, 20);
    const IBitmapPtr background = gqvtest::MakeNoisePicture(45, 30);
    struct Case {
        const char *what;
        PicturePlacement placement;
        bool masked;
    };
    // The values of a placement are the two offsets, the zoom, the trim switch and the trim sides.
    // On the 90 x 60 picture a trim of 10 to 8 leaves 75 x 60, and one of 4 to 3 leaves 80 x 60,
    // so both trimmed cases really cut something off.
    const Case cases[] = {
        {"neutral", PicturePlacement(), false},
        {"shifted and zoomed", {0.125, -0.25, 1.5, false, 0, 0}, false},
        {"trimmed", {0, 0, 1.0, true, 10, 8}, false},
        {"masked over a background", {0.1, 0, 1.25, true, 4, 3}, true},
    };
    Identity identity{};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The first byte runs from 1 to 4. All cases share one picture, so a repeated identity
        // could let a drawing cached for one case stand in for the next.
        ++identity[0];
        IBitmap *const holderMask = c.masked ? mask.get() : nullptr;
        IBitmap *const holderBackground = c.masked ? background.get() : nullptr;
        const ComPtr<IImage> item =
            CreateImageHolderItem(picture.get(), holderMask, holderBackground, c.placement, identity.data());
        ASSERT_TRUE(item);
        // Another identity, so that neither drawing finds the other's in the component's caches.
        Identity otherIdentity = identity;
        otherIdentity[1] = 0xff;
        const ComPtr<IImage> reference =
            holderBySetters(picture.get(), holderMask, holderBackground, c.placement, otherIdentity);
        EXPECT_EQ(identityOf(item.get()), identity);
        EXPECT_EQ(sizeOf(item.get()), sizeOf(reference.get()));
        // EXPECT_TRUE on the comparison keeps a failure short; EXPECT_EQ would print the bytes of
        // both bitmaps.
        EXPECT_TRUE(drawn(item.get()) == drawn(reference.get())) << "the two holders draw differently";
    }
}

TEST_F(ImageHolderItem, WithoutANewHoldersInterfaceTheIdentityIsStillGiven)
{
    // The trim is asked for below but its interface is denied, so the holder has to be made
    // without it. The identity must come through regardless, and the size stays 30 x 20 where a
    // trim would give 25 x 20.
    imaging::testing::HideInterface(CLSID_ImageHolder, IID_IHolderTrim);
    const IBitmapPtr picture = gqvtest::MakeNoisePicture(30, 20);
    const Identity identity{7, 1, 2, 3};
    const ComPtr<IImage> item =
        CreateImageHolderItem(picture.get(), nullptr, nullptr, {0, 0, 1.0, true, 10, 8}, identity.data());
    ASSERT_TRUE(item);
    EXPECT_EQ(identityOf(item.get()), identity);
    EXPECT_EQ(sizeOf(item.get()), "30x20");
}

TEST_F(ImageHolderItem, WithoutAGivenIdentityEachHolderHasItsOwn)
{
    const IBitmapPtr picture = gqvtest::MakeNoisePicture(30, 20);
    const ComPtr<IImage> first = CreateImageHolderItem(picture.get(), nullptr, nullptr, PicturePlacement());
    const ComPtr<IImage> second = CreateImageHolderItem(picture.get(), nullptr, nullptr, PicturePlacement());
    // Picture and placement are the same for both, so the identity cannot be derived from them.
    // Holders sharing an identity could be given each other's cached drawings.
    EXPECT_NE(identityOf(first.get()), identityOf(second.get()));
}

TEST_F(ImageHolderItem, AHolderThatCannotBeMadeIsTheRenderersError)
{
    // Unlike the trim, this interface cannot be left out: it is the one a holder is created
    // through, so the call has to throw.
    imaging::testing::HideInterface(CLSID_ImageHolder, IID_IImageHolder);
    const IBitmapPtr picture = gqvtest::MakeNoisePicture(30, 20);
    try {
        CreateImageHolderItem(picture.get(), nullptr, nullptr, PicturePlacement());
        FAIL() << "no exception";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_NOINTERFACE);
        // rfind is compared with npos only, so the marker may stand anywhere in the message.
        EXPECT_TRUE(std::string(e.what()).rfind(" render(312)") != std::string::npos) << e.what();
    }
}

} // namespace

// Each case gives one property along with the new holder and reads it back in two ways, by
// GetProperty under the stored name and by listing the names. The second way would show a property
// stored twice or under a different name.
TEST_F(ImageHolderItem, AGivenPropertyIsTheHoldersAsSetPropertySetsIt)
{
    const IBitmapPtr picture = gqvtest::MakeNoisePicture(30, 20);
    const Variant type(int32_t(3));
    const Variant text(CString(u"sepia"));
    struct Case {
        const char *what;
        QString name;
        const Variant *value;
        bool byCalls; // the class denies an interface of the one-call holder
        const char16_t *stored;
    };
    const Case cases[] = {
        {"a number", QStringLiteral("_Ostrel_IcmTransform"), &type, false, u"_Ostrel_IcmTransform"},
        {"a text", QStringLiteral("tone"), &text, false, u"tone"},
        {"a number, call by call", QStringLiteral("_Ostrel_IcmTransform"), &type, true, u"_Ostrel_IcmTransform"},
        // SetProperty drops a leading byte-order mark from the name.
        {"a name opening with a byte-order mark", QString(QChar(QChar::ByteOrderMark)) + QStringLiteral("tone"), &text,
         false, u"tone"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.byCalls)
            imaging::testing::HideInterface(CLSID_ImageHolder, IID_IHolderTrim);
        // The property carries a pointer to the case's Variant, so type and text have to outlive
        // the call that makes the holder.
        const ImageHolderProperty property{c.name, c.value};
        const Identity identity{9, 8, 7};
        const ComPtr<IImage> item =
            CreateImageHolderItem(picture.get(), nullptr, nullptr, PicturePlacement(), identity.data(), &property);
        // Shown again before anything is asserted, so that the interface is hidden for the
        // creation alone and the next case starts with the full class.
        imaging::testing::ShowAllInterfaces();
        ASSERT_TRUE(item);
        Variant value;
        ASSERT_EQ(item->GetProperty(c.stored, &value), S_OK);
        EXPECT_TRUE(value == *c.value);
        EXPECT_EQ(identityOf(item.get()), identity);
        // The holder's only property, under the stored name.
        ComPtr<IEnumString> names;
        ASSERT_EQ(item->EnumPropertyNames(names.put()), S_OK);
        std::vector<std::u16string> listed;
        LPOLESTR name = nullptr;
        // Next hands out one name at a time and returns something other than S_OK once none is
        // left. With a count of one the number fetched may be null. Each name is allocated for the
        // caller, so it is copied and then freed with CoTaskMemFree.
        while (names->Next(1, &name, nullptr) == S_OK) {
            listed.emplace_back(name);
            CoTaskMemFree(name);
        }
        // For the name with the byte-order mark the list must show the bare name, so the mark is
        // dropped on storing and not merely ignored by the lookup.
        EXPECT_EQ(listed, std::vector<std::u16string>{c.stored});
    }
}

TEST_F(ImageHolderItem, TheNewHolderIsTheCallersOnlyReference)
{
    const IBitmapPtr picture = gqvtest::MakeNoisePicture(30, 20);
    const Identity identity{4, 5, 6};
    const Variant type(int32_t(2));
    const QString name = QStringLiteral("_Ostrel_IcmTransform");
    const ImageHolderProperty property{name, &type};
    struct Case {
        const char *what;
        bool byCalls; // the class denies an interface of the one-call holder
    };
    for (const Case &c : {Case{"in one call", false}, Case{"call by call", true}}) {
        SCOPED_TRACE(c.what);
        if (c.byCalls)
            imaging::testing::HideInterface(CLSID_ImageHolder, IID_IHolderTrim);
        // Counted after the picture was made, so the picture is in both counts and the difference
        // comes from the holder alone.
        const long before = imaging::testing::LiveObjects();
        ComPtr<IImage> item =
            CreateImageHolderItem(picture.get(), nullptr, nullptr, PicturePlacement(), identity.data(), &property);
        imaging::testing::ShowAllInterfaces();
        ASSERT_TRUE(item);
        // Makes sure that the counter notices the holder at all; otherwise the equality at the end
        // would prove nothing.
        EXPECT_GT(imaging::testing::LiveObjects(), before);
        // AddRef returns the new count, so 2 means that exactly one reference existed before. The
        // Release below puts that back.
        EXPECT_EQ(item->AddRef(), 2u);
        EXPECT_EQ(item->Release(), 1u);
        // The last reference frees the holder and whatever it made; the picture stays the caller's.
        item.reset();
        EXPECT_EQ(imaging::testing::LiveObjects(), before);
    }
}
