/*
 * Works out what a subject's pack page shows in its holes and which group and composite pages its
 * layout places. The constructor sets the subject's image, home folder and family, and the hook
 * methods answer from these or ask the document. Linked pages are read on first need from the
 * layout picture, whose orientation follows the plate or the page image. They stay in one map that
 * serves placements, child pages and embedded pages alike. The cut marks of placed pages are then
 * scaled onto this page, under a flag that keeps that calculation from entering itself.
 */
#include "packs/packpages/packpageitem.h"

#include "composite/compositepage.h"
#include "document/document.h"
#include "groups/page/grouppage.h"
#include "imaging/include/hvz/framemaths.h"
#include "packs/layout/packslayout.h"
#include "packs/layout/pagecodes.h"
#include "platform/com/comerror.h"
#include "render/infosources/iteminfosource.h"
#include "render/composition/pageareas.h"
#include "templates/designs.h"

namespace {

constexpr INT32 kFitMode = 1;
constexpr INT32 kFillMode = 2;
const std::set<INT32> kOwnPageTypes{1};

// An option of a linked-page reference converted as VariantChangeType converts it; `absent` when
// the reference lacks it.
bool booleanOption(const ItemProperties &options, const char16_t *name)
{
    const auto found = options.find(CString(name));
    if (found == options.end())
        return false;
    Variant converted;
    converted.changeType(VT_BOOL, &found->second);
    return converted.boolVal != VARIANT_FALSE;
}

// A missing option reads as empty text, which GetLinkedPage takes to mean that no version was
// asked for.
CString textOption(const ItemProperties &options, const char16_t *name)
{
    const auto found = options.find(CString(name));
    return found == options.end() ? CString() : found->second.toText();
}

// Runs a body once at a time: a call made while it runs is told so.
class GuardScope {
public:
    // Clearing the flag in the destructor resets it on every way out, an exception included, so
    // one failed run does not block later ones. The guard does not test the flag: the caller must
    // do so first, because a nested guard would clear it too early.
    explicit GuardScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~GuardScope() { m_flag = false; }
    GuardScope(const GuardScope &) = delete;
    GuardScope &operator=(const GuardScope &) = delete;

private:
    bool &m_flag;
};

} // namespace

CPackPageItem::CPackPageItem(CTheDocument *document, const CString &key, int variant)
    : CObjectPackPage(document, key, variant, kSubjectKind)
{
    StartImage(&CTheDocument::GetItemImage);
    // Both lookups go by ObjectID, so they need the base part built first. An empty result means
    // the subject has no folder or family, and the methods below test for that before asking the
    // document.
    HomeFolderID = document->GetItemHomeFolder(ObjectID);
    FamilyID = document->GetItemFamily(ObjectID);
}

CPackPageItem::~CPackPageItem() = default;

// ---- Hooks of the object page ----

std::unique_ptr<CInfoSource> CPackPageItem::MakeOwnSource(const CString &imageId)
{
    return std::make_unique<CItemInfoSource>(GetDocument(), ObjectID, imageId);
}

// A label is searched within the home folder when there is one, and in the whole document
// otherwise.
IdList CPackPageItem::FindByLabel(const CString &label)
{
    CTheDocument &document = *GetDocument();
    return HomeFolderID.IsEmpty() ? document.FindItemByLabel(label)
                                  : document.FindItemByLabelInFolder(HomeFolderID, label);
}

std::unique_ptr<CInfoSource> CPackPageItem::MakeReferenceSource(const CString &id)
{
    return std::make_unique<CItemInfoSource>(GetDocument(), id);
}

CString CPackPageItem::GetReferenceImage(const CString &id)
{
    return GetDocument()->GetItemImage(id);
}

// The result tells whether the name is known, not whether an image exists: "folder" for a subject
// without a home folder gives true and an empty image. An unknown name gives false and leaves both
// outputs untouched.
bool CPackPageItem::GetNamedHoleImage(const CString &name, CString &imageId, CString &background)
{
    CTheDocument &document = *GetDocument();
    if (name.CompareNoCase(CString(u"folder")) == 0)
        imageId = HomeFolderID.IsEmpty() ? CString() : document.GetFolderImage(HomeFolderID);
    else if (name.CompareNoCase(CString(u"family")) == 0)
        imageId = FamilyID.IsEmpty() ? CString() : document.GetFamilyImage(FamilyID);
    else
        return false;
    background = BackgroundID;
    return true;
}

