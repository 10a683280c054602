/*
 * Builds the picture of a page that sets a job image, or a pack plate, into a pack layout, and
 * answers the text fields its templates ask for. The constructor resolves the queue entry into
 * layout, plate and a possible problem text, which later calls read. GetComposition keeps one
 * state for a mode; BuildPageImage chooses orientation from plate or image, fills the plate, then
 * the page, with CurrentImage pointing at the state in work. Field lookups return false for "not
 * answered here". Collecting used images may run a separate fill that gathers ids without
 * producing a page.
 */
#include "packs/packpages/packpagebase.h"
#include "document/orders/preordertexts.h"

#include "controls/options/options.h"
#include "document/document.h"
#include "foundation/text/pathtexts.h"
#include "packs/layout/outputmark.h"
#include "packs/packpages/packpagefields.h"
#include "packs/layout/packslayout.h"
#include "packs/packsstrings.h"
#include "packs/layout/packsplate.h"
#include "packs/layout/pagecodes.h"
#include "platform/com/comerror.h"
#include "platform/com/variant.h"
#include "document/subjects/fieldtext.h"
#include "render/composition/compositionfill.h"
#include "render/infosources/imageinfosource.h"
#include "render/infosources/orderinfosource.h"
#include "render/infosources/orderiteminfosource.h"
#include "templates/designs.h"

#include <initializer_list>
#include <string_view>

namespace {

// Final pictures of job images are asked as preview pictures: the page itself is the final output.
constexpr INT32 kObjectFinalMode = 1;
// Fill flags of the passes: the plate as designed, the page with holders turned to their pictures,
// the ids-only pass without the page areas. The page's layout picture is its own copy (the layouts
// hand out a fresh load or a clone), so its parts are filled where they are.
constexpr INT32 kPlatePass = 0;
constexpr INT32 kPagePass = kFillFitOrientation | kFillOwnCopy;
constexpr INT32 kIdsOnlyPass = kFillSkipPageAreas;
// Child pages whose images a pack page collects.
const std::set<INT32> kPackPageTypes{1};
// The field name was written with a leading "?".
constexpr UINT32 kQuestionFlag = 0x02;
constexpr LONG kOwnerNone = 0;
// With this type the owner's id is a customer key and has to be looked up first; with
// kOwnerCustomer the id is passed to GetCustomer as it is.
constexpr LONG kOwnerCustomerKey = 3;
constexpr LONG kOwnerCustomer = 7;
// The size a template takes its orientation from when the page has no picture: 1 x 1 abstract units.
constexpr int kAbstractUnits = 1;
const CString kOrderSetSeparator(" / ");

// Returns true so that a lookup can end with it. The detached variant belongs to the caller
// afterwards; the plain assignment does not release what *value held before, so it should come in
// empty.
bool answer(VARIANT *value, const CString &text)
{
    *value = Variant(text).detach();
    return true;
}

// Compares whole names without regard to case: "ProductCode" matches "productcode", "product" does
// not.
bool isOneOf(const CString &name, std::initializer_list<const char *> names)
{
    for (const char *candidate : names)
        if (name.CompareNoCase(CString(candidate)) == 0)
            return true;
    return false;
}

// Strictly wider than high, so a square picture of 300 x 300 counts as upright. The picture must
// not be null.
bool isWide(IImage *picture)
{
    PageSize size;
    ComCheck(picture->GetSize(&size));
    return size.width > size.height;
}

// The plate's own pass: the state counts as nested while it runs, also when it raises.
class PlatePass {
public:
    explicit PlatePass(PageImageState &state) : m_state(state) { m_state.plateRendering = true; }
    // Clears the flag instead of restoring an earlier value, so this guard suits the outermost
    // plate pass; nested requests use PictureRequestScope.
    ~PlatePass() { m_state.plateRendering = false; }
    PlatePass(const PlatePass &) = delete;
    PlatePass &operator=(const PlatePass &) = delete;

private:
    PageImageState &m_state;
};

// Null items give a null picture, so callers need one check for both a missing template and a
// missing picture.
ComPtr<IImage> asImage(const ComPtr<IImageItems> &items)
{
    ComPtr<IImage> picture;
    if (items)
        items.query(picture);
    return picture;
}

} // namespace

