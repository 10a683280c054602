// The job-file dialogs: filter, flags, the folder they start in and keep, sorted multi-selection
// and the check-box panels kept in the options.
#include "gqvtest.h"

#include "filestore/jobfiledialogs.h"

#include <QCheckBox>

namespace {

using namespace gqvtest;

// The fixture supplies the folder, the options and the prompter; what it adds are the empty files
// that a dialog can only select if they exist.
class Dialogs : public StoreTest {
protected:
    // Creates an empty file, or empties an existing one. ASSERT_TRUE returns only from this
    // helper, so after a failed open the calling test still goes on.
    void touch(const char *name)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
};

TEST_F(Dialogs, FilterIsTheSameTextOnEveryCall)
{
    // Pairs of shown text and pattern are split by single bars and the list ends with two. The two
    // blanks before the first bracket belong to the expected text.
    EXPECT_EQ(GetJobFileFilter(), CString("Quorvane Zarn Job Files  (*.gqv)|*.gqv|All Files (*.*)|*.*||"));
    EXPECT_EQ(GetJobFileFilter(), GetJobFileFilter());
}

TEST_F(Dialogs, JobFileDialogStartsInFilesPathAndKeepsTheChosenFolder)
{
    QDir(dir.path()).mkdir("sub");
    const CString start = GetOptions().FilesPath;
    auto dialog = CreateJobFileDialog(false);
    EXPECT_EQ(dialog->Widget().acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->Widget().defaultSuffix(), "gqv");
    CString chosen("unchanged");
    // The hook plays the user while the dialog runs, so the start folder and title are checked as
    // they are at that moment. Answering Rejected must leave both the chosen path and FilesPath
    // alone.
    prompter.onDialog = [&](QDialog &d) {
        EXPECT_EQ(static_cast<QFileDialog &>(d).directory().absolutePath(), dir.path());
        EXPECT_EQ(d.windowTitle(), "Open");
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(RunJobFileDialog(nullptr, CString("Open"), false, chosen, *dialog));
    EXPECT_EQ(chosen, CString("unchanged"));
    EXPECT_EQ(GetOptions().FilesPath, start);

    auto save = CreateJobFileDialog(true);
    // The file new.gqv does not exist, which a save dialog must accept; its folder was made at the
    // top of the test.
    pickInDialog(CString(dir.filePath("sub/new.gqv")));
    ASSERT_TRUE(RunJobFileDialog(nullptr, CString("Save"), true, chosen, *save));
    EXPECT_EQ(chosen, CString(dir.filePath("sub/new.gqv")));
    // The kept folder ends with a slash.
    EXPECT_EQ(GetOptions().FilesPath, CString(dir.filePath("sub") + '/'));
}

TEST_F(Dialogs, MultiSelectionIsSortedWhateverTheOrderPicked)
{
    for (const char *name : {"b.gqv", "C.gqv", "a.gqv"})
        touch(name);
    auto dialog = CreateMergeFileDialog();
    EXPECT_EQ(dialog->Widget().fileMode(), QFileDialog::ExistingFiles);
    prompter.onDialog = [&](QDialog &d) {
        auto &box = static_cast<QFileDialog &>(d);
        // Several names go into the name box in quotes, split by blanks.
        box.selectFile("\"b.gqv\" \"C.gqv\" \"a.gqv\"");
        // Accepting comes first because the result is read from the dialog itself: if it refuses
        // the names, the result is not Accepted and the assertion below fails.
        d.accept();
        return d.result();
    };
    QList<CString> paths{CString("kept")};
    ASSERT_TRUE(RunMultiFileDialog(nullptr, CString("Merge"), paths, *dialog));
    // The entry already in the list stays first and the picked paths follow it. Capitals sort
    // before small letters (C is 0x43, a is 0x61), so C.gqv precedes a.gqv.
    EXPECT_EQ(paths, (QList<CString>{CString("kept"), CString(dir.filePath("C.gqv")), CString(dir.filePath("a.gqv")),
                                     CString(dir.filePath("b.gqv"))}));
    EXPECT_EQ(GetOptions().FilesPath, CString(dir.path() + '/'));
}

TEST_F(Dialogs, PanelsShowTheOptionsAndStoreThemEvenOnCancel)
{
    COptions &o = GetOptions();
    // The options object outlives this test, so its values are saved here and put back at the end.
    // The checks between are EXPECTs, which do not leave the test early.
    const bool images = o.ExportToGQVIncludeImages, offer = o.ExportToGQVIncludeOffer,
               independent = o.JobIndependentFromFrom;
    // Opposite values, set before the dialog is created, show that each box follows its own
    // option.
    o.ExportToGQVIncludeImages = true;
    o.ExportToGQVIncludeOffer = false;
    auto exportDialog = CreateExportToJobFileDialog();
    bool shown = false;
    prompter.onDialog = [&](QDialog &d) {
        auto *imagesBox = d.findChild<QCheckBox *>("4107");
        auto *offerBox = d.findChild<QCheckBox *>("4109");
        shown = imagesBox && offerBox && imagesBox->isChecked() && !offerBox->isChecked();
        // A missing box leaves `shown` false and the test fails below, without a null pointer
        // being used here.
        if (imagesBox && offerBox) {
            imagesBox->click();
            offerBox->click();
        }
        return int(QDialog::Rejected);
    };
    CString chosen;
    EXPECT_FALSE(RunJobFileDialog(nullptr, CString("Export"), true, chosen, *exportDialog));
    EXPECT_TRUE(shown);
    // Each click flipped its box, images from on to off and offer from off to on, and the new
    // states count although the dialog was rejected.
    EXPECT_FALSE(exportDialog->IncludeImages());
    EXPECT_TRUE(exportDialog->IncludeOffer());

    o.JobIndependentFromFrom = false;
    auto sqlDialog = CreateOpenJobFileForSqlDialog();
    prompter.onDialog = [&](QDialog &d) {
        // If the box is not found nothing is clicked, and the IndependentJob check below reports
        // it.
        if (auto *box = d.findChild<QCheckBox *>("4075"))
            box->click();
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(RunJobFileDialog(nullptr, CString("Open"), false, chosen, *sqlDialog));
    EXPECT_TRUE(sqlDialog->IndependentJob());

    o.ExportToGQVIncludeImages = images;
    o.ExportToGQVIncludeOffer = offer;
    o.JobIndependentFromFrom = independent;
}

} // namespace
