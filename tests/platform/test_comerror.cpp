/*
 * Tests how COM failures carry their details: through the error information each thread holds,
 * through _com_error exceptions, and through ComGuard, which turns exceptions back into results.
 * SetErrorInfo leaves an object with the thread and GetErrorInfo takes it away, so tests that
 * leave one behind must clear it. Reference counts are compared with a baseline taken beforehand
 * to show who keeps a reference and when it is let go.
 */
#include "platform/com/comerror.h"

#include "platform/com/interfacenames.h"
#include "tests/platform/errorinfotesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>

namespace {

// Reads the current count by adding a reference and returning what Release reports, which leaves
// the count as it was.
ULONG refs(IUnknown *p)
{
    p->AddRef();
    return p->Release();
}

} // namespace

TEST(ComError, ErrorInfoIsPerThreadAndTakenOnce)
{
    ComPtr<IErrorInfo> info = makeErrorInfo(u"Imaging.Picture", u"The picture is damaged.");
    ASSERT_EQ(SetErrorInfo(0, info.get()), S_OK);

    // Runs while this thread still holds info. The other thread must see nothing, and its empty
    // read must not use up what is held here.
    std::thread other([] {
        ComPtr<IErrorInfo> seen;
        EXPECT_EQ(GetErrorInfo(0, seen.put()), S_FALSE);
        EXPECT_FALSE(seen);
    });
    other.join();

    ComPtr<IErrorInfo> taken;
    EXPECT_EQ(GetErrorInfo(0, taken.put()), S_OK);
    EXPECT_EQ(taken.get(), info.get());
    EXPECT_EQ(GetErrorInfo(0, taken.put()), S_FALSE);
    EXPECT_FALSE(taken);

    SetErrorInfo(0, info.get());
    SetErrorInfo(0, nullptr); // clears
    EXPECT_EQ(GetErrorInfo(0, taken.put()), S_FALSE);
    // The first argument is reserved, and a value other than 0 is refused.
    EXPECT_EQ(SetErrorInfo(1, info.get()), E_INVALIDARG);
}

