/*
 * Implements the picture object's calls as thin wrappers: each checks its arguments, then reads or
 * writes m_picture through the picture file and persisted picture functions. Every public method
 * runs its body inside guarded and returns the HRESULT from there. The checks rely on fail not
 * returning, since the code after them uses the arguments at once.
 */
#include "imaging/src/bitmap.h"

#include "imaging/src/failure.h"
#include "imaging/src/persistedpicture.h"
#include "imaging/src/picturefile.h"

namespace imaging {

namespace {

constexpr LONG kLosslessForm = 0;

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

// Lossless is the only persisted form so far: the options hold nothing to reset or keep.
HRESULT Bitmap::Initialize(LONG options)
{
    return guarded([&] {
        if (options != 0)
            fail(E_INVALIDARG, QStringLiteral("The picture has no option %1.").arg(options));
        return S_OK;
    });
}

// Only checks the form and records nothing, so Load does not depend on an earlier call. The second
// argument is ignored.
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

// The flags choose the colour mode: 0 keeps the stored one, 8 gives grey and 24 colour. The file
// is read into a local picture, so m_picture keeps its old content unless the read succeeds.
// S_FALSE is a success code, so a caller testing only SUCCEEDED misses that nothing was loaded.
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

// The last argument, the quality, is ignored.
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

// The reserved option must be 0. m_picture is assigned only once the stream has been read, so a
// failure thrown while reading leaves the old picture.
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
