/*
 * Builds an export name in layers: the part chosen by the settings, then prefix and suffix, then
 * the extension. ExportRunNames settles clashes within a run, but Unique only looks names up: the
 * caller has to Add each name before asking for the next, or equal stems get equal names.
 */
#include "images/export/exportnames.h"

#include "document/document.h"
#include "document/subjects/fieldtext.h"
#include "foundation/text/pathtexts.h"
#include "images/exportsettings.h"
#include "render/infosources/imageinfosource.h"

namespace {

constexpr int kFirstRepeat = 2; // the second file of a name is "_2"

} // namespace

CString ExportNamePart(CTheDocument &document, const ImagesExportSettings &settings, const CString &imageId)
{
    constexpr int type = ImagesExportSettings::ImageType;
    const int number = document.GetImageNumber(imageId);
    switch (settings.GetFileNameChoice(type)) {
    case ImagesExportSettings::OriginalName:
        if (document.IsImageKeptAsFile(imageId))
            return GetFileTitle(document.GetImageFile(imageId));
        return CString(QString("[%1]").arg(number));
    case ImagesExportSettings::TextTemplate: {
        CImageInfoSource source(&document, imageId);
        return MakeValidFileName(ExpandFieldText(source, settings.GetFilenameText(type)));
    }
    default:
        // The precision pads with zeros but never cuts: at width 3, image 7 gives "007" and image
        // 1234 stays "1234".
        return CString(QString::asprintf("%.*d", settings.FilenameWidth, number));
    }
}

CString ExportFileStem(CTheDocument &document, const ImagesExportSettings &settings, const CString &imageId)
{
    constexpr int type = ImagesExportSettings::ImageType;
    return settings.GetFilenamePre(type) + ExportNamePart(document, settings, imageId) + settings.GetFilenamePost(type);
}

CString ExportFileName(CTheDocument &document, const ImagesExportSettings &settings, const CString &imageId)
{
    const CString stem = ExportFileStem(document, settings, imageId);
    return settings.FilenameExt.IsEmpty() ? stem : stem + u"." + settings.FilenameExt;
}

CString ExportRunNames::Unique(const CString &stem, const CString &extension) const
{
    const auto named = [&](const CString &base) { return extension.IsEmpty() ? base : base + u"." + extension; };
    CString name = named(stem);
    // Each try starts again from the plain stem, so suffixes don't pile up: with "a.jpg" and
    // "a_2.jpg" recorded, "a" becomes "a_3.jpg".
    for (int repeat = kFirstRepeat; m_names.count(name.qstring()); ++repeat)
        name = named(stem + CString(QString("_%1").arg(repeat)));
    return name;
}

CString ExportRunNames::Unique(const CString &fileName) const
{
    const int dot = fileName.ReverseFind(u'.');
    // Without a dot (-1) or with only a leading one (0), the whole name is the stem: a repeated
    // ".cfg" becomes ".cfg_2".
    if (dot <= 0)
        return Unique(fileName, CString());
    return Unique(fileName.Left(dot), fileName.Mid(dot + 1));
}
