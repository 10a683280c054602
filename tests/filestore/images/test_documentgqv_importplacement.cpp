// The images import's placement values as the job file store reads them: deleting images before the
// insertion index lowers it, and each added image's event carries the follow switch.
#include "document/importexport/importplacement.h"
#include "tests/filestore/gqvtest.h"
#include "tests/filestore/noisepicture.h"

namespace {

// The follow flags of the image-added events, in order.
class AddedEvents : public EventSink {
public:
    int OnEvent(EventSource *, Event &e) override
    {
        if (auto *added = dynamic_cast<ImageAddedEvent *>(&e))
            follows.push_back(added->follow);
        return 0;
    }
    std::vector<bool> follows;
};

class ImportPlacementRead : public gqvtest::StoreTest {
protected:
    void SetUp() override { ASSERT_TRUE(document->CreateJob(path("import.gqv"), 0, {}, false)); }
    void TearDown() override { GetImportPlacement() = m_placement; }
    CString addImage() { return store().InsertImage(-1, -1, ImageSource(gqvtest::MakeNoisePicture(8, 8).get())); }

private:
    ImportPlacement m_placement = GetImportPlacement();
};

TEST_F(ImportPlacementRead, DeletingImagesBeforeTheInsertionIndexLowersIt)
{
    std::vector<CString> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(addImage());
    GetImportPlacement() = {ImportPlacement::Insert, false, 3};
    store().DeleteImage(ids[4]); // after the index: no change
    EXPECT_EQ(GetImportPlacement().ImportInsertIndex, 3);
    store().DeleteImages({ids[0], ids[1]});
    EXPECT_EQ(GetImportPlacement().ImportInsertIndex, 1);
}

TEST_F(ImportPlacementRead, AddedImagesCarryTheFollowSwitch)
{
    AddedEvents events;
    document->Attach(&events);
    addImage();
    GetImportPlacement().ImportFollowImages = true;
    addImage();
    document->Detach(&events);
    EXPECT_EQ(events.follows, (std::vector<bool>{false, true}));
}

} // namespace