// The document must not be null. Unknown layout or plate keys do not raise here: the matching
// entry stays at its default and CheckLayouts puts the reason into ProblemText, which later stops
// the page from being built.
CPackPage_::CPackPage_(CTheDocument *document, const CString &key, int variant)
    : CPage(document), LayoutVariant(variant)
{
    Entry = document->GetQueueEntry(key);
    Owner = Entry.owner;
    CPacks &packs = GetPacks();
    LayoutKey = Entry.layout;
    if (packs.HasLayout({-1, LayoutKey}))
        LayoutEntry = packs.GetEntry({-1, LayoutKey});
    ItemKey = Entry.item;
    if (packs.HasPlate({-1, ItemKey}))
        PlateEntry = packs.GetPlate({-1, ItemKey});
    // A layout that lacks the wanted variant is produced as variant 0. This happens before
    // anything is measured or fed into the identity, so later code sees the variant really used.
    if (!HasLayoutKind(packs, LayoutKey, LayoutVariant))
        LayoutVariant = 0;
    LayoutProductCode = LayoutEntry.key;
    LayoutProductKey = LayoutEntry.designKey;
    ProblemText = CheckLayouts(*document, LayoutKey, ItemKey);
}

CPackPage_::~CPackPage_() = default;

// Empty text means no problem. The layout is checked first and one problem is reported at most. An
// empty item key is fine, because a page may have no plate, while an empty layout key is a
// problem.
CString CPackPage_::CheckLayouts(CTheDocument &document, const CString &layoutKey, const CString &itemKey)
{
    CString problem;
    // A page without a layout cannot be produced either; it reads as an unknown layout of that key.
    if (layoutKey.IsEmpty() || !document.HasPackLayout(layoutKey))
        problem.Format(CString("%s page: %s"), PacksString(IDS_UNKNOWN_LAYOUT), layoutKey);
    else if (!itemKey.IsEmpty() && !document.HasPackPlate(itemKey))
        problem.Format(CString("%s item: %s"), PacksString(IDS_UNKNOWN_LAYOUT), itemKey);
    return problem;
}

CPacks &CPackPage_::GetPacks()
{
    return GetDocument()->GetPacks();
}

CString CPackPage_::GetObjectNumber()
{
    // Without a document the number is 0, so the text is "0" and not empty.
    const int number = GetDocument() ? GetDocument()->GetImageNumber(ImageID) : 0;
    return CString(QString::number(number));
}

CString CPackPage_::GetObjectTag()
{
    return GetDocument() ? GetDocument()->GetImageFileName(ImageID, false) : CString();
}

CString CPackPage_::GetColorCorrections()
{
    return GetDocument() ? FormatCorrectionsText(GetDocument()->GetImageColourCorrection(ImageID)) : CString();
}

// ---- Orientation, pictures and the page picture ----

bool CPackPage_::IsHorizontal(INT32 mode, ComPtr<IImage> &platePicture, ComPtr<IImage> &objectPicture)
{
    // Both pictures are in-out: whatever has to be made for the decision is handed back, so the
    // caller can use it instead of rendering again. A layout without orientation answers first and
    // costs no rendering.
    if (!IsLayoutOriented(GetPacks(), LayoutEntry.key, LayoutVariant))
        return false;
    if (!platePicture)
        platePicture = GetPlatePicture(mode, objectPicture);
    // The plate outranks the image: a 600 x 400 plate makes the page horizontal even when the
    // image on it is upright.
    if (platePicture)
        return isWide(platePicture.get());
    if (!objectPicture)
        objectPicture = GetObjectPicture(mode, CString(), true);
    return objectPicture && isWide(objectPicture.get());
}

ComPtr<IImage> CPackPage_::GetPlatePicture(INT32 mode, ComPtr<IImage> &objectPicture)
{
    if (PlateEntry.IsEmpty())
        return nullptr;
    bool horizontal = false;
    // The image is rendered here just for its proportions, and only for a plate that has
    // orientations. It goes back through objectPicture, where IsHorizontal and BuildPageImage pick
    // it up.
    if (IsPlateOriented(GetPacks(), PlateEntry.key)) {
        if (!objectPicture)
            objectPicture = GetObjectPicture(mode, CString(), true);
        horizontal = objectPicture && isWide(objectPicture.get());
    }
    return GetPlateImage(GetPacks(), PlateEntry.key, horizontal, mode == kFinalMode);
}

