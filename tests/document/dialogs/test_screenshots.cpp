// Pictures of the four dialogs for a person to look at (ctest DocumentDialogsUnderXvfb writes them
// to build/screenshots/dialogs67): the import file dialog with its Setup strip, the import setup
// dialog over a job with subject fields, the merge setup and the two folder dialogs.
#include "document/dialogs/filemergesetupdlg.h"
#include "document/dialogs/fileimportopendlg.h"
#include "document/dialogs/folderexcludeonlinedlg.h"
#include "document/dialogs/folderselectdlg.h"
#include "document/dialogs/groupnamesimportsetupdlg.h"
#include "document/dialogs/itemsdetailsimportsetupdlg.h"

#include "dialogstest.h"

namespace {

using namespace dialogtest;

// The inherited constructors keep the real dialog, but the empty OnSetup means that a setup
// request opens no further dialog while the picture is taken.
class NoSetup : public CFileImportOpenDlg {
public:
    using CFileImportOpenDlg::CFileImportOpenDlg;
    void OnSetup() override {}
};

class Screenshots : public DialogTest {
protected:
    // An unset variable counts as empty too. GTEST_SKIP returns from here, so the base set-up is
    // not run and neither is the test body.
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R DocumentDialogsUnderXvfb";
        DialogTest::SetUp();
    }
    // Takes the picture from inside the running dialog, then ends it with IDCANCEL so that no OK
    // handling is triggered. The result of `run` is dropped, as only the picture matters.
    template <class D> void shoot(D &dialog, const char *name, const QStringList &texts)
    {
        run<D>(dialog, [name, texts](D &d) {
            Screenshot(d, name, texts);
            d.EndDialog(IDCANCEL);
        });
    }
};

TEST_F(Screenshots, TheFourDialogs)
{
    CDetailsFields fields;
    for (const char *name : {"Client Name", "Grade", "Teacher"}) {
        CDetailsField field;
        field.id = CString(name);
        field.name = CString(name);
        fields.Add(field);
    }
    // The fields must be in the job before the setup dialog is constructed over it.
    document->SetItemDetailFields(fields);
    // The returned id serves as parent for both classes, so School has to be added first. The id
    // of Class A is kept for the folder selection at the end.
    const CString school = store().AddFolder(CString(), CString("School"), CDetailsValues());
    store().AddFolder(school, CString("Class B"), CDetailsValues());
    const CString classA = store().AddFolder(school, CString("Class A"), CDetailsValues());
    store().AddFolder(CString(), CString("Annex"), CDetailsValues());

    // A copy, whereas `s` below refers to the shared settings themselves. Taking it after the
    // edits would save the test's values instead of the earlier ones.
    const DetailsImportSettings saved = GetDetailsImportSettings();
    DetailsImportSettings &s = GetDetailsImportSettings();
    s.FieldFolder = {0, 0, 1};
    s.FieldKey = {0, 0, 2};
    s.FieldLabel = {0, 0, 6};
    s.SetFieldColumn(u"Client Name", {0, 0, 3});
    s.SetFieldColumn(u"Grade", {0, 0, 4});
    s.ItemUniqueField = u"{key}";
    s.ItemMatchImage = true;
    s.ImportPose = true;
    CItemsDetailsImportSetupDlg setup(*document);
    shoot(setup, "import-setup.png", {"Setup subject details text file import"});
    // Put back once the picture is taken, so the test's field positions do not reach later dialogs
    // or tests.
    GetDetailsImportSettings() = saved;

    NoSetup import(CString("Import subjects from a text file"), CString(dir.path()));
    // This dialog is run through DoModal instead of `shoot`, so the handler stands in for the
    // user: it shows the dialog, takes the picture and answers as if it had been rejected. It has
    // to be set before DoModal is called.
    prompter.onDialog = [](QDialog &d) {
        d.show();
        Screenshot(d, "import-file.png", {"Import subjects from a text file", "Setup"});
        return int(QDialog::Rejected);
    };
    import.DoModal();

    CFileMergeSetupDlg merge;
    shoot(merge, "merge-setup.png", {"Merge setup", "Leave existing details"});
    CFolderExcludeOnlineDlg exclude(0x105);
    shoot(exclude, "folder-exclude-online.png", {"Folder exclude online", "Everything"});
    // Class A lies below School, so the dialog is given a nested folder instead of a top-level
    // one.
    CFolderSelectDlg select(*document, classA, nullptr, true);
    shoot(select, "folder-select.png", {"Select Folder"});
    // The tree lists the folders of the job: checked by the folder tests, shown here.
}

TEST_F(Screenshots, GroupNamesImportSetup)
{
    CDetailsFields fields;
    CDetailsField field;
    // The id differs from the name here, and the setting further down matches on the name "Student
    // ID", not on "F1".
    field.id = CString("F1");
    field.name = CString("Student ID");
    fields.Add(field);
    document->SetItemDetailFields(fields);
    // Copied before `s` is edited, because `s` is a reference to the shared settings.
    const GroupNamesImportSettings saved = GetGroupNamesImportSettings();
    GroupNamesImportSettings &s = GetGroupNamesImportSettings();
    s.HaveRowNames = true;
    s.FieldItem = {0, 0, 1};
    s.FieldRow = {0, 0, 2};
    s.FieldRowPosition = {0, 0, 3};
    s.FieldRowName = {0, 0, 4};
    s.UniqueField = u"Student ID";
    // Constructed only after the job's field and the settings are in place, so that both are there
    // for it to show.
    CGroupNamesImportSetupDlg dlg(*document);
    shoot(dlg, "groupnamesimportsetup.png", {"Field positions", "Subject field to match on"});
    // Assigning through the reference restores the shared settings for the tests that follow.
    s = saved;
}

} // namespace
