// The comparison of two stores through the storage interface, topic by topic. Each topic that the
// store learns adds its rows here.
#include "gqvtest.h"

namespace gqvtest {

QByteArray AspectBytes(const CAspectRatios &ratios)
{
    ArchiveMemory ar(1024);
    WriteAspectRatios(ar, ratios);
    return QByteArray(reinterpret_cast<const char *>(ar.GetData()), int(ar.GetSize()));
}

void ExpectSameJob(CTheDocumentImpl &a, CTheDocumentImpl &b)
{
    SCOPED_TRACE("identity and settings");
    EXPECT_EQ(a.GetJobKey(), b.GetJobKey());
    EXPECT_EQ(a.GetJobGID(), b.GetJobGID());
    EXPECT_EQ(a.GetPrimaryIsFirst(), b.GetPrimaryIsFirst());
    EXPECT_EQ(a.KeepsImageNumbers(kIndividualImages), b.KeepsImageNumbers(kIndividualImages));
    EXPECT_EQ(a.GetWorkspaceCode(), b.GetWorkspaceCode());
    EXPECT_EQ(a.GetWorkspaceText2(), b.GetWorkspaceText2());
    EXPECT_EQ(a.GetWorkspaceText3(), b.GetWorkspaceText3());
    EXPECT_EQ(a.GetTemplateFolder(), b.GetTemplateFolder());
    EXPECT_EQ(a.GetCreatedUsage(), b.GetCreatedUsage());
    EXPECT_EQ(a.GetSavedUsage(), b.GetSavedUsage());
    EXPECT_EQ(AspectBytes(a.GetAspectRatios(-1)), AspectBytes(b.GetAspectRatios(-1)));
    SCOPED_TRACE("notes");
    EXPECT_EQ(a.GetJobNotes(), b.GetJobNotes());
}

} // namespace gqvtest
