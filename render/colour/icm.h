#pragma once
// The colour spaces pictures are drawn from: sRGB, the job's bitmap colour space, or per picture the
// space of the document key an image item carries ("_Ostrel_IcmTransform"), else sRGB. The job's
// spaces are read from the document once and kept in the document's DocumentIcmCache until the job
// closes or its colour profiles change. Main thread only.
#include "platform/com/unknown.h"
#include "render/colour/colorspace.h"

#include <QObject>

#include <map>
#include <memory>

class CTheDocument;

// The property an image item carries its document colour-space key in.
constexpr char16_t kIcmTransformProperty[] = u"_Ostrel_IcmTransform";

// The kinds a document stores for a colour-space key.
constexpr int kDocSpaceNotSet = 0;
constexpr int kDocSpaceNone = -1;    // bitmaps are in the printer's space: no source space
constexpr int kDocSpaceProfile = -2; // an ICC profile the job stores
// The key of the job's bitmap colour space.
constexpr int kDocBitmapSpaceKey = -1;

// The document's colour spaces by key; a child of the document object, found again through its
// dynamic property "DocumentIcmCache".
class DocumentIcmCache : public QObject {
    Q_OBJECT
public:
    // The document's one cache, made on first use.
    static DocumentIcmCache *ForDocument(CTheDocument &document);

    // The space of a key: kept, else read from the document. Empty for a key of kind None, which is
    // asked again each time. Kind 0 raises E_UNEXPECTED, a stored profile the document does not hand
    // over E_FAIL; profile and space errors pass on. Nothing is kept for a key that failed.
    std::shared_ptr<ColorSpace> getDocumentSpace(int key);
    // The built-in sRGB space, made once.
    std::shared_ptr<ColorSpace> srgb();

public slots:
    void fileClosed();
    void icmChanged();

private:
    explicit DocumentIcmCache(CTheDocument &document);

    CTheDocument &m_document;
    std::map<int, std::shared_ptr<ColorSpace>> m_spaces;
    std::shared_ptr<ColorSpace> m_srgb;
};
Q_DECLARE_METATYPE(DocumentIcmCache *)

// Where a draw's picture comes from. An empty space means the picture has none.
class IcmSourceSpace {
public:
    virtual ~IcmSourceSpace() = default;
    virtual std::shared_ptr<ColorSpace> GetColorSpace(IUnknown *item) = 0;
    // Whether the item's space equals `space`; false when the item has none. A null space raises
    // E_INVALIDARG.
    bool Matches(IUnknown *item, const std::shared_ptr<ColorSpace> &space);

protected:
    std::shared_ptr<ColorSpace> m_srgb;
};

class sRgbSourceSpace : public IcmSourceSpace {
public:
    std::shared_ptr<ColorSpace> GetColorSpace(IUnknown *item) override;
};

// The job's bitmap colour space, whatever the item.
class DocSourceSpace : public IcmSourceSpace {
public:
    explicit DocSourceSpace(CTheDocument &document);
    std::shared_ptr<ColorSpace> GetColorSpace(IUnknown *item) override;

private:
    DocumentIcmCache *m_cache;
};

// An image item's document key space, else sRGB; without a document always sRGB.
class ImageSourceSpace : public IcmSourceSpace {
public:
    explicit ImageSourceSpace(CTheDocument *document);
    std::shared_ptr<ColorSpace> GetColorSpace(IUnknown *item) override;

private:
    DocumentIcmCache *m_cache = nullptr;
};

// The document colour-space key an image holder carries in "_Ostrel_IcmTransform" (a non-zero
// integer); false for other items and for a missing, zero or non-numeric value. Failures of the
// item's calls raise CMyException with their HRESULT.
bool ReadImageColorKey(IUnknown *item, int &key);