hvzImage::THvzSize CPackPage_::GetPageSize()
{
    hvzImage::THvzSize result;
    result.units = kInches;
    // A page with a problem reports the default size, though still in inches.
    if (!ProblemText.IsEmpty())
        return result;
    ComPtr<IImage> plate, object;
    // Uses the same orientation rule as BuildPageImage, so size and picture agree. For an oriented
    // layout, asking for the size can therefore render the plate or the image.
    const bool horizontal = IsHorizontal(0, plate, object);
    PackSize size;
    if (LayoutVariant == kPreviewVariant)
        GetPreviewLayoutSize(GetPacks(), LayoutEntry.key, horizontal, size);
    else if (LayoutVariant == kCustomerVariant)
        GetCustomerLayoutSize(GetPacks(), LayoutEntry.key, horizontal, size);
    else
        GetLayoutSize(GetPacks(), LayoutEntry.key, horizontal, size);
    result.w = double(size.width);
    result.h = double(size.height);
    return result;
}

ComPtr<IImage> CPackPage_::LayoutPicture(bool horizontal, bool load)
{
    // The choice of variant has to match the one in GetPageSize; otherwise a page would be
    // measured by one template and drawn with another.
    if (LayoutVariant == kPreviewVariant)
        return GetPreviewLayoutImage(GetPacks(), LayoutEntry.key, horizontal, load);
    if (LayoutVariant == kCustomerVariant)
        return GetCustomerLayoutImage(GetPacks(), LayoutEntry.key, horizontal, load);
    return GetLayoutImage(GetPacks(), LayoutEntry.key, horizontal, load);
}

ComPtr<IImage> CPackPage_::GetComposition(INT32 mode)
{
    // The states are held by pointer, so CurrentImage stays valid when a further mode adds an
    // entry to the map.
    std::unique_ptr<PageImageState> &state = m_pageImages[mode];
    if (!state) {
        state = std::make_unique<PageImageState>();
        state->mode = mode;
    }
    return BuildPageImage(*state);
}

ComPtr<IImage> CPackPage_::BuildPageImage(PageImageState &state)
{
    // A failure is remembered for its mode: later requests return null at once without trying the
    // layout again.
    if (!ProblemText.IsEmpty() || state.failed)
        return nullptr;
    if (state.pagePicture)
        return state.pagePicture;
    // Answers a pass cut short by an error gave hold that pass's plate picture.
    state.holeAnswers.clear();
    ComPtr<IImage> objectPicture;
    // The plate comes before the orientation because IsHorizontal takes both pictures as given and
    // makes only what is missing.
    state.platePicture = GetPlatePicture(state.mode, objectPicture);
    const bool horizontal = IsHorizontal(state.mode, state.platePicture, objectPicture);
    // Kept only when made: an entry is a picture asked for, which the holes then reuse.
    if (objectPicture)
        state.objectPicturesWithBackground[CString()] = objectPicture;
    // Kept only once filled: a pass that raises leaves nothing half filled for the next request.
    const ComPtr<IImage> picture = LayoutPicture(horizontal, state.mode == kFinalMode);
    // A missing layout picture marks the state as failed. An error raised on the way does not, so
    // the next request starts over.
    if (!picture) {
        state.failed = true;
        return nullptr;
    }
    // Has to be set before the fills, which receive this page as their source and find the state
    // they work on through this pointer.
    CurrentImage = &state;
    // The plate is filled before the page because GetObjectPictureFor hands out the plate picture
    // in place of the image; in the other order the page would receive an unfilled plate.
    if (state.platePicture) {
        const PlatePass pass(state);
        RenderComposition(state.platePicture.get(), this, state.mode != 0, kPlatePass);
    }
    RenderComposition(picture.get(), this, state.mode != 0, kPagePass);
    // Stamps the page's digest on the finished picture, if the picture supports an identity.
    const PageDigest identity = GetDigest();
    ComPtr<IImageIdentity> identified;
    picture.query(identified);
    if (identified)
        ComCheck(identified->SetIdentity(identity.data()));
    // Stored last, so that a raise in either fill or in stamping leaves no picture to be returned
    // as finished.
    state.pagePicture = picture;
    return picture;
}

