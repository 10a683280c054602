/*
 * Finds the colour space a picture's values are in and keeps the spaces a document has supplied.
 * The source space classes answer with sRGB or ask the document's single DocumentIcmCache, which
 * returns a kept space or builds one from the document, streaming a stored profile through
 * DocumentProfileReader. A closed file or changed profiles empty the cache, so the next request
 * reads the document again.
 */
#include "render/colour/icm.h"

#include "document/document.h"
#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/image.h"
#include "platform/com/hresult.h"
#include "platform/com/variant.h"

#include <exception>

namespace {

constexpr const char *kSource = "icm";
constexpr char kCacheProperty[] = "DocumentIcmCache";

// Streams the profile a document stores under a key into a temporary copy. An error of the copy
// stops the transfer and is raised again once the document has returned.
class DocumentProfileReader : public ColorProfile::ProfileReader {
public:
    DocumentProfileReader(CTheDocument &document, int key) : m_document(document), m_key(key) {}

    void stream(ColorProfile::ProfileStream &out) override
    {
        struct Sink : ColorProfileStreamOut {
            ColorProfile::ProfileStream &out;
            std::exception_ptr failure;
            explicit Sink(ColorProfile::ProfileStream &out) : out(out) {}
            // Exceptions are caught here so that they do not unwind through the document's code;
            // false tells it to stop.
            bool Write(const QByteArray &piece) override
            {
                try {
                    out.Write(piece.constData(), size_t(piece.size()));
                    return true;
                } catch (...) {
                    failure = std::current_exception();
                    return false;
                }
            }
        } sink(out);
        const bool handed = m_document.GetColorProfileData(sink, m_key);
        // The copy's own error is looked at first, because a refused Write can also make the
        // document report failure, and E_FAIL would then hide the real cause.
        if (sink.failure)
            std::rethrow_exception(sink.failure);
        if (!handed)
            throw CMyException(E_FAIL, "E_FAIL", kSource, __LINE__);
    }

private:
    CTheDocument &m_document;
    int m_key;
};

// Fills the caller's holder on first use, so the space is fetched once per holder and not once per
// program.
std::shared_ptr<ColorSpace> srgbOnce(std::shared_ptr<ColorSpace> &held)
{
    if (!held)
        held = GetSrgbColorSpace();
    return held;
}

} // namespace

// ---- DocumentIcmCache ----

DocumentIcmCache::DocumentIcmCache(CTheDocument &document) : QObject(&document), m_document(document) {}

DocumentIcmCache *DocumentIcmCache::ForDocument(CTheDocument &document)
{
    const QVariant held = document.property(kCacheProperty);
    if (held.isValid())
        return held.value<DocumentIcmCache *>();
    // The cache is a child of the document, which deletes it. Setting the property is what lets
    // the next call find it; without that, each call would add another cache with its own
    // connections.
    auto *cache = new DocumentIcmCache(document);
    connect(&document, &CTheDocument::fileClosed, cache, &DocumentIcmCache::fileClosed);
    connect(&document, &CTheDocument::icmChanged, cache, &DocumentIcmCache::icmChanged);
    document.setProperty(kCacheProperty, QVariant::fromValue(cache));
    return cache;
}

std::shared_ptr<ColorSpace> DocumentIcmCache::getDocumentSpace(int key)
{
    const auto kept = m_spaces.find(key);
    if (kept != m_spaces.end() && kept->second)
        return kept->second;
    std::shared_ptr<ColorSpace> space;
    switch (const int kind = m_document.GetColorProfile(key)) {
    case kDocSpaceNotSet:
        throw CMyException(E_UNEXPECTED, "E_UNEXPECTED", kSource, __LINE__);
    case kDocSpaceNone:
        // Returns before the space is stored, so a key of kind None leaves no entry.
        return nullptr;
    case kDocSpaceProfile: {
        DocumentProfileReader reader(m_document, key);
        space = ColorSpace::FromProfile(std::make_shared<ColorProfile>(reader));
        break;
    }
    // Any other number is taken as that of a built-in space.
    default:
        space = GetBuiltInColorSpace(kind);
    }
    // Stored only once the space is complete, so an exception above leaves the map unchanged.
    m_spaces[key] = space;
    return space;
}

