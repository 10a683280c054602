#include "imaging/src/codecs/embeddedprofile.h"

#include "imaging/src/codecs/srgbconversion.h"

namespace imaging {

std::shared_ptr<const colour::Profile> usableProfile(const QByteArray &bytes, colour::ColourSpace pixels)
{
    using colour::ColourSpace;
    using colour::PixelFormat;
    if (bytes.isEmpty() || bytes.size() > kMaxProfileBytes || colour::declaredColourSpace(bytes) != pixels)
        return nullptr;
    std::shared_ptr<const colour::Profile> profile = colour::Profile::fromMemory(bytes);
    if (!profile || profile->colourSpace() != pixels)
        return nullptr;
    // Opening reads only the header and the tag table: a profile cut short or missing the tables
    // of its kind fails here. The transform is the one the picture will need, kept by the cache.
    const PixelFormat input = pixels == ColourSpace::Grey   ? PixelFormat::Grey8
                              : pixels == ColourSpace::Cmyk ? PixelFormat::Cmyk8
                              : pixels == ColourSpace::Lab  ? PixelFormat::Lab8
                                                            : PixelFormat::Rgb8;
    colour::TransformRequest request = srgbRequest(profile, input);
    request.blackPointCompensation = pixels == ColourSpace::Cmyk;
    return colour::TransformCache::shared().get(request) ? profile : nullptr;
}

QByteArray keptProfile(const QByteArray &bytes, colour::ColourSpace pixels)
{
    return usableProfile(bytes, pixels) ? bytes : QByteArray();
}

QByteArray profileForWriting(const Picture &picture, bool grey)
{
    const colour::ColourSpace file = grey ? colour::ColourSpace::Grey : colour::ColourSpace::Rgb;
    if (colour::declaredColourSpace(picture.iccProfile) != file || !colour::Profile::fromMemory(picture.iccProfile))
        return {};
    return picture.iccProfile;
}

} // namespace imaging
