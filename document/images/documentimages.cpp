// CTheDocument, part: the image operations that combine several storage operations.
#include "document/document.h"
#include "document/images/chromakeyhistory.h"

#include "document/documentstrings.h"
#include "document/subjects/fieldtext.h"
#include "document/importexport/importplacement.h"
#include "document/subjects/objectinfosource.h"
#include "foundation/graphics/bitmapobject.h"
#include "foundation/files/editimage.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/bitmapstream.h"
#include "imaging/include/hvz/imaging.h"
#include "model/details/detailstext.h"
#include "model/images/newimagesettings.h"
#include "platform/com/comerror.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/strings.h"
#include "platform/ui/window/winapp.h"

#include <algorithm>

namespace {

// The image group that adding, replacing and the searches by number and file name work on here.
constexpr int kGroupImages = -1;
constexpr DWORD kImageObject = 6;

CTheDocument::ImagesExportDialog &imagesExportDialog()
{
    // A local static is made at the first call, so a dialog can be registered during static
    // initialisation whatever the order of the files. It is empty until then.
    static CTheDocument::ImagesExportDialog installed;
    return installed;
}

// A copy of the picture that carries the mask; null when the new picture cannot be asked for
// IBitmapFileStream. The component's failures raise their COM errors.
IBitmapPtr maskedCopy(IBitmap *picture, IBitmap *mask)
{
    const IBitmapPtr copy = CreateBitmapObject();
    if (!copy)
        RaiseComError(E_NOINTERFACE);
    ComPtr<IBitmapFileStream> fileStream;
    if (FAILED(copy.query(fileStream)) || !fileStream)
        return nullptr;
    ComCheck(copy->CopyFrom(picture));
    // The mask goes on the copy, so the caller's picture is left as it was handed in.
    ComCheck(copy->SetMask(mask));
    return copy;
}

// The label of an image (empty id: of none) with those detail values.
CString imageLabel(CTheDocument &document, const CString &imageId, const CDetailsValues &values)
{
    const DetailLevels &levels = document.GetDetailFieldSet();
    const CString &identifying = levels.imageTags.entries[1].text;
    // `values` counts only here, when no identifying text is set. Otherwise that text is expanded
    // from an info source made for the image id, and the passed values are not used.
    if (identifying.IsEmpty())
        return FormatDetailsText(CString(u"@<>[, ]"), levels.imageFields, values);
    const std::unique_ptr<CInfoSource> source = MakeObjectInfoSource(document, CObjectID(kImageObject, imageId));
    return ExpandFieldText(*source, identifying);
}

} // namespace

CTheDocument::ImagesExportDialog CTheDocument::RegisterImagesExportDialog(ImagesExportDialog dialog)
{
    // The dialog installed before is handed back, so a caller can restore it later. Registering an
    // empty one makes OnExportImages do nothing.
    return std::exchange(imagesExportDialog(), std::move(dialog));
}

void CTheDocument::OnExportImages()
{
    RunCommand([this] {
        if (const ImagesExportDialog &dialog = imagesExportDialog())
            dialog(ui::AfxGetMainWnd(), *this);
    });
}

CString CTheDocument::AddImageFromPicture(int number, IBitmap *picture, const CString &imageFile, IBitmap *mask,
                                          const CString &maskFile, UINT32 flags, const ImageAdjustments &adjustments)
{
    const CString id = placeImageFromPicture(number, picture, imageFile, mask, maskFile, flags, adjustments);
    // An empty id means nothing was placed, so there is no image to set up.
    if (!id.IsEmpty())
        applyNewImageSettings(id);
    return id;
}

void CTheDocument::applyNewImageSettings(const CString &imageId)
{
    // Only what differs from an image's defaults is set, through the store (never the chroma-key
    // history, which records the user's edits).
    CTheDocumentImpl &impl = store();
    const NewImageSettings &settings = GetNewImageSettings();
    const CImageCropScale plain;
    const CImageCropScale &crop = settings.CropScale;
    if (crop.x != plain.x || crop.y != plain.y || crop.scale != plain.scale)
        impl.SetImageCropScale(imageId, crop);
    if (settings.Correction != ColourCorrection())
        impl.SetImageColourCorrection(imageId, settings.Correction);
    // SameChromaKey ignores what the method does not use: under a profile key, a different key
    // colour alone causes no write.
    if (!SameChromaKey(settings.ChromaKey, ChromaKeyParameters()))
        impl.SetImageChromaKey(imageId, settings.ChromaKey);
}

