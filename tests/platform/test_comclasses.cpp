/*
 * Checks creation of COM objects by class id, from registration through CoCreateInstance to the
 * last Release. A small test class is registered with its factory function, and a table then
 * varies the class, outer object, context and interface asked for. Each row checks the result code
 * together with the pointer handed back.
 */
#include "platform/com/comclasses.h"

#include <gtest/gtest.h>

namespace {

struct ITestThing : IUnknown {
    TESSALIN_IID(ITestThing, "{6B1E0C52-8E0A-4C43-9C55-1D0F4B7D2E01}")
};

struct IOtherThing : IUnknown {
    TESSALIN_IID(IOtherThing, "{6B1E0C52-8E0A-4C43-9C55-1D0F4B7D2E02}")
};

class TestThing : public ComObject<ITestThing> {
public:
    // The local ComPtr gives up its reference on return. After a successful QueryInterface only
    // the caller's reference is left, which the table checks by expecting Release to return 0.
    static HRESULT make(REFIID riid, void **ppv)
    {
        ComPtr<TestThing> thing(new TestThing);
        return thing->QueryInterface(riid, ppv);
    }
};

const CLSID kTestClass{0x6B1E0C52, 0x8E0A, 0x4C43, {0x9C, 0x55, 0x1D, 0x0F, 0x4B, 0x7D, 0x2E, 0x10}};
// Differs from kTestClass in the last byte and is not registered here.
const CLSID kUnknownClass{0x6B1E0C52, 0x8E0A, 0x4C43, {0x9C, 0x55, 0x1D, 0x0F, 0x4B, 0x7D, 0x2E, 0x11}};

TEST(ComClasses, CreationTable)
{
    RegisterComClass(kTestClass, &TestThing::make);
    ComPtr<IUnknown> outer(static_cast<IUnknown *>(new TestThing));
    struct Case {
        const char *what;
        CLSID clsid;
        IUnknown *outer;
        DWORD context;
        IID iid;
        HRESULT hr;
    } cases[] = {
        {"interface", kTestClass, nullptr, CLSCTX_ALL, ITestThing::iid(), S_OK},
        {"IUnknown", kTestClass, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid(), S_OK},
        {"missing interface", kTestClass, nullptr, CLSCTX_ALL, IOtherThing::iid(), E_NOINTERFACE},
        {"unknown class", kUnknownClass, nullptr, CLSCTX_ALL, IUnknown::iid(), REGDB_E_CLASSNOTREG},
        {"no in-process context", kTestClass, nullptr, CLSCTX_LOCAL_SERVER, IUnknown::iid(), REGDB_E_CLASSNOTREG},
        {"aggregation", kTestClass, outer.get(), CLSCTX_ALL, IUnknown::iid(), CLASS_E_NOAGGREGATION},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts out non-null, so a failing row passes only if CoCreateInstance clears the pointer
        // itself.
        void *p = reinterpret_cast<void *>(1);
        EXPECT_EQ(CoCreateInstance(c.clsid, c.outer, c.context, c.iid, &p), c.hr) << c.what;
        EXPECT_EQ(p != nullptr, c.hr == S_OK) << c.what;
        if (p) {
            EXPECT_EQ(OleRun(static_cast<IUnknown *>(p)), S_OK);
            EXPECT_EQ(static_cast<IUnknown *>(p)->Release(), 0u) << c.what << ": the caller holds the only reference";
        }
    }
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IUnknown::iid(), nullptr), E_POINTER);
}

} // namespace
