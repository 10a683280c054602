// The interactive error callback: the box it shows and what each answer does.
#include "document/images/onerror.h"

#include "platform/com/comerror.h"
#include "platform/ui/messagebox.h"
#include "tests/platform/ui/uitest.h"

#include <gtest/gtest.h>

namespace {

// The return value tells the caller whether to try again, while the flag reports an abort. Retry
// and Ignore both leave the flag alone and differ only in the return value.
TEST(OnErrorAbortRetryIgnore, EachAnswerDecidesWhatFollows)
{
    uitest::AppReady app;
    struct Case {
        const char *what;
        int answer;
        bool withFlag;
        bool retry;
        bool failed;
    };
    const Case cases[] = {
        {"Retry tries again", IDRETRY, true, true, false},
        {"Ignore goes on without", IDIGNORE, true, false, false},
        {"Ignore without a flag", IDIGNORE, false, false, false},
        {"Abort sets the flag", IDABORT, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new prompter for each row, so that exactly one recorded box can be expected below.
        uitest::ScriptedPrompter prompter;
        prompter.answers = {c.answer};
        // Declared before the callback, which is given its address. In the row without a flag it
        // just stays false.
        bool failed = false;
        OnErrorAbortRetryIgnore callback(c.withFlag ? &failed : nullptr);
        EXPECT_EQ(callback.OnErrorMessage(CString("Cannot access background image file B1")), c.retry);
        EXPECT_EQ(failed, c.failed);
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0].text, CString("Cannot access background image file B1"));
        EXPECT_EQ(prompter.boxes[0].flags, MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION);
    }
}

// With no flag to set, the callback can report an abort only by throwing, so a caller that passes
// none must be ready for a _com_error holding E_ABORT.
TEST(OnErrorAbortRetryIgnore, AbortWithoutAFlagRaisesTheAbortError)
{
    uitest::AppReady app;
    uitest::ScriptedPrompter prompter;
    prompter.answers = {IDABORT};
    OnErrorAbortRetryIgnore callback;
    try {
        callback.OnErrorMessage(CString("x"));
        FAIL() << "no error raised";
    } catch (const _com_error &e) {
        EXPECT_EQ(e.Error(), E_ABORT);
    }
}

} // namespace
