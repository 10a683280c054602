#pragma once
// The picture-file reader object (CLSID_BitmapFile): the probe of the last file opened.
#include "imaging/include/hvz/bitmapfile.h"
#include "imaging/src/core/object.h"
#include "imaging/src/codecs/pictureprobe.h"

#include <optional>

namespace imaging {

class BitmapFile : public Object<BitmapFile, IBitmapFile, IImageMetadata> {
public:
    static constexpr const CLSID &kClassId = CLSID_BitmapFile;
    static constexpr char16_t kSource[] = u"hvzImage.BitmapFile";

    HRESULT Open(LPCWSTR path) override;
    HRESULT ReadInfo(LPCWSTR path) override;
    HRESULT GetWidth(LONG *width) override;
    HRESULT GetHeight(LONG *height) override;
    HRESULT GetSize(LONG *bytes) override;
    HRESULT GetImageCount(LONG *count) override;
    HRESULT GetImageSize(LONG index, CSize *size) override;
    HRESULT GetFormat(LONG *format) override;
    HRESULT GetFormatOption(LONG *bits) override;

    HRESULT GetTag(LONG tag, VARIANT *value) override;

private:
    friend class Object;
    BitmapFile() = default;

    // Runs the body of an IBitmapFile getter with the opened probe and the checked out pointer.
    template <class Body> HRESULT answer(void *out, Body &&body);

    std::optional<PictureProbe> m_probe; // none: nothing opened
};

} // namespace imaging
