/*
 * Answers what the holes and text fields of a pack layout ask about one subject, family or folder.
 * A picture request enters through GetItemValue, which sends holes with a field name to namedHole
 * and the others to unnamedHole; the latter settles pose, view and background, then returns a
 * ready picture or renders a plate template. Everything else goes through GetValue, a chain of
 * sources tried in a fixed order. ImageID, Pose and View are shared by all these steps and change
 * while a hole is rendered, so picture work runs inside a PictureRequestScope that puts them back.
 */
#include "packs/packpages/objectpackpage.h"

#include "document/document.h"
#include "document/images/onerror.h"
#include "document/subjects/fieldtext.h"
#include "packs/layout/outputmark.h"
#include "packs/packpages/packpagefields.h"
#include "packs/layout/pagecodes.h"
#include "packs/layout/pictureanswer.h"
#include "platform/com/comerror.h"
#include "render/composition/compositionfill.h"
#include "render/colour/icm.h"
#include "render/composition/itemproperties.h"
#include "templates/designs.h"

namespace {

// Holders of final pictures are asked as preview pictures: the page itself is the final output.
constexpr INT32 kHolderFinalMode = 1;
// Stands for a hole without a fill property, which is kept apart from an explicit fill 0.
constexpr INT32 kNoFill = -1;
constexpr INT32 kPlateFill = 0;
constexpr INT32 kObjectFill = 1;
constexpr INT32 kTemplateFill = 2;
constexpr char16_t kHoleKeySeparator = u'\t';
const CString kAnyPose(u"*");
// The prepared picture that pages show, and the mask that goes with it or with the full picture.
constexpr int kPreparedPicture = 2;
constexpr int kPreparedMask = 0;
constexpr int kFullMask = 1;

// A property of the hole as an integer of the type (VT_I2 or VT_I4); `absent` when the hole lacks it.
// A value of that type, or a VT_I2 asked as VT_I4, is read as it is; others are converted.
INT32 integerProperty(const ItemProperties &properties, const char16_t *name, VARTYPE type, INT32 absent)
{
    const Variant *found = FindItemProperty(properties, name);
    if (!found)
        return absent;
    // A VT_I2 value is returned for either requested type, since widening it cannot lose anything.
    if (found->vt == VT_I2)
        return found->iVal;
    if (found->vt == VT_I4 && type == VT_I4)
        return found->lVal;
    Variant converted;
    converted.changeType(type, found);
    return type == VT_I2 ? converted.iVal : converted.lVal;
}

std::optional<CString> textProperty(const ItemProperties &properties, const char16_t *name)
{
    const Variant *found = FindItemProperty(properties, name);
    if (!found)
        return std::nullopt;
    return found->toText();
}

// The result is the lookup key of the state's hole answers, so a property that changes the picture
// has to be part of it. The optional texts keep an absent list apart from an empty one.
HoleAsk askOf(const ItemProperties &properties, UINT32 flags)
{
    HoleAsk ask;
    ask.fill = integerProperty(properties, u"fill", VT_I4, kNoFill);
    ask.noBackground = integerProperty(properties, u"no-background", VT_I2, 0) != 0;
    ask.flags = flags;
    ask.poses = textProperty(properties, u"poses");
    ask.views = textProperty(properties, u"views");
    ask.item = textProperty(properties, u"item");
    return ask;
}

bool answerText(VARIANT *value, const CString &text)
{
    *value = Variant(text).detach();
    return true;
}

INT32 holderMode(INT32 mode)
{
    return mode == kFinalMode ? kHolderFinalMode : mode;
}

void markFinal(IImage *picture)
{
    Variant mark;
    mark.vt = VT_I2;
    mark.iVal = 1;
    ComCheck(picture->SetProperty(kOutputMarkProperty, &mark));
}

} // namespace

// The base class is built first, so Entry can already be read when ObjectID is initialised.
CObjectPackPage::CObjectPackPage(CTheDocument *document, const CString &key, int variant, DWORD objectType)
    : CPackPage_(document, key, variant), ObjectID(Entry.object.id), ObjectType(objectType)
{
    Pose = Entry.pose;
    View = Entry.view;
    BackgroundID = Entry.background;
    EntryObjects.clear();
    EntryObjects.insert(Entry.texts.begin(), Entry.texts.end());
}

