// The job the form pages mode is shown with in the running program (ctest FormPagesUnderXvfb runs
// this with TESSALIN_FORM_JOB set, then starts the program on the file): three groups, the first
// with two versions and a photograph, the second with a photograph, the third with neither.
#include "tests/groups/grouplisttest.h"

#include <QFile>

#include <iostream>

#include <gtest/gtest.h>

namespace {

class FormJobForTheProgram : public grouplisttest::GroupListTest {};

TEST_F(FormJobForTheProgram, Make)
{
    const QString target = qEnvironmentVariable("TESSALIN_FORM_JOB");
    if (target.isEmpty())
        GTEST_SKIP() << "makes the job of ctest -R FormPagesUnderXvfb";
    CGroupVersions versions = base("");
    versions.AddVersion({CString("A"), CString(), CString(), CString(), false});
    versions.AddVersion({CString("B"), CString(), CString(), CString(), false});
    group(room, "", versions, {photograph(600, 400, "first")});
    group(folder("Room 2"), "", base(""), {photograph(400, 600, "second")});
    group(folder("Room 3"), "", base(""));
    ASSERT_TRUE(document->SaveJob());
    QFile::remove(target);
    ASSERT_TRUE(document->SaveCopyToFile(CString(target)));
    EXPECT_TRUE(QFile::exists(target));
}

// The job of ctest -R NamesModeUnderXvfb: one group with its photograph and two rows, three subjects
// of its folder.
TEST_F(FormJobForTheProgram, MakeNames)
{
    const QString target = qEnvironmentVariable("TESSALIN_NAMES_JOB");
    if (target.isEmpty())
        GTEST_SKIP() << "makes the job of ctest -R NamesModeUnderXvfb";
    const CString ann = subject("Ann", "Cole", room);
    const CString ben = subject("Ben", "Cole", room);
    const CString cid = subject("Cid", "Dunn", room);
    // The script scans this subject's key.
    std::cout << "scan key: " << document->GetItemKey(cid).toUtf8() << std::endl;
    group(room, "Class", base(""), {photograph(600, 400, "first")},
          rows({{"Front row", {person(ann), typed("Guest"), person(ben)}}, {"Back row", {}}}));
    ASSERT_TRUE(document->SaveJob());
    QFile::remove(target);
    ASSERT_TRUE(document->SaveCopyToFile(CString(target)));
}

} // namespace
