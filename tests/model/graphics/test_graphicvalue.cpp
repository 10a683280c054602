/*
 * Checks that a graphic value wraps a bitmap or a vector drawing in the matching holder item, and
 * that it carries a key for its content. The fixture registers the imaging classes and makes the
 * sources: bitmaps in memory, and a drawing loaded from a file that a Python script writes to a
 * temporary directory. The tests then query the item for its holder interface, or compare keys
 * between values built from separate but equal sources.
 */
#include "model/graphics/graphicvalue.h"

#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/imaging.h"
#include "tests/foundation/python.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class GraphicValue : public testing::Test {
protected:
    // Runs once before the first test; CreateImagingObject needs the classes registered by then.
    static void SetUpTestSuite() { RegisterImagingClasses(); }

    // A new w x h colour picture.
    static ComPtr<IBitmap> picture(LONG width, LONG height)
    {
        auto bitmap = CreateImagingObject<IBitmap>(CLSID_Bitmap);
        EXPECT_EQ(bitmap->Create(width, height, 24, 0), S_OK);
        return bitmap;
    }
    // The placeable WMF drawing the imaging tests' fixture script writes (288 x 144 px).
    ComPtr<IGraphic> drawing()
    {
        // The Python code reads the target directory from its standard input and hands it to the
        // script as its argument, which avoids quoting a path inside the source text.
        RunPython("import runpy, sys\nsys.argv = ['graphic_fixtures.py', sys.stdin.read()]\n"
                  "runpy.run_path('" TEST_SOURCE_DIR "/../imaging/graphic_fixtures.py', run_name='__main__')",
                  m_dir.path().toUtf8());
        auto graphic = CreateImagingObject<IGraphic>(CLSID_Graphic);
        EXPECT_EQ(graphic->LoadFile(CString(m_dir.filePath("placeable.wmf")).GetString()), S_OK);
        return graphic;
    }
    static bool isZero(const CGraphicValue::Key &key) { return key == CGraphicValue::Key{}; }

    // Made anew for each test and deleted with the fixture, so drawings of one test are not seen
    // by another.
    QTemporaryDir m_dir;
};

TEST_F(GraphicValue, RasterItemIsAnImageHolderOfThePicture)
{
    const auto bitmap = picture(30, 20);
    const CGraphicValue value(bitmap.get(), CGraphicValue::Key{}, 0x00FF00);
    ASSERT_TRUE(value.GetItem());
    ComPtr<IImageHolder> holder;
    ASSERT_EQ(ComPtr<IImage>(value.GetItem()).query(holder), S_OK);
    ComPtr<IBitmap> held;
    EXPECT_EQ(holder->GetImage(held.put()), S_OK);
    EXPECT_EQ(held.get(), bitmap.get()); // held by reference, not copied
    PageSize size{};
    EXPECT_EQ(value.GetItem()->GetSize(&size), S_OK);
    EXPECT_EQ(size.width, 30);
    EXPECT_EQ(size.height, 20);

    const CGraphicValue copy = value; // copies share the item
    EXPECT_EQ(copy.GetItem(), value.GetItem());
}

TEST_F(GraphicValue, VectorItemIsAGraphicHolderOfTheDrawing)
{
    const auto graphic = drawing();
    const CGraphicValue value(graphic.get(), CGraphicValue::Key{});
    ASSERT_TRUE(value.GetItem());
    ComPtr<IGraphicHolder> holder;
    ASSERT_EQ(ComPtr<IImage>(value.GetItem()).query(holder), S_OK);
    ComPtr<IGraphic> held;
    EXPECT_EQ(holder->GetGraphic(held.put()), S_OK);
    EXPECT_EQ(held.get(), graphic.get());
    // The two holder interfaces tell the kinds apart: an item for a drawing must refuse
    // IImageHolder.
    ComPtr<IImageHolder> notAnImageHolder;
    EXPECT_EQ(ComPtr<IImage>(value.GetItem()).query(notAnImageHolder), E_NOINTERFACE);
}

TEST_F(GraphicValue, EmptyValueHasNoItemAndAZeroKey)
{
    CGraphicValue value;
    EXPECT_EQ(value.GetItem(), nullptr);
    EXPECT_TRUE(isZero(value.GetKey()));
}

TEST_F(GraphicValue, KeyIsKeptWhenGivenAndDigestedFromTheHeldContentOtherwise)
{
    // One non-zero element is enough to make the key count as given, and it must come back
    // unchanged.
    CGraphicValue::Key given{};
    given[0] = 7;
    const auto bitmap = picture(8, 6);
    CGraphicValue keyed(bitmap.get(), given);
    EXPECT_EQ(keyed.GetKey(), given);

    const auto mask = picture(8, 6);
    // Each case differs from the reference in at most one input. The first uses a separate bitmap
    // of the same size, so its equal key cannot come from the picture's pointer. A colour one step
    // away (0x102031), a missing mask or a width of 9 must each change the key.
    const struct {
        const char *what;
        CGraphicValue other;
        bool sameKey;
    } cases[] = {
        {"equal picture, colour and mask", CGraphicValue(picture(8, 6).get(), {}, 0x102030, mask.get()), true},
        {"another colour", CGraphicValue(picture(8, 6).get(), {}, 0x102031, mask.get()), false},
        {"no mask", CGraphicValue(picture(8, 6).get(), {}, 0x102030), false},
        {"another picture", CGraphicValue(picture(9, 6).get(), {}, 0x102030, mask.get()), false},
    };
    CGraphicValue reference(bitmap.get(), {}, 0x102030, mask.get());
    const CGraphicValue::Key key = reference.GetKey();
    EXPECT_FALSE(isZero(key));
    // The case is copied out of the const array, so GetKey is called on a non-const value.
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.other.GetKey() == key, c.sameKey);
    }

    CGraphicValue vector(drawing().get(), {});
    EXPECT_FALSE(isZero(vector.GetKey()));
    EXPECT_EQ(CGraphicValue(drawing().get(), {}).GetKey(), vector.GetKey()); // the same file again
}

} // namespace
