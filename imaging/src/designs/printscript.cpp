/*
 * Keeps designs as named streams in a storage that must be attached first. Names are checked
 * before they reach the storage, and failures are raised inside guarded, which wraps the body of
 * each public method. Loading goes through read; Add and AddPage build the full bytes first and
 * hand them to write. Designs loaded in shared mode are kept by name, and one is dropped when its
 * stream is written or removed, or when Attach is called.
 */
#include "imaging/src/designs/printscript.h"

#include "imaging/src/pictures/bitmap.h"
#include "imaging/src/core/chunks.h"
#include "imaging/src/designs/hvzd.h"
#include "imaging/src/holders/itemlayers.h"
#include "platform/com/bstr.h"

namespace imaging {

namespace {

// The chunk of a page stream that holds the page's preview.
const char kPreviewTag[] = "PRVW";

// The pointer leads into text's own buffer, so text must outlive its use and stay unchanged.
const char16_t *units(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

} // namespace

IStorage *PrintScript::storage() const
{
    if (!m_storage)
        fail(E_UNEXPECTED, QStringLiteral("The print script has no storage."));
    return m_storage.get();
}

QString PrintScript::legalName(LPCWSTR name)
{
    if (!name)
        fail(E_POINTER, QStringLiteral("A required pointer is null."));
    const std::u16string_view text(name);
    if (!hvzImage::IsLegalStreamName(text))
        fail(E_INVALIDARG, QStringLiteral("\"%1\" cannot name a stream.").arg(QString::fromUtf16(name)));
    return QString::fromUtf16(name);
}

// The view points into the caller's BSTR, so it holds only as long as that does. A null BSTR is
// read as the empty text.
std::u16string_view PrintScript::legalName(const VARIANT &name)
{
    if (name.vt != VT_BSTR)
        fail(E_INVALIDARG, QStringLiteral("A design's name must be a text."));
    // A BSTR may hold a zero unit; such a name is as illegal as any other.
    const std::u16string_view text(name.bstrVal ? name.bstrVal : u"", name.bstrVal ? SysStringLen(name.bstrVal) : 0);
    if (!hvzImage::IsLegalStreamName(text))
        fail(E_INVALIDARG, QStringLiteral("The name cannot name a stream."));
    return text;
}

ComPtr<IImage> PrintScript::read(const QString &name) const
{
    ComPtr<IStream> stream;
    checked(storage()->OpenStream(units(name), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put()),
            QStringLiteral("The design \"%1\" cannot be opened.").arg(name));
    return loadDesign(stream.get());
}

// Null detaches, after which calls that need the storage fail in storage(). The shared designs
// were read from the old storage, so they go with it.
HRESULT PrintScript::Attach(IStorage *storage)
{
    return guarded<IPrintScript>([&] {
        m_storage = ComPtr<IStorage>(storage);
        m_shared.clear();
        return S_OK;
    });
}

HRESULT PrintScript::Exists(const VARIANT &name)
{
    return guarded<IPrintScript>([&] {
        const std::u16string_view text = legalName(name);
        ComPtr<IStream> stream;
        const HRESULT hr =
            storage()->OpenStream(text.data(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put());
        // Only a missing stream counts as the answer no; another failure is raised, so it is not
        // taken for absence.
        if (hr == STG_E_FILENOTFOUND)
            return S_FALSE;
        checked(hr, QStringLiteral("The print script's storage cannot be read."));
        return S_OK;
    });
}

HRESULT PrintScript::Load(LPCWSTR name, IImage **image)
{
    return guarded<IPrintScript>([&] {
        if (!image)
            fail(E_POINTER, QStringLiteral("A required pointer is null."));
        *image = nullptr;
        *image = read(legalName(name)).detach();
        return S_OK;
    });
}

HRESULT PrintScript::Load(LPCWSTR name, LONG mode, LONG reserved, IImage **image)
{
    return guarded<IPrintScript2>([&] {
        if (!image)
            fail(E_POINTER, QStringLiteral("A required pointer is null."));
        *image = nullptr;
        if ((mode != 0 && mode != 1) || reserved != 0)
            fail(E_INVALIDARG, QStringLiteral("The load mode is not valid."));
        const QString text = legalName(name);
        if (mode == 0) {
            *image = read(text).detach();
            return S_OK;
        }
        // Two loads of A in mode 1 return the same object, so a change made through one is seen
        // through the other; mode 0 reads a new one each time. A read that fails is raised before
        // the emplace, so nothing is kept for that name.
        auto found = m_shared.find(text);
        if (found == m_shared.end())
            found = m_shared.emplace(text, read(text)).first;
        *image = ComPtr<IImage>(found->second).detach();
        return S_OK;
    });
}

HRESULT PrintScript::Add(LPCWSTR name, IImage *image, LONG flags)
{
    return guarded<IPrintScript>([&] {
        const QString text = legalName(name);
        if (!image)
            fail(E_POINTER, QStringLiteral("A required pointer is null."));
        if (flags != 0)
            fail(E_INVALIDARG, QStringLiteral("The flags are not valid."));
        // Written whole before the stream is touched, so a design that cannot be stored leaves it.
        write(units(text), designBytes(image));
        return S_OK;
    });
}

HRESULT PrintScript::AddPage(const VARIANT &name, IImage *item, IBitmap *preview)
{
    return guarded<IPrintScript>([&] {
        // Copied, so that the name does not depend on the caller's BSTR while the item and preview
        // are being saved.
        const std::u16string name16(legalName(name));
        if (!item)
            fail(E_POINTER, QStringLiteral("A required pointer is null."));
        if (preview && !Bitmap::of(preview))
            fail(E_INVALIDARG, QStringLiteral("The preview is not a picture of this component."));
        QByteArray bytes = designBytes(item, HolderPictures::ApartById);
        if (preview) {
            const QByteArray picture = bytesSavedBy([&](IStream *stream) {
                checked(preview->Save(stream, FALSE), QStringLiteral("The page's preview cannot be stored."));
            });
            ByteWriter chunk;
            // The preview follows the design as tag, length and picture: a picture of 100 bytes
            // adds 108. The explicit 4 leaves out the closing zero of the tag's literal.
            chunk.putBytes(QByteArray(kPreviewTag, 4));
            chunk.put<uint32_t>(uint32_t(picture.size()));
            bytes += chunk.bytes();
            bytes += picture;
        }
        write(name16.c_str(), bytes);
        return S_OK;
    });
}

void PrintScript::write(const char16_t *name, const QByteArray &bytes)
{
    const QString text = QString::fromUtf16(name);
    ComPtr<IStream> stream;
    checked(storage()->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, stream.put()),
            QStringLiteral("The design \"%1\" cannot be written.").arg(text));
    // Once CreateStream has succeeded the old content is gone, so the kept design is dropped even
    // if the writing then fails; if CreateStream fails, it stays.
    m_shared.erase(text);
    writeToStream(stream.get(), bytes, QStringLiteral("design"));
}

HRESULT PrintScript::Remove(LPCWSTR name)
{
    return guarded<IPrintScript>([&] {
        const QString text = legalName(name);
        checked(storage()->DestroyElement(units(text)),
                QStringLiteral("The design \"%1\" cannot be removed.").arg(text));
        // Reached only when the element has been destroyed; a failed removal keeps the shared
        // design.
        m_shared.erase(text);
        return S_OK;
    });
}

} // namespace imaging
