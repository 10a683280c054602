/*
 * Checks the error codes and the reference counting that the COM-style interfaces rest on. Codes
 * are turned into names and texts or made from Win32 errors, and a small counted object shows that
 * its smart pointers release it.
 */
#include "platform/com/hresult.h"
#include "platform/storage/storageinterfaces.h"

#include <gtest/gtest.h>

TEST(HResult, NamesAndTexts)
{
    struct Case {
        HRESULT hr;
        const char *name;
        bool hasText;
    } cases[] = {
        {E_INVALIDARG, "E_INVALIDARG", true},
        {E_HANDLE, "E_HANDLE", true},
        {STG_E_FILENOTFOUND, "STG_E_FILENOTFOUND", true},
        {STG_E_UNKNOWN, "STG_E_UNKNOWN", true},
        {HRESULT(0x8007007A), "ERROR_INSUFFICIENT_BUFFER", true},
        {HRESULT(0x800706F8), "ERROR_INVALID_USER_BUFFER", true},
        {MAKE_HRESULT(1, FACILITY_ITF, 0x200), "E_FILE_INVALID", false},
        {MAKE_HRESULT(1, FACILITY_ITF, 0x1FF), "", false},
        {HRESULT(0x8123ABCD), "", false},
    };
    for (const Case &c : cases) {
        // An unknown code must give an empty string and not a null pointer, because EXPECT_STREQ
        // treats the two as different.
        EXPECT_STREQ(HResultName(c.hr), c.name) << std::hex << c.hr;
        EXPECT_EQ(!HResultText(c.hr).isEmpty(), c.hasText) << std::hex << c.hr;
    }
}

TEST(HResult, FromWin32)
{
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SUCCESS), S_OK);
    // The error number 122 is 0x7A, placed in the low half under 0x8007. ERROR_SUCCESS above is
    // the exception and stays 0.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), HRESULT(0x8007007A));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_DATATYPE), HRESULT(0x8007070C));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), E_ACCESSDENIED);
    // Already an HRESULT (negative as a signed number): unchanged.
    EXPECT_EQ(HRESULT_FROM_WIN32(uint32_t(E_FAIL)), E_FAIL);
    EXPECT_TRUE(FAILED(E_FAIL));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
}

namespace {
// Counts its living instances, so that a missing or surplus release shows. Read and Write exist
// only to make the class complete.
struct Counted : ComObject<ISequentialStream> {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
    HRESULT Read(void *, ULONG, ULONG *) override { return S_OK; }
    HRESULT Write(const void *, ULONG, ULONG *) override { return S_OK; }
};
} // namespace

TEST(ComObject, ReferenceCountingAndQuery)
{
    {
        ComPtr<ISequentialStream> p = MakeCom<Counted>();
        EXPECT_EQ(Counted::alive, 1);
        ComPtr<IUnknown> unk;
        // The query adds a second reference, so both pointers must let go before the count returns
        // to 0.
        EXPECT_EQ(p.query(unk), S_OK);
        ComPtr<IStream> stream;
        EXPECT_EQ(p.query(stream), E_NOINTERFACE);
        EXPECT_FALSE(stream);
    }
    EXPECT_EQ(Counted::alive, 0);
}