CString CTheDocument::placeImageFromPicture(int number, IBitmap *picture, const CString &imageFile, IBitmap *mask,
                                            const CString &maskFile, UINT32 flags, const ImageAdjustments &adjustments)
{
    CTheDocumentImpl &impl = store();
    const bool keepsNumbers = impl.KeepsImageNumbers(kGroupImages);
    // A store that keeps numbers needs a positive one, and refuses before a masked copy is made.
    // Other stores ignore `number`.
    if (keepsNumbers && number <= 0)
        return CString();
    ImageSource source(picture);
    if (mask) {
        source.picture = maskedCopy(picture, mask);
        if (!source.picture)
            return CString();
    }
    source.imageFile = imageFile;
    source.maskFile = maskFile;
    // The number alone fixes the place; the import placement is neither read nor advanced.
    if (keepsNumbers)
        return impl.StoreImageAt(kGroupImages, number, source, flags, adjustments);

    ImportPlacement &placement = GetImportPlacement();
    // A reference, so the changes below stay in the document's placement and the next picture of
    // the import continues from there.
    int &position = placement.ImportInsertIndex;
    const bool reverse = placement.ImportReverseOrder;
    switch (placement.ImportIncomingMode) {
    case ImportPlacement::ToEnd:
        // Inserting at 0 puts each new picture before the earlier ones: A, B, C end up as C, B, A.
        return impl.InsertImage(kGroupImages, reverse ? 0 : -1, source, flags, adjustments);
    case ImportPlacement::Insert: {
        // In reverse order each picture goes before the first image; the index is left for the
        // panel, which still names the image chosen there.
        if (reverse)
            return impl.InsertImage(kGroupImages, 0, source, flags, adjustments);
        const CString id = impl.InsertImage(kGroupImages, position, source, flags, adjustments);
        // Stepping on keeps the incoming order: from index 3, A goes to 3 and B to 4.
        ++position;
        return id;
    }
    case ImportPlacement::Replace: {
        const CString id = impl.UpdateImage(kGroupImages, position, source, flags, adjustments);
        position += reverse ? -1 : 1;
        // Past the last image in the direction of travel, replacing turns into adding. With 5
        // images and index 3, two pictures replace 3 and 4, the index reaches 5, and later
        // pictures are appended. In reverse from 1 they replace 1 and 0, and later ones go before
        // the first image.
        if (reverse ? position < 0 : position >= impl.GetImageCount(kGroupImages)) {
            position = -1;
            placement.ImportIncomingMode = ImportPlacement::ToEnd;
        }
        return id;
    }
    default:
        return CString();
    }
}

void CTheDocument::EditImages(const IdList &imageIds)
{
    CTheDocumentImpl &impl = store();
    CEditImage edit;
    for (const CString &id : imageIds) {
        if (!impl.IsImageKeptAsFile(id)) {
            edit.AddImage(id, impl.GetImageFullPicture(id).get());
            continue;
        }
        const CString file = impl.GetImageFiles(id).image;
        if (file.IsEmpty()) {
            CString message = ui::LoadString(IDS_CANNOT_FIND_IMAGE_FILE);
            message.Replace(u"%1!s!", impl.GetImageFile(id));
            ui::AfxMessageBox(message, MB_OK | MB_ICONWARNING);
            // One missing file gives up the whole edit, including the images already gathered; the
            // store has not been changed yet.
            return;
        }
        edit.AddFile(id, file);
    }
    if (!edit.DoIt(ui::AfxGetMainWnd()))
        return;
    for (const CString &id : imageIds) {
        // An image with nothing to reload keeps its picture and gets no retouch added.
        if (const IBitmapPtr edited = edit.Reload(id)) {
            impl.ReplaceImagePicture(id, edited.get());
            impl.AddImageRetouch(id);
        }
    }
}

