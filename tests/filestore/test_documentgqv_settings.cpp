// The job's settings, identity and notes: what each operation changes, marks and raises.
#include "gqvtest.h"

namespace {

using namespace gqvtest;
using Names = std::vector<std::string>;

// Each test starts with a titled job that is open and already saved, so IsModified() is false
// until the test itself changes something.
class Settings : public StoreTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store().CreateJob(file, 0, {}, false));
        ASSERT_TRUE(store().SaveJob());
        // Creating and saving may raise events of their own. They are dropped here because the
        // tests compare the whole list of names, not just its last entry.
        events.names.clear();
    }
    const CString file = path("settings.gqv");
};

// Builds settings that differ from a new job's. The same guide object is added twice, so the
// second guide changes only Id and X and keeps the "1:1" description of the first.
CAspectRatios twoGuides()
{
    CAspectRatios ratios;
    CAspectRatioGuide guide;
    guide.Id = CString("g1");
    guide.Description = CString("1:1");
    ratios.AddGuide(guide);
    guide.Id = CString("g2");
    guide.X = 3;
    ratios.AddGuide(guide);
    ratios.ImageTrim.IsOn = true;
    return ratios;
}

TEST_F(Settings, NotesAreSavedWhenSetEvenUnchangedAndNotCreatedOtherwise)
{
    // SetUp saved the job without setting notes, and such a save writes no "@Notes" entry at all.
    EXPECT_FALSE(Decode(file.qstring()).contains("@Notes"));
    store().SetJobNotes(CString("Notes ü"));
    EXPECT_TRUE(store().IsModified());
    ASSERT_TRUE(store().SaveJob());
    EXPECT_EQ(Decode(file.qstring())["@Notes"]["notes"].toString(), QString::fromUtf8("Notes ü"));
    EXPECT_EQ(Decode(file.qstring())["@Notes"]["left"].toInt(), 0);

    // The save above cleared the modified mark, so the mark seen next comes from setting the same
    // text again: the store does not compare the new notes with the old.
    store().SetJobNotes(CString("Notes ü"));
    EXPECT_TRUE(store().IsModified());
    store().SetJobNotes(CString("x")); // shorter: the old tail is cut
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());
    EXPECT_EQ(Decode(file.qstring())["@Notes"]["left"].toInt(), 0);
    ASSERT_TRUE(store().OpenJob(file, 0));
    EXPECT_EQ(store().GetJobNotes(), CString("x"));
    ASSERT_TRUE(store().CloseJob());
    // With no job open the getter answers empty instead of keeping the "x" of the closed job.
    EXPECT_TRUE(store().GetJobNotes().IsEmpty());
}

TEST_F(Settings, AspectRatiosAreSetOnlyForTheJobScope)
{
    struct Case {
        int scope;
        // Only -1 reaches the job. It stands last so that the refused scopes run while the job
        // still has its first ratios; after it, a wrongly accepted twoGuides() would look the same
        // as the value before.
        bool applies;
    } cases[] = {{-2, false}, {0, false}, {1, false}, {-1, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scope);
        // Clears the mark of the round before, so that IsModified() below speaks for this scope
        // alone.
        ASSERT_TRUE(store().SaveJob());
        events.names.clear();
        const QByteArray before = AspectBytes(store().GetAspectRatios(-1));
        store().SetAspectRatios(c.scope, twoGuides());
        EXPECT_EQ(store().IsModified(), c.applies);
        EXPECT_EQ(events.names, c.applies ? Names{"AspectRatiosChange"} : Names{});
        // Reading is wider than writing: the refused scopes -2, 0 and 1 also return the job's own
        // ratios, unchanged.
        EXPECT_EQ(AspectBytes(store().GetAspectRatios(c.scope)), c.applies ? AspectBytes(twoGuides()) : before);
    }
    ASSERT_TRUE(store().SaveJob());
    const QJsonObject d = Decode(file.qstring());
    EXPECT_EQ(d["@AspectRatios"]["settings"]["guides"].toArray().size(), 2);
    EXPECT_EQ(d["@AspectRatios"]["settings"]["version"].toInt(), 2);
}

TEST_F(Settings, AspectRatioDialogChangesMarkTheJob)
{
    store().EditAspectRatios(nullptr); // no change from the dialog
    EXPECT_FALSE(store().IsModified());
    host.aspectEdit = twoGuides();
    store().EditAspectRatios(nullptr);
    EXPECT_TRUE(store().IsModified());
    EXPECT_EQ(events.names, (Names{"AspectRatiosChange"}));
    EXPECT_EQ(AspectBytes(store().GetAspectRatios(-2)), AspectBytes(twoGuides()));
}

