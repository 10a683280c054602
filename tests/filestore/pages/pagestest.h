#pragma once
// Shared set-up of the picture and page tests of the job file store: a titled job (draft budget
// 3,000 bytes) in a store whose answers of other topics the test sets, the page events by name, the
// independent reader of the picture and page storages, and pictures made in memory.
#include "tests/filestore/imagestest.h"

#include <QCryptographicHash>

#include <set>

namespace gqvtest {

// A job file store whose subject-image and image-mask answers come from the test.
class PagesStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;

    bool ItemHasImages(const CString &subjectId) override { return withImages.count(subjectId) != 0; }
    bool IsImageMaskOn(const CString &imageId) override { return maskOn.count(imageId) != 0; }

    std::set<CString> withImages;
    std::set<CString> maskOn;
};

// The group and composite page events, "Name:id" in the order raised.
class PageEventNames : public EventSink {
public:
    int OnEvent(EventSource *, Event &e) override;
    std::vector<std::string> names;
};

class PagesTest : public StoreTest {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }
    PagesTest();
    ~PagesTest() override;

    PagesStore &pages() { return static_cast<PagesStore &>(store()); }
    CString jobPath() const { return path("pages.gqv"); }
    // Saves, closes and opens the job again.
    void saveAndReopen();
    // jobfile.py pages of the job's file.
    QJsonObject decodePages();

    PageEventNames pageEvents;

private:
    CTheDocument::StoreKind m_previous;
};

// The 22-character key of bytes as Python's hashlib and base64 make it, for comparison.
inline std::string HexOf(const CGraphicValue::Key &key)
{
    return QByteArray(reinterpret_cast<const char *>(key.data()), int(key.size())).toHex().toStdString();
}

inline std::string Text(const CString &s)
{
    return s.toUtf8();
}
inline std::string Text(const QJsonValue &v)
{
    return v.toString().toStdString();
}

// The size of a picture, "w x h"; "null" for none.
std::string SizeOf(IBitmap *picture);

} // namespace gqvtest
