/*
 * Checks that reports and exceptions escaping a guard end up as boxes at the one installed
 * prompter. A recording prompter takes its place for the length of a test, so nothing is shown and
 * the text, caption, flags and thread can be examined afterwards. One test asks for boxes
 * directly, also from a worker thread, and the other throws different kinds of exceptions through
 * guards.
 */
#include "foundation/errors/messagebox.h"

#include "foundation/errors/errorreport.h"
#include "foundation/errors/errortexts.h"
#include "foundation/errors/frameworkexception.h"
#include "foundation/errors/myexception.h"
#include "platform/ui/window/guard.h"
#include "platform/ui/prompter.h"
#include "tests/foundation/widgetapplication.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Records boxes instead of showing them, and notes the thread each was asked on.
class RecordingPrompter : public ui::Prompter {
public:
    // SetPrompter returns the prompter it replaces, which the destructor puts back. The boxes
    // member is declared before m_previous, so the vector already exists when the recorder is
    // installed.
    RecordingPrompter() : m_previous(ui::SetPrompter(this)) {}
    ~RecordingPrompter() override { ui::SetPrompter(m_previous); }
    int MessageBox(QWidget *, const CString &text, const CString &caption, UINT flags) override
    {
        boxes.push_back({text, caption, flags, std::this_thread::get_id()});
        // The value of IDOK, as if the user had pressed OK.
        return 1;
    }
    void Beep() override {}
    bool InputText(QWidget *, const CString &, const CString &, CString &) override { return false; }

    struct Box {
        CString text;
        CString caption;
        UINT flags;
        std::thread::id thread;
    };
    std::vector<Box> boxes;

private:
    ui::Prompter *m_previous;
};

// Counts its deletions in an int of the caller, since the object itself cannot be asked once it is
// gone. It is thrown as a pointer, so whoever catches it has to delete it.
class CountedException : public CException {
public:
    explicit CountedException(int *deleted) : m_deleted(deleted) {}
    ~CountedException() override { ++*m_deleted; }
    bool GetErrorMessage(CString &message) const override
    {
        message = "Framework trouble";
        return true;
    }

private:
    int *m_deleted;
};

TEST(ReportBoxes, GoThroughTheOneBoxService)
{
    ASSERT_TRUE(EnsureWidgetApplication());
    RecordingPrompter prompter;
    // MB_YESNO is passed on purpose: the button bits are replaced, while the icon and topmost bits
    // come through.
    ShowReportBox("Disk full", "Tessalin", MB_YESNO | MB_ICONERROR | MB_TOPMOST);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Disk full");
    EXPECT_EQ(prompter.boxes[0].flags, MB_OK | MB_ICONERROR | MB_TOPMOST) << "a report has one OK button";

    // From a worker the box is asked on the GUI thread while the worker waits.
    std::thread worker([] { ShowReportBox("From a worker", "Tessalin", MB_ICONWARNING); });
    // The worker is blocked until this thread handles its request, so joining before processing
    // events would deadlock.
    while (prompter.boxes.size() < 2)
        QCoreApplication::processEvents();
    worker.join();
    EXPECT_EQ(prompter.boxes[1].thread, std::this_thread::get_id());
}

TEST(ReportBoxes, GuardsShowTheClassifiedTextInAnErrorBox)
{
    ASSERT_TRUE(EnsureWidgetApplication());
    QCoreApplication::setApplicationName("Tessalin");
    RecordingPrompter prompter;
    // Clears the handler before StartFoundation and keeps the old one for later.
    ui::CurrentExceptionHandler previous = ui::RegisterCurrentExceptionHandler(nullptr);
    StartFoundation();
    int deleted = 0;
    ui::Guard([] { throw CMyException(E_INVALIDARG, "E_INVALIDARG", "list.cpp", 4); });
    ui::Guard([&] { throw new CountedException(&deleted); });
    // An exception without text of its own gets the general unexpected-error text.
    ui::Guard([] { throw std::runtime_error(""); });
    EXPECT_EQ(deleted, 1);
    ui::Guard(ui::Policy::Swallow(), [&] { throw new CountedException(&deleted); });
    EXPECT_EQ(deleted, 2) << "a dropped framework exception is still deleted";
    // Put back before the ASSERT below, which could leave the test early.
    ui::RegisterCurrentExceptionHandler(previous);

    // Four guards ran but only three boxes appear, because the swallowing policy shows none.
    ASSERT_EQ(prompter.boxes.size(), 3u);
    EXPECT_TRUE(prompter.boxes[0].text.qstring().endsWith("list.cpp(4)"));
    EXPECT_EQ(prompter.boxes[0].caption, "Tessalin");
    EXPECT_EQ(prompter.boxes[0].flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(prompter.boxes[1].text, "Framework trouble");
    EXPECT_EQ(prompter.boxes[1].flags & MB_ICONMASK, MB_ICONERROR) << "every escaped exception shows in an error box";
    EXPECT_EQ(prompter.boxes[2].text, GetUnexpectedErrorText());
}

} // namespace
