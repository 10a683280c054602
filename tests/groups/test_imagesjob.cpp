// The job of ctest -R ImagesModeUnderXvfb and the report of what the program left in it: three
// coloured images in no group and two folders; afterwards, every folder's parent and every group's
// images by file name, as JSON on standard output.
#include "tests/groups/groupimagestest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

#include <gtest/gtest.h>

namespace groupimagestest {
namespace {

class ImagesJobForTheProgram : public GroupImagesTest {};

TEST_F(ImagesJobForTheProgram, Make)
{
    const QString target = qEnvironmentVariable("TESSALIN_IMAGES_JOB");
    if (target.isEmpty())
        GTEST_SKIP() << "makes the job of ctest -R ImagesModeUnderXvfb";
    const QRgb colours[] = {qRgb(220, 40, 40), qRgb(40, 180, 60), qRgb(40, 80, 220)};
    const char *names[] = {"red.jpg", "green.jpg", "blue.jpg"};
    for (int i = 0; i < 3; ++i)
        groupImage(names[i], imagesviewtest::Solid(160, 120, colours[i]));
    addFolder("Class A");
    addFolder("Class B");
    ASSERT_TRUE(document->SaveJob());
    QFile::remove(target);
    ASSERT_TRUE(document->SaveCopyToFile(CString(target)));
}

TEST_F(ImagesJobForTheProgram, Report)
{
    const QString target = qEnvironmentVariable("TESSALIN_IMAGES_JOB");
    if (target.isEmpty())
        GTEST_SKIP() << "reports on the job of ctest -R ImagesModeUnderXvfb";
    ASSERT_TRUE(document->CloseJob());
    ASSERT_TRUE(document->OpenJob(CString(target), 0));
    QJsonObject folders, groups;
    const auto name = [this](const CString &folderId) {
        return folderId.IsEmpty() ? QString() : document->GetFolderName(folderId).qstring();
    };
    for (const CString &id : document->GetFolders())
        folders[name(id)] = name(document->GetFolderParent(id));
    for (const CString &groupId : document->GetGroupPages()) {
        QJsonArray files;
        const CGroupImages images = document->GetGroupPageImages(groupId);
        for (int i = 0; i < images.GetCount(); ++i)
            files.append(document->GetImageFileName(images[i].ImageID, true).qstring());
        groups[name(document->GetGroupPageFolder(groupId))] = files;
    }
    const QByteArray json = QJsonDocument(QJsonObject{{"folders", folders}, {"groups", groups}}).toJson();
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
}

} // namespace
} // namespace groupimagestest