ComPtr<IImage> CPackPage_::GetCachedObjectPicture(PageImageState &state, const CString &viewName, bool withBackground)
{
    // Two levels of cache. The first is keyed by the view name as asked; the second by image,
    // effective view and background. With View "A", a request for "" renders and stores under "A";
    // a later request for "A" misses the first level but finds that picture in the second. The
    // first level does not record the image, so it holds only while ImageID stays the same.
    PageImageState::Pictures &pictures =
        withBackground ? state.objectPicturesWithBackground : state.objectPicturesWithoutBackground;
    const auto found = pictures.find(viewName);
    if (found != pictures.end())
        return found->second;
    const auto key = std::make_tuple(ImageID, viewName.IsEmpty() ? View : viewName, withBackground);
    auto built = state.builtObjectPictures.find(key);
    // A null result is stored too, so an image that gives no picture is not rendered again for
    // this state.
    if (built == state.builtObjectPictures.end())
        built = state.builtObjectPictures.emplace(key, GetObjectPicture(state.mode, viewName, withBackground)).first;
    pictures[viewName] = built->second;
    return built->second;
}

ComPtr<IImage> CPackPage_::GetObjectPictureFor(PageImageState &state, const CString &viewName)
{
    // A page with a plate shows the plate where the image would go; the view name then has no
    // effect.
    if (state.platePicture)
        return state.platePicture;
    return GetCachedObjectPicture(state, viewName, true);
}

ComPtr<IImage> CPackPage_::GetObjectPicture(INT32 mode, const CString &viewName, bool withBackground)
{
    // An empty name means the page's own view. A name without a definition is no error: the image
    // is rendered with an empty view definition.
    const CString name = viewName.IsEmpty() ? View : viewName;
    CString definition;
    if (!name.IsEmpty()) {
        const ImageViewSets views = GetDocument()->GetImageViewSets();
        const auto found = views.find(name);
        if (found != views.end())
            definition = found->second;
    }
    return RenderObjectImage(mode, ImageID, definition, withBackground ? BackgroundID : CString());
}

ComPtr<IImage> CPackPage_::RenderObjectImage(INT32 mode, const CString &imageId, const CString &viewDefinition,
                                             const CString &backgroundId)
{
    ComPtr<IImage> picture =
        RenderImage({imageId, viewDefinition}, backgroundId, mode == kFinalMode ? kObjectFinalMode : mode, true);
    // Noted even when no picture came back, because the page still refers to the image.
    AddUsedImage(imageId);
    if (picture && mode == kFinalMode) {
        Variant mark;
        mark.vt = VT_I2;
        mark.iVal = 1;
        ComCheck(picture->SetProperty(kOutputMarkProperty, &mark));
    }
    // With this option on, a missing picture raises E_POINTER; with it off, null is returned and
    // callers have to cope with it.
    if (GetOptions().CorrectTemplateHolePlacement) {
        if (!picture)
            RaiseComError(E_POINTER);
        ComCheck(picture->CorrectPlacement(0));
    }
    return picture;
}

// ---- Child pages ----

bool CPackPage_::NeedsPreparation()
{
    // The page has no preparation of its own. This and the following methods speak for the child
    // pages and pass over those that need none.
    for (const std::shared_ptr<CPage> &child : GetChildPages())
        if (child->NeedsPreparation())
            return true;
    return false;
}

void CPackPage_::StartPreparation()
{
    for (const std::shared_ptr<CPage> &child : GetChildPages())
        if (child->NeedsPreparation())
            child->StartPreparation();
}

bool CPackPage_::HasPendingFill()
{
    for (const std::shared_ptr<CPage> &child : GetChildPages())
        if (child->NeedsPreparation() && child->HasPendingFill())
            return true;
    return false;
}

bool CPackPage_::IsPrepared()
{
    // Without a child that needs preparation the answer is true.
    for (const std::shared_ptr<CPage> &child : GetChildPages())
        if (child->NeedsPreparation() && !child->IsPrepared())
            return false;
    return true;
}

