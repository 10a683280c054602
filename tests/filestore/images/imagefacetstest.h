#pragma once
// Shared set-up of the tests of the image facets of the job file store (pictures, corrections,
// fields, flags, look-ups, view sets, folder links): a new job in a temporary folder with the real
// store, images added by label, and a sink that records the image events by name with the labels.
#include "tests/filestore/imagestest.h"

#include <QFile>

#include <map>
#include <string>
#include <vector>

namespace gqvtest {

// "Name:label[:number or view set]" of each image event, in the order raised.
class ImageFacetEvents : public EventSink {
public:
    int OnEvent(EventSource *, Event &e) override
    {
        const auto image = [&](const char *name, const ImageEvent &event) {
            names.push_back(std::string(name) + ":" + label(event.id) + ":" + std::to_string(event.number));
        };
        const auto view = [&](const char *name, const CString &id, const CString &viewId) {
            names.push_back(std::string(name) + ":" + label(id) + ":" + viewId.toUtf8());
        };
        if (auto *crop = dynamic_cast<ImageCropScaleChangeEvent *>(&e))
            view("CropScale", crop->id, crop->viewId);
        else if (auto *v = dynamic_cast<ImageViewChangeEvent *>(&e))
            view("View", v->id, v->viewId);
        else if (auto *c = dynamic_cast<ImageColorCorrectChangeEvent *>(&e))
            image("Correction", *c);
        else if (auto *k = dynamic_cast<ImageChromaKeyChangeEvent *>(&e))
            image("ChromaKey", *k);
        else if (auto *r = dynamic_cast<ImageRotationChangeEvent *>(&e))
            image("Rotation", *r);
        else if (auto *m = dynamic_cast<ImageMarksChangeEvent *>(&e))
            image("Marks", *m);
        else if (auto *s = dynamic_cast<ImageStatusEvent *>(&e))
            image("Status", *s);
        else if (auto *c = dynamic_cast<ImageChangedEvent *>(&e))
            image("Changed", *c);
        else if (dynamic_cast<ImageViewsChangeEvent *>(&e))
            names.push_back("Views");
        else if (auto *f = dynamic_cast<ImageFolderEvent *>(&e))
            names.push_back("ImageFolder:" + label(f->imageId) + ":" + label(f->folderId));
        else if (auto *f = dynamic_cast<ImageForFolderEvent *>(&e))
            names.push_back("ImageForFolder:" + label(f->folderId) + ":" + label(f->imageId));
        return 0;
    }
    std::string label(const CString &id) const
    {
        const auto it = labels.find(id);
        return it == labels.end() ? id.toUtf8() : it->second;
    }

    std::map<CString, std::string> labels;
    std::vector<std::string> names;
};

// A new titled job (draft budget 30,000 bytes) with the job file store itself.
class ImageFacetsTest : public StoreTest {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }
    ImageFacetsTest()
    {
        document->Attach(&facetEvents);
        JobParameters params;
        params[CString("DraftSize")] = Variant(LONG(30000));
        EXPECT_TRUE(store().CreateJob(path("facets.gqv"), 0, params, false));
    }

    // An individual image at the end with a width x height picture (none for 0 x 0), labelled.
    CString add(const char *label, int width = 12, int height = 8, const ImageSource &from = ImageSource(),
                UINT32 flags = 0, const ImageAdjustments &adjustments = ImageAdjustments())
    {
        ImageSource source = from;
        if (width > 0 && !source.picture)
            source.picture = MakePicture(width, height);
        const CString id = store().InsertImage(kIndividualImages, -1, source, flags, adjustments);
        facetEvents.labels[id] = label;
        return id;
    }
    // Forgets the events and the modified flag so far.
    void settle()
    {
        ASSERT_TRUE(store().SaveJob());
        facetEvents.names.clear();
    }
    // Raises CMyException E_INVALIDARG.
    template <class F> void expectUnknownId(F call)
    {
        try {
            call();
            ADD_FAILURE() << "an unknown id was taken";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_INVALIDARG);
        }
    }

    ImageFacetEvents facetEvents;
};

// Writes the picture as a PNG file and answers its path.
inline QString SavePng(IBitmap *picture, const QString &path)
{
    EXPECT_EQ(picture->SaveFile(reinterpret_cast<LPCWSTR>(path.utf16()), BITMAP_FILE_PNG, 24, 6), S_OK);
    return path;
}

// Runs tests/filestore/picturecheck.py; true when it says the pictures agree (its complaint is
// reported).
inline bool PicturesAgree(const QStringList &args)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral(TEST_SOURCE_DIR "/picturecheck.py")} + args);
    python.waitForFinished(60000);
    if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        ADD_FAILURE() << "picturecheck.py " << args.join(' ').toStdString() << ": "
                      << python.readAllStandardOutput().toStdString() << python.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

} // namespace gqvtest
