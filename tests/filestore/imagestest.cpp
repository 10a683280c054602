/*
 * Gives the image tests their set-up: a document whose store logs its calls, a job open in it, and
 * a text log of what happens to the images. The constructor registers the store kind before it
 * creates the document, and the destructor undoes this in reverse. Events and logged setters
 * append to one list, so a test can check their order across both.
 */
#include "imagestest.h"

#include "noisepicture.h"

namespace gqvtest {

IBitmapPtr MakePicture(int width, int height)
{
    IBitmapPtr picture = MakeNoisePicture(width, height);
    EXPECT_TRUE(picture);
    return picture;
}

std::string ImageEventNames::label(const CString &id) const
{
    // find rather than operator[], which would add an empty label for an unknown id.
    const auto it = labels.find(id);
    return it == labels.end() ? "new" : it->second;
}

int ImageEventNames::OnEvent(EventSource *, Event &e)
{
    auto with = [&](const char *name, const ImageEvent &image) {
        names.push_back(std::string(name) + ":" + label(image.id) + ":" + std::to_string(image.number));
    };
    if (auto *added = dynamic_cast<ImageAddedEvent *>(&e))
        names.push_back("Added:" + label(added->id) + ":" + std::to_string(added->number) +
                        (added->follow ? ":follow" : ""));
    else if (auto *replaced = dynamic_cast<ImageReplacedEvent *>(&e))
        with("Replaced", *replaced);
    else if (auto *removing = dynamic_cast<ImageRemovingEvent *>(&e))
        with("Removing", *removing);
    else if (auto *removed = dynamic_cast<ImageRemovedEvent *>(&e))
        with("Removed", *removed);
    else if (auto *changed = dynamic_cast<ImageChangedEvent *>(&e))
        with("Changed", *changed);
    else if (dynamic_cast<ImageImportStartEvent *>(&e))
        names.push_back("ImportStart");
    else if (auto *stop = dynamic_cast<ImageImportStopEvent *>(&e))
        names.push_back("ImportStop:" + std::to_string(stop->finished));
    return 0;
}

ImagesTest::ImagesTest()
{
    m_previous = CTheDocument::RegisterStoreKind(
        2, {[this](CTheDocument *owner) { return std::make_unique<LoggingStore>(owner, imageEvents); }, {}});
    // Must follow the registration, since the document is created for kind 2.
    document = std::make_unique<CTheDocument>(2);
    document->Attach(&events);
    document->Attach(&imageEvents);
    JobParameters params;
    params[CString("DraftSize")] = Variant(LONG(30000));
    EXPECT_TRUE(store().CreateJob(path("images.gqv"), 0, params, false));
}

ImagesTest::~ImagesTest()
{
    // The document goes first: its store was made by the kind registered here and logs into
    // imageEvents.
    document.reset();
    CTheDocument::RegisterStoreKind(2, m_previous);
}

CString ImagesTest::add(const char *label, int kind, bool withPicture)
{
    // The temporary picture lives until the whole statement ends, so the raw pointer is valid
    // during the insert.
    const CString id =
        store().InsertImage(kind, -1, withPicture ? ImageSource(MakePicture(12, 8).get()) : ImageSource());
    // The id is known only after the insert, so the event of the insert itself shows "new".
    imageEvents.labels[id] = label;
    return id;
}

std::vector<std::string> ImagesTest::numbers(int kind)
{
    std::vector<std::string> out;
    CImagesList &list = store().GetImagesList(kind);
    for (int i = 0; i < list.GetCount(0); ++i) {
        const CImageRecord &record = list.GetAt(i, 0);
        out.push_back(imageEvents.label(record.id) + ":" + std::to_string(record.number));
    }
    return out;
}

} // namespace gqvtest