TEST_F(Settings, TemplateFolderChangeIsRaisedAndSaved)
{
    // The new job has no template folder, so setting an empty one changes nothing and neither
    // raises the event nor marks the job.
    store().SetTemplateFolder(CString());
    EXPECT_TRUE(events.names.empty());
    EXPECT_FALSE(store().IsModified());
    store().SetTemplateFolder(CString("/studio/templates"));
    EXPECT_EQ(events.names, (Names{"TemplateFolder:/studio/templates"}));
    EXPECT_TRUE(store().IsModified());
    EXPECT_EQ(store().GetJobTemplateFolder(), CString("/studio/templates"));
    ASSERT_TRUE(store().SaveJob());
    EXPECT_EQ(Decode(file.qstring())["@Attributes"]["templateFolder"].toString(), "/studio/templates");
}

TEST_F(Settings, JobKeysMarkTheJobOnlyWhenMade)
{
    const CString key = store().GetJobKey();
    // A job has a key from its creation, so EnsureJobKey() hands back that one; only RenewJobKey()
    // makes another and marks the job.
    EXPECT_EQ(store().EnsureJobKey(), key);
    EXPECT_FALSE(store().IsModified());
    const CString renewed = store().RenewJobKey();
    EXPECT_NE(renewed, key);
    EXPECT_EQ(renewed.GetLength(), 8);
    EXPECT_TRUE(store().IsModified());
    ASSERT_TRUE(store().SaveJob());
    EXPECT_EQ(Decode(file.qstring())["@Header"]["key"].toString(), renewed.qstring());
}

TEST_F(Settings, PropertiesSheetEditsTheSizesInKilobytes)
{
    // propertiesOk is not set yet, so the host cancels the sheet but still records the sizes it
    // was shown.
    store().ShowJobProperties(nullptr);
    EXPECT_EQ(host.shownSizes.finalSizeKB, 0u);
    EXPECT_EQ(host.shownSizes.draftSizeKB, UINT32(GetOptions().DefaultDraftSize / 1024));
    EXPECT_FALSE(store().IsModified()); // cancelled
    host.propertiesOk = true;
    host.editedSizes = {4096, 300};
    store().ShowJobProperties(nullptr);
    EXPECT_EQ(events.names, (Names{"PropertiesChange"}));
    EXPECT_TRUE(store().IsModified());
    EXPECT_TRUE(store().CanEditJobProperties());
    ASSERT_TRUE(store().SaveJob());
    const QJsonObject a = Decode(file.qstring())["@Attributes"].toObject();
    // The sheet works in kilobytes and the file holds bytes: 4096 becomes 4194304 and 300 becomes
    // 307200.
    EXPECT_EQ(a["finalImageSize"].toInt(), 4096 * 1024);
    EXPECT_EQ(a["draftSize"].toInt(), 300 * 1024);
    ASSERT_TRUE(store().CloseJob());
    EXPECT_FALSE(store().CanEditJobProperties());
}

TEST_F(Settings, ANewJobStartsWithoutTheFinalImageSizeOfThePreviousOne)
{
    host.propertiesOk = true;
    host.editedSizes = {4096, 300};
    store().ShowJobProperties(nullptr);
    ASSERT_TRUE(store().CloseJob());
    for (const UINT32 flags : {0u, 1u, 2u}) {
        SCOPED_TRACE(flags);
        ASSERT_TRUE(store().CreateJob(std::nullopt, flags, {}, false));
        // A cancelled sheet only reads the new job's sizes. A final size of 4096 here would have
        // come from the job closed just before.
        host.propertiesOk = false;
        store().ShowJobProperties(nullptr);
        EXPECT_EQ(host.shownSizes.finalSizeKB, 0u);
        host.propertiesOk = true;
        store().ShowJobProperties(nullptr); // 4096 KB again for the next new job
        ASSERT_TRUE(store().CloseJob());
    }
}

TEST_F(Settings, ConstantAnswers)
{
    EXPECT_FALSE(store().ShowNotesOnOpen());
    EXPECT_FALSE(store().HasPendingImages());
    EXPECT_FALSE(store().IsCloseBlocked());
    EXPECT_TRUE(store().SupportsPreOrders());
}

} // namespace