CObjectPackPage::~CObjectPackPage() = default;

void CObjectPackPage::StartImage(CString (CTheDocument::*defaultImage)(const CString &))
{
    if (!Entry.image.IsEmpty())
        ImageID = Entry.image;
    else if (Entry.pose.IsEmpty())
        ImageID = (GetDocument()->*defaultImage)(ObjectID);
    AddUsedImage(ImageID);
}

CObjectID CObjectPackPage::GetOwnerID()
{
    return OwnerOr({ObjectType, ObjectID});
}

CString CObjectPackPage::GetDescription()
{
    return DescribeAs(GetObjectDisplayName() + u":");
}

// ---- Field lookups ----

CInfoSource *CObjectPackPage::ownSource()
{
    // Sources are kept per image id because ImageID changes while a hole with another pose is
    // rendered; fields asked at that time must describe that image and not the page's own.
    std::unique_ptr<CInfoSource> &source = m_ownSources[ImageID];
    if (!source)
        source = MakeOwnSource(ImageID);
    return source.get();
}

// The first source that answers wins, so the order decides which value a name shared by several
// sources gets.
bool CObjectPackPage::GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind)
{
    if (GetEntryValue(object, field, flags, value, kind))
        return true;
    CTheDocument *document = GetDocument();
    if (!document)
        return false;
    if (ownSource()->GetValue(object, field, flags, value, kind))
        return true;
    const bool qualified = object && !object->IsEmpty();
    // A qualified request looks for the object's name as a label and passes the field on. An
    // unqualified one takes the field itself as the label and passes an empty field, which asks
    // for the object as such.
    const CString label = qualified ? *object : field;
    const IdList found = FindByLabel(label);
    // Only a unique label counts. With two objects of the same label the request goes on to the
    // wider lookups instead of picking one.
    if (found.size() == 1)
        return referenceValue(found.front(), qualified ? field : CString(), flags, value, kind);
    // Set before the remaining lookups, so it stays set even when one of them finds a value.
    Unanswered = true;
    if (qualified) {
        if (document->GetValue(object, field, flags, value, kind))
            return true;
        if (object->CompareNoCase(CString(u"image")) == 0)
            return GetImageValue(field, value, kind);
        if (object->CompareNoCase(CString(u"pack")) == 0)
            return GetLayoutValue(field, value, kind);
        if (object->CompareNoCase(CString(u"customer")) == 0)
            return GetCustomerValue(field, value, kind);
        return CPage::GetValue(object, field, flags, value, kind);
    }
    if (field.CompareNoCase(CString(u"pose")) == 0)
        return answerText(value, Pose);
    if (field.CompareNoCase(CString(u"view")) == 0)
        return answerText(value, View);
    if (field.CompareNoCase(CString(u"owner")) == 0 || field.CompareNoCase(CString(u"customer")) == 0)
        return answerText(value, document->GetObjectName(GetOwnerID()));
    // The operators stop at the first success, so the entry's details hide document fields of the
    // same name, and the base page is asked last.
    return document->GetDetailValue(CDetails{DetailFields, DetailValues}, field, flags, value, kind) ||
           document->GetValue(nullptr, field, flags, value, kind) || GetImageValue(field, value, kind) ||
           GetLayoutValue(field, value, kind) || GetFileValue(nullptr, field, flags, value, kind) ||
           CPage::GetValue(nullptr, field, flags, value, kind);
}

// A derived page whose FindByLabel returns ids has to override this, because referenceValue calls
// through the result at once.
std::unique_ptr<CInfoSource> CObjectPackPage::MakeReferenceSource(const CString &)
{
    return nullptr;
}

CString CObjectPackPage::GetReferenceImage(const CString &)
{
    return CString();
}