bool CPackPage_::FillStep(INT32 *progress)
{
    // Advances one child by one step per call; NextChild remembers the place between calls, so the
    // children must keep their order meanwhile.
    const std::vector<std::shared_ptr<CPage>> children = GetChildPages();
    while (NextChild < children.size() && !children[NextChild]->NeedsPreparation())
        ++NextChild;
    if (NextChild >= children.size())
        return false;
    // A child that reports its end still makes this call return true; false comes with the next
    // call that finds no child left. If the first child answers true then false and the second
    // false, the calls return true, true, true, false.
    if (!children[NextChild]->FillStep(progress))
        ++NextChild;
    return true;
}

void CPackPage_::FinishPreparation()
{
    for (const std::shared_ptr<CPage> &child : GetChildPages())
        if (child->NeedsPreparation())
            child->FinishPreparation();
}

CCutMarks CPackPage_::GetCutMarks()
{
    return MergeCutMarks(GetLayoutCutMarks(GetPacks(), LayoutEntry.key), GetChildCutMarks());
}

// ---- Images of the page ----

void CPackPage_::CollectUsedImages(ImageKeySet &images, VisitedPages &visited)
{
    // Compares the full identity bytes, not the digest. They may contain zero bytes, hence the
    // view with an explicit size. Pages with equal identity are collected once.
    DigestFeed feed;
    FeedIdentity(feed);
    const std::string_view identity(reinterpret_cast<const char *>(feed.Data()), feed.Size());
    const auto seen = visited.identities.lower_bound(identity);
    if (seen != visited.identities.end() && *seen == identity)
        return;
    // Marked before the children are visited, so a page met again below itself ends the descent.
    visited.identities.emplace_hint(seen, identity);
    // The type set must equal {1} exactly; a child that has type 1 among others is passed over.
    for (const std::shared_ptr<CPage> &child : GetChildPages())
        if (child->GetPageTypes() == kPackPageTypes)
            child->CollectUsedImages(images, visited);
    // The page's own image counts even when the layout is unknown; the templates are examined only
    // without a problem.
    images.insert(ImageID);
    if (ProblemText.IsEmpty()) {
        if (!GetDesigns())
            RaiseComError(E_POINTER);
        if (!layoutImagesNoted())
            noteLayoutImages();
    }
    // Read after the ids-only pass, so that images noted during that pass are included.
    const ImageKeySet used = GetInfoSourceImages();
    images.insert(used.begin(), used.end());
}

bool CPackPage_::layoutImagesNoted()
{
    // True when a finished display picture has already filled everything noteLayoutImages would
    // fill. That requires the main variant, a single orientation and no preview or customer
    // version. If a preview version exists, the answer is false even after display, since that
    // template was not filled.
    const auto display = m_pageImages.find(kDisplayMode);
    if (display == m_pageImages.end() || !display->second->pagePicture || LayoutVariant != kMainVariant)
        return false;
    CTemplateSet &layouts = GetDesigns()->GetPackLayouts();
    return !IsLayoutOriented(GetPacks(), LayoutEntry.key, kMainVariant) && !layouts.HasPreviewVersion(LayoutEntry.key) &&
           !layouts.HasCustomerVersion(LayoutEntry.key);
}

void CPackPage_::noteLayoutImages()
{
    CDesigns &designs = *GetDesigns();
    // Takes the orientation from the document's data, which avoids rendering the image. A plate,
    // fetched here just to be measured, overrides it below.
    const bool horizontal = !ImageID.IsEmpty() && GetDocument()->IsImageLandscape(ImageID);
    ComPtr<IImage> plate;
    if (!PlateEntry.key.IsEmpty())
        plate = asImage(designs.GetPackPlates(false).GetOrientedImage(PlateEntry.key, horizontal, false));
    // Gathers every version the layout has, whatever LayoutVariant is: with preview and customer
    // versions there are three pictures to go through, so the images of all variants are found.
    std::vector<ComPtr<IImage>> pictures;
    if (!LayoutEntry.key.IsEmpty()) {
        const bool oriented = plate ? isWide(plate.get()) : horizontal;
        CTemplateSet &layouts = designs.GetPackLayouts();
        if (layouts.HasPreviewVersion(LayoutEntry.key))
            pictures.push_back(asImage(layouts.GetPreviewImage(LayoutEntry.key, oriented, false)));
        if (layouts.HasCustomerVersion(LayoutEntry.key))
            pictures.push_back(asImage(layouts.GetCustomerImage(LayoutEntry.key, oriented, false)));
        pictures.push_back(asImage(layouts.GetOrientedImage(LayoutEntry.key, oriented, false)));
    }
    PageImageState state;
    state.idsOnly = true;
    // Points at a local state, so it must be cleared on both ways out, or it would dangle after
    // return. The templates are fetched beforehand, so a failure there leaves CurrentImage
    // untouched.
    CurrentImage = &state;
    try {
        for (const ComPtr<IImage> &picture : pictures)
            if (picture)
                RenderComposition(picture.get(), this, false, kIdsOnlyPass);
    } catch (...) {
        CurrentImage = nullptr;
        throw;
    }
    CurrentImage = nullptr;
}

