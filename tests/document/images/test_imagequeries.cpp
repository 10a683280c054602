/*
 * Checks the document's questions about images: selection by number or file name, background
 * pictures, rotation, file names, existence, and crops scaled by subject height. Images go in
 * through addNamed, which also records a short name per id, so that raised selection events can be
 * compared as readable text. The sink is attached in the fixture's constructor and collects events
 * for the whole test. The crop tests build on the same fixture and add two subjects with heights,
 * a second image and head and feet marks.
 */
#include "documentimagestest.h"

#include "foundation/errors/myexception.h"

namespace docimages {
namespace {

// The image selections raised to the windows, as "kind id [ids] flags".
class Selections : public EventSink {
public:
    explicit Selections(std::map<CString, std::string> &labels) : m_labels(labels) {}
    int OnEvent(EventSource *, Event &e) override
    {
        if (auto *s = dynamic_cast<ImageSelectEvent *>(&e)) {
            std::string ids;
            // An id without a recorded name yields an empty string from the map, which is why an
            // event whose single id is unnamed shows two blanks after its kind.
            for (const CString &id : s->ids)
                ids += (ids.empty() ? "" : ",") + m_labels[id];
            seen.push_back(std::to_string(s->kind) + " " + m_labels[s->id] + " [" + ids + "] " +
                           std::to_string(s->flags));
        }
        return 0;
    }
    std::vector<std::string> seen;

private:
    std::map<CString, std::string> &m_labels;
};

class ImageQueries : public DocumentImages {
protected:
    ImageQueries() { document->Attach(&selections); }

    CString addNamed(const char *label, const char *file, int width = 12, int height = 8)
    {
        ImageSource source(gqvtest::MakePicture(width, height).get());
        source.imageFile = CString(file);
        const CString id = document->InsertImage(kGroup, -1, source);
        labels[id] = label;
        return id;
    }