INT32 CPackPageItem::GetPoseKind(INT32 fill)
{
    return fill == kFolderFill ? kFolderKind : fill == kFamilyFill ? kFamilyKind : kSubjectKind;
}

CString CPackPageItem::GetKindObject(INT32 kind)
{
    return kind == kFolderKind ? HomeFolderID : kind == kFamilyKind ? FamilyID : ObjectID;
}

bool CPackPageItem::GetFillImage(INT32 fill, const CString *pose, bool hasPoses, CString &imageId)
{
    CTheDocument &document = *GetDocument();
    const bool folder = fill == kFolderFill;
    if (!folder && fill != kFamilyFill)
        return false;
    const CString object = folder ? HomeFolderID : FamilyID;
    // A fill that has poses but was given none shows no image rather than falling back to the
    // folder's or family's general one.
    if (object.IsEmpty() || (!pose && hasPoses))
        imageId.Empty();
    else if (pose)
        imageId = folder ? document.GetFolderPoseImage(object, *pose) : document.GetFamilyPoseImage(object, *pose);
    else
        imageId = folder ? document.GetFolderImage(object) : document.GetFamilyImage(object);
    return true;
}

void CPackPageItem::FeedIdentity(DigestFeed &feed)
{
    FeedIdentityAs(feed, "packpageitem/", {ObjectID, ImageID, View, BackgroundID, HomeFolderID, FamilyID});
}

CString CPackPageItem::GetObjectDisplayName()
{
    return GetDocument()->GetItemDisplayName(ObjectID);
}

// ---- Linked pages ----

std::set<INT32> CPackPageItem::GetPageTypes()
{
    std::set<INT32> types = kOwnPageTypes;
    // Each child answers with its own kinds, so the kinds of pages nested deeper come up through
    // it as well.
    for (const std::shared_ptr<CPage> &child : GetChildPages()) {
        const std::set<INT32> childTypes = child->GetPageTypes();
        types.insert(childTypes.begin(), childTypes.end());
    }
    return types;
}

bool CPackPageItem::linksHorizontal()
{
    // Only an oriented layout has a picture per orientation to choose from.
    if (!GetDesigns())
        RaiseComError(E_POINTER);
    if (!GetDesigns()->GetPackLayouts().Contains(LayoutEntry.key) ||
        !IsLayoutOriented(GetPacks(), LayoutEntry.key, LayoutVariant))
        return false;
    // The image's orientation is only the first guess: it picks which plate picture to ask for,
    // and that picture's size then decides. With a landscape image and a plate that comes back 4
    // wide and 6 high, the result is false. A square plate gives false too.
    bool horizontal = !ImageID.IsEmpty() && GetDocument()->IsImageLandscape(ImageID);
    if (!PlateEntry.key.IsEmpty()) {
        ComPtr<IImage> plate;
        if (const ComPtr<IImageItems> items =
                GetDesigns()->GetPackPlates(false).GetOrientedImage(PlateEntry.key, horizontal, false))
            items.query(plate);
        if (plate) {
            PageSize size;
            ComCheck(plate->GetSize(&size));
            horizontal = size.width > size.height;
        }
    }
    return horizontal;
}

void CPackPageItem::prepareLinks()
{
    if (m_linksPrepared)
        return;
    const ComPtr<IImage> layout =
        GetLayoutVariantImage(GetPacks(), LayoutEntry.key, LayoutVariant, linksHorizontal(), false);
    // An area whose linked page is not found still gets a placement, with a null page, so users of
    // the placements must test for it.
    for (const PageLink &link : CollectPageLinks(layout.get())) {
        const std::shared_ptr<CPage> page = GetLinkedPage({link.kind, link.subtype, link.options});
        m_placements.push_back({page, link.frame, link.fitMode, booleanOption(link.options, u"ignore-cutmarks")});
    }
    m_linksPrepared = true;
}

const std::vector<CPackPageItem::Placement> &CPackPageItem::GetPlacements()
{
    if (IsValid())
        prepareLinks();
    return m_placements;
}