TEST(ComError, SetErrorInfoFromEachState)
{
    // The thread holds nothing, or `held`; each call leaves what GetErrorInfo then reads and the
    // references the thread keeps.
    const ComPtr<IErrorInfo> held = makeErrorInfo(u"Held", u"Held before");
    const ComPtr<IErrorInfo> other = makeErrorInfo(u"Other", u"Set now");
    // Both baselines are taken while the thread holds neither object, so any later surplus is the
    // thread's own reference.
    const ULONG heldRefs = refs(held.get());
    const ULONG otherRefs = refs(other.get());
    struct Case {
        const char *what;
        bool holding;
        ULONG reserved;
        IErrorInfo *set;
        HRESULT hr;
        IErrorInfo *read; // what GetErrorInfo hands out afterwards
    } cases[] = {
        {"clear, none held", false, 0, nullptr, S_OK, nullptr},
        {"clear, one held", true, 0, nullptr, S_OK, nullptr},
        {"set, none held", false, 0, other.get(), S_OK, other.get()},
        {"set another, one held", true, 0, other.get(), S_OK, other.get()},
        {"set the same again", true, 0, held.get(), S_OK, held.get()},
        {"reserved clear, one held", true, 1, nullptr, E_INVALIDARG, held.get()},
        {"reserved clear, none held", false, 1, nullptr, E_INVALIDARG, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Brings the thread to the row's starting state through the same call under test; null
        // empties it.
        ASSERT_EQ(SetErrorInfo(0, c.holding ? held.get() : nullptr), S_OK);
        EXPECT_EQ(SetErrorInfo(c.reserved, c.set), c.hr);
        // The thread keeps one reference to the object it would hand out next and none to the
        // other. For "set another, one held", held is back at its baseline and other is one above.
        // A refused call must leave both the object and its count alone.
        EXPECT_EQ(refs(held.get()), heldRefs + (c.read == held.get() ? 1 : 0));
        EXPECT_EQ(refs(other.get()), otherRefs + (c.read == other.get() ? 1 : 0));
        ComPtr<IErrorInfo> read;
        EXPECT_EQ(GetErrorInfo(0, read.put()), c.read ? S_OK : S_FALSE);
        EXPECT_EQ(read.get(), c.read);
        read.reset();
        EXPECT_EQ(GetErrorInfo(0, read.put()), S_FALSE) << "taken once";
    }
}

TEST(ComError, ErrorInfoFields)
{
    GUID iid;
    ASSERT_TRUE(GuidFromString(QStringLiteral("{12345678-1234-1234-1234-123456789ABC}"), iid));
    ComPtr<IErrorInfo> info = makeErrorInfo(u"Source.Name", u"Description text", iid);
    Bstr source, description, help;
    EXPECT_EQ(info->GetSource(source.put()), S_OK);
    EXPECT_EQ(info->GetDescription(description.put()), S_OK);
    EXPECT_EQ(info->GetHelpFile(help.put()), S_OK);
    EXPECT_EQ(source.toCString(), "Source.Name");
    EXPECT_EQ(description.toCString(), "Description text");
    // makeErrorInfo was given no help file, and GetHelpFile still succeeds with an empty text.
    EXPECT_EQ(help.length(), 0u);
    GUID got;
    EXPECT_EQ(info->GetGUID(&got), S_OK);
    EXPECT_EQ(got, iid);
}

TEST(ComError, ExceptionCarriesResultAndInfo)
{
    GUID iid;
    ASSERT_TRUE(GuidFromString(QStringLiteral("{12345678-1234-1234-1234-123456789ABC}"), iid));
    ComPtr<IErrorInfo> info = makeErrorInfo(u"Imaging.Picture", u"The picture is damaged.", iid);
    const ULONG before = refs(info.get());
    {
        const _com_error e(E_FAIL, info.get(), true);
        // The exception takes a reference of its own beside the one in info, and the copy below
        // takes another. Both are gone when the block ends, so the count returns to before.
        EXPECT_EQ(refs(info.get()), before + 1);
        const _com_error copy = e;
        EXPECT_EQ(refs(info.get()), before + 2);
        EXPECT_EQ(copy.Error(), E_FAIL);
        EXPECT_EQ(copy.Description(), "The picture is damaged.");
        EXPECT_EQ(copy.Source(), "Imaging.Picture");
        EXPECT_EQ(copy.GUID(), iid);
        // ErrorInfo() hands out an added reference that the caller must release. Without the
        // Release below, the final count would be one too high.
        IErrorInfo *out = copy.ErrorInfo();
        EXPECT_EQ(out, info.get());
        out->Release();
    }
    EXPECT_EQ(refs(info.get()), before);

    const _com_error bare(E_INVALIDARG);
    // An exception made from a result alone answers its queries with empty values.
    EXPECT_EQ(bare.ErrorInfo(), nullptr);
    EXPECT_TRUE(bare.Description().IsEmpty());
    EXPECT_EQ(bare.GUID(), GUID_NULL);
}

TEST(ComError, ErrorMessage)
{
    EXPECT_EQ(_com_error(E_INVALIDARG).ErrorMessage(), CString(HResultText(E_INVALIDARG)));
    // A code without a known text falls back to its eight upper-case hex digits.
    EXPECT_EQ(_com_error(HRESULT(0x80040201)).ErrorMessage(), "Unknown error 0x80040201");
    EXPECT_EQ(_com_error(HRESULT(0x8123ABCD)).ErrorMessage(), "Unknown error 0x8123ABCD");
}

TEST(ComError, RaiseTakesTheThreadsErrorInfo)
{
    ComPtr<IErrorInfo> info = makeErrorInfo(u"Src", u"Failed here");
    SetErrorInfo(0, info.get());
    try {
        // The failing check moves the thread's error information into the exception, so the
        // GetErrorInfo after the catch finds none.
        ComCheck(STG_E_FILENOTFOUND);
        FAIL() << "expected a COM error";
    } catch (const _com_error &e) {
        EXPECT_EQ(e.Error(), STG_E_FILENOTFOUND);
        EXPECT_EQ(e.Description(), "Failed here");
    }
    ComPtr<IErrorInfo> left;
    EXPECT_EQ(GetErrorInfo(0, left.put()), S_FALSE);

    // S_FALSE is a success code, so nothing is thrown.
    EXPECT_NO_THROW(ComCheck(S_FALSE));
    SetErrorInfo(0, info.get());
    try {
        // Unlike ComCheck, this throws with the result alone: the description is empty although
        // the thread was given error information just before.
        _com_issue_error(E_ABORT);
    } catch (const _com_error &e) {
        EXPECT_EQ(e.Error(), E_ABORT);
        EXPECT_TRUE(e.Description().IsEmpty());
    }
    // Empties the thread's slot so that nothing reaches a later test on the same thread.
    SetErrorInfo(0, nullptr);
}

TEST(ComError, GuardTurnsEveryExceptionIntoAResultWithErrorInfo)
{
    GUID iid;
    ASSERT_TRUE(GuidFromString(QStringLiteral("{12345678-1234-1234-1234-123456789ABD}"), iid));
    // The name must be registered before the loop, because the expected descriptions start with
    // it.
    RegisterInterfaceName(iid, QStringLiteral("ITestGuarded"));
    struct Case {
        const char *what;
        // The body either returns a result or throws; the rows cover ComFailure, bad_alloc,
        // another standard exception and a plain int. Only ComFailure brings its own code and
        // text, and the last two share E_FAIL and one general text.
        std::function<HRESULT()> body;
        HRESULT hr;
        const char *description; // empty: no error information
    } cases[] = {
        {"result", [] { return S_FALSE; }, S_FALSE, ""},
        {"own failure",
         []() -> HRESULT {
             throw ComFailure{STG_E_OLDDLL, QStringLiteral("Too new.")};
         },
         STG_E_OLDDLL, "ITestGuarded: Too new."},
        {"no memory", []() -> HRESULT { throw std::bad_alloc(); }, E_OUTOFMEMORY,
         "ITestGuarded: There is not enough memory for the operation."},
        {"anything else", []() -> HRESULT { throw 42; }, E_FAIL, "ITestGuarded: The operation failed unexpectedly."},
        {"standard exception", []() -> HRESULT { throw std::runtime_error("x"); }, E_FAIL,
         "ITestGuarded: The operation failed unexpectedly."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Error information left by an earlier call never survives into this one.
        SetErrorInfo(0, makeErrorInfo(u"Old", u"Stale").get());
        EXPECT_EQ(ComGuard(iid, QStringLiteral("Test.Guarded"), c.body), c.hr);
        ComPtr<IErrorInfo> info;
        GetErrorInfo(0, info.put());
        if (!*c.description) {
            // The body returned S_FALSE without throwing, so an empty slot here means ComGuard
            // removed the stale entry itself.
            EXPECT_FALSE(info);
            continue;
        }
        ASSERT_TRUE(info);
        const _com_error e(c.hr, info.get(), true);
        EXPECT_EQ(e.GUID(), iid);
        // The error information carries only the GUID; the name comes from the registration above.
        EXPECT_EQ(e.InterfaceName(), "ITestGuarded");
        EXPECT_EQ(e.Source(), "Test.Guarded");
        EXPECT_EQ(e.Description(), c.description);
    }
}

TEST(ComError, InterfaceNames)
{
    EXPECT_EQ(InterfaceName(IUnknown::iid()), "IUnknown");
    GUID unnamed;
    // This GUID must stay unregistered, since the test expects it to be written out in place of a
    // name.
    ASSERT_TRUE(GuidFromString(QStringLiteral("{12345678-1234-1234-1234-123456789ABE}"), unnamed));
    EXPECT_EQ(InterfaceName(unnamed), "{12345678-1234-1234-1234-123456789ABE}");
    EXPECT_TRUE(_com_error(E_FAIL).InterfaceName().IsEmpty());
}
