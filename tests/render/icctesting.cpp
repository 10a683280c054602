/*
 * Builds ICC profiles in memory with lcms2 and writes bytes to disk for the colour tests. Both
 * builders start from an RGB profile, replace its texts through one helper, then save it to a byte
 * array and close the handle. Callers get plain bytes and own no lcms2 object.
 */
#include "tests/render/icctesting.h"

#include <QFile>

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cwchar>
#include <string>

namespace {

void writeText(cmsHPROFILE profile, cmsTagSignature tag, const char16_t *text)
{
    if (!text) {
        cmsWriteTag(profile, tag, nullptr); // lcms2 deletes the tag
        return;
    }
    const std::wstring wide(text, text + std::char_traits<char16_t>::length(text));
    cmsMLU *mlu = cmsMLUalloc(nullptr, 2);
    // The German record goes in first, so a reader that simply takes the first record returns
    // "Deutsch" instead of the wanted text.
    cmsMLUsetWide(mlu, "de", "DE", L"Deutsch");
    cmsMLUsetWide(mlu, "en", "US", wide.c_str());
    cmsWriteTag(profile, tag, mlu);
    cmsMLUfree(mlu);
}

} // namespace

QByteArray MakeV4Profile(const ProfileTexts &texts)
{
    cmsCIExyY white = {0.3127, 0.3290, texts.whiteY};
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    cmsToneCurve *gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve *curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    // The profile holds its own copies of the curve, so the one that all three channels share is
    // freed once.
    cmsFreeToneCurve(gamma);
    cmsSetProfileVersion(profile, 4.3);
    writeText(profile, cmsSigProfileDescriptionTag, texts.description);
    writeText(profile, cmsSigDeviceMfgDescTag, texts.manufacturer);
    writeText(profile, cmsSigDeviceModelDescTag, texts.model);
    writeText(profile, cmsSigCopyrightTag, texts.copyright);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(int(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed open ends only this function; the calling test runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray MakeClassedProfile(uint32_t deviceClass, uint32_t colourSpace, const char16_t *description,
                              const char16_t *copyright)
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    // Only these header fields change. The colour tags stay those of sRGB, so a profile marked
    // 'CMYK' suits sorting by header, not conversion.
    cmsSetDeviceClass(profile, cmsProfileClassSignature(deviceClass));
    cmsSetColorSpace(profile, cmsColorSpaceSignature(colourSpace));
    writeText(profile, cmsSigProfileDescriptionTag, description);
    writeText(profile, cmsSigCopyrightTag, copyright);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(int(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}
