// The export setup dialog over the settings: what it shows and enables for the stored values, the
// example, lower-case typing, and OK writing every value or, with a field that fails its check,
// none.
#include "images/export/imagesexportsetupdlg.h"

#include "exporttest.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

using namespace exporttest;
using D = CImagesExportSetupDlg;

class ExportSetup : public ExportTest {
protected:
    // The cast answers null when the control is missing or of another class, so an id must match
    // the helper it is passed to.
    QLineEdit *edit(D &d, UINT id) { return qobject_cast<QLineEdit *>(d.GetDlgItem(id)); }
    QComboBox *combo(D &d, UINT id) { return qobject_cast<QComboBox *>(d.GetDlgItem(id)); }
    static std::string example(D &d) { return d.GetDlgItemText(D::IDC_EXAMPLE).toUtf8(); }
    // Selecting everything first makes the typed keys replace the old text instead of adding to
    // it. The text goes in as key events, one character at a time, as a user would enter it.
    static void type(QLineEdit *e, const QString &text)
    {
        e->selectAll();
        QTest::keyClicks(e, text);
    }
};

TEST_F(ExportSetup, TheOriginalNameChoiceDisablesTheNumberedFields)
{
    ImagesExportSettings &s = ImagesExportSettings::Get();
    // The choice and the prefix are stored before the dialog is built, since the test is about
    // what the dialog makes of values it finds.
    s.SetFileNameChoice(ImagesExportSettings::ImageType, ImagesExportSettings::OriginalName);
    s.SetFilenamePre(ImagesExportSettings::ImageType, u"img_");
    D dialog(document.get(), nullptr);
    run<D>(dialog, [&](D &d) {
        EXPECT_TRUE(checked(d.GetDlgItem(D::IDC_ORIGINAL)));
        for (const UINT id : {D::IDC_PREFIX, D::IDC_SUFFIX, D::IDC_WIDTH, D::IDC_EXAMPLE, D::IDC_TEMPLATE})
            EXPECT_FALSE(d.GetDlgItem(id)->isEnabled()) << id;
        EXPECT_TRUE(d.GetDlgItem(D::IDC_EXTENSION)->isEnabled());
        // A disabled field still shows its stored value, so going back to a numbered name does not
        // start from an empty prefix.
        EXPECT_EQ(edit(d, D::IDC_PREFIX)->text(), "img_");
        click(d.GetDlgItem(D::IDC_TEXT));
        EXPECT_TRUE(d.GetDlgItem(D::IDC_TEMPLATE)->isEnabled());
        EXPECT_TRUE(d.GetDlgItem(D::IDC_EXAMPLE)->isEnabled());
        // The example joins prefix, template text and extension. The template's @imagefilename
        // stays as written here and is not replaced by a picture's name.
        EXPECT_EQ(example(d), "img_@imagefilename.jpg");
        click(d.GetDlgItem(D::IDC_ORIGINAL));
        d.EndDialog(IDOK);
    });
}

