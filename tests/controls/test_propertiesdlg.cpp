// The "File Properties" sheet: what the "Bitmap sizes" page shows, what OK gives back, and
// "Set as &default", which sets the program's default at once, also when the sheet is cancelled.
#include "controls/options/options.h"
#include "controls/options/propertiesdlg.h"
#include "tests/controls/ownerdrawshots.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <climits>
#include <functional>
#include <gtest/gtest.h>

// Screenshots for a person, under Xvfb only (ctest ChoosersUnderXvfb).
class PropertiesXvfb : public OwnerDrawXvfb {};

namespace {

// The default size is a global option that "Set as default" really changes. The fixture remembers
// it on construction, before a test body runs, and puts it back in TearDown, so one test cannot
// disturb the next.
class PropertiesSheet : public ::testing::Test {
protected:
    void TearDown() override { GetOptions().DefaultDraftSize = m_savedDefault; }

    // Runs the sheet with the sizes; `act` works the shown page and ends it.
    int run(CPropertiesDlg &sheet, const std::function<void(CPropertiesDlg &)> &act)
    {
        // The call is queued and so runs only inside the event loop of DoModal, when the sheet is
        // up. `act` has to end the sheet, since DoModal would otherwise not return. Capturing by
        // reference works because DoModal blocks here while `act` runs.
        QMetaObject::invokeMethod(
            &sheet, [&] { act(sheet); }, Qt::QueuedConnection);
        return sheet.DoModal();
    }
    static QWidget *control(CPropertiesDlg &sheet, UINT id) { return sheet.GetPage(0)->GetDlgItem(id); }
    // Gives null when the control is missing or of another type, so an id passed here must belong
    // to a line edit on page 0.
    static QLineEdit *edit(CPropertiesDlg &sheet, UINT id) { return qobject_cast<QLineEdit *>(control(sheet, id)); }
    static QRadioButton *radio(CPropertiesDlg &sheet, UINT id)
    {
        return qobject_cast<QRadioButton *>(control(sheet, id));
    }