// Non-picture kinds go to the source of the referenced object. As a picture the object answers
// just an empty field or "image".
bool CObjectPackPage::referenceValue(const CString &id, const CString &field, UINT32 flags, VARIANT *value, int kind)
{
    if (kind != kPictureRequest)
        return MakeReferenceSource(id)->GetValue(nullptr, field, flags, value, kind);
    if (!field.IsEmpty() && field.CompareNoCase(CString(u"image")) != 0)
        return false;
    const CString imageId = GetReferenceImage(id);
    if (imageId.IsEmpty())
        return false;
    AddUsedImage(imageId);
    CTheDocument &document = *GetDocument();
    IBitmapPtr picture, mask, background;
    // Picture and mask are chosen as a pair: the full mask belongs to the loaded full picture, the
    // prepared mask to the prepared one. Mixing them would combine a picture with the mask of the
    // other variant.
    if (flags & kLoadFlag) {
        picture = GetImageForName(imageId);
        if (!picture)
            return false;
        mask = document.GetImageMaskPicture(imageId, kFullMask);
        OnErrorAbortRetryIgnore ask;
        background = document.GetImageBackgroundFullImage(imageId, ask);
    } else {
        picture = document.GetImagePicture(imageId, kPreparedPicture);
        mask = document.GetImageMaskPicture(imageId, kPreparedMask);
        background = document.GetImageBackgroundImage(imageId);
    }
    CString viewSet;
    if (!View.IsEmpty()) {
        const ImageViewSets views = document.GetImageViewSets();
        // A view name the document does not know leaves the view set empty, and the crop is then
        // looked up without one.
        if (const auto found = views.find(View); found != views.end())
            viewSet = found->second;
    }
    const ComPtr<IImage> holder = CreateImageHolderItem(picture.get(), mask.get(), background.get(),
                                                        PlacementOf(document.GetImageCropScale(imageId, viewSet)));
    if (!holder)
        return false;
    const Variant type(int32_t(document.GetImageType(imageId)));
    ComCheck(holder->SetProperty(kIcmTransformProperty, &type));
    ComCheck(holder->CorrectPlacement(0));
    return AnswerPicture(value, holder);
}

// ---- Picture requests ----

bool CObjectPackPage::GetItemValue(const ItemProperties *properties, const CString *object, const CString &field,
                                   UINT32 flags, VARIANT *value, int kind)
{
    if (!GetDocument())
        return false;
    // Without a current image state there is nothing to render into, so even a picture request is
    // treated as a plain field lookup.
    if (kind != kPictureRequest || !CurrentImage)
        return GetValue(object, field, flags, value, kind);
    PageImageState &state = *CurrentImage;
    if (!field.IsEmpty()) {
        const PictureRequestScope scope(*this, state);
        return namedHole(state, object, field, flags, value);
    }
    // Has to be a named local: holeProperties refers to it when the caller passes no properties.
    const ItemProperties none;
    const ItemProperties &holeProperties = properties ? *properties : none;
    const HoleAsk ask = askOf(holeProperties, flags);
    // Answers are reused only outside nested work. Collecting ids yields no picture at all, and
    // inside a plate the same request is answered differently, so neither may read or fill the
    // map.
    const bool outsideNesting = !state.idsOnly && !state.plateRendering;
    if (outsideNesting)
        if (const auto found = state.holeAnswers.find(ask); found != state.holeAnswers.end())
            return AnswerPicture(value, found->second);
    const PictureRequestScope scope(*this, state);
    // Stays false for pictures made for this hole alone; those are rendered again on the next
    // request.
    bool shared = false;
    const ComPtr<IImage> picture = unnamedHole(state, ask, holeProperties, shared);
    if (outsideNesting && shared && picture)
        state.holeAnswers.emplace(ask, picture);
    return AnswerPicture(value, picture);
}