// ---- Field lookups ----

bool CPackPage_::GetItemValue(const ItemProperties *, const CString *, const CString &, UINT32, VARIANT *, int)
{
    return false;
}

CInfoSource *CPackPage_::orderSource()
{
    // Made on first use and kept by the page; the returned pointer is borrowed. Null means the
    // entry has no order key. orderItemSource works the same way.
    if (!m_orderSource && !Entry.orderKey.IsEmpty())
        m_orderSource =
            std::make_unique<COrderInfoSource>(GetDocument(), GetDocument()->FindOrderByKey(Entry.orderKey));
    return m_orderSource.get();
}

CInfoSource *CPackPage_::orderItemSource()
{
    if (!m_orderItemSource && !Entry.orderItemKey.IsEmpty())
        m_orderItemSource = std::make_unique<COrderItemInfoSource>(
            GetDocument(), GetDocument()->FindOrderItemByKey(Entry.orderItemKey), CString());
    return m_orderItemSource.get();
}

bool CPackPage_::GetEntryValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind)
{
    if (kind != kTextRequest)
        return false;
    // A named object settles the request: "product" with an unknown field returns false and does
    // not go on to the unqualified names below.
    if (object && !object->IsEmpty()) {
        if (object->CompareNoCase(CString("product")) == 0) {
            if (isOneOf(field, {"code"}))
                return answer(value, Entry.productCode);
            if (isOneOf(field, {"name", "description"}))
                return answer(value, Entry.productDescription);
            return false;
        }
        CInfoSource *source = nullptr;
        if (object->CompareNoCase(CString("order")) == 0)
            source = orderSource();
        else if (object->CompareNoCase(CString("orderitem")) == 0)
            source = orderItemSource();
        // The source stays null for another object name or an entry without the key, and the
        // request is then unanswered.
        return source && source->GetValue(nullptr, field, flags, value, kTextRequest);
    }
    // Names written with "?" try the entry's objects first, then the general page fields, and if
    // both fail still go on to the database fields.
    if (flags & kQuestionFlag) {
        const auto found = EntryObjects.find(field);
        if (found != EntryObjects.end())
            return answer(value, found->second);
        if (CPage::GetValue(nullptr, field, flags, value, kTextRequest))
            return true;
    }
    CString text;
    if (!GetDocument() || !GetDocument()->IsDatabaseJob() || !getDatabaseValue(field, text))
        return false;
    return answer(value, text);
}

