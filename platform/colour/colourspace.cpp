/*
 * Turns a LOGCOLORSPACEW record into a heap object that pairs a profile with an ICC rendering
 * intent, and gives out its address as the handle. CreateColorSpaceW checks the record, then
 * either opens the named file through the colour directory or builds an RGB profile from the
 * primaries and gammas, saves it to bytes and opens those like any other profile. The caller ends
 * the handle with DeleteColorSpace.
 */
#include "platform/colour/colourspace.h"

#include "platform/colour/colourdirectory.h"
#include "platform/com/hresult.h"
#include "platform/com/lasterror.h"

#include <lcms2.h>

#include <QByteArray>

#include <algorithm>

// Holds a share of the profile, so a caller that took it from ColourSpaceProfile can go on using
// it after the handle is deleted.
struct ColourSpaceObject {
    std::shared_ptr<const colour::Profile> profile;
    int intent;
};

namespace {

// 1.0 is stored as 0x40000000, so 0x20000000 becomes 0.5.
constexpr double kFixed2Dot30 = 1073741824.0; // 2^30
constexpr double kFixed16Dot16 = 65536.0;

// The system intents are not the ICC numbers: 4 becomes 0 and 1 becomes 2. A combination such as 3
// is refused, and intent then keeps its value.
bool intentOf(LONG systemIntent, int &intent)
{
    switch (systemIntent) {
    case LCS_GM_IMAGES:
        intent = colour::kPerceptual;
        return true;
    case LCS_GM_GRAPHICS:
        intent = colour::kRelativeColorimetric;
        return true;
    case LCS_GM_BUSINESS:
        intent = colour::kSaturation;
        return true;
    case LCS_GM_ABS_COLORIMETRIC:
        intent = colour::kAbsoluteColorimetric;
        return true;
    default:
        return false;
    }
}

cmsCIEXYZ columnOf(const CIEXYZ &fixed)
{
    return {fixed.ciexyzX / kFixed2Dot30, fixed.ciexyzY / kFixed2Dot30, fixed.ciexyzZ / kFixed2Dot30};
}

// The bytes of a v4 matrix-shaper RGB profile (its parametric curves keep the gamma exactly) with a D50 white; empty
// when lcms2 cannot make them.
QByteArray matrixShaperBytes(const LOGCOLORSPACEW &record)
{
    const auto context = static_cast<cmsContext>(colour::lcmsContext());
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(context);
    if (!profile)
        return {};
    // From version 4 on lcms2 can store a pure gamma as a parametric curve; under a version 2
    // header it would use the older curve type.
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigDisplayClass);
    cmsSetColorSpace(profile, cmsSigRgbData);
    cmsSetPCS(profile, cmsSigXYZData);
    cmsSetHeaderRenderingIntent(profile, INTENT_PERCEPTUAL);

    // No chromatic adaptation happens here, so the primaries must already be relative to the D50
    // white written below.
    const cmsCIEXYZ red = columnOf(record.lcsEndpoints.ciexyzRed);
    const cmsCIEXYZ green = columnOf(record.lcsEndpoints.ciexyzGreen);
    const cmsCIEXYZ blue = columnOf(record.lcsEndpoints.ciexyzBlue);
    // In 16.16 a gamma of 2.2 arrives as 144179, and 144179 / 65536 is about 2.2 again.
    const DWORD gammas[3] = {record.lcsGammaRed, record.lcsGammaGreen, record.lcsGammaBlue};
    cmsToneCurve *curves[3] = {};
    for (int i = 0; i < 3; ++i)
        curves[i] = cmsBuildGamma(context, gammas[i] / kFixed16Dot16);
    cmsMLU *description = cmsMLUalloc(context, 1);

    // The null checks lead the chain, and the first failure skips the remaining tags and the save.
    // cmsWriteTag copies what it is given, so the curves and the description are freed below
    // either way.
    bool written =
        curves[0] && curves[1] && curves[2] && description &&
        cmsMLUsetASCII(description, "en", "US", "Calibrated RGB") &&
        cmsWriteTag(profile, cmsSigProfileDescriptionTag, description) &&
        cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ()) &&
        cmsWriteTag(profile, cmsSigRedColorantTag, &red) && cmsWriteTag(profile, cmsSigGreenColorantTag, &green) &&
        cmsWriteTag(profile, cmsSigBlueColorantTag, &blue) && cmsWriteTag(profile, cmsSigRedTRCTag, curves[0]) &&
        cmsWriteTag(profile, cmsSigGreenTRCTag, curves[1]) && cmsWriteTag(profile, cmsSigBlueTRCTag, curves[2]);
    QByteArray bytes;
    cmsUInt32Number size = 0;
    if (written && cmsSaveProfileToMem(profile, nullptr, &size)) {
        bytes.resize(int(size));
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    for (cmsToneCurve *curve : curves)
        if (curve)
            cmsFreeToneCurve(curve);
    if (description)
        cmsMLUfree(description);
    cmsCloseProfile(profile);
    return bytes;
}

} // namespace

HCOLORSPACE CreateColorSpaceW(const LOGCOLORSPACEW *record)
{
    int intent = colour::kPerceptual;
    // The pointer is tested before any field is read; intentOf comes last and fills intent as it
    // checks.
    if (!record || record->lcsSignature != LCS_SIGNATURE || record->lcsVersion != LCS_VERSION ||
        record->lcsSize != sizeof(LOGCOLORSPACEW) || record->lcsCSType != LCS_CALIBRATED_RGB ||
        !intentOf(record->lcsIntent, intent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<const colour::Profile> profile;
    // The name must end inside its field.
    const WCHAR *nameEnd = std::find(record->lcsFilename, record->lcsFilename + MAX_PATH, u'\0');
    // The end position means that no NUL was found, so the longest name accepted has 259
    // characters.
    if (nameEnd == record->lcsFilename + MAX_PATH) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // With a file name the primaries and gammas are not used, and OpenColourDirectoryProfile sets
    // the last error when it fails.
    if (nameEnd != record->lcsFilename) {
        profile =
            OpenColourDirectoryProfile(QString::fromUtf16(record->lcsFilename, int(nameEnd - record->lcsFilename)));
        if (!profile)
            return nullptr;
    } else {
        const QByteArray bytes = matrixShaperBytes(*record);
        profile = bytes.isEmpty() ? nullptr : colour::Profile::fromMemory(bytes);
        if (!profile) {
            SetLastError(ERROR_INVALID_PROFILE);
            return nullptr;
        }
    }
    return new ColourSpaceObject{std::move(profile), intent};
}

BOOL DeleteColorSpace(HCOLORSPACE space)
{
    if (!space)
        return false;
    // Only this handle's share of the profile goes. The handle must come from CreateColorSpaceW
    // and must not be used again.
    delete space;
    return true;
}

std::shared_ptr<const colour::Profile> ColourSpaceProfile(HCOLORSPACE space)
{
    return space ? space->profile : nullptr;
}

int ColourSpaceIntent(HCOLORSPACE space)
{
    return space ? space->intent : colour::kPerceptual;
}