std::shared_ptr<CPage> CPackPageItem::GetLinkedPage(const PageAreaKey &reference)
{
    // A reference that found no page is stored as null and hits here too, so the document is not
    // searched again for it. The options are part of the key: the same page asked for with other
    // options is a separate object.
    if (const auto found = m_linkedPages.find(reference); found != m_linkedPages.end())
        return found->second;
    CTheDocument &document = *GetDocument();
    const CString version = textOption(reference.properties, u"version");
    std::shared_ptr<CPage> page;
    if (reference.kind == kCompositeLink) {
        // Where several pages match the name, the first one is taken. Without a version the key
        // stays empty; the group branch below passes 0 in the same way.
        const IdList ids = document.FindSubjectCompositePages(ObjectID, reference.name);
        if (!ids.empty()) {
            const CString versionKey =
                version.IsEmpty() ? CString() : document.GetCompositePage(ids.front()).FindKeyByCode(version);
            page = std::make_shared<CCompositePage>(&document, std::make_pair(ids.front(), versionKey), CString());
        }
    } else if (reference.kind == kGroupLink) {
        const IdList ids = document.FindSubjectGroupPages(ObjectID, reference.name);
        if (!ids.empty()) {
            const LONG number = version.IsEmpty() ? 0 : document.GetGroupPageVersion(ids.front()).FindVersion(version);
            page = std::make_shared<CGroupPage>(&document, std::make_pair(ids.front(), number), CString());
        }
    }
    if (page) {
        // A "static" page is cut loose from any context object, while every other linked page
        // picks its variant for this subject.
        if (booleanOption(reference.properties, u"static"))
            page->ClearContextObject();
        else
            page->SelectVariantFor({kSubjectKind, ObjectID});
    }
    m_linkedPages.emplace(reference, page);
    return page;
}

CInfoPage *CPackPageItem::GetEmbeddedPage(INT32 kind, const CString &name, const ItemProperties *properties)
{
    // The returned pointer is not the caller's to delete, since m_linkedPages holds the page. A
    // reference without a linked page goes on to the base class.
    if (const std::shared_ptr<CPage> page = GetLinkedPage({kind, name, properties ? *properties : ItemProperties()}))
        return page.get();
    return CObjectPackPage::GetEmbeddedPage(kind, name, properties);
}

std::vector<std::shared_ptr<CPage>> CPackPageItem::GetChildPages()
{
    std::vector<std::shared_ptr<CPage>> pages;
    if (!IsValid())
        return pages;
    prepareLinks();
    // The map holds one entry per reference, so a page placed by two areas with equal references
    // is listed once. References without a page are left out.
    for (const auto &[reference, page] : m_linkedPages)
        if (page)
            pages.push_back(page);
    return pages;
}

CCutMarks CPackPageItem::GetChildCutMarks()
{
    CCutMarks result;
    // A call that arrives while the marks are being worked out gets none, which ends the recursion
    // if GetCutMarks or a linked page leads back here. The guard must therefore be set before
    // GetCutMarks is called.
    if (m_inChildCutMarks || !IsValid())
        return result;
    const GuardScope guard(m_inChildCutMarks);
    const bool horizontal = GetCutMarks().Horizontal;
    prepareLinks();
    for (const Placement &placement : m_placements) {
        if (!placement.page)
            continue;
        const CCutMarks marks = placement.page->GetCutMarks();
        // Offsets are mapped along one axis only, so a page counts just when its marks run the
        // same way as this page's and its frame is not rotated.
        if (placement.ignoreCutMarks || marks.Horizontal != horizontal || placement.frame.rotation != 0)
            continue;
        const hvzImage::THvzSize own = placement.page->GetPageSize();
        const int32_t units = placement.frame.units;
        // The page's size is brought into the frame's units first, because the fitting and the
        // division by ownLength below need both in one unit.
        const hvzImage::THvzSize size{units, hvzImage::ConvertUnits(own.w, own.units, units),
                                      hvzImage::ConvertUnits(own.h, own.units, units), 0};
        hvzImage::THvzFrame placed = placement.frame;
        if (placement.fitMode == kFitMode)
            placed = hvzImage::FrameFitSize(placement.frame, size);
        else if (placement.fitMode == kFillMode)
            placed = hvzImage::FrameFillSize(placement.frame, size);
        const hvzImage::THvzPoint corner = hvzImage::FrameTopLeft(placed);
        const double start = horizontal ? corner.x : corner.y;
        const double placedLength = horizontal ? placed.w : placed.h;
        const double ownLength = horizontal ? size.w : size.h;
        result.Marks.push_back({start, true, false});
        // Scales an offset from the page's own length to its placed length. With start 2, placed
        // length 4 and own length 8, a mark at 2 lands at 2 + 4 * 2 / 8 = 3, between the edge
        // marks at 2 and 6.
        for (const CCutMark &mark : marks.Marks)
            result.Marks.push_back({start + placedLength * mark.Offset / ownLength, true, false});
        // The far edge of the placed page, where its mapped marks end.
        result.Marks.push_back({start + placedLength, true, false});
    }
    return result;
}