// Expects a document, which GetEntryValue has checked. A known name returns true even if its text
// is empty; false means the name is unknown.
bool CPackPage_::getDatabaseValue(const CString &field, CString &text)
{
    CTheDocument &document = *GetDocument();
    CString setName;
    if (isOneOf(field, {"package"}))
        text = CodeAndNameText(Entry.packageCode, Entry.packageName);
    else if (isOneOf(field, {"packagecode"}))
        text = Entry.packageCode;
    else if (isOneOf(field, {"packagename", "packagedescription", "packagetitle"}))
        text = Entry.packageName;
    else if (isOneOf(field, {"product"}))
        text = CodeAndNameText(Entry.productCode, Entry.productDescription);
    else if (isOneOf(field, {"productcode"}))
        text = Entry.productCode;
    else if (isOneOf(field, {"productname", "productdescription", "producttitle"}))
        text = Entry.productDescription;
    else if (isOneOf(field, {"orderkey"}))
        text = Entry.orderKey;
    else if (isOneOf(field, {"customerkey"}))
        text = Entry.orderCustomer;
    else if (isOneOf(field, {"ordersetname"}))
        text = document.GetPreOrderSetName(Entry.preOrderSet);
    else if (isOneOf(field, {"order-thisorder"}))
        text = Entry.orderKey.IsEmpty() ? CString() : GetOrderText(document, Entry.orderKey);
    else if (isOneOf(field, {"order-thisset"}))
        text = Entry.orderKey.IsEmpty() ? CString() : GetPreOrderDescription(document, Entry.object, Entry.preOrderSet);
    else if (isOneOf(field, {"order-defaultset"}))
        text = GetPreOrderDescription(document, Entry.object, CString());
    else if (OrderSetFieldName(field, setName)) {
        // Several sets may share a name, so all matches are joined: "A" and "B" become "A / B".
        // Without a match the text stays empty but the field still counts as answered.
        for (const CString &set : document.GetPreOrderSets()) {
            if (document.GetPreOrderSetName(set).CompareNoCase(setName) != 0)
                continue;
            if (!text.IsEmpty())
                text += kOrderSetSeparator;
            text += GetPreOrderDescription(document, Entry.object, set);
        }
    } else
        return false;
    return true;
}

bool CPackPage_::GetCustomerValue(const CString &field, VARIANT *value, int kind)
{
    if (kind != kTextRequest)
        return false;
    // A page without an owner answers every field with empty text, even unknown ones, so nothing
    // further is searched.
    if (Owner.type == kOwnerNone || Owner.id.IsEmpty())
        return answer(value, CString());
    CTheDocument &document = *GetDocument();
    // Stays a default customer when the owner is of another type or the key is unknown; the field
    // is then read from that.
    CCustomer customer;
    if (Owner.type == kOwnerCustomer)
        customer = document.GetCustomer(Owner.id);
    else if (Owner.type == kOwnerCustomerKey && document.CustomerKeyExists(Owner.id))
        customer = document.GetCustomer(document.FindCustomerByKey(Owner.id));
    CString text;
    return CustomerFieldValue(customer, field, text) && answer(value, text);
}

bool CPackPage_::GetImageValue(const CString &field, VARIANT *value, int kind)
{
    if (kind != kTextRequest)
        return false;
    if (isOneOf(field, {"no", "imageno"}))
        return answer(value, GetObjectNumber());
    if (isOneOf(field, {"tag", "imagetag"}))
        return answer(value, GetDocument()->GetImageFileName(ImageID, false));
    if (isOneOf(field, {"filename", "imagefilename"}))
        return answer(value, GetFileName(GetDocument()->GetImageFileName(ImageID, true)));
    if (isOneOf(field, {"pathfilename", "imagepathfilename"}))
        return answer(value, GetDocument()->GetImageFile(ImageID));
    if (isOneOf(field, {"corrections", "imagecorrections"}))
        return answer(value, GetColorCorrections());
    return false;
}

bool CPackPage_::GetLayoutValue(const CString &field, VARIANT *value, int kind)
{
    if (kind != kTextRequest)
        return false;
    if (isOneOf(field, {"layout", "packlayout"}))
        return answer(value, LayoutEntry.description);
    if (isOneOf(field, {"design", "packdesign"}))
        return answer(value, PlateEntry.description);
    return false;
}

bool CPackPage_::GetFileValue(const CString *, const CString &field, UINT32 flags, VARIANT *value, int kind)
{
    // Treats the field as the name of a file beside the layout's source, then asks the document
    // for the resolved path as a picture.
    CString path;
    if (kind != kPictureRequest || !GetDocument() || !FileBesideLayout(LayoutEntry.source, field, path))
        return false;
    return GetDocument()->GetValue(nullptr, path, flags, value, kPictureRequest);
}

PageDigest CPackPage_::GetDigest()
{
    // Uses the same identity bytes as CollectUsedImages. Whatever changes the page's look belongs
    // in FeedIdentity, since this digest is stamped on the finished picture.
    DigestFeed feed;
    FeedIdentity(feed);
    PageDigest digest;
    feed.DigestInto(digest.data());
    return digest;
}

void CPackPage_::FeedBaseFields(DigestFeed &feed) const
{
    // Feeds the variant after the constructor's fallback: variant 2 of a layout without a customer
    // version feeds 0, the same as the main page.
    FeedPackPageBase(feed, Owner, LayoutKey, ItemKey, LayoutVariant);
}

