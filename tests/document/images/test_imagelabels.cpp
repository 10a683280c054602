// Image labels: the image level's identifying text expanded over the image's info source, or the
// image's detail values in the default format.
#include "documentimagestest.h"

#include "document/subjects/objectinfosource.h"

namespace docimages {
namespace {

// Checks the text that labels an image, both for one group image and for the blank label that
// belongs to no image. The fixture gives the image two detail values and the job a school, and
// each test then reads the labels back through the document. The second test first lets the
// document resolve the tags, then swaps in its own info source factory, which is shared state and
// has to be put back before the test ends.
CDetailsField field(const char *id, const char *name)
{
    CDetailsField f;
    f.id = CString(id);
    f.name = CString(name);
    return f;
}

class ImageLabels : public DocumentImages {
protected:
    ImageLabels()
    {
        document->SetImageDetailFields(CDetailsFields().With(field("first", "First")).With(field("last", "Last")));
        document->SetFileDetailFields(CDetailsFields().With(field("school", "School")));
        document->SetJobDetails(CDetailsValues().With(CString("school"), Variant(CString("Northfield"))));
        image = addGroupImage("A");
        document->SetImageDetails(image, CDetailsValues()
                                             .With(CString("first"), Variant(CString("Ann")))
                                             .With(CString("last"), Variant(CString("Lee"))));
    }
    void identifyingText(const char *text)
    {
        // Changes a copy and writes the whole set back, so entries other than index 1 keep what
        // they held.
        CDetailsTags tags = *document->GetImageDetailTags();
        tags.entries[1].text = CString(text);
        document->SetImageDetailTags(tags);
    }

    CString image;
};

TEST_F(ImageLabels, WithoutAnIdentifyingTextTheDetailValuesAreListed)
{
    EXPECT_EQ(document->GetImageLabel(image), CString("Ann, Lee"));
    EXPECT_EQ(document->GetBlankImageLabel(), CString());
}

TEST_F(ImageLabels, TheIdentifyingTextIsExpandedOverTheImagesSource)
{
    identifyingText("@School - @no");
    // Until the rendering layer registers its sources the document answers: job fields only.
    EXPECT_EQ(document->GetImageLabel(image).toUtf8(), "Northfield - ");

    std::vector<CObjectID> asked;
    // The lambda holds a reference to the local `asked`, so the previous factory is kept here and
    // registered again before that vector goes away.
    const ObjectInfoSourceFactory previous =
        RegisterObjectInfoSourceFactory([&](CTheDocument &d, const CObjectID &object, const CString *) {
            asked.push_back(object);
            struct NumberSource : CInfoSource {
                using CInfoSource::CInfoSource;
                bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value,
                              int kind) override
                {
                    if (field.CompareNoCase(CString("no")) == 0) {
                        *value = Variant(CString("7")).detach();
                        return true;
                    }
                    // Only "no" is answered here; School still comes from the job details through
                    // the document.
                    return GetDocument()->GetValue(object, field, flags, value, kind);
                }
            };
            return std::make_unique<NumberSource>(&d);
        });
    EXPECT_EQ(document->GetImageLabel(image).toUtf8(), "Northfield - 7");
    EXPECT_EQ(document->GetBlankImageLabel().toUtf8(), "Northfield - 7");
    RegisterObjectInfoSourceFactory(previous);
    // One source is requested per label: kind 6 with the image's id, then kind 6 with an empty id
    // for the blank label.
    EXPECT_EQ(asked, (std::vector<CObjectID>{CObjectID(6, image), CObjectID(6, CString())}));
}

} // namespace
} // namespace docimages
