/*
 * Creates picture objects through CoCreateInstance and checks the COM rules around them: result
 * codes, null pointers on failure, reference counts, error information and interface names. The
 * tests depend on state outside themselves: which interfaces are hidden, the calling thread's
 * error information and the count of live objects. One table covers creation itself; other tests
 * follow an object through a caller's usual steps, a failing call turned into an exception, and
 * use from several threads.
 */
#include "imagingtest.h"

#include "foundation/errors/errortexts.h"
#include "imaging/include/hvz/bitmap.h"
#include "platform/com/comclasses.h"
#include "platform/com/comerror.h"
#include "platform/com/interfacenames.h"

#include <thread>
#include <vector>

namespace {

using Creation = ImagingTest;

struct Created {
    HRESULT hr;
    ComPtr<IUnknown> object;
};

// The out pointer starts as a nonzero value, so a failed creation that leaves it untouched shows
// as a non-null object. attach() takes over the reference that CoCreateInstance returned without
// adding one.
Created create(REFCLSID clsid, REFIID iid)
{
    void *object = reinterpret_cast<void *>(1);
    const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, &object);
    return {hr, ComPtr<IUnknown>::attach(static_cast<IUnknown *>(object))};
}

TEST_F(Creation, Table)
{
    struct Case {
        const char *what;
        CLSID clsid;
        IID iid;
        bool hide; // hide IBitmap of CLSID_Bitmap first
        HRESULT hr;
    } cases[] = {
        {"picture as IUnknown", CLSID_Bitmap, IUnknown::iid(), false, S_OK},
        {"picture as IBitmap", CLSID_Bitmap, IBitmap::iid(), false, S_OK},
        {"unknown class (an interface id names none)", IID_IImageEvents, IUnknown::iid(), false, REGDB_E_CLASSNOTREG},
        {"missing interface", CLSID_Bitmap, IID_IImage, false, E_NOINTERFACE},
        {"hidden interface", CLSID_Bitmap, IBitmap::iid(), true, E_NOINTERFACE},
        {"hidden interface leaves IUnknown", CLSID_Bitmap, IUnknown::iid(), true, S_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Rows start with nothing hidden, so a hide in one row cannot decide the result of the
        // next.
        imaging::testing::ShowAllInterfaces();
        if (c.hide)
            imaging::testing::HideInterface(CLSID_Bitmap, IBitmap::iid());
        // Cleared first, so that what GetErrorInfo finds below can only come from this creation.
        SetErrorInfo(0, nullptr);
        Created made = create(c.clsid, c.iid);
        EXPECT_EQ(made.hr, c.hr);
        EXPECT_EQ(bool(made.object), SUCCEEDED(c.hr)) << "a failure gives a null pointer";
        ComPtr<IErrorInfo> info;
        EXPECT_EQ(GetErrorInfo(0, info.put()), S_FALSE) << "creation and queries leave no error information";
    }
}

TEST_F(Creation, AsTheCallersDoWithAHiddenInterface)
{
    // IUnknown, OleRun, then the interface: a hidden one is an ordinary no, the object goes away.
    imaging::testing::HideInterface(CLSID_Bitmap, IBitmap::iid());
    Created made = create(CLSID_Bitmap, IUnknown::iid());
    ASSERT_EQ(made.hr, S_OK);
    EXPECT_EQ(OleRun(made.object.get()), S_OK);
    EXPECT_EQ(imaging::testing::LiveObjects(), 1);
    ComPtr<IBitmap> bitmap;
    EXPECT_EQ(made.object.query(bitmap), E_NOINTERFACE);
    EXPECT_FALSE(bitmap);
    // The count falling to 0 shows that the refused query kept no reference to the object.
    made.object.reset();
    EXPECT_EQ(imaging::testing::LiveObjects(), 0);
    EXPECT_EQ(OleRun(nullptr), E_INVALIDARG);
}

TEST_F(Creation, FailingCallNamesItsInterface)
{
    ComPtr<IBitmap> bitmap;
    ASSERT_EQ(
        CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(), reinterpret_cast<void **>(bitmap.put())),
        S_OK);
    try {
        // The refused option comes back as an HRESULT, which ComCheck raises as _com_error; the
        // handler checks that the exception still carries the interface and that the text repeats
        // the argument 5.
        ComCheck(bitmap->Initialize(5));
        FAIL() << "nothing raised";
    } catch (const _com_error &e) {
        EXPECT_EQ(e.Error(), E_INVALIDARG);
        EXPECT_EQ(e.GUID(), IID_IBitmap);
        EXPECT_EQ(e.InterfaceName(), "IBitmap");
        CString caption, text;
        GetComErrorTexts(e, caption, text);
        EXPECT_EQ(caption, "hvzImage.Bitmap");
        EXPECT_EQ(text, "IBitmap: The picture has no option 5.");
    }
}

TEST_F(Creation, EveryInterfaceHasItsName)
{
// Each HVZ_IID entry of the list becomes one expectation: an entry named IBitmap would expand to
// EXPECT_EQ(InterfaceName(IID_IBitmap), "IBitmap"). Class entries expand to nothing. An interface
// added to the list is tested without a change here.
#define HVZ_CLSID(name, text)
#define HVZ_IID(name, text) EXPECT_EQ(InterfaceName(IID_##name), #name);
#include "imaging/include/hvz/identifiers.def"
#undef HVZ_CLSID
#undef HVZ_IID
}

// Reference counts, queries and the class registry are shared between threads; the ThreadSanitizer
// build runs this test.
TEST_F(Creation, ObjectsOnFourThreads)
{
    ComPtr<IBitmap> shared;
    ASSERT_EQ(
        CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(), reinterpret_cast<void **>(shared.put())),
        S_OK);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Captured by reference, so shared has to outlive the threads, which the joins below
        // ensure. The pointers declared in the loop body release their references at the end of
        // each pass.
        threads.emplace_back([&shared] {
            for (int i = 0; i < 200; ++i) {
                ComPtr<IUnknown> unknown;
                if (FAILED(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IUnknown::iid(),
                                            reinterpret_cast<void **>(unknown.put()))))
                    ADD_FAILURE() << "creation failed";
                ComPtr<IBitmap> bitmap;
                unknown.query(bitmap);
                LONG width = -1;
                bitmap->GetWidth(&width);
                ComPtr<IBitmap> copy = shared; // counts on the shared object from every thread
                ComPtr<IUnknown> again;
                copy.query(again);
                ComPtr<IBitmap> missing;
                bitmap->QueryInterface(IID_IImage, reinterpret_cast<void **>(missing.put()));
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    // After the joins the threads' 800 objects (4 x 200) are released and only shared remains; a
    // lost release would leave more than 1.
    EXPECT_EQ(imaging::testing::LiveObjects(), 1);
}

} // namespace