bool CObjectPackPage::namedHole(PageImageState &state, const CString *object, const CString &field, UINT32 flags,
                                VARIANT *value)
{
    const bool qualified = object && !object->IsEmpty();
    CString imageId, background;
    // The page's own names take precedence over fields, but just when unqualified: with an object
    // given, the same name is an ordinary field.
    if (!qualified && GetNamedHoleImage(field, imageId, background)) {
        if (imageId.IsEmpty() || state.idsOnly)
            return false;
        const ComPtr<IImage> picture = RenderImage({imageId, CString()}, background, holderMode(state.mode), true);
        AddUsedImage(imageId);
        return AnswerPicture(value, picture);
    }
    if (GetValue(object, field, flags, value, kPictureRequest))
        return true;
    if (qualified)
        return false;
    // Last resort for an unqualified name: it is taken as the template to render, and also serves
    // as its key. The object's cached picture is handed along as the size source.
    return AnswerPicture(
        value, RenderPlateTemplate(state, field, field, GetCachedObjectPicture(state, CString(), true), flags));
}

const std::set<CString, PoseKeyLess> &CObjectPackPage::posesOf(INT32 kind)
{
    const auto found = PosesByType.find(kind);
    if (found != PosesByType.end())
        return found->second;
    // The reference stays valid while other kinds are added, since map nodes do not move.
    std::set<CString, PoseKeyLess> &poses = PosesByType[kind];
    CTheDocument &document = *GetDocument();
    const CString object = GetKindObject(kind);
    PoseSet known;
    if (!object.IsEmpty()) {
        if (kind == kFolderKind)
            known = document.GetFolderImagePoses(object);
        else if (kind == kSubjectKind)
            known = document.GetItemPoses(object);
        else if (kind == kFamilyKind)
            known = document.GetFamilyImagePoses(object);
    }
    poses.insert(known.begin(), known.end());
    // Added even when there is no object of the kind, so a hole listing "*" passes the check in
    // unnamedHole.
    poses.insert(kAnyPose);
    return poses;
}

CString CObjectPackPage::poseImage(INT32 kind, const CString &pose)
{
    const bool any = pose == kAnyPose;
    // A page that does not keep the star gets the current ImageID on each call. Otherwise the
    // first answer is stored, and later changes of ImageID do not alter it.
    if (any && !KeepsStarPose())
        return ImageID;
    std::map<CString, CString, PoseKeyLess> &answers = m_poseImages[kind];
    if (const auto found = answers.find(pose); found != answers.end())
        return found->second;
    CString imageId;
    const CString object = GetKindObject(kind);
    CTheDocument &document = *GetDocument();
    if (any)
        imageId = ImageID;
    else if (object.IsEmpty())
        imageId.Empty();
    else if (kind == kFolderKind)
        imageId = document.GetFolderPoseImage(object, pose);
    else if (kind == kSubjectKind)
        imageId = document.GetItemImageForPose(object, pose);
    else if (kind == kFamilyKind)
        imageId = document.GetFamilyPoseImage(object, pose);
    if (!imageId.IsEmpty())
        AddUsedImage(imageId);
    // Empty answers are stored too, so a pose without an image is not looked up in the document
    // again.
    answers[pose] = imageId;
    return imageId;
}

// What an unnamed hole asks for: its fill and background choice, and the pose and view it found.
struct CObjectPackPage::Hole {
    INT32 fill = kNoFill;
    bool noBackground = false;
    bool hasPoses = false;
    bool poseChosen = false;
    CString pose;
    CString poseImage;
    CString viewName;
    CString viewDefinition;
    CString key;
};

