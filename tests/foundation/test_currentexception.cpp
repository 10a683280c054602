/*
 * Checks how CCurrentException, built inside a catch block, turns whatever is being handled into a
 * result code, a text and the thread's COM error information. The shared path is classify(): it
 * runs a callable that throws, asks for the text in both string types, puts unrelated error
 * information on the thread, calls SetErrorInfo() and then takes away what the thread holds. The
 * tests compare the returned Outcome with expected codes and texts. The thread's error information
 * is shared state, so the order of these calls matters.
 */
#include "foundation/errors/currentexception.h"
#include "foundation/errors/errortexts.h"
#include "foundation/errors/frameworkexception.h"
#include "foundation/errors/myexception.h"
#include "platform/com/comerror.h"
#include "platform/net/internetexception.h"
#include "tests/platform/errorinfotesting.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Thrown by pointer, so somebody has to delete it; the flag passed in records whether that has
// happened.
class TestFrameworkException : public CException {
public:
    // The flag is written from the destructor, so it must outlive the exception object.
    TestFrameworkException(QString message, HRESULT hr, bool *deleted)
        : m_message(std::move(message)), m_hr(hr), m_deleted(deleted)
    {
    }
    ~TestFrameworkException() override { *m_deleted = true; }
    bool GetErrorMessage(CString &message) const override
    {
        message = m_message;
        return true;
    }
    HRESULT GetResult() const override { return m_hr; }

private:
    QString m_message;
    HRESULT m_hr;
    bool *m_deleted;
};

// The thread's error information, taken off the thread.
ComPtr<IErrorInfo> takeThreadErrorInfo()
{
    ComPtr<IErrorInfo> info;
    GetErrorInfo(0, info.put());
    return info;
}

// With this in place beforehand, an empty result later shows that SetErrorInfo() cleared the
// thread's information and did not merely leave it alone.
void leaveStaleErrorInfo()
{
    SetErrorInfo(0, makeErrorInfo(u"stale", u"stale").get());
}

// What one exception led to; an empty info means that the thread held no error information after
// SetErrorInfo().
struct Outcome {
    HRESULT textResult;
    CString text;
    HRESULT infoResult;
    ComPtr<IErrorInfo> info;
};

Outcome classify(const std::function<void()> &raise, bool owns = true)
{
    Outcome outcome;
    try {
        raise();
    } catch (...) {
        // Only the ownership flag is passed in, so the object has to be built while the exception
        // is still being handled.
        const CCurrentException current(owns);
        outcome.textResult = current.GetText(outcome.text);
        QString qtext;
        EXPECT_EQ(current.GetText(qtext), outcome.textResult);
        EXPECT_EQ(qtext, outcome.text.qstring());
        leaveStaleErrorInfo();
        outcome.infoResult = current.SetErrorInfo();
        // GetErrorInfo also clears the thread's slot, so nothing carries over into the next case.
        outcome.info = takeThreadErrorInfo();
    }
    return outcome;
}

// The caller owns the BSTR that GetDescription hands out, so it is freed here once its text is in
// the result.
CString descriptionOf(const ComPtr<IErrorInfo> &info)
{
    BSTR text = nullptr;
    info->GetDescription(&text);
    const CString result(text);
    SysFreeString(text);
    return result;
}

} // namespace