CObjectID CPackPage_::OwnerOr(const CObjectID &object) const
{
    // The entry's owner counts only with both a type and an id; otherwise the given object is
    // returned.
    return Entry.owner.type != kOwnerNone && !Entry.owner.id.IsEmpty() ? Entry.owner : object;
}

CString CPackPage_::DescribeAs(const CString &head) const
{
    // With head "Print", layout "Duo" and plate "Frame" the text is "Print Duo / Frame"; without a
    // plate it is "Print Duo".
    CString text;
    if (PlateEntry.key.IsEmpty())
        text.Format(CString(u"%s %s"), head, LayoutEntry.description);
    else
        text.Format(CString(u"%s %s / %s"), head, LayoutEntry.description, PlateEntry.description);
    return text;
}

// ---- Picture requests ----

CPackPage_::PictureRequestScope::PictureRequestScope(CPackPage_ &page, PageImageState &state)
    : m_page(page), m_state(state), m_imageId(page.ImageID), m_pose(page.Pose), m_view(page.View),
      m_objectPictures(state.objectPicturesWithBackground), m_platePicture(state.platePicture),
      m_plateRendering(state.plateRendering), m_namesRendering(state.namesRendering)
{
}

CPackPage_::PictureRequestScope::~PictureRequestScope()
{
    // Runs also when the request raises, so one hole's image, view or plate does not leak into the
    // next. builtObjectPictures is left as it is: its keys name the image, so its pictures stay
    // usable.
    m_page.ImageID = m_imageId;
    m_page.Pose = m_pose;
    m_page.View = m_view;
    m_state.objectPicturesWithBackground = std::move(m_objectPictures);
    m_state.platePicture = m_platePicture;
    m_state.plateRendering = m_plateRendering;
    m_state.namesRendering = std::move(m_namesRendering);
}

void CPackPage_::ChooseView(const ItemProperties &properties, CString &name, CString &definition)
{
    // Both outputs stay empty when no view fits. The first listed view with a non-empty definition
    // wins: of A (unknown), B (empty definition) and C (defined), C is chosen.
    name.Empty();
    definition.Empty();
    const Variant *views = FindItemProperty(properties, u"views");
    if (!views)
        return;
    const ImageViewSets sets = GetDocument()->GetImageViewSets();
    for (const CString &candidate : SplitHoleList(views->toText())) {
        const auto found = sets.find(candidate);
        if (found != sets.end() && !found->second.IsEmpty()) {
            name = candidate;
            definition = found->second;
            return;
        }
    }
}

ComPtr<IImage> CPackPage_::RenderPlateTemplate(PageImageState &state, const CString &name, const CString &storeKey,
                                               const ComPtr<IImage> &sizeSource, UINT32 flags)
{
    CDesigns *designs = GetDesigns();
    if (!designs)
        return nullptr;
    CTemplateSet &plates = designs->GetPackPlates(false);
    CString text = name;
    // The name as written takes precedence; only if no such plate exists is it expanded as field
    // text and tried again.
    if (!plates.Contains(text)) {
        text = ExpandFieldText(*this, name);
        if (!plates.Contains(text))
            return nullptr;
    }
    // Stops recursion: if plate A holds B and B holds A, the second request for A returns null and
    // does not draw forever.
    if (state.namesRendering.count(text))
        return nullptr;
    // Without a size source the 1 x 1 default is not wider than high, so the upright version is
    // taken.
    PageSize size{kAbstractUnits, 1, 1, 0};
    if (sizeSource)
        ComCheck(sizeSource->GetSize(&size));
    const bool load = (flags & kLoadFlag) != 0;
    const ComPtr<IImage> picture = asImage(plates.GetOrientedImage(text, size.width > size.height, load));
    if (!picture)
        return nullptr;
    // Neither this flag nor the name below is taken back here. PictureRequestScope restores both,
    // so a caller that goes on drawing needs one around this call.
    state.plateRendering = true;
    state.namesRendering.insert(text);
    RenderComposition(picture.get(), this, load, 0);
    // Stored after the fill, so a raise leaves no half-filled composition under the key.
    state.compositions[storeKey] = picture;
    AddObjectID(text);
    return picture;
}