TEST_F(ExportSetup, WidthsAreLimitedAndTheExampleFollowsTheFields)
{
    struct Case {
        const char *width;
        int stored;
        const char *example;
    };
    // Widths are held between 1 and 9, and the example numbers its picture 3. Typing 0 therefore
    // gives one digit, "3"; 25 gives nine digits, "000000003"; and 4 is within the range and gives
    // "0003".
    const Case cases[] = {{"0", 1, "img_3.jpg"}, {"25", 9, "img_000000003.jpg"}, {"4", 4, "img_0003.jpg"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        // Each case builds its own dialog, which starts from the values that the case before it
        // stored with OK.
        D dialog(document.get(), nullptr);
        run<D>(dialog, [&](D &d) {
            click(d.GetDlgItem(D::IDC_FORMAT));
            type(edit(d, D::IDC_PREFIX), "img_");
            type(edit(d, D::IDC_WIDTH), c.width);
            // The example is checked before OK is pressed, so the limit must already apply while
            // the width is being typed, not just when it is stored.
            EXPECT_EQ(example(d), c.example);
            click(d.GetDlgItem(IDOK));
        });
        EXPECT_EQ(ImagesExportSettings::Get().FilenameWidth, c.stored);
    }
}

TEST_F(ExportSetup, PrefixSuffixAndExtensionAreTypedInLowerCase)
{
    D dialog(document.get(), nullptr);
    // The run answers the code the dialog closed with. IDOK shows that all the fields passed their
    // checks, and the ASSERT stops the test before it reads settings that were never written.
    ASSERT_EQ(run<D>(dialog,
                     [&](D &d) {
                         type(edit(d, D::IDC_PREFIX), "IMG_");
                         type(edit(d, D::IDC_SUFFIX), "_Post");
                         type(edit(d, D::IDC_EXTENSION), "JPG");
                         click(d.GetDlgItem(D::IDC_TEXT));
                         // The template is the exception to lower-case typing: "@ImageFileName"
                         // keeps its capitals in the example and in the settings, while "IMG_",
                         // "_Post" and "JPG" become "img_", "_post" and "jpg".
                         type(edit(d, D::IDC_TEMPLATE), "@ImageFileName");
                         EXPECT_EQ(example(d), "img_@ImageFileName_post.jpg");
                         click(d.GetDlgItem(IDOK));
                     }),
              IDOK);
    const ImagesExportSettings &s = ImagesExportSettings::Get();
    EXPECT_EQ(s.GetFilenamePre(ImagesExportSettings::ImageType).toUtf8(), "img_");
    EXPECT_EQ(s.GetFilenamePost(ImagesExportSettings::ImageType).toUtf8(), "_post");
    EXPECT_EQ(s.GetFilenameText(ImagesExportSettings::ImageType).toUtf8(), "@ImageFileName");
    EXPECT_EQ(s.FilenameExt.toUtf8(), "jpg");
    EXPECT_EQ(s.GetFileNameChoice(ImagesExportSettings::ImageType), ImagesExportSettings::TextTemplate);
}

TEST_F(ExportSetup, OkWritesEveryValue)
{
    // A reference to the shared settings, not a copy, so the checks after the dialog closes read
    // what OK wrote.
    ImagesExportSettings &s = ImagesExportSettings::Get();
    LUTEntry entry;
    // The two values differ so that the test can tell them apart: the box lists the name "Warm",
    // while the setting stores the id "L7".
    entry.Id = u"L7";
    entry.Name = u"Warm";
    s.LutList.Add(entry);
    s.LUT = u"gone"; // not in the list: "[none]"
    D dialog(document.get(), nullptr);
    run<D>(dialog, [&](D &d) {
        EXPECT_EQ(combo(d, D::IDC_LUT)->currentText(), "[none]");
        EXPECT_EQ(combo(d, D::IDC_TYPE)->currentText(), "JPEG (JPG)");
        EXPECT_EQ(combo(d, D::IDC_TYPE)->count(), 7);
        // The size, kernel and colour fields each depend on an option that is off at the start.
        // The clicks further down turn those options on, and the fields must become enabled at
        // once, without reopening the dialog.
        EXPECT_FALSE(d.GetDlgItem(D::IDC_SIZE_X)->isEnabled());
        EXPECT_FALSE(d.GetDlgItem(D::IDC_KERNEL)->isEnabled());
        EXPECT_FALSE(d.GetDlgItem(D::IDC_TRANSPARENCY_COLOUR)->isEnabled());
        combo(d, D::IDC_TYPE)->setCurrentIndex(1); // PNG: the extension stays
        click(d.GetDlgItem(D::IDC_BITS_8));
        click(d.GetDlgItem(D::IDC_TO_SIZE));
        EXPECT_TRUE(d.GetDlgItem(D::IDC_SIZE_X)->isEnabled());
        type(edit(d, D::IDC_SIZE_X), "1800");
        // Zero and negative numbers count as readable, so OK accepts them and stores 0 and -5
        // unchanged. The field check refuses text that is no number, as the "7x" in the next test.
        type(edit(d, D::IDC_SIZE_Y), "0");
        type(edit(d, D::IDC_DPI), "-5");
        click(d.GetDlgItem(D::IDC_TRANSPARENCY));
        EXPECT_TRUE(d.GetDlgItem(D::IDC_TRANSPARENCY_COLOUR)->isEnabled());
        click(d.GetDlgItem(D::IDC_SHARPEN));
        EXPECT_TRUE(d.GetDlgItem(D::IDC_KERNEL)->isEnabled());
        type(edit(d, D::IDC_STRENGTH), "70");
        // Index 0 is "[none]", so the first entry of the list is at index 1.
        combo(d, D::IDC_LUT)->setCurrentIndex(1);
        click(d.GetDlgItem(IDOK));
    });
    // What is stored is the chosen format's own code, not its index 1 in the box.
    EXPECT_EQ(s.Type, 75);
    EXPECT_EQ(s.FilenameExt.toUtf8(), "jpg");
    EXPECT_EQ(s.Bits, 8);
    EXPECT_FALSE(s.SameSize);
    EXPECT_EQ(s.SizeX, 1800);
    EXPECT_EQ(s.SizeY, 0);
    EXPECT_EQ(s.DPI, -5);
    EXPECT_TRUE(s.TransparencyUse);
    EXPECT_TRUE(s.Sharpen.On);
    // The kernel is enabled but never edited in this run, so OK must write back the value it was
    // showing.
    EXPECT_EQ(s.Sharpen.Kernel, 3);
    EXPECT_EQ(s.Sharpen.Strength, 70);
    EXPECT_EQ(s.LUT.toUtf8(), "L7");

    // "[none]" again stores no LUT.
    D again(document.get(), nullptr);
    // This dialog is built after the first one stored "L7", so it also checks the way back, from
    // the stored id to the name shown.
    run<D>(again, [&](D &d) {
        EXPECT_EQ(combo(d, D::IDC_LUT)->currentText(), "Warm");
        combo(d, D::IDC_LUT)->setCurrentIndex(0);
        click(d.GetDlgItem(IDOK));
    });
    EXPECT_TRUE(s.LUT.IsEmpty());
}

TEST_F(ExportSetup, ABadFieldLeavesEverySettingAsItWasAndTheDialogOpen)
{
    ImagesExportSettings &s = ImagesExportSettings::Get();
    // This has to be a copy. A second reference would follow every change, and the comparisons at
    // the end would compare the settings with themselves.
    const ImagesExportSettings before = s;
    D dialog(document.get(), nullptr);
    run<D>(dialog, [&](D &d) {
        // Fields before the DPI edit and after it change; the DPI cannot be read.
        type(edit(d, D::IDC_PREFIX), "x_");
        // This click alone would change SameSize if the values were written one by one as they are
        // read.
        click(d.GetDlgItem(D::IDC_TO_SIZE));
        type(edit(d, D::IDC_SIZE_X), "640");
        type(edit(d, D::IDC_DPI), "7x");
        type(edit(d, D::IDC_WIDTH), "5");
        click(d.GetDlgItem(IDOK));
        // The refused OK shows one message box and leaves the dialog open, so the test must end it
        // itself or the run would not return.
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(prompter.boxes.size(), 1u);
        d.EndDialog(IDCANCEL);
    });
    // The size, the width and the prefix were all valid, yet none may be stored: one unreadable
    // field holds back the others, whether they come before it or after it.
    EXPECT_EQ(s.SizeX, before.SizeX);
    EXPECT_EQ(s.SameSize, before.SameSize);
    EXPECT_EQ(s.DPI, before.DPI);
    EXPECT_EQ(s.FilenameWidth, before.FilenameWidth);
    EXPECT_EQ(s.GetFilenamePre(ImagesExportSettings::ImageType),
              before.GetFilenamePre(ImagesExportSettings::ImageType));
}

TEST_F(ExportSetup, CancelKeepsTheSettings)
{
    ImagesExportSettings &s = ImagesExportSettings::Get();
    D dialog(document.get(), nullptr);
    run<D>(dialog, [&](D &d) {
        // The field really changes to "png" before Cancel, so finding "jpg" afterwards shows that
        // typing alone does not touch the settings.
        type(edit(d, D::IDC_EXTENSION), "png");
        click(d.GetDlgItem(IDCANCEL));
    });
    EXPECT_EQ(s.FilenameExt.toUtf8(), "jpg");
}

} // namespace
