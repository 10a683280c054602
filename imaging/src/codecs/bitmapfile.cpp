/*
 * Answers questions about a picture file from one probe taken when it is opened, so the getters
 * read memory and not the file. A successful Open has to come first; without one they fail with
 * E_UNEXPECTED. The IBitmapFile getters share one checked path, while tags go their own way
 * because a tag may be absent, which is S_FALSE and not an error.
 */
#include "imaging/src/codecs/bitmapfile.h"

#include "imaging/src/core/failure.h"

#include <limits>

namespace imaging {

namespace {

void requireOpened(const std::optional<PictureProbe> &probe)
{
    if (!probe)
        fail(E_UNEXPECTED, QStringLiteral("No picture file is open."));
}

} // namespace

// The body returns nothing, so it reports a bad argument through fail, as GetImageSize does.
template <class Body> HRESULT BitmapFile::answer(void *out, Body &&body)
{
    return guarded<IBitmapFile>([&] {
        requirePointer(out);
        requireOpened(m_probe);
        body(*m_probe);
        return S_OK;
    });
}

HRESULT BitmapFile::Open(LPCWSTR path)
{
    return guarded<IBitmapFile>([&] {
        requirePointer(path);
        // Dropped before probing, so a file that cannot be read leaves nothing open rather than
        // the previous file's data.
        m_probe.reset();
        PictureProbe probe;
        if (!probePictureFile(QString::fromUtf16(path), probe))
            return S_FALSE;
        m_probe = std::move(probe);
        return S_OK;
    });
}

HRESULT BitmapFile::ReadInfo(LPCWSTR path)
{
    return Open(path);
}

// The first picture stands for the file, which relies on a successful probe listing at least one.
HRESULT BitmapFile::GetWidth(LONG *width)
{
    return answer(width, [&](const PictureProbe &p) { *width = p.images.front().width(); });
}

HRESULT BitmapFile::GetHeight(LONG *height)
{
    return answer(height, [&](const PictureProbe &p) { *height = p.images.front().height(); });
}

// Capped to what LONG holds: a file of 3221225472 bytes answers 2147483647.
HRESULT BitmapFile::GetSize(LONG *bytes)
{
    return answer(bytes, [&](const PictureProbe &p) {
        *bytes = LONG(std::min<int64_t>(p.fileSize, std::numeric_limits<LONG>::max()));
    });
}

HRESULT BitmapFile::GetImageCount(LONG *count)
{
    return answer(count, [&](const PictureProbe &p) { *count = LONG(p.images.size()); });
}

HRESULT BitmapFile::GetImageSize(LONG index, CSize *size)
{
    return answer(size, [&](const PictureProbe &p) {
        if (index < 0 || size_t(index) >= p.images.size())
            fail(E_INVALIDARG, QStringLiteral("The file has no picture %1.").arg(index));
        const QSize &image = p.images[size_t(index)];
        *size = CSize(image.width(), image.height());
    });
}

HRESULT BitmapFile::GetFormat(LONG *format)
{
    return answer(format, [&](const PictureProbe &p) { *format = p.format; });
}

HRESULT BitmapFile::GetFormatOption(LONG *bits)
{
    return answer(bits, [&](const PictureProbe &p) { *bits = p.bits; });
}

HRESULT BitmapFile::GetTag(LONG tag, VARIANT *value)
{
    return guarded<IImageMetadata>([&] {
        requirePointer(value);
        requireOpened(m_probe);
        // Frees what the caller's variant held, so it must come in initialised, and leaves it
        // VT_EMPTY for the S_FALSE answer.
        VariantClear(value);
        const PictureTags &tags = m_probe->tags;
        // Null means the tag is not a text one; a pointer to an empty optional means the file
        // lacks it, hence the double test below.
        const std::optional<QString> *text = tag == EXIF_TAG_IMAGE_DESCRIPTION ? &tags.imageDescription
                                             : tag == EXIF_TAG_USER_COMMENT    ? &tags.userComment
                                                                               : nullptr;
        const std::optional<double> *number = tag == EXIF_TAG_X_RESOLUTION   ? &tags.xResolution
                                              : tag == EXIF_TAG_Y_RESOLUTION ? &tags.yResolution
                                                                             : nullptr;
        if (text && *text) {
            const QString &t = **text;
            BSTR string = SysAllocStringLen(reinterpret_cast<const OLECHAR *>(t.utf16()), UINT(t.size()));
            if (!string)
                throw std::bad_alloc();
            // Set only once the string exists; the caller then owns it.
            value->vt = VT_BSTR;
            value->bstrVal = string;
            return S_OK;
        }
        if (number && *number) {
            value->vt = VT_R8;
            value->dblVal = **number;
            return S_OK;
        }
        if (tag == EXIF_TAG_ORIENTATION && tags.orientation) {
            value->vt = VT_I4;
            value->lVal = *tags.orientation;
            return S_OK;
        }
        return S_FALSE;
    });
}

} // namespace imaging