ComPtr<IImage> CObjectPackPage::unnamedHole(PageImageState &state, const HoleAsk &ask, const ItemProperties &properties,
                                            bool &shared)
{
    Hole hole;
    hole.fill = ask.fill;
    hole.noBackground = ask.noBackground;
    hole.hasPoses = ask.poses.has_value();
    if (hole.hasPoses) {
        const INT32 kind = GetPoseKind(hole.fill);
        // The first listed pose that is both known and has an image wins. If the list holds P1, P2
        // and "*", where P1 is unknown and P2 has no image, the loop passes both and takes "*"
        // with ImageID.
        for (const CString &pose : SplitHoleList(*ask.poses)) {
            if (!posesOf(kind).count(pose))
                continue;
            const CString imageId = poseImage(kind, pose);
            if (!imageId.IsEmpty()) {
                hole.poseChosen = true;
                hole.pose = pose;
                hole.poseImage = imageId;
                break;
            }
        }
    }
    // Must come after the pose loop, because poseImage notes the images as used, and before any
    // rendering, which collecting ids does not need.
    if (state.idsOnly)
        return nullptr;
    ChooseView(properties, hole.viewName, hole.viewDefinition);
    CString imageId;
    // A null pose together with hasPoses tells the hook that poses were listed but none fitted,
    // which differs from a hole that lists none.
    if (GetFillImage(hole.fill, hole.poseChosen ? &hole.pose : nullptr, hole.hasPoses, imageId)) {
        // Only valid for this request; the scope opened in GetItemValue restores the page's image.
        ImageID = imageId;
        if (imageId.IsEmpty())
            return nullptr;
        return RenderObjectImageAt(state, imageId, hole.viewDefinition, BackgroundID);
    }
    // From here on the picture depends on the ask and the state alone, so GetItemValue may give it
    // to equal holes.
    shared = true;

    // The object's holder, made once per state and key.
    if (hole.hasPoses || !hole.viewName.IsEmpty() || hole.noBackground)
        hole.key =
            hole.pose + kHoleKeySeparator + hole.viewName + kHoleKeySeparator + (hole.noBackground ? u"-" : u"+");
    if (!hole.key.IsEmpty() && !state.holders.count(hole.key)) {
        // When poses were listed but none fitted, the empty pose image is used on purpose of the
        // list: the hole does not fall back to ImageID.
        const CString holderImage = hole.hasPoses ? hole.poseImage : ImageID;
        ComPtr<IImage> holder = RenderImage({holderImage, hole.viewDefinition},
                                            hole.noBackground ? CString() : BackgroundID, holderMode(state.mode), true);
        // The holder was rendered in preview mode, so the final mark has to be set separately.
        if (holder && state.mode == kFinalMode)
            markFinal(holder.get());
        // A null holder is stored as well, which keeps a failed rendering from being repeated for
        // each hole with this key.
        state.holders[hole.key] = holder;
    }
    const ComPtr<IImage> holder = hole.key.IsEmpty() ? nullptr : state.holders[hole.key];
    // Ends the nesting: a hole inside a plate gets a picture and never starts another template.
    if (state.plateRendering)
        return hole.key.IsEmpty() ? GetCachedObjectPicture(state, CString(), true) : holder;

    CString text;
    // Comes first because a page that asks for it shows its plate in keyed holes whatever their
    // fill is. The branches below either return a finished picture or set the template text.
    if (!hole.key.IsEmpty() && PlateForKeyedHoles() && !PlateEntry.key.IsEmpty()) {
        text = PlateEntry.key;
    } else if (hole.fill == kNoFill || (hole.fill == kPlateFill && hole.key.IsEmpty())) {
        return GetObjectPictureFor(state, CString());
    } else if (hole.fill == kObjectFill && hole.key.IsEmpty()) {
        return GetCachedObjectPicture(state, CString(), true);
    } else if (hole.fill == kTemplateFill) {
        text = ask.item.value_or(CString());
    } else if (hole.fill == kPlateFill && !PlateEntry.key.IsEmpty()) {
        text = PlateEntry.key;
    } else if (holder) {
        return holder;
    }

    // The template rendered for this hole's pose, view and background.
    const CString nestedKey = text + kHoleKeySeparator + hole.key;
    if (const auto found = state.compositions.find(nestedKey); found != state.compositions.end())
        return found->second;
    ComPtr<IImage> sizeSource;
    if (hole.key.IsEmpty()) {
        sizeSource = GetCachedObjectPicture(state, CString(), true);
    } else {
        // The template's fields and holes read the page's members, so these take the hole's choice
        // before rendering starts.
        if (hole.poseChosen) {
            Pose = hole.pose;
            ImageID = hole.poseImage;
        }
        if (!hole.viewName.IsEmpty())
            View = hole.viewName;
        // Has to follow the change of View, which is the map key. The nested rendering then finds
        // this hole's holder as the object picture for that view.
        state.objectPicturesWithBackground[View] = holder;
        sizeSource = holder;
    }
    return RenderPlateTemplate(state, text, nestedKey, sizeSource, ask.flags);
}
