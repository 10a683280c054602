// The program's one way to make a picture object: a picture from the registered class, null for an
// object without IBitmap, and every other failure raised as _com_error with its result and the
// error information the class left.
#include "foundation/graphics/bitmapobject.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/testing.h"
#include "platform/com/comclasses.h"
#include "platform/com/comerror.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

// Makers standing in for the picture class: one that answers as the class table does for a class
// nobody registered, and one that fails with error information of its own.
HRESULT unregisteredMaker(REFIID, void **ppv)
{
    *ppv = nullptr;
    return REGDB_E_CLASSNOTREG;
}
HRESULT failingMaker(REFIID, void **ppv)
{
    *ppv = nullptr;
    return SetComErrorInfo(E_OUTOFMEMORY, IBitmap::iid(), QStringLiteral("hvzImage.Bitmap"),
                           QStringLiteral("no room for a picture"));
}

class BitmapObject : public testing::Test {
protected:
    void SetUp() override { RegisterImagingClasses(); }
    // The real class again, for the tests that follow in this process.
    void TearDown() override
    {
        imaging::testing::ShowAllInterfaces();
        RegisterImagingClasses();
        EXPECT_EQ(imaging::testing::LiveObjects(), 0) << "a picture object left alive";
    }
};

TEST_F(BitmapObject, MakesANewEmptyPicture)
{
    const ComPtr<IBitmap> first = CreateBitmapObject();
    const ComPtr<IBitmap> second = CreateBitmapObject();
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.get(), second.get());
    LONG width = -1;
    ASSERT_EQ(first->GetWidth(&width), S_OK);
    EXPECT_EQ(width, 0);
}

TEST_F(BitmapObject, ObjectWithoutThePictureInterfaceIsNull)
{
    imaging::testing::HideInterface(CLSID_Bitmap, IBitmap::iid());
    ComPtr<IBitmap> picture;
    EXPECT_NO_THROW(picture = CreateBitmapObject());
    EXPECT_FALSE(picture);
}

TEST_F(BitmapObject, FailedCreationRaisesItsResult)
{
    struct Case {
        const char *what;
        ComClassMaker maker;
        HRESULT hr;
        const char *description;
    } cases[] = {
        {"class not registered", &unregisteredMaker, REGDB_E_CLASSNOTREG, ""},
        {"class failing with error information", &failingMaker, E_OUTOFMEMORY, "IBitmap: no room for a picture"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RegisterComClass(CLSID_Bitmap, c.maker);
        try {
            CreateBitmapObject();
            ADD_FAILURE() << "no _com_error raised";
        } catch (const _com_error &e) {
            EXPECT_EQ(e.Error(), c.hr);
            EXPECT_EQ(e.Description().qstring(), QString::fromUtf8(c.description));
        }
        ComPtr<IErrorInfo> left;
        EXPECT_EQ(GetErrorInfo(0, left.put()), S_FALSE) << "the exception took the error information";
    }
}

} // namespace
