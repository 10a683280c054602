#pragma once
// Shared set-up of the image tests of the job file store: pictures made in memory, the image events
// by name (image ids shown as the labels a test gives them), and a store whose correction and link
// setters, whose topics are not stored yet, log their calls beside the events.
#include "gqvtest.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"

#include <map>
#include <string>
#include <vector>

namespace gqvtest {

// A width x height 24-bit picture of ramps and noise (so its stored form does not shrink to nothing).
IBitmapPtr MakePicture(int width, int height);

// The image events, each "Name:label:number" ("Added:label:number:follow"), and the import start
// and stop; ids without a label show as "new".
class ImageEventNames : public EventSink {
public:
    int OnEvent(EventSource *, Event &e) override;
    std::string label(const CString &id) const;

    std::map<CString, std::string> labels;
    std::vector<std::string> names;
};

// A job file store whose keep-image-numbers answer is the test's and whose setters of topics not
// stored yet only log "Set<What>:label".
class LoggingStore : public CTheDocumentGQV {
public:
    LoggingStore(CTheDocument *owner, ImageEventNames &log) : CTheDocumentGQV(owner), m_log(log) {}

    bool KeepsImageNumbers(int kind) override { return keepNumbers && kind == kIndividualImages; }
    void SetImageDetails(const CString &id, const CDetailsValues &) override { note("SetDetails", id); }
    void SetImageExtras(const CString &id, const CDetails &) override { note("SetExtras", id); }
    void SetImageCropScale(const CString &id, const CImageCropScale &, const CString &) override
    {
        note("SetCropScale", id);
    }
    void SetImageColourCorrection(const CString &id, const ColourCorrection &) override
    {
        note("SetColourCorrection", id);
    }
    void SetImageChromaKey(const CString &id, const ChromaKeyParameters &) override { note("SetChromaKey", id); }
    void SetImageRotation(const CString &id, int) override { note("SetRotation", id); }
    void SetImageMask(const CString &id, const CString &key) override { note("SetMask=" + key.toUtf8(), id); }
    void SetImageMaskOn(const CString &id, bool) override { note("SetMaskOn", id); }
    void SetImageBackground(const CString &id, const CString &key) override
    {
        note("SetBackground=" + key.toUtf8(), id);
    }
    void SetImageBackgroundOn(const CString &id, bool) override { note("SetBackgroundOn", id); }
    CString GetImageMask(const CString &) override { return CString("M1"); }
    CString GetImageBackground(const CString &) override { return CString("B1"); }

    bool keepNumbers = false;

private:
    void note(const std::string &what, const CString &id) { m_log.names.push_back(what + ":" + m_log.label(id)); }
    ImageEventNames &m_log;
};

// A document whose job file store is a LoggingStore, with a new job open.
class ImagesTest : public StoreTest {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }
    ImagesTest();
    ~ImagesTest() override;

    LoggingStore &logging() { return static_cast<LoggingStore &>(store()); }
    // An image of the kind at the end, with a small picture (or none), labelled.
    CString add(const char *label, int kind = kIndividualImages, bool withPicture = true);
    // label:number of the kind's records in list order.
    std::vector<std::string> numbers(int kind = kIndividualImages);

    ImageEventNames imageEvents;

private:
    CTheDocument::StoreKind m_previous;
};

} // namespace gqvtest
