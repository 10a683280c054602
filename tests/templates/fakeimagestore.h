#pragma once
// A print-script object for the template tests: it keeps each named image as one stream holding
// the image's page size (32 bytes), makes a new design document of that size on every load, hands
// out one shared document per name through IPrintScript2, and counts its loads. Registered for
// CLSID_PrintScript while a test runs, so the version table is tested apart from the component's
// own stored form.
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/printscript.h"
#include "platform/com/comclasses.h"
#include "platform/com/variant.h"
#include "templates/imagingobject.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <map>

namespace templatetest {

// The fake's stored form of an image: units (int32), 4 zero bytes, width, height, rotation.
inline QByteArray PackSize(const PageSize &size)
{
    char out[32] = {};
    std::memcpy(out, &size.units, 4);
    std::memcpy(out + 8, &size.width, 8);
    std::memcpy(out + 16, &size.height, 8);
    std::memcpy(out + 24, &size.rotation, 8);
    return QByteArray(out, sizeof out);
}

inline PageSize UnpackSize(const QByteArray &bytes)
{
    PageSize size;
    std::memcpy(&size.units, bytes.constData(), 4);
    std::memcpy(&size.width, bytes.constData() + 8, 8);
    std::memcpy(&size.height, bytes.constData() + 16, 8);
    std::memcpy(&size.rotation, bytes.constData() + 24, 8);
    return size;
}

class FakeImageStore : public ComObject<IPrintScript, IPrintScript2> {
public:
    static inline int loads = 0; // documents made from the store, new or shared
    static inline bool offerShared = true;
    static inline bool failAdds = false; // Add answers E_FAIL, as a component failing mid-save

    static HRESULT Make(REFIID riid, void **ppv)
    {
        const ComPtr<FakeImageStore> store(new FakeImageStore);
        if (riid == IPrintScript2::iid() && !offerShared)
            return E_NOINTERFACE;
        return store->QueryInterface(riid, ppv);
    }

    HRESULT QueryInterface(REFIID riid, void **ppv) override
    {
        if (riid == IPrintScript2::iid() && !offerShared) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return ComObject::QueryInterface(riid, ppv);
    }

    HRESULT Attach(IStorage *storage) override
    {
        m_storage = storage;
        m_shared.clear();
        return S_OK;
    }
    HRESULT Exists(const VARIANT &name) override
    {
        if (name.vt != VT_BSTR)
            return E_INVALIDARG;
        ComPtr<IStream> stream;
        return open(name.bstrVal, stream) ? S_OK : S_FALSE;
    }
    HRESULT Load(LPCWSTR name, IImage **image) override
    {
        ComPtr<IStream> stream;
        if (!open(name, stream))
            return STG_E_FILENOTFOUND;
        QByteArray bytes(32, '\0');
        ULONG read = 0;
        stream->Read(bytes.data(), 32, &read);
        if (read != 32)
            return STG_E_READFAULT;
        const PageSize size = UnpackSize(bytes);
        ComPtr<IImage> document;
        const HRESULT hr = CreateImagingObject(CLSID_ImageDocument, document);
        if (FAILED(hr))
            return hr;
        document->SetSize(&size);
        ++loads;
        *image = document.detach();
        return S_OK;
    }
    HRESULT Add(LPCWSTR name, IImage *image, LONG flags) override
    {
        if (flags != 0 || !image)
            return E_INVALIDARG;
        if (failAdds)
            return E_FAIL;
        PageSize size;
        image->GetSize(&size);
        const QByteArray bytes = PackSize(size);
        ComPtr<IStream> stream;
        const HRESULT hr =
            m_storage->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, stream.put());
        if (FAILED(hr))
            return hr;
        m_shared.erase(QString::fromUtf16(name));
        return stream->Write(bytes.constData(), ULONG(bytes.size()), nullptr);
    }
    // Templates never write print-job pages.
    HRESULT AddPage(const VARIANT &, IImage *, IBitmap *) override { return E_NOTIMPL; }
    HRESULT Remove(LPCWSTR name) override
    {
        m_shared.erase(QString::fromUtf16(name));
        return m_storage->DestroyElement(name);
    }
    HRESULT Load(LPCWSTR name, LONG mode, LONG reserved, IImage **image) override
    {
        if (mode == 0)
            return Load(name, image);
        if (mode != 1 || reserved != 0)
            return E_INVALIDARG;
        ComPtr<IImage> &shared = m_shared[QString::fromUtf16(name)];
        if (!shared) {
            const HRESULT hr = Load(name, shared.put());
            if (FAILED(hr))
                return hr;
        }
        *image = ComPtr<IImage>(shared).detach();
        return S_OK;
    }

private:
    bool open(LPCWSTR name, ComPtr<IStream> &stream)
    {
        return m_storage &&
               SUCCEEDED(m_storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put()));
    }

    ComPtr<IStorage> m_storage;
    std::map<QString, ComPtr<IImage>> m_shared;
};

// Puts the fake in place of the component's store for its lifetime.
struct FakeImageStoreInstalled {
    FakeImageStoreInstalled()
    {
        RegisterImagingClasses();
        FakeImageStore::loads = 0;
        FakeImageStore::offerShared = true;
        FakeImageStore::failAdds = false;
        RegisterComClass(CLSID_PrintScript, &FakeImageStore::Make);
    }
    ~FakeImageStoreInstalled() { RegisterImagingClasses(); }
};

} // namespace templatetest
