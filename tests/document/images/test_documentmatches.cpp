/*
 * Queries the match table from both sides: from a folder, subject or family to its images, and
 * from an image to what it is matched to. The fixture makes five images and matches four of them,
 * each to a different kind of target, so a query that mixes up the kinds answers with the wrong
 * image number. Object types that a query does not take must be refused with an exception that
 * names the query.
 */
#include "documentimagestest.h"

#include <stdexcept>

namespace docimages {
namespace {

// The group in which the fixture's images are inserted. The matching calls take just an image
// number, without this group.
constexpr int kIndividual = -2;

// Individual images 1 to 5: 1 matched to folder D (pose "side"), 2 to subject Ann, 3 to family
// Brown, 4 to a miscellaneous text, 5 to nothing.
class MatchQueries : public DocumentImages {
protected:
    MatchQueries()
    {
        // Inserted one after another into an empty group, so the loop counter is also the image's
        // number, which the matching calls below rely on.
        for (int i = 1; i <= 5; ++i)
            images[i] = document->InsertImage(kIndividual, -1, ImageSource());
        // The folder comes first because the subject and the family are created with its id.
        folder = document->AddFolder(CString(), CString("D"), CDetailsValues());
        subject = document->AddItem(folder, CString("Ann"), CDetailsValues());
        family = document->AddFamily(CString(), folder, CString("Brown"), CDetailsValues());
        document->MatchImageToFolder(1, folder);
        document->MatchImageToItem(2, subject);
        document->MatchImageToFamily(3, family);
        document->MatchImageToMiscellaneous(4, CString("stage"));
        document->SetImagePose(images[1], CString("side"));
    }
    // Builds the id to query for a type number. Types without a case, such as 0, 3, 5 and 6, carry
    // the id of image 1, so in the refusal test the type is wrong while the id is a real one.
    CObjectID object(DWORD type) const
    {
        switch (type) {
        case 1:
            return CObjectID(1, folder);
        case 2:
            return CObjectID(2, subject);
        case 4:
            return CObjectID(4, family);
        default:
            // The method is const, and the map's operator[] is not, hence at().
            return CObjectID(type, images.at(1));
        }
    }
    // The image numbers of the entries.
    std::vector<int> numbersOf(const IdList &entries)
    {
        std::vector<int> numbers;
        for (const CString &entry : entries)
            numbers.push_back(document->GetMatchImageNumber(entry));
        return numbers;
    }

    std::map<int, CString> images;
    CString folder, subject, family;
};

TEST_F(MatchQueries, ImageForObject)
{
    const struct {
        const char *what;
        DWORD type;
        const char *pose;
        int image; // 0: none
    } cases[] = {
        {"folder", 1, "", 1},
        {"folder with its pose", 1, "side", 1},
        {"folder, pose none has", 1, "front", 0},
        {"subject", 2, "", 2},
        {"subject, pose none has", 2, "side", 0},
        {"family", 4, "", 3},
        {"image, whatever the pose", 6, "front", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // 0 stands for no image and is turned into an empty id here, without adding an entry 0 to
        // the map.
        EXPECT_EQ(document->GetImageForObject(object(c.type), CString(c.pose)), c.image ? images[c.image] : CString());
    }
}

TEST_F(MatchQueries, ImagesAndEntriesOfAnObject)
{
    const struct {
        DWORD type;
        int number;
    } cases[] = {{1, 1}, {2, 2}, {4, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(document->GetObjectImages(object(c.type)), IdList{images[c.number]});
        // The entries are turned into image numbers, so a wrong or an extra entry shows up as a
        // different list.
        EXPECT_EQ(numbersOf(document->GetMatchesForObject(object(c.type))), std::vector<int>{c.number});
    }
}

TEST_F(MatchQueries, MatchedObjectOfAnImage)
{
    // A match to a miscellaneous text has type 3 and an empty id, as there is no object behind it.
    // An image without a match answers a default CObjectID.
    const struct {
        int image;
        CObjectID target;
    } cases[] = {
        {1, CObjectID(1, folder)},    {2, CObjectID(2, subject)}, {3, CObjectID(4, family)},
        {4, CObjectID(3, CString())}, {5, CObjectID()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.image);
        EXPECT_EQ(document->GetImageMatchedObject(images[c.image]), c.target);
    }
    EXPECT_EQ(document->GetMatchTarget(document->GetImageMatchKey(images[4])), CObjectID(3, CString()));
}

TEST_F(MatchQueries, OtherObjectTypesAreRefused)
{
    // Turns the outcome into text, so that a call that did not throw shows as "accepted" in the
    // failure. Exceptions of other types pass through and fail the test.
    const auto refusal = [](const std::function<void()> &query) -> std::string {
        try {
            query();
        } catch (const std::invalid_argument &e) {
            return e.what();
        }
        return "accepted";
    };
    for (DWORD type : {0u, 3u, 5u}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(refusal([&] { document->GetImageForObject(object(type), CString()); }),
                  "Invalid object type in GetImageForObject()");
    }
    // Type 6, an image, is accepted by GetImageForObject but refused by these two queries.
    for (DWORD type : {3u, 6u}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(refusal([&] { document->GetObjectImages(object(type)); }),
                  "Invalid object type in GetObjectImages()");
        EXPECT_EQ(refusal([&] { document->GetMatchesForObject(object(type)); }),
                  "Invalid object type in GetMatchesForObject()");
    }
}

} // namespace
} // namespace docimages
