#include "picturetest.h"

#include "foundation/files/bytestreams.h"
#include "imaging/include/hvz/bitmapresolution.h"
#include "imaging/include/hvz/bitmapstream.h"

#include <cmath>
#include <functional>

namespace {

using PictureState = PictureTest;

TEST_F(PictureState, CreateTable)
{
    struct Case {
        const char *what;
        LONG width, height, bits, reserved;
        HRESULT hr;
    } cases[] = {
        {"colour", 3, 2, 24, 0, S_OK},
        {"grey", 3, 2, 8, 0, S_OK},
        {"no width", 0, 2, 24, 0, E_INVALIDARG},
        {"negative height", 3, -1, 24, 0, E_INVALIDARG},
        {"16 bits", 3, 2, 16, 0, E_INVALIDARG},
        {"reserved argument", 3, 2, 24, 1, E_INVALIDARG},
        {"above the pixel limit", 20001, 20000, 24, 0, E_OUTOFMEMORY},
        {"far above the pixel limit", 0x7FFFFFFF, 0x7FFFFFFF, 24, 0, E_OUTOFMEMORY},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IBitmap> bitmap = created(5, 4);
        ASSERT_EQ(bitmap->SetMaskColor(0), S_OK);
        ASSERT_EQ(bitmap->Create(c.width, c.height, c.bits, c.reserved), c.hr);
        const imaging::Picture &picture = stateOf(bitmap.get()).picture();
        if (FAILED(c.hr)) { // as it was
            EXPECT_EQ(widthOf(bitmap.get()), 5);
            EXPECT_FALSE(picture.mask.isNull());
            continue;
        }
        EXPECT_EQ(widthOf(bitmap.get()), c.width);
        EXPECT_EQ(heightOf(bitmap.get()), c.height);
        EXPECT_EQ(picture.grey, c.bits == 8);
        EXPECT_TRUE(picture.mask.isNull());
        EXPECT_EQ(picture.dpiX1000, 96000u);
        EXPECT_EQ(picture.dpiY1000, 96000u);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(rgbAt(bitmap.get(), x, y), 0u);
    }
    ComPtr<IBitmap> empty = newBitmap();
    EXPECT_EQ(widthOf(empty.get()), 0);
    EXPECT_EQ(heightOf(empty.get()), 0);
}

TEST_F(PictureState, InitializeResetsOptionsOnly)
{
    makeSmooth(64, 4);
    ComPtr<IBitmap> bitmap = loaded("smooth.png");
    ASSERT_EQ(bitmap->SetMaskColor(0), S_OK);
    ASSERT_EQ(bitmap->PrepareLoad(1, 2), S_OK);
    ComPtr<IBitmapStream> stream;
    ASSERT_EQ(bitmap.query(stream), S_OK);
    ASSERT_EQ(stream->SetFileMode(1), S_OK);
    const imaging::Identity identity = identityOf(bitmap.get());

    // Every alias of the reset.
    ComPtr<IBitmapFileStream> fileStream;
    ASSERT_EQ(bitmap.query(fileStream), S_OK);
    const std::function<HRESULT()> resets[] = {[&] { return bitmap->Initialize(0); },
                                               [&] { return stream->PrepareLoad(0); },
                                               [&] { return fileStream->SetLoadOption(0); }};
    for (const auto &reset : resets) {
        ASSERT_EQ(bitmap->PrepareLoad(1, 2), S_OK);
        ASSERT_EQ(reset(), S_OK);
        const imaging::PictureOptions &options = stateOf(bitmap.get()).options();
        EXPECT_EQ(options.persistForm, 0);
        EXPECT_EQ(options.persistLevel, 0);
        EXPECT_EQ(options.fileMode, 0);
        EXPECT_EQ(widthOf(bitmap.get()), 64);
        EXPECT_FALSE(stateOf(bitmap.get()).picture().mask.isNull());
        EXPECT_TRUE(keepsFileBytes(bitmap.get()));
        EXPECT_EQ(identityOf(bitmap.get()), identity);
    }
    EXPECT_EQ(bitmap->Initialize(1), E_INVALIDARG);
    EXPECT_EQ(bitmap->PrepareLoad(2, 0), E_INVALIDARG);
    EXPECT_EQ(stream->SetFileMode(2), E_INVALIDARG);
}

TEST_F(PictureState, CopyFromIsIndependent)
{
    makeSmooth(64, 4);
    ComPtr<IBitmap> source = loaded("smooth.png");
    ASSERT_EQ(source->SetMaskColor(colourAt(source.get(), 3, 1)), S_OK);
    const QImage pixels = stateOf(source.get()).picture().pixels.copy();
    const imaging::Identity identity = identityOf(source.get());

    ComPtr<IBitmap> copy = newBitmap();
    ASSERT_EQ(copy->CopyFrom(source.get()), S_OK);
    EXPECT_EQ(identityOf(copy.get()), identity);
    EXPECT_TRUE(keepsFileBytes(copy.get()));
    EXPECT_EQ(maskAt(copy.get(), 3, 1), 255);
    EXPECT_EQ(stateOf(copy.get()).picture().pixels, pixels);

    ASSERT_EQ(copy->Invert(), S_OK);
    ASSERT_EQ(copy->ClearMask(), S_OK);
    EXPECT_EQ(stateOf(source.get()).picture().pixels, pixels);
    EXPECT_EQ(maskAt(source.get(), 3, 1), 255);
    EXPECT_EQ(identityOf(source.get()), identity);
    EXPECT_TRUE(keepsFileBytes(source.get()));
    EXPECT_NE(identityOf(copy.get()), identity);
    EXPECT_FALSE(keepsFileBytes(copy.get()));
    EXPECT_EQ(rgbAt(copy.get(), 1, 1), ~rgbAt(source.get(), 1, 1) & 0xFFFFFF);
}

TEST_F(PictureState, CopyFailuresLeaveTheTarget)
{
    ComPtr<IBitmap> empty = newBitmap();
    ComPtr<IBitmap> source = created(10, 8);
    const CRect outside(10, 0, 20, 8);
    const CRect inverted(5, 5, 2, 2);
    struct Case {
        const char *what;
        std::function<HRESULT(IBitmap *)> copy;
        HRESULT hr;
    } cases[] = {
        {"CopyFrom an empty picture", [&](IBitmap *t) { return t->CopyFrom(empty.get()); }, E_INVALIDARG},
        {"CopyFrom null", [&](IBitmap *t) { return t->CopyFrom(nullptr); }, E_POINTER},
        {"CopyRect of an empty picture", [&](IBitmap *t) { return t->CopyRect(empty.get(), &outside); }, E_INVALIDARG},
        {"CopyRect wholly outside", [&](IBitmap *t) { return t->CopyRect(source.get(), &outside); }, E_INVALIDARG},
        {"CopyRect upside down", [&](IBitmap *t) { return t->CopyRect(source.get(), &inverted); }, E_INVALIDARG},
        {"CopyRect without a rect", [&](IBitmap *t) { return t->CopyRect(source.get(), nullptr); }, E_POINTER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IBitmap> target = created(3, 2);
        const imaging::Identity identity = identityOf(target.get());
        EXPECT_EQ(c.copy(target.get()), c.hr);
        EXPECT_EQ(widthOf(target.get()), 3);
        EXPECT_EQ(identityOf(target.get()), identity);
    }
}

TEST_F(PictureState, CopyRectClipsToTheSource)
{
    makeNoise(10, 8);
    ComPtr<IBitmap> source = loaded("noise.png");
    ASSERT_EQ(source->SetMaskColor(colourAt(source.get(), 7, 5)), S_OK);
    const CRect rect(6, 4, 20, 30); // runs past the right and bottom edges
    ComPtr<IBitmap> part = newBitmap();
    ASSERT_EQ(part->CopyRect(source.get(), &rect), S_OK);
    EXPECT_EQ(widthOf(part.get()), 4);
    EXPECT_EQ(heightOf(part.get()), 4);
    EXPECT_EQ(rgbAt(part.get(), 0, 0), rgbAt(source.get(), 6, 4));
    EXPECT_EQ(rgbAt(part.get(), 3, 3), rgbAt(source.get(), 9, 7));
    EXPECT_EQ(maskAt(part.get(), 1, 1), 255);
    EXPECT_FALSE(keepsFileBytes(part.get()));
}

// Invert and MakeGrey against numpy, bit for bit.
const char kCheckTone[] = R"(
import sys
import numpy as np
from PIL import Image
source = np.asarray(Image.open(sys.argv[1]).convert('RGB')).astype(np.int64)
inverted = np.asarray(Image.open(sys.argv[2]))
grey = np.asarray(Image.open(sys.argv[3]))
assert np.array_equal(inverted, 255 - source)
luma = (77 * source[..., 0] + 150 * source[..., 1] + 29 * source[..., 2] + 128) >> 8
assert np.array_equal(grey, np.stack([luma] * 3, axis=-1))
print('ok')
)";

TEST_F(PictureState, InvertAndMakeGreyEqualNumpy)
{
    makeNoise(31, 17);
    ComPtr<IBitmap> inverted = loaded("noise.png");
    ASSERT_EQ(inverted->Invert(), S_OK);
    ComPtr<IBitmap> grey = loaded("noise.png");
    ASSERT_EQ(grey->MakeGrey(), S_OK);
    EXPECT_TRUE(stateOf(grey.get()).picture().grey);
    EXPECT_EQ(python(kCheckTone, {path("noise.png"), savedForPil(inverted.get(), "inverted.tif"),
                                  savedForPil(grey.get(), "grey.tif")}),
              "ok");

    const imaging::Identity identity = identityOf(grey.get());
    ASSERT_EQ(grey->MakeGrey(), S_OK); // grey already: nothing changes
    EXPECT_EQ(identityOf(grey.get()), identity);
    EXPECT_EQ(newBitmap()->Invert(), E_UNEXPECTED);
    EXPECT_EQ(newBitmap()->MakeGrey(), E_UNEXPECTED);
}

TEST_F(PictureState, IdentityTable)
{
    makeNoise(12, 9);
    const CRect left(0, 0, 6, 9), right(6, 0, 12, 9);
    using Chain = std::function<ComPtr<IBitmap>()>;
    const Chain load = [this] { return loaded("noise.png"); };
    auto then = [load](std::function<void(IBitmap *)> steps) {
        return Chain([=] {
            ComPtr<IBitmap> b = load();
            steps(b.get());
            return b;
        });
    };
    auto copied = [load](std::function<HRESULT(IBitmap *, IBitmap *)> copy) {
        return Chain([=] {
            ComPtr<IBitmap> target = newBitmap();
            EXPECT_EQ(copy(target.get(), load().get()), S_OK);
            return target;
        });
    };
    struct Case {
        const char *what;
        Chain a, b;
        bool equal;
    } cases[] = {
        {"the same file loaded twice", load, load, true},
        {"the same chain twice", then([](IBitmap *b) {
             b->Invert();
             b->SetMaskColor(0);
             b->MakeGrey();
         }),
         then([](IBitmap *b) {
             b->Invert();
             b->SetMaskColor(0);
             b->MakeGrey();
         }),
         true},
        {"a copy", load, copied([](IBitmap *t, IBitmap *s) { return t->CopyFrom(s); }), true},
        {"another operation", then([](IBitmap *b) { b->Invert(); }), then([](IBitmap *b) { b->MakeGrey(); }), false},
        {"the same operations in another order", then([](IBitmap *b) {
             b->Invert();
             b->MakeGrey();
         }),
         then([](IBitmap *b) {
             b->MakeGrey();
             b->Invert();
         }),
         false},
        {"another key colour", then([](IBitmap *b) { b->SetMaskColor(0); }),
         then([](IBitmap *b) { b->SetMaskColor(1); }), false},
        {"another rect", copied([&](IBitmap *t, IBitmap *s) { return t->CopyRect(s, &left); }),
         copied([&](IBitmap *t, IBitmap *s) { return t->CopyRect(s, &right); }), false},
        {"a change and none", load, then([](IBitmap *b) { b->Invert(); }), false},
        {"two new pictures", [] { return created(4, 4); }, [] { return created(4, 4); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const imaging::Identity a = identityOf(c.a().get()), b = identityOf(c.b().get());
        EXPECT_EQ(a == b, c.equal);
    }
}

TEST_F(PictureState, LoadsKeepTheirBytesWhileThePixelsStay)
{
    makeNoise(8, 8);
    makeSmooth(64, 16);
    // A 2 x 2 PNG made large by a text chunk: its file is larger than its 12 bytes of pixels.
    python("import sys\nfrom PIL import Image, PngImagePlugin\ninfo = PngImagePlugin.PngInfo()\n"
           "info.add_text('Comment', 'x' * 4000)\nImage.new('RGB', (2, 2)).save(sys.argv[1], pnginfo=info)",
           {path("large.png")});
    struct Case {
        const char *file;
        LONG fileMode;
        bool kept;
    } cases[] = {
        {"smooth.png", 0, true},
        {"noise.png", 0, false}, // 8 x 8 random pixels compress to more than their 192 bytes
        {"large.png", 0, false},
        {"large.png", 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " mode " + std::to_string(c.fileMode));
        ComPtr<IBitmap> bitmap = newBitmap();
        ComPtr<IBitmapStream> stream;
        ASSERT_EQ(bitmap.query(stream), S_OK);
        ASSERT_EQ(stream->SetFileMode(c.fileMode), S_OK);
        ASSERT_EQ(bitmap->LoadFile(wide(path(c.file)).c_str(), 24), S_OK);
        EXPECT_EQ(keepsFileBytes(bitmap.get()), c.kept);
        if (c.kept) {
            EXPECT_EQ(stateOf(bitmap.get()).picture().source.bytes, fileBytes(path(c.file)));
        }
    }
}

TEST_F(PictureState, StreamLoads)
{
    makeSmooth(300, 200);
    QByteArray bytes = fileBytes(path("smooth.png"));
    ComPtr<IBitmap> fromFile = loaded("smooth.png");
    EXPECT_TRUE(keepsFileBytes(fromFile.get()));

    imaging::Identity identities[2];
    for (imaging::Identity &identity : identities) {
        ComPtr<IBitmap> bitmap = newBitmap();
        ComPtr<IBitmapFileStream> fileStream;
        ASSERT_EQ(bitmap.query(fileStream), S_OK);
        auto stream = MakeCom<CBytes_IStream>(&bytes);
        ASSERT_EQ(fileStream->LoadFromFileStream(stream.get(), 0), S_OK);
        EXPECT_EQ(stateOf(bitmap.get()).picture().pixels, stateOf(fromFile.get()).picture().pixels);
        EXPECT_EQ(stateOf(bitmap.get()).picture().source.bytes, bytes);
        identity = identityOf(bitmap.get());
    }
    EXPECT_EQ(identities[0], identities[1]); // the same bytes: the same identity

    ComPtr<IBitmap> bitmap = created(3, 3);
    ComPtr<IBitmapStream> stream;
    ASSERT_EQ(bitmap.query(stream), S_OK);
    QByteArray text("not a picture");
    auto notAPicture = MakeCom<CBytes_IStream>(&text);
    EXPECT_EQ(stream->LoadFromStream(notAPicture.get(), 0), HR_ERROR_INVALID_DATA);
    EXPECT_EQ(widthOf(bitmap.get()), 3);
    EXPECT_EQ(stream->LoadFromStream(nullptr, 0), E_POINTER);
}

TEST_F(PictureState, SetResolution)
{
    ComPtr<IBitmap> bitmap = created(2, 2);
    ComPtr<IBitmapResolution> resolution;
    ASSERT_EQ(bitmap.query(resolution), S_OK);
    const imaging::Identity identity = identityOf(bitmap.get());
    ASSERT_EQ(resolution->SetResolution(300.5, 72), S_OK);
    EXPECT_EQ(stateOf(bitmap.get()).picture().dpiX1000, 300500u);
    EXPECT_EQ(stateOf(bitmap.get()).picture().dpiY1000, 72000u);
    EXPECT_EQ(identityOf(bitmap.get()), identity); // not a pixel change
    for (const double bad : {0.0, -72.0, std::nan(""), 5e6}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(resolution->SetResolution(bad, 72), E_INVALIDARG);
        EXPECT_EQ(resolution->SetResolution(72, bad), E_INVALIDARG);
        EXPECT_EQ(stateOf(bitmap.get()).picture().dpiX1000, 300500u);
        EXPECT_EQ(stateOf(bitmap.get()).picture().dpiY1000, 72000u);
    }
}

} // namespace
