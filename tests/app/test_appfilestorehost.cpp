// A job file opened through the document gets a design set over its own template folder.
#include "app/appfilestorehost.h"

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
    FileStoreHost *previous = RegisterFileStoreHost(&host);
    const QString folder = dir.filePath("job#templates");
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(4);
    ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(CString(folder + "/group.tgt")));
    design->SaveContents(storage.get());
    CommitDesignStorage(storage.get());
    storage = nullptr;
    // As the settings load pass starts them.
    StartDesignWatchers();
    {
        CTheDocument document(2);
        ASSERT_TRUE(document.CreateJob(CString(dir.filePath("job.gqv")), 0, {}, false));
        ASSERT_TRUE(document.SaveJob());
        ASSERT_TRUE(document.CloseJob());
        ASSERT_TRUE(document.OpenJob(CString(dir.filePath("job.gqv")), 8));
        CDesigns *designs = document.GetDesigns();
        ASSERT_TRUE(designs);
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

} // namespace
