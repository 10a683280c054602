// A job file opened through the document gets a design set over its own template folder.
#include "app/appfilestorehost.h"

#include "document/detailfieldseditor.h"
#include "document/document.h"
#include "filestore/filestore.h"
#include "imaging/include/hvz/imaging.h"
#include "templates/designfile.h"
#include "templates/designs.h"
#include "templates/designtemplate.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <string>

namespace {

// The template file is written and committed before the document exists, so the reopened job finds
// it in "job#templates", the folder beside job.gqv.
TEST(AppFileStoreHost, AJobFileListsTheTemplatesOfItsTemplateFolder)
{
    int argc = 1;
    char name[] = "test_app";
    char *argv[] = {name};
    QApplication application(argc, argv);
    RegisterImagingClasses();
    StartFileStore();
    QTemporaryDir dir;
    AppFileStoreHost host;
    // Registering hands back the host that was there before, and the end of the test puts it back
    // because this one is a local object.
    FileStoreHost *previous = RegisterFileStoreHost(&host);
    const QString folder = dir.filePath("job#templates");
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(4);
    ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(CString(folder + "/group.tgt")));
    design->SaveContents(storage.get());
    CommitDesignStorage(storage.get());
    // Dropping the pointer gives up this test's hold on the file before the document reads the
    // folder.
    storage = nullptr;
    // As the settings load pass starts them.
    StartDesignWatchers();
    {
        // The inner scope destroys the document while the watchers still run and its host is still
        // registered.
        CTheDocument document(2);
        ASSERT_TRUE(document.CreateJob(CString(dir.filePath("job.gqv")), 0, {}, false));
        ASSERT_TRUE(document.SaveJob());
        ASSERT_TRUE(document.CloseJob());
        ASSERT_TRUE(document.OpenJob(CString(dir.filePath("job.gqv")), 8));
        CDesigns *designs = document.GetDesigns();
        ASSERT_TRUE(designs);
        // The job may list several folders, so one match in any of them is enough; the folder
        // names are gathered only for the failure message.
        bool listed = false;
        for (int i = 0; i < int(designs->GetFolders().size()); ++i)
            for (int t = 0; t < designs->GetTemplateCount(i); ++t)
                listed = listed || designs->GetTemplatePath(i, t).qstring().endsWith("group.tgt");
        std::string folders;
        for (const CString &f : designs->GetFolders())
            folders += f.toUtf8() + ";";
        EXPECT_TRUE(listed) << folders;
        document.CloseJob();
    }
    StopDesignWatchers();
    RegisterFileStoreHost(previous);
}

TEST(AppFileStoreHost, DetailFieldsGoThroughTheRegisteredSheet)
{
    AppFileStoreHost host;
    DetailLevels levels;
    levels.folderTags.entries[1].text = CString("kept");

    // Nothing registered: Cancel, nothing changed.
    const DetailFieldsEditor before = RegisterDetailFieldsEditor({});
    EXPECT_FALSE(host.HasDetailFieldsSheet());
    EXPECT_FALSE(host.EditDetailFields(nullptr, levels));
    EXPECT_EQ(levels.folderTags.entries[1].text, CString("kept"));

    struct Case {
        bool answer;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        // The value 1 is a marker that is never dereferenced. A null afterwards proves that the
        // editor ran and was handed the caller's null parent.
        QWidget *seenParent = reinterpret_cast<QWidget *>(1);
        RegisterDetailFieldsEditor([&](QWidget *parent, DetailLevels &edited) {
            seenParent = parent;
            edited.folderTags.entries[1].text = CString("edited");
            return c.answer;
        });
        EXPECT_TRUE(host.HasDetailFieldsSheet());
        // Without this reset the second round would still see "edited" from the first.
        levels.folderTags.entries[1].text = CString("kept");
        EXPECT_EQ(host.EditDetailFields(nullptr, levels), c.answer);
        EXPECT_EQ(seenParent, nullptr);
        EXPECT_EQ(levels.folderTags.entries[1].text, CString("edited")); // the sheet's own copy rules
    }
    // The call returns the editor of the last round, hence the check for a non-empty one. That
    // editor refers to locals of the loop, so it must not stay registered.
    EXPECT_TRUE(static_cast<bool>(RegisterDetailFieldsEditor(before)));
}

} // namespace