    // Bound by reference to the base class's map, which is already constructed; names recorded
    // after the sink is attached are therefore found too.
    Selections selections{labels};
};

TEST_F(ImageQueries, SelectsByNumberAndByFileName)
{
    addNamed("A", "one.jpg");
    addNamed("B", "two.jpg");
    // Differs from B's file name only in letter case, so the search for two.jpg must count both.
    addNamed("C", "TWO.JPG");
    document->InsertImage(-2, -1, ImageSource(gqvtest::MakePicture(12, 8).get())); // an individual image

    EXPECT_TRUE(document->SelectImageByNumber(2));
    EXPECT_FALSE(document->SelectImageByNumber(4)) << "individual images are not searched";
    EXPECT_FALSE(document->SelectImageByNumber(0));
    EXPECT_EQ(document->SelectImagesByFilename(CString("two.jpg")), 2);
    EXPECT_EQ(document->SelectImagesByFilename(CString("three.jpg")), 0);
    // Numbers count from 1, so 2 picks B. The failed searches for 4, 0 and three.jpg raise no
    // event; only the two successful calls appear.
    EXPECT_EQ(selections.seen, (std::vector<std::string>{"0 B [] 2", "1  [B,C] 2"}));
}

TEST_F(ImageQueries, BackgroundPicturesOnlyWhenOnAndSet)
{
    const CString key = document->AddBackground(gqvtest::MakePicture(30, 20).get(), CString("BG"));
    const CString image = addNamed("A", "a.jpg");
    struct NeverRetry : OnError {
        bool OnErrorMessage(const CString &) override { return false; }
    } never;

    EXPECT_FALSE(document->GetImageBackgroundImage(image));
    document->SetImageBackgroundOn(image, true);
    EXPECT_FALSE(document->GetImageBackgroundImage(image)) << "on without a background";
    EXPECT_FALSE(document->GetImageBackgroundFullImage(image, never));
    document->SetImageBackground(image, key);
    EXPECT_TRUE(document->GetImageBackgroundImage(image));
    const IBitmapPtr full = document->GetImageBackgroundFullImage(image, never);
    // Stops the test on a null picture, because the next lines call through the pointer.
    ASSERT_TRUE(full);
    LONG width = 0;
    full->GetWidth(&width);
    // 30 is the width of the background; the image itself is 12 wide, so the two cannot be
    // confused.
    EXPECT_EQ(width, 30);
    // The key stays set, yet switching the background off is enough to make both getters answer
    // nothing.
    document->SetImageBackgroundOn(image, false);
    EXPECT_FALSE(document->GetImageBackgroundImage(image));
    EXPECT_FALSE(document->GetImageBackgroundFullImage(image, never));
}

TEST_F(ImageQueries, RotationTurnsTheOrientationAndTheLandscapeAnswer)
{
    // Orientation counts quarter turns to the left: a right turn is stored as 3. An odd count
    // turns 12 x 8 into 8 x 12, so the image is no longer landscape.
    const struct {
        const char *what;
        int (CTheDocument::*rotate)(const CString &);
        int orientation;
        bool landscape;
    } cases[] = {
        {"left", &CTheDocument::RotateImageLeft, 1, false},
        {"half", &CTheDocument::RotateImage180, 2, true},
        {"right", &CTheDocument::RotateImageRight, 3, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new image for each case, so that turns do not add up.
        const CString image = addNamed("A", "a.jpg", 12, 8);
        ASSERT_TRUE(document->IsImageLandscape(image));
        EXPECT_EQ(((*document).*c.rotate)(image), 1);
        EXPECT_EQ(document->GetImageAdjustments(image).Orientation, c.orientation);
        EXPECT_EQ(document->IsImageLandscape(image), c.landscape);
    }
    // Equal sides do not count as landscape.
    EXPECT_FALSE(document->IsImageLandscape(addNamed("square", "s.jpg", 8, 8)));
}

TEST_F(ImageQueries, FileNameIsTheFirstOfTheFileNames)
{
    const CString image = addNamed("A", "/shoot/IMG_7.jpg");
    for (bool withExtension : {true, false}) {
        SCOPED_TRACE(withExtension);
        EXPECT_EQ(document->GetImageFileName(image, withExtension),
                  document->GetImageFileNames(image, withExtension).image);
    }
    // Both the folder and the extension are dropped from /shoot/IMG_7.jpg.
    EXPECT_EQ(document->GetImageFileName(image, false), CString("IMG_7"));
}

TEST(ImageExists, AnEmptyIdIsNotAskedOfTheStore)
{
    CTheDocument storeless(0);
    EXPECT_FALSE(storeless.ImageExists(CString()));
    // An id that does reach the store throws here, which shows that the empty id above was
    // answered before the store was needed.
    EXPECT_THROW(storeless.ImageExists(CString("x")), CMyException);
}

TEST(ImageKinds, IndividualImagesFirst)
{
    EXPECT_EQ(CTheDocument::ImageKinds(), (std::set<int>{-2, -1}));
    // A std::set iterates in ascending order, so anyone walking the kinds meets -2 before -1.
    EXPECT_EQ(*CTheDocument::ImageKinds().begin(), -2);
}

// Height-scaled crops of an image of subject S1 (150 cm) beside S2 (180 cm) in a cell from 0.8 down
// to 0.2, the image's own crop (0.4, 0, 1), head mark 0.9 and feet 0.1 unless a case says otherwise.
class HeightScaledCrop : public ImageQueries {
protected:
    HeightScaledCrop()
    {
        CDetailsField height;
        height.id = CString("h");
        height.name = CString("Height");
        document->SetItemDetailFields(CDetailsFields().With(height));
        const CString home = document->AddFolder(CString(), CString("Home"), CDetailsValues());
        s1 = document->AddItem(home, CString("S1"), CDetailsValues());
        s2 = document->AddItem(home, CString("S2"), CDetailsValues());
        document->SetItemHeight(s1, CString("150"));
        document->SetItemHeight(s2, CString("180"));
        image = addNamed("A", "a.jpg");
        other = addNamed("B", "b.jpg");
        CImageCropScale own;
        own.x = 0.4;
        document->SetImageCropScale(image, own);
    }
    void marks(std::optional<double> head, std::optional<double> feet)
    {
        // Starts from fresh marks, so an absent value clears the mark left by the previous case.
        CImageMarks m;
        m.head = head;
        m.feet = feet;
        document->SetImageMarks(image, m);
    }

    CString s1, s2, image, other;
};

TEST_F(HeightScaledCrop, ScalesBySubjectHeightOrKeepsTheOwnCrop)
{
    // With imageNamed false, S1 is paired with the other image, so the image being asked about
    // appears in no pair.
    const auto pairs = [&](bool imageNamed) {
        return std::vector<std::pair<CString, CString>>{{s1, imageNamed ? image : other}, {s2, other}};
    };
    // In the first three cases x is 0.4 x factor and y is 0.3 - 0.4 x factor: 0.625 gives 0.25 and
    // 0.05. Only the scale is rounded to two decimals, 0.625 becoming 0.63; x comes from the
    // unrounded factor. The image that no pair names gets the values of factor 0, with the scale
    // at 0.15 instead of 0. The remaining cases lack a usable mark span or cell height and expect
    // the own crop unchanged.
    const struct {
        const char *what;
        std::optional<double> head, feet;
        double top, bottom;
        bool imageNamed;
        const char *s2Height;
        double x, y, scale;
    } cases[] = {
        // factor 150 x 0.6 / 180 / 0.8 = 0.625
        {"scaled", 0.9, 0.1, 0.8, 0.2, true, "180", 0.25, 0.05, 0.63},
        // a height that reads as 0 is not counted: factor 150 x 0.6 / 150 / 0.8 = 0.75
        {"unreadable height", 0.9, 0.1, 0.8, 0.2, true, "tall", 0.3, 0.0, 0.75},
        {"image no pair names", 0.9, 0.1, 0.8, 0.2, false, "180", 0.0, 0.3, 0.15},
        {"no feet mark", 0.9, std::nullopt, 0.8, 0.2, true, "180", 0.4, 0.0, 1.0},
        {"no head mark", std::nullopt, 0.1, 0.8, 0.2, true, "180", 0.4, 0.0, 1.0},
        {"cell not taller than 0", 0.9, 0.1, 0.2, 0.2, true, "180", 0.4, 0.0, 1.0},
        {"head not above feet", 0.1, 0.9, 0.8, 0.2, true, "180", 0.4, 0.0, 1.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        marks(c.head, c.feet);
        // Set in every round, since the "tall" of one case would otherwise carry over into the
        // next.
        document->SetItemHeight(s2, CString(c.s2Height));
        const CImageCropScale crop = document->GetHeightScaledCrop(c.top, c.bottom, pairs(c.imageNamed), image);
        EXPECT_NEAR(crop.x, c.x, 1e-9);
        EXPECT_NEAR(crop.y, c.y, 1e-9);
        // The tolerance is tight enough to tell the rounded 0.63 from 0.625.
        EXPECT_NEAR(crop.scale, c.scale, 1e-9);
    }
}

TEST_F(HeightScaledCrop, NoHeightsKeepTheOwnCrop)
{
    marks(0.9, 0.1);
    document->SetItemHeight(s1, CString());
    document->SetItemHeight(s2, CString());
    // Marks, cell and pairs are those of the "scaled" case, so the empty heights alone make the
    // document fall back to the own crop.
    const CImageCropScale crop = document->GetHeightScaledCrop(0.8, 0.2, {{s1, image}, {s2, other}}, image);
    EXPECT_DOUBLE_EQ(crop.x, 0.4);
    EXPECT_DOUBLE_EQ(crop.scale, 1.0);
}

} // namespace
} // namespace docimages