std::shared_ptr<ColorSpace> DocumentIcmCache::srgb()
{
    return srgbOnce(m_srgb);
}

// Only the job's spaces are dropped; sRGB does not depend on the document and stays. Callers that
// still hold a space keep it alive through their shared pointer.
void DocumentIcmCache::fileClosed()
{
    m_spaces.clear();
}

void DocumentIcmCache::icmChanged()
{
    // The slot is not told which key changed, so all of them go.
    m_spaces.clear();
}

// ---- Source spaces ----

bool IcmSourceSpace::Matches(IUnknown *item, const std::shared_ptr<ColorSpace> &space)
{
    if (!space)
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", kSource, __LINE__);
    // Compared with Equals and not by pointer, since equal spaces can be separate objects, for
    // instance when they come from different holders.
    const auto own = GetColorSpace(item);
    return own && own->Equals(*space);
}

std::shared_ptr<ColorSpace> sRgbSourceSpace::GetColorSpace(IUnknown *)
{
    return srgbOnce(m_srgb);
}

// The cache belongs to the document, so this object must not be used after the document is gone.
DocSourceSpace::DocSourceSpace(CTheDocument &document) : m_cache(DocumentIcmCache::ForDocument(document)) {}

std::shared_ptr<ColorSpace> DocSourceSpace::GetColorSpace(IUnknown *)
{
    return m_cache->getDocumentSpace(kDocBitmapSpaceKey);
}

ImageSourceSpace::ImageSourceSpace(CTheDocument *document)
    : m_cache(document ? DocumentIcmCache::ForDocument(*document) : nullptr)
{
}

std::shared_ptr<ColorSpace> ImageSourceSpace::GetColorSpace(IUnknown *item)
{
    // Without a document there is no cache, and sRGB is held in this object instead.
    if (!m_cache)
        return srgbOnce(m_srgb);
    int key = 0;
    // An item that carries key 3 gets the document's space for key 3, which is empty when that
    // key's kind is None. An item without a key gets sRGB.
    return ReadImageColorKey(item, key) ? m_cache->getDocumentSpace(key) : m_cache->srgb();
}

bool ReadImageColorKey(IUnknown *item, int &key)
{
    ComPtr<IUnknown> unknown(item);
    // The holder is queried only as a test: an item that offers IImage but not IImageHolder has no
    // key.
    ComPtr<IImageHolder> holder;
    HRESULT hr = unknown.query(holder);
    // A missing interface is a normal answer; any other failure is raised.
    if (hr == E_NOINTERFACE)
        return false;
    if (FAILED(hr))
        throw CMyException(hr, "hr", kSource, __LINE__);
    ComPtr<IImage> image;
    hr = unknown.query(image);
    if (hr == E_NOINTERFACE)
        return false;
    if (FAILED(hr))
        throw CMyException(hr, "hr", kSource, __LINE__);
    Variant value;
    hr = image->GetProperty(kIcmTransformProperty, &value);
    if (FAILED(hr))
        throw CMyException(hr, "hr", kSource, __LINE__);
    if (value.vt != VT_EMPTY) {
        // Converts in place, so a text value "5" becomes the key 5. Text that is not a number
        // gives a type mismatch and keeps its type, which the test below turns into false. The key
        // is written only when the result is true.
        hr = VariantChangeType(&value, &value, 0, VT_I4);
        if (FAILED(hr) && hr != DISP_E_TYPEMISMATCH)
            throw CMyException(hr, "hr", kSource, __LINE__);
    }
    if (value.vt != VT_I4 || value.lVal == 0)
        return false;
    key = value.lVal;
    return true;
}
