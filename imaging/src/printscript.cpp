/*
 * Stores designs as named streams of an attached IStorage and reads them back as images. Attach
 * comes first, since access to the storage fails with E_UNEXPECTED without one. Names are checked
 * before they reach the storage. m_shared holds the designs loaded in shared mode by name, and the
 * methods that change the storage drop entries that no longer match it.
 */
#include "imaging/src/printscript.h"

#include "imaging/src/chunks.h"
#include "imaging/src/hvzd.h"
#include "imaging/src/itemlayers.h"
#include "platform/bstr.h"

namespace imaging {

namespace {

// The pointer leads into the QString's own zero-ended buffer, so the string must outlive its use
// and stay unchanged meanwhile.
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

ComPtr<IImage> PrintScript::read(const QString &name) const
{
    ComPtr<IStream> stream;
    checked(storage()->OpenStream(units(name), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put()),
            QStringLiteral("The design \"%1\" cannot be opened.").arg(name));
    return loadDesign(stream.get());
}

HRESULT PrintScript::Attach(IStorage *storage)
{
    return guarded<IPrintScript>([&] {
        m_storage = ComPtr<IStorage>(storage);
        // Shared designs came from the previous storage; kept, they would answer for streams of
        // the same name in the new one.
        m_shared.clear();
        return S_OK;
    });
}

HRESULT PrintScript::Exists(const VARIANT &name)
{
    return guarded<IPrintScript>([&] {
        if (name.vt != VT_BSTR)
            fail(E_INVALIDARG, QStringLiteral("A design's name must be a text."));
        // A BSTR may hold a zero unit; such a name is as illegal as any other.
        const std::u16string_view text(name.bstrVal ? name.bstrVal : u"",
                                       name.bstrVal ? SysStringLen(name.bstrVal) : 0);
        if (!hvzImage::IsLegalStreamName(text))
            fail(E_INVALIDARG, QStringLiteral("The name cannot name a stream."));
        ComPtr<IStream> stream;
        const HRESULT hr =
            storage()->OpenStream(text.data(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put());
        // Absence is a success code, S_FALSE, so a caller must compare the result and not merely
        // test for failure. Other failures to open the stream are reported as errors, not as
        // absence.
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

// Mode 0 reads a new image from the stream and leaves m_shared alone. Mode 1 gives callers the
// same object for a name until Attach, Add or Remove drops it.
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
        // The read comes before the insertion, so a design that fails to load leaves no entry and
        // the next call tries again. The caller gets a reference of its own while the map keeps
        // another.
        auto found = m_shared.find(text);
        if (found == m_shared.end())
            found = m_shared.emplace(text, read(text)).first;
        *image = ComPtr<IImage>(found->second).detach();
        return S_OK;
    });
}

// Arguments are checked and the image is turned into bytes before CreateStream, because
// STGM_CREATE replaces an existing stream of that name.
HRESULT PrintScript::Add(LPCWSTR name, IImage *image, LONG flags)
{
    return guarded<IPrintScript>([&] {
        const QString text = legalName(name);
        if (!image)
            fail(E_POINTER, QStringLiteral("A required pointer is null."));
        if (flags != 0)
            fail(E_INVALIDARG, QStringLiteral("The flags are not valid."));
        // Written whole before the stream is touched, so a design that cannot be stored leaves it.
        const QByteArray bytes = designBytes(image);
        ComPtr<IStream> stream;
        checked(storage()->CreateStream(units(text), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                        stream.put()),
                QStringLiteral("The design \"%1\" cannot be written.").arg(text));
        // Dropped once the old stream is gone but before the new bytes are written: even if the
        // write fails, no later shared load gets the replaced design.
        m_shared.erase(text);
        writeToStream(stream.get(), bytes, QStringLiteral("design"));
        return S_OK;
    });
}

HRESULT PrintScript::Remove(LPCWSTR name)
{
    return guarded<IPrintScript>([&] {
        const QString text = legalName(name);
        checked(storage()->DestroyElement(units(text)),
                QStringLiteral("The design \"%1\" cannot be removed.").arg(text));
        // Reached only after the stream is destroyed, so a failed removal keeps the shared design
        // along with its stream.
        m_shared.erase(text);
        return S_OK;
    });
}

} // namespace imaging
