/*
 * Answers the renderer's text and picture requests for a page made from one image. Texts go
 * through a chain of sources in which the first to answer wins, from the queue entry over the
 * image and its folder to the document and the layout. During a rendering pass, picture requests
 * come in through GetItemValue, which guards the rendering state and then draws the folder's
 * picture, passes a named field to the text chain's lookups or fills an unnamed hole by its fill
 * property.
 */
#include "packs/packpages/packpageimage.h"

#include "document/document.h"
#include "model/details/detailsnames.h"
#include "packs/layout/pagecodes.h"
#include "packs/layout/pictureanswer.h"
#include "render/infosources/folderinfosource.h"
#include "render/infosources/imageinfosource.h"
#include "render/composition/itemproperties.h"
#include "templates/designs.h"

namespace {

// The folder's picture of a final page is asked as a preview picture: the page is the final output.
constexpr INT32 kHolderFinalMode = 1;
constexpr int16_t kObjectFill = 1;
constexpr int16_t kTemplateFill = 2;

// A missing property reads as 0, so a hole without "fill" matches neither fill constant, and one
// without "no-background" keeps its background.
int16_t shortProperty(const ItemProperties &properties, const char16_t *name)
{
    const Variant *found = FindItemProperty(properties, name);
    if (!found)
        return 0;
    Variant converted;
    converted.changeType(VT_I2, found);
    return converted.iVal;
}

} // namespace

CPackPageImage::CPackPageImage(CTheDocument *document, const CString &key, int variant)
    : CPackPage_(document, key, variant)
{
    // ImageID comes first because both the folder lookup and the record of used images depend on
    // it.
    ImageID = Entry.object.id;
    HomeFolderID = document->GetImageFolder(ImageID);
    AddUsedImage(ImageID);
}

CString CPackPageImage::GetDescription()
{
    CTheDocument &document = *GetDocument();
    const CString name = document.GetImageLabel(ImageID);
    CString head = name + u":";
    // An image that still has the blank label is described by its number, for example "#12", as
    // the label would not tell it apart.
    if (name == document.GetBlankImageLabel())
        head.Format(CString(u"#%d"), document.GetImageNumber(ImageID));
    return DescribeAs(head);
}

void CPackPageImage::FeedIdentity(DigestFeed &feed)
{
    FeedIdentityAs(feed, "packpageimage/", {ImageID, View, BackgroundID});
}

// The order of the sources is the rule for names that several of them know: moving one changes
// which text a field shows.
bool CPackPageImage::GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind)
{
    if (GetEntryValue(object, field, flags, value, kind))
        return true;
    CTheDocument *document = GetDocument();
    if (!document)
        return false;
    if (CImageInfoSource(document, ImageID).GetValue(object, field, flags, value, kind))
        return true;
    if (!HomeFolderID.IsEmpty() &&
        CFolderInfoSource(document, HomeFolderID).GetValue(object, field, flags, value, kind))
        return true;
    // The flag turns true once the details are read, so they are fetched on the first request that
    // gets this far and the same copies serve the later ones.
    if (!Unanswered) {
        DetailFields = *document->GetImageDetailFields();
        DetailValues = document->GetImageDetails(ImageID);
        Unanswered = true;
    }
    // A qualified field ends in this block: it never reaches the detail fields or the combined
    // name below.
    if (object && !object->IsEmpty()) {
        if (document->GetValue(object, field, flags, value, kind))
            return true;
        if (object->CompareNoCase(CString(u"image")) == 0)
            return GetImageValue(field, value, kind);
        if (object->CompareNoCase(CString(u"pack")) == 0)
            return GetLayoutValue(field, value, kind);
        return CPage::GetValue(object, field, flags, value, kind);
    }
    if (document->GetDetailValue(CDetails{DetailFields, DetailValues}, field, flags, value, kind))
        return true;
    if (field.CompareNoCase(CString(u"name")) == 0 && kind == kTextRequest) {
        const CString first = GetFirstName(DetailFields, DetailValues);
        *value =
            Variant(first + (first.IsEmpty() ? CString() : CString(u" ")) + GetLastName(DetailFields, DetailValues))
                .detach();
        return true;
    }
    return document->GetValue(nullptr, field, flags, value, kind) || GetImageValue(field, value, kind) ||
           GetLayoutValue(field, value, kind) || GetFileValue(nullptr, field, flags, value, kind) ||
           CPage::GetValue(nullptr, field, flags, value, kind);
}

bool CPackPageImage::GetItemValue(const ItemProperties *properties, const CString *object, const CString &field,
                                  UINT32 flags, VARIANT *value, int kind)
{
    CTheDocument *document = GetDocument();
    if (!document)
        return false;
    // Outside a rendering pass there is no state to draw into, so even picture requests take the
    // plain lookup.
    if (kind != kPictureRequest || !CurrentImage)
        return GetValue(object, field, flags, value, kind);
    PageImageState &state = *CurrentImage;
    // The scope must stay a named local: it restores the page and the state on every return below,
    // and RenderPlateTemplate relies on that to undo its nesting.
    const PictureRequestScope scope(*this, state);
    const bool qualified = object && !object->IsEmpty();
    if (!qualified && field.CompareNoCase(CString(u"folder")) == 0) {
        const CString imageId = HomeFolderID.IsEmpty() ? CString() : document->GetImageForFolder(HomeFolderID);
        if (imageId.IsEmpty())
            return false;
        const INT32 mode = state.mode == kFinalMode ? kHolderFinalMode : state.mode;
        return AnswerPicture(value, RenderImage({imageId, CString()}, CString(), mode, true));
    }
    if (!field.IsEmpty())
        return GetValue(object, field, flags, value, kPictureRequest);
    return AnswerPicture(value, unnamedHole(state, properties ? *properties : ItemProperties(), flags));
}

ComPtr<IImage> CPackPageImage::unnamedHole(PageImageState &state, const ItemProperties &properties, UINT32 flags)
{
    CString viewName, definition;
    ChooseView(properties, viewName, definition);
    // While a plate is being rendered, its holes show the page image whatever their fill. This
    // comes before the other cases because GetObjectPictureFor could answer with a plate picture
    // instead.
    if (state.plateRendering)
        return GetCachedObjectPicture(state, viewName, true);
    const int16_t fill = shortProperty(properties, u"fill");
    if (fill == kObjectFill)
        return GetCachedObjectPicture(state, viewName, shortProperty(properties, u"no-background") == 0);
    if (fill != kTemplateFill)
        return GetObjectPictureFor(state, viewName);
    // The image's picture serves only to give the template its orientation; without it, or without
    // a template name, the hole stays empty.
    const ComPtr<IImage> sizeSource = GetCachedObjectPicture(state, viewName, true);
    const Variant *item = FindItemProperty(properties, u"item");
    if (!sizeSource || !item)
        return nullptr;
    const CString text = item->toText();
    // Compositions outlive the single request, since the scope does not put them back, so a
    // template named again, in whatever case, is not rendered twice.
    if (const auto found = state.compositions.find(text); found != state.compositions.end())
        return found->second;
    return RenderPlateTemplate(state, text, text, sizeSource, flags);
}