bool CTheDocument::CanEditImages()
{
    return CEditImage::CanEdit();
}

IBitmapPtr CTheDocument::GetImageBackgroundImage(const CString &imageId)
{
    CTheDocumentImpl &impl = store();
    // The switch and the chosen background are separate: the answer is null when it is off, even
    // with a background chosen, and when it is on with none chosen.
    if (!impl.IsImageBackgroundOn(imageId))
        return nullptr;
    const CString background = impl.GetImageBackground(imageId);
    return background.IsEmpty() ? nullptr : impl.GetBackgroundImage(background, 2);
}

IBitmapPtr CTheDocument::GetImageBackgroundFullImage(const CString &imageId, OnError &retry)
{
    CTheDocumentImpl &impl = store();
    if (!impl.IsImageBackgroundOn(imageId))
        return nullptr;
    const CString background = impl.GetImageBackground(imageId);
    return background.IsEmpty() ? nullptr : GetBackgroundPicture(background, retry);
}

bool CTheDocument::SelectImageByNumber(int number)
{
    CTheDocumentImpl &impl = store();
    if (!impl.ImageNumberExists(number, kGroupImages))
        return false;
    const CString id = impl.FindImageByNumber(number, kGroupImages);
    if (!ImageExists(id))
        return false;
    RaiseEvent(ImageSelectEvent(0, id, EventKeys(), 2));
    return true;
}

int CTheDocument::SelectImagesByFilename(const CString &fileName)
{
    const IdList ids = store().FindImageByFilename(fileName, kGroupImages);
    // One event carries all the matches; with no match none is raised and 0 is returned.
    if (!ids.isEmpty())
        RaiseEvent(ImageSelectEvent(1, CString(), EventKeys(ids.begin(), ids.end()), 2));
    return int(ids.size());
}

CImageCropScale CTheDocument::GetHeightScaledCrop(double top, double bottom,
                                                  const std::vector<std::pair<CString, CString>> &subjectImages,
                                                  const CString &imageId)
{
    CTheDocumentImpl &impl = store();
    const CImageCropScale crop = impl.GetImageCropScale(imageId);
    const CImageMarks marks = impl.GetImageMarks(imageId);
    const double cellSpan = top - bottom;
    if (!marks.head || !marks.feet || cellSpan <= 0)
        return crop;
    int tallest = 0;
    int height = 0;
    for (const auto &[subjectId, subjectImage] : subjectImages) {
        const CString text = impl.GetItemHeight(subjectId);
        if (text.IsEmpty())
            continue;
        const int h = GetHeightFromText(text);
        // Items whose height cannot be read do not count towards the tallest.
        if (h <= 0)
            continue;
        tallest = std::max(tallest, h);
        if (subjectImage == imageId)
            height = h;
    }
    const double markSpan = *marks.head - *marks.feet;
    if (tallest == 0 || markSpan <= 0)
        return crop;
    // The tallest item's head-to-feet span fills the cell span, the others in proportion. With top
    // 0.9, bottom 0.1, head 0.8, feet 0.4 and height 150 against a tallest of 200, the factor is
    // 150 * 0.8 / 200 / 0.4 = 1.5.
    const double factor = height * cellSpan / tallest / markSpan;
    // The y offset brings the scaled feet mark to `bottom`, so the pictures stand on one line: in
    // the same example 0.4 - 0.1 * 1.5 = 0.25. The image's own y and scale are replaced; its x
    // grows with the factor. MakeCropScale may still limit the result.
    return MakeCropScale(crop.x * factor, (0.5 - bottom) - (0.5 - *marks.feet) * factor, factor);
}

bool CTheDocument::IsImageLandscape(const CString &imageId)
{
    const PictureSize size = store().GetImagePictureSize(imageId, false);
    // A square picture does not count as landscape.
    return size.width > size.height;
}

CString CTheDocument::GetImageLabel(const CString &imageId)
{
    return imageLabel(*this, imageId, store().GetImageDetails(imageId));
}

CString CTheDocument::GetBlankImageLabel()
{
    return imageLabel(*this, CString(), CDetailsValues());
}
