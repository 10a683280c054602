// The family's and the folder's info sources over a real job file: their names, keys, counts and
// qualifiers, and their detail chains through the home folder, its parents and the job.
#include "render/infosources/familyinfosource.h"
#include "render/infosources/folderinfosource.h"

#include "tests/render/infosources/infosourcetest.h"

namespace {

using namespace infosourcetest;

using FamilyInfoSource = InfoSourceTest;
using FolderInfoSource = InfoSourceTest;

TEST_F(FamilyInfoSource, AnswersItsNamesKeysAndChain)
{
    const CString top = folder("Top", CString(), {{"imageno", Variant(CString("top"))}});
    const CString home = folder("Home", top, {{"Room", Variant(CString("R1"))}});
    const CString f = family("Bells", home, {{"Colour", Variant(CString("blue"))}});
    job({{"x", Variant(CString("job x"))}});
    CFamilyInfoSource source(document.get(), f);
    EXPECT_EQ(expand(source, "@name|@Family|@folder|@key|@familykey|@colour|@imageno|@x"),
              "Bells|Bells|Home|" + u8(document->GetFamilyKey(f)) + "|" + u8(document->GetFamilyKey(f)) +
                  "|blue|top|job x");
    EXPECT_EQ(expand(source, "@folder:room|@family:colour|@file:x|@file:jobname|@other:x"), "R1|blue|job x||");
    // A family without a set answers "set" from the chain; one in a set with the set's name.
    EXPECT_EQ(expand(source, "@set"), "");
    const CString set = document->AddFamilySet(CString("Siblings"));
    const CString inSet = document->AddFamily(set, home, CString("Dunns"), CDetailsValues());
    CFamilyInfoSource setSource(document.get(), inSet);
    EXPECT_EQ(expand(setSource, "@SET|@name"), "Siblings|Dunns");
    CFamilyInfoSource missing(document.get(), CString("404"));
    EXPECT_EQ(expand(missing, "@name|@x"), "|job x");
}

TEST_F(FolderInfoSource, AnswersItsNameKeyCountsAndChain)
{
    const CString top = folder("Top", CString(), {{"imageno", Variant(CString("top"))}});
    const CString home = folder("Home", top, {{"Room", Variant(CString("R1"))}});
    subject("Ann", "Bell", home);
    subject("Cy", "Dunn", home);
    family("Bells", home);
    CFolderInfoSource source(document.get(), home);
    EXPECT_EQ(expand(source, "@folder|@KEY|@folderkey|@room|@imageno"),
              "Home|" + u8(document->GetFolderKey(home)) + "|" + u8(document->GetFolderKey(home)) + "|R1|top");
    // The folder id is no family set of a job file: the count is 0, and it is not empty.
    EXPECT_EQ(expand(source, "@subjectscount|@homesubjectscount|@homefamiliescount|@familiescount"), "2|2|1|0");
    // A top folder ends the chain at the job.
    job({{"imageno", Variant(CString("job"))}});
    CFolderInfoSource topSource(document.get(), top);
    EXPECT_EQ(expand(topSource, "@imageno|@room"), "top|");
    const CString bare = folder("Bare");
    CFolderInfoSource bareSource(document.get(), bare);
    EXPECT_EQ(expand(bareSource, "@imageno"), "job");
    // Without an id the folder source still answers the job's fields.
    CFolderInfoSource none(document.get(), CString());
    EXPECT_EQ(expand(none, "@folder|@key|@imageno"), "||job");
}

} // namespace