    uitest::AppReady app;
    uitest::ScriptedPrompter prompter;
    int m_savedDefault = GetOptions().DefaultDraftSize;
};

TEST_F(PropertiesSheet, ShowsTheSizes)
{
    struct Case {
        const char *what;
        int stored;
        QString storedText;
        bool adjust;
    };
    // A stored size of 0 means that the original is kept: the edit then shows 4096 but is
    // disabled. Another value selects the adjust button and is shown in the enabled edit.
    const Case cases[] = {
        {"original size kept", 0, "4096", false},
        {"reduced", 8000, "8000", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CPropertiesDlg sheet(0);
        sheet.m_nStoredImageSize = c.stored;
        sheet.m_nPreviewSize = 250;
        run(sheet, [&](CPropertiesDlg &s) {
            EXPECT_EQ(s.windowTitle(), "File Properties");
            EXPECT_EQ(s.findChild<QTabBar *>()->tabText(0), "Bitmap sizes");
            EXPECT_EQ(edit(s, IDC_STORED_SIZE)->text(), c.storedText);
            EXPECT_EQ(edit(s, IDC_STORED_SIZE)->isEnabled(), c.adjust);
            EXPECT_EQ(radio(s, IDC_ADJUST_SIZE)->isChecked(), c.adjust);
            EXPECT_EQ(radio(s, IDC_KEEP_ORIGINAL_SIZE)->isChecked(), !c.adjust);
            EXPECT_EQ(edit(s, IDC_PREVIEW_SIZE)->text(), "250");
            s.PressButton(PSBTN_CANCEL);
        });
    }
}

TEST_F(PropertiesSheet, OkGivesBackTheSizes)
{
    struct Case {
        const char *what;
        int stored;
        UINT click;         // a radio, or 0
        QString storedText; // typed into the stored-size edit unless empty
        QString previewText;
        int storedAfter;
        int previewAfter;
        bool storedEnabled; // after the click
    };
    // The radio button decides what OK stores. Adjust takes the number in the edit, so starting
    // from 0 an untouched edit gives its 4096, while keep gives 0 whatever was stored, as 5000 is
    // in the second case.
    const Case cases[] = {
        {"adjust chosen without a change stores 4096", 0, IDC_ADJUST_SIZE, "", "300", 4096, 300, true},
        {"keep chosen stores 0", 5000, IDC_KEEP_ORIGINAL_SIZE, "", "300", 0, 300, false},
        {"typed sizes", 5000, 0, "1234", "77", 1234, 77, true},
        {"keep ignores the edit", 0, 0, "", "64", 0, 64, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CPropertiesDlg sheet(0);
        sheet.m_nStoredImageSize = c.stored;
        sheet.m_nPreviewSize = 100;
        EXPECT_EQ(run(sheet,
                      [&](CPropertiesDlg &s) {
                          if (c.click)
                              QTest::mouseClick(radio(s, c.click), Qt::LeftButton);
                          // Checked after the click and before any typing, because the click on
                          // the radio button is what enables or disables the edit.
                          EXPECT_EQ(edit(s, IDC_STORED_SIZE)->isEnabled(), c.storedEnabled);
                          if (!c.storedText.isEmpty())
                              edit(s, IDC_STORED_SIZE)->setText(c.storedText);
                          edit(s, IDC_PREVIEW_SIZE)->setText(c.previewText);
                          s.PressButton(PSBTN_OK);
                      }),
                  IDOK);
        EXPECT_EQ(sheet.m_nStoredImageSize, c.storedAfter);
        EXPECT_EQ(sheet.m_nPreviewSize, c.previewAfter);
    }
}

TEST_F(PropertiesSheet, SetAsDefaultActsAtOnceEvenWhenCancelled)
{
    struct Case {
        const char *what;
        QString preview;
        int defaultAfter;
        size_t boxes;
    };
    // The page counts in KB and the option in bytes: 300 * 1024 = 307200. For 3000000 the product
    // 3072000000 is above INT_MAX, so the option gets INT_MAX. A text that is no integer leaves
    // the option at its start value and shows one message.
    const Case cases[] = {
        {"300 KB", "300", 307200, 0},
        {"the largest the option holds", "3000000", INT_MAX, 0},
        {"no integer: refused with a message", "abc", 2097152, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set afresh for each case, so that the result of the case before cannot pass for this
        // one's.
        GetOptions().DefaultDraftSize = 2097152;
        prompter.boxes.clear();
        CPropertiesDlg sheet(0);
        sheet.m_nStoredImageSize = 0;
        sheet.m_nPreviewSize = 100;
        EXPECT_EQ(run(sheet,
                      [&](CPropertiesDlg &s) {
                          edit(s, IDC_PREVIEW_SIZE)->setText(c.preview);
                          QTest::mouseClick(control(s, IDC_SET_AS_DEFAULT), Qt::LeftButton);
                          // Read while the sheet is still open, which shows that the button does
                          // not wait for OK. The same check after the sheet has closed shows that
                          // Cancel does not take the default back.
                          EXPECT_EQ(GetOptions().DefaultDraftSize, c.defaultAfter);
                          s.PressButton(PSBTN_CANCEL);
                      }),
                  IDCANCEL);
        EXPECT_EQ(GetOptions().DefaultDraftSize, c.defaultAfter);
        EXPECT_EQ(prompter.boxes.size(), c.boxes);
        EXPECT_EQ(sheet.m_nPreviewSize, 100) << "Cancel gives nothing back";
    }
}

TEST_F(PropertiesSheet, ASizeThatIsNoIntegerKeepsTheSheetOpen)
{
    CPropertiesDlg sheet(0);
    sheet.m_nStoredImageSize = 0;
    sheet.m_nPreviewSize = 100;
    EXPECT_EQ(run(sheet,
                  [&](CPropertiesDlg &s) {
                      edit(s, IDC_PREVIEW_SIZE)->setText("12x");
                      // This OK is refused with one message and the sheet stays up, so the test
                      // can correct the text and press again. Only the second OK ends DoModal, and
                      // 12 is what comes back.
                      s.PressButton(PSBTN_OK);
                      EXPECT_TRUE(s.isVisible());
                      EXPECT_EQ(prompter.boxes.size(), 1u);
                      edit(s, IDC_PREVIEW_SIZE)->setText("12");
                      s.PressButton(PSBTN_OK);
                  }),
              IDOK);
    EXPECT_EQ(sheet.m_nPreviewSize, 12);
}

TEST_F(PropertiesSheet, PageSets)
{
    // Only set 0 brings a page. Other values, negative ones included, still build a sheet but
    // leave it empty.
    for (int set : {0, 1, -1}) {
        SCOPED_TRACE(set);
        CPropertiesDlg sheet(set);
        EXPECT_EQ(sheet.GetPageCount(), set == 0 ? 1 : 0);
    }
}

TEST_F(PropertiesXvfb, BitmapSizesPage)
{
    uitest::ScriptedPrompter prompter;
    CPropertiesDlg sheet(0);
    sheet.m_nStoredImageSize = 0;
    sheet.m_nPreviewSize = 300;
    QMetaObject::invokeMethod(
        &sheet,
        [&] {
            // The sheet has to be on the screen before it is captured, or the picture could lack
            // its contents.
            EXPECT_TRUE(uitest::WaitExposed(&sheet));
            const QImage shot = shown(sheet, "bitmap-sizes.png");
            // What the X server showed is the sheet as it paints itself.
            EXPECT_GE(uitest::ShareLikeWidget(shot, sheet), uitest::kSameWindowShare);
            // Ends the modal loop. Without it DoModal below would not return.
            sheet.PressButton(PSBTN_CANCEL);
        },
        Qt::QueuedConnection);
    sheet.DoModal();
}

} // namespace