// The two results usually agree. For bad_alloc they differ: the text comes with E_FAIL, while
// SetErrorInfo() gives E_OUTOFMEMORY and publishes nothing. An integer publishes nothing either,
// yet still has the general text. The long internet text of 600 characters comes back cut to 511.
TEST(CurrentException, ClassifiesEachKind)
{
    const CString unexpected = GetUnexpectedErrorText();
    // The expected text is the system's text for the code followed by file and line; the
    // "E_INVALIDARG" string given to the exception does not appear in it.
    const CString invalidArg = CString(HResultText(E_INVALIDARG)) + " list.cpp(4)";
    struct Case {
        const char *kind;
        std::function<void()> raise;
        HRESULT hr;
        CString text;
        HRESULT infoResult;
        bool published; // the text is the thread's error information afterwards
    };
    const Case cases[] = {
        {"CMyException", [] { throw CMyException(E_INVALIDARG, "E_INVALIDARG", "list.cpp", 4); }, E_INVALIDARG,
         invalidArg, E_INVALIDARG, true},
        {"CMyException, empty", [] { throw CMyException(E_HANDLE, ""); }, E_HANDLE, unexpected, E_HANDLE, true},
        {"standard", [] { throw std::runtime_error("no paper"); }, E_FAIL, "no paper", E_FAIL, true},
        {"standard, empty", [] { throw std::logic_error(""); }, E_FAIL, unexpected, E_FAIL, true},
        {"bad_alloc", [] { throw std::bad_alloc(); }, E_FAIL, "std::bad_alloc", E_OUTOFMEMORY, false},
        {"internet", [] { throw CInternetException(7, "Couldn't connect to server", "shop.example"); }, E_FAIL,
         "Couldn't connect to server [shop.example]", E_FAIL, true},
        {"internet, long", [] { throw CInternetException(7, QString(600, QLatin1Char('t')), "h"); }, E_FAIL,
         CString(QString(511, QLatin1Char('t'))), E_FAIL, true},
        {"integer", [] { throw 7; }, E_FAIL, unexpected, E_FAIL, false},
    };
    for (const Case &c : cases) {
        const Outcome o = classify(c.raise);
        EXPECT_EQ(o.textResult, c.hr) << c.kind;
        EXPECT_EQ(o.text, c.text) << c.kind;
        EXPECT_EQ(o.infoResult, c.infoResult) << c.kind;
        // Fatal on a mismatch, because descriptionOf() would otherwise call through an empty
        // pointer.
        ASSERT_EQ(bool(o.info), c.published) << c.kind;
        if (c.published) {
            EXPECT_EQ(descriptionOf(o.info), c.text) << c.kind;
        }
    }
}

TEST(CurrentException, HandsOnACOMErrorWithItsOwnInformation)
{
    const ComPtr<IErrorInfo> info = makeErrorInfo(u"Tessalin.Image", u"The picture is damaged.");
    // Severity 1, facility 4 and code 0x300 make 0x80040300, a failure code of the interface's
    // own.
    const HRESULT hr = MAKE_HRESULT(1, FACILITY_ITF, 0x300);
    // The last argument makes the error take its own reference, so the local pointer keeps the one
    // it has.
    const Outcome o = classify([&] { throw _com_error(hr, info.get(), true); });
    EXPECT_EQ(o.textResult, hr);
    EXPECT_EQ(o.text, "The picture is damaged.");
    EXPECT_EQ(o.infoResult, hr);
    // Compares pointers: the very same information object is handed on, not a new one with the
    // same text.
    EXPECT_EQ(o.info, info);

    // Without information of its own the error falls back to the system's text, and the stale
    // information is gone from the thread afterwards.
    const Outcome bare = classify([] { throw _com_error(E_NOINTERFACE); });
    EXPECT_EQ(bare.textResult, E_NOINTERFACE);
    EXPECT_EQ(bare.text, CString(HResultText(E_NOINTERFACE)));
    EXPECT_EQ(bare.infoResult, E_NOINTERFACE);
    EXPECT_FALSE(bare.info);
}

TEST(CurrentException, FrameworkExceptionGivesItsMessageAndIsDeletedWhenOwned)
{
    // Runs once with ownership and once without; the second time the exception survives classify()
    // and has to be deleted here.
    for (const bool owns : {true, false}) {
        bool deleted = false;
        TestFrameworkException *raised = nullptr;
        const Outcome o = classify(
            [&] {
                raised = new TestFrameworkException(QString(600, QLatin1Char('m')), E_NOTIMPL, &deleted);
                throw raised;
            },
            owns);
        EXPECT_EQ(o.textResult, E_NOTIMPL);
        EXPECT_EQ(o.text, CString(QString(511, QLatin1Char('m'))));
        EXPECT_EQ(o.infoResult, E_NOTIMPL);
        ASSERT_TRUE(o.info);
        EXPECT_EQ(descriptionOf(o.info), o.text);
        EXPECT_EQ(deleted, owns);
        if (!owns)
            raised->Delete();
    }
}
