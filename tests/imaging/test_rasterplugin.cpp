// A bitmap-process plug-in built apart (plugins/rasterplugin.cpp, a shared library made against the
// raster processor interfaces alone) run by IBitmap::Process as it runs the program's own processors:
// its mirror equals numpy's fliplr, and whatever it does wrong at a row (a failure, an exception, a
// layout the picture does not give) leaves the picture and its identity as they were.
#include "picturetest.h"

#include "imaging/include/hvz/bitmapprocess.h"

#include <dlfcn.h>

namespace {

using RasterPlugin = PictureTest;

constexpr HRESULT kPluginFailure = HRESULT(0x8004A110);
constexpr LONG kFailingRow = 10;

using CreateFn = HRESULT (*)(const char *, LONG, IUnknown **);

// A processor of the plug-in library; the library stays loaded for the test program's life.
ComPtr<IBitmapProcess> pluginProcessor(const char *kind)
{
    static void *library = dlopen(TEST_RASTER_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    EXPECT_TRUE(library) << dlerror();
    const auto create = library ? reinterpret_cast<CreateFn>(dlsym(library, "TestRasterPluginCreate")) : nullptr;
    EXPECT_TRUE(create);
    IUnknown *made = nullptr;
    if (!create || FAILED(create(kind, kFailingRow, &made)))
        return nullptr;
    ComPtr<IBitmapProcess> processor;
    EXPECT_EQ(ComPtr<IUnknown>::attach(made).query(processor), S_OK);
    return processor;
}

TEST_F(RasterPlugin, ItsMirrorEqualsNumpyFliplr)
{
    makeNoise(31, 17);
    const ComPtr<IBitmap> bitmap = loaded("noise.png");
    const ComPtr<IBitmapProcess> mirror = pluginProcessor("mirror");
    ASSERT_TRUE(mirror);
    ASSERT_EQ(bitmap->Process(mirror.get(), 1), S_OK);
    EXPECT_EQ(python(R"(
import sys
import numpy as np
from PIL import Image
source = np.asarray(Image.open(sys.argv[1]).convert('RGB'))
result = np.asarray(Image.open(sys.argv[2]).convert('RGB'))
assert np.array_equal(result, np.fliplr(source))
print('ok')
)",
                     {path("noise.png"), savedForPil(bitmap.get(), "mirrored.tif")}),
              "ok");
}

TEST_F(RasterPlugin, AFaultAtAnyRowLeavesThePictureAsItWas)
{
    makeNoise(31, 17);
    const struct {
        const char *kind;
        HRESULT expected;
    } cases[] = {
        {"fail", kPluginFailure}, // its own code, after ten lines it mirrored
        {"throw", E_FAIL},        // an exception out of its code
        {"layout", E_INVALIDARG}, // red first: refused before any line
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const ComPtr<IBitmap> bitmap = loaded("noise.png");
        const QImage pixels = stateOf(bitmap.get()).picture().pixels.copy();
        const imaging::Identity before = identityOf(bitmap.get());
        const ComPtr<IBitmapProcess> processor = pluginProcessor(c.kind);
        ASSERT_TRUE(processor);
        EXPECT_EQ(bitmap->Process(processor.get(), 1), c.expected);
        EXPECT_EQ(stateOf(bitmap.get()).picture().pixels, pixels);
        EXPECT_EQ(identityOf(bitmap.get()), before);
    }
}

} // namespace
