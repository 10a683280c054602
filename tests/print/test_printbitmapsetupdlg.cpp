// The bitmap output setup: what it shows of the print settings, the resolution check, the LUT list
// and what OK and Cancel leave in the settings.
#include "print/dialogs/printbitmapsetupdlg.h"

#include "images/lutsdlg.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/luteditor.h"

#include "tests/platform/ui/uitest.h"
#include "tests/print/printdlgtest.h"
#include "tests/print/printtesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTimer>

using namespace printdlgtest;

namespace {

using Dlg = CPrintBitmapSetupDlg;

LUTEntry lut(const char *id, const char *name)
{
    LUTEntry entry;
    entry.Id = CString(id);
    entry.Name = CString(name);
    return entry;
}

class BitmapSetupTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        uitest::App();
        ResetPrintSettings();
    }
    uitest::ScriptedPrompter prompter;
};

} // namespace

// A resolution of 0 or less keeps the dialog open with the focus on the box and one beep.
TEST_F(BitmapSetupTest, AResolutionNotAboveZeroIsRefusedWithABeep)
{
    for (const char *dpi : {"0", "-5"}) {
        SCOPED_TRACE(dpi);
        prompter.beeps = 0;
        Dlg dialog;
        bool open = false;
        QWidget *focused = nullptr;
        RunModal<Dlg>(dialog, [&](Dlg &d) {
            Combo(d, Dlg::IDC_DPI)->setEditText(dpi);
            Click(d, IDOK);
            open = d.isVisible();
            focused = d.focusWidget();
            d.EndDialog(IDCANCEL);
        });
        EXPECT_TRUE(open);
        QWidget *box = dialog.GetDlgItem(Dlg::IDC_DPI);
        EXPECT_TRUE(focused && (focused == box || box->isAncestorOf(focused)));
        EXPECT_EQ(prompter.beeps, 1);
        EXPECT_TRUE(prompter.boxes.empty());
        EXPECT_EQ(CPrint::GetInstance().BitmapDPI, 300);
    }
}

// The LUT list: "[none]" and the names; the last exact id is selected, an unknown one shows
// "[none]" and OK then clears the setting.
TEST_F(BitmapSetupTest, TheLutListSelectsTheLastExactIdOrNone)
{
    CPrint &print = CPrint::GetInstance();
    print.LUTs.Add(lut("warm", "Warm"));
    print.LUTs.Add(lut("Cool", "Cool"));
    print.LUTs.Add(lut("warm", "Warm again"));
    const struct {
        const char *setting;
        const char *shown;
        const char *stored;
    } cases[] = {
        {"warm", "Warm again", "warm"},
        {"cool", "[none]", ""}, // ids compare with case
        {"gone", "[none]", ""},
        {"", "[none]", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting);
        print.LUT = CString(c.setting);
        Dlg dialog;
        const int result = RunModal<Dlg>(dialog, [&](Dlg &d) {
            QComboBox *list = Combo(d, Dlg::IDC_LUT);
            ASSERT_EQ(list->count(), 4);
            EXPECT_EQ(list->itemText(0), "[none]");
            EXPECT_EQ(list->currentText(), c.shown);
            Click(d, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(print.LUT, c.stored);
    }
}

// The values shown and stored; kernel and strength are kept while sharpening is off.
TEST_F(BitmapSetupTest, OkStoresEveryValueAndCancelNone)
{
    CPrint &print = CPrint::GetInstance();
    print.BitmapFormat = 3;
    print.BitmapRotate = 2;
    print.Sharpen = {true, 5, 80};
    {
        Dlg dialog;
        const int result = RunModal<Dlg>(dialog, [&](Dlg &d) {
            EXPECT_EQ(Combo(d, Dlg::IDC_DPI)->currentText(), "300");
            EXPECT_EQ(d.Formats().GetSelectedInt(), 3);
            EXPECT_TRUE(qobject_cast<QAbstractButton *>(d.GetDlgItem(Dlg::IDC_ROTATE_0 + 2))->isChecked());
            EXPECT_EQ(d.Kernels().GetSelectedInt(), 5);
            EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_STRENGTH), "80");
            EXPECT_TRUE(d.Kernels().isEnabled());
            Click(d, Dlg::IDC_SHARPEN);
            EXPECT_FALSE(d.Kernels().isEnabled());
            EXPECT_FALSE(d.GetDlgItem(Dlg::IDC_STRENGTH)->isEnabled());
            d.Kernels().SelectValue(MenuListInt(7));
            d.SetDlgItemText(Dlg::IDC_STRENGTH, CString("120"));
            d.Formats().SelectValue(MenuListInt(75));
            Combo(d, Dlg::IDC_DPI)->setEditText("600");
            Click(d, Dlg::IDC_ROTATE_270);
            Click(d, IDOK);
        });
        EXPECT_EQ(result, IDOK);
    }
    EXPECT_EQ(print.BitmapDPI, 600);
    EXPECT_EQ(print.BitmapFormat, 75);
    EXPECT_EQ(print.BitmapRotate, 3);
    EXPECT_EQ(print.Sharpen, (SharpenValues{false, 7, 120}));
    Dlg dialog;
    RunModal<Dlg>(dialog, [&](Dlg &d) {
        d.Formats().SelectValue(MenuListInt(6));
        Combo(d, Dlg::IDC_DPI)->setEditText("75");
        Click(d, IDCANCEL);
    });
    EXPECT_EQ(print.BitmapDPI, 600);
    EXPECT_EQ(print.BitmapFormat, 75);
}

// The LUT editor edits the print settings' list from the selected table; after its OK the list is
// filled again with the table it showed last selected, and its Cancel changes nothing.
TEST_F(BitmapSetupTest, TheLutEditorRefillsTheListWithItsChoice)
{
    RegisterImagingClasses();
    RegisterImagingWidgetClasses();
    CPrint &print = CPrint::GetInstance();
    print.LUTs.Add(lut("warm", "Warm"));
    print.LUT = CString("warm");
    for (int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        Dlg dialog;
        RunModal<Dlg>(dialog, [&](Dlg &d) {
            QTimer::singleShot(0, [answer] {
                auto *editor = dynamic_cast<CLUTsDlg *>(QApplication::activeModalWidget());
                ASSERT_TRUE(editor);
                EXPECT_EQ(editor->Grid().GetFocusRow(), 1) << "the selected table shown first";
                ClickControl(editor->GetDlgItem(CLUTsDlg::IDC_NEW));
                ClickControl(editor->GetDlgItem(UINT(answer)));
            });
            ClickControl(d.GetDlgItem(Dlg::IDC_LUT_EDIT));
            QComboBox *list = Combo(d, Dlg::IDC_LUT);
            EXPECT_EQ(list->count(), answer == IDOK ? 3 : 2);
            EXPECT_EQ(list->currentIndex(), answer == IDOK ? 2 : 1) << "the new table";
            Click(d, IDOK);
        });
        EXPECT_EQ(print.LUTs.GetCount(), answer == IDOK ? 2u : 1u);
        EXPECT_EQ(print.LUT, print.LUTs.GetAt(print.LUTs.GetCount() - 1).Id);
    }
}
