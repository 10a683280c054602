#include "imaging/src/bitmap.h"

#include "imaging/src/failure.h"
#include "imaging/src/persistedpicture.h"
#include "imaging/src/picturefile.h"
#include "platform/comerror.h"

#include <new>

namespace imaging {

namespace {

constexpr OLECHAR kSource[] = u"hvzImage.Bitmap";
constexpr LONG kLosslessForm = 0;

// Leaves the failure for the caller as the thread's error information, naming IBitmap.
HRESULT report(const PictureFailure &failure)
{
    ComPtr<ICreateErrorInfo> create;
    if (SUCCEEDED(CreateErrorInfo(create.put()))) {
        create->SetGUID(IBitmap::iid());
        create->SetSource(kSource);
        create->SetDescription(reinterpret_cast<LPCOLESTR>(failure.description.utf16()));
        ComPtr<IErrorInfo> info;
        if (SUCCEEDED(create.query(info)))
            SetErrorInfo(0, info.get());
    }
    return failure.hr;
}

// Runs an operation, turning every exception into a result: nothing is thrown across an interface.
template <class F> HRESULT guarded(F &&operation)
{
    try {
        return operation();
    } catch (const PictureFailure &failure) {
        return report(failure);
    } catch (const std::bad_alloc &) {
        return report({E_OUTOFMEMORY, QStringLiteral("There is not enough memory for the picture.")});
    } catch (...) {
        return report({E_FAIL, QStringLiteral("The picture operation failed.")});
    }
}

void requirePointer(const void *p)
{
    if (!p)
        fail(E_POINTER, QStringLiteral("A required pointer is null."));
}

QString pathText(LPCWSTR path)
{
    requirePointer(path);
    return QString::fromUtf16(path);
}

} // namespace

HRESULT Bitmap::make(REFIID riid, void **ppv)
{
    return guarded([&] {
        ComPtr<Bitmap> bitmap(new Bitmap);
        return bitmap->QueryInterface(riid, ppv);
    });
}

// Lossless is the only persisted form so far: the options hold nothing to reset or keep.
HRESULT Bitmap::Initialize(LONG options)
{
    return guarded([&] {
        if (options != 0)
            fail(E_INVALIDARG, QStringLiteral("The picture has no option %1.").arg(options));
        return S_OK;
    });
}

HRESULT Bitmap::PrepareLoad(LONG form, LONG)
{
    return guarded([&] {
        if (form != kLosslessForm)
            fail(E_INVALIDARG, QStringLiteral("The picture has no stored form %1.").arg(form));
        return S_OK;
    });
}

HRESULT Bitmap::GetWidth(LONG *width)
{
    return guarded([&] {
        requirePointer(width);
        *width = m_picture.width();
        return S_OK;
    });
}

HRESULT Bitmap::GetHeight(LONG *height)
{
    return guarded([&] {
        requirePointer(height);
        *height = m_picture.height();
        return S_OK;
    });
}

HRESULT Bitmap::LoadFile(LPCWSTR path, LONG flags)
{
    return guarded([&] {
        ColourMode mode = ColourMode::AsStored;
        switch (flags) {
        case 0: mode = ColourMode::AsStored; break;
        case 8: mode = ColourMode::Grey; break;
        case 24: mode = ColourMode::Colour; break;
        default: fail(E_INVALIDARG, QStringLiteral("The picture cannot be loaded with the flags %1.").arg(flags));
        }
        Picture loaded;
        if (!readPictureFile(pathText(path), mode, loaded))
            return S_FALSE;
        m_picture = loaded;
        return S_OK;
    });
}

HRESULT Bitmap::SaveFile(LPCWSTR path, LONG type, LONG bits, LONG)
{
    return guarded([&] {
        writePictureFile(pathText(path), type, bits, m_picture);
        return S_OK;
    });
}

HRESULT Bitmap::Save(IStream *stream, BOOL)
{
    return guarded([&] {
        requirePointer(stream);
        savePersistedPicture(stream, m_picture);
        return S_OK;
    });
}

HRESULT Bitmap::Load(IStream *stream, LONG reserved)
{
    return guarded([&] {
        requirePointer(stream);
        if (reserved != 0)
            fail(E_INVALIDARG, QStringLiteral("The picture cannot be loaded with the option %1.").arg(reserved));
        m_picture = loadPersistedPicture(stream);
        return S_OK;
    });
}

} // namespace imaging
