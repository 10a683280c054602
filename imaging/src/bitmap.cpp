#include "imaging/src/bitmap.h"

#include "imaging/src/persistedpicture.h"
#include "imaging/src/picturefile.h"

#include <QString>

#include <new>

namespace imaging {

namespace {

// Runs an operation, turning any exception into a result: nothing is thrown across an interface.
template <class F> HRESULT guarded(F &&operation)
{
    try {
        return operation();
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

constexpr LONG kLosslessForm = 0;

QString pathText(LPCWSTR path) { return QString::fromUtf16(path); }

} // namespace

HRESULT Bitmap::make(REFIID riid, void **ppv)
{
    return guarded([&] {
        ComPtr<Bitmap> bitmap(new Bitmap);
        return bitmap->QueryInterface(riid, ppv);
    });
}

// Lossless is the only persisted form so far: the options hold nothing to reset or keep.
HRESULT Bitmap::Initialize(LONG options) { return options == 0 ? S_OK : E_INVALIDARG; }

HRESULT Bitmap::PrepareLoad(LONG form, LONG) { return form == kLosslessForm ? S_OK : E_INVALIDARG; }

HRESULT Bitmap::GetWidth(LONG *width)
{
    if (!width)
        return E_POINTER;
    *width = m_picture.width();
    return S_OK;
}

HRESULT Bitmap::GetHeight(LONG *height)
{
    if (!height)
        return E_POINTER;
    *height = m_picture.height();
    return S_OK;
}

HRESULT Bitmap::LoadFile(LPCWSTR path, LONG flags)
{
    ColourMode mode;
    switch (flags) {
    case 0: mode = ColourMode::AsStored; break;
    case 8: mode = ColourMode::Grey; break;
    case 24: mode = ColourMode::Colour; break;
    default: return E_INVALIDARG;
    }
    if (!path)
        return E_POINTER;
    return guarded([&] {
        Picture loaded;
        if (!readPictureFile(pathText(path), mode, loaded))
            return S_FALSE;
        m_picture = loaded;
        return S_OK;
    });
}

HRESULT Bitmap::SaveFile(LPCWSTR path, LONG type, LONG bits, LONG)
{
    if (!path)
        return E_POINTER;
    return guarded([&] { return writePictureFile(pathText(path), type, bits, m_picture); });
}

HRESULT Bitmap::Save(IStream *stream, BOOL)
{
    if (!stream)
        return E_POINTER;
    return guarded([&] { return savePersistedPicture(stream, m_picture); });
}

HRESULT Bitmap::Load(IStream *stream, LONG reserved)
{
    if (!stream)
        return E_POINTER;
    if (reserved != 0)
        return E_INVALIDARG;
    return guarded([&] {
        Picture loaded;
        const HRESULT hr = loadPersistedPicture(stream, loaded);
        if (SUCCEEDED(hr))
            m_picture = loaded;
        return hr;
    });
}

} // namespace imaging
