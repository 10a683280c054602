/*
 * Composes the page of a collage queue entry and answers the holes and text fields of its layout.
 * The constructor sorts the objects, maps them to images and then looks for a shared folder, each
 * step reading the result of the one before. GetComposition renders a mode's pictures into that
 * mode's record, makes the record current and runs RenderComposition with this page as the source
 * of values. GetItemValue serves numbered holes from the current record, while GetValue passes
 * other requests along a chain of info sources that are created on first need and kept with the
 * page.
 */
#include "packs/layout/packspagecollage.h"

#include "controls/options/options.h"
#include "document/document.h"
#include "foundation/shellsort.h"
#include "foundation/text/texthelpers.h"
#include "packs/layout/outputmark.h"
#include "packs/packpages/packpagebase.h"
#include "packs/packpages/packpagefields.h"
#include "packs/layout/packslayout.h"
#include "packs/layout/pagecodes.h"
#include "packs/layout/pictureanswer.h"
#include "platform/com/comerror.h"
#include "render/composition/compositionfill.h"
#include "render/infosources/collageinfosource.h"
#include "render/infosources/familyinfosource.h"
#include "render/infosources/folderinfosource.h"
#include "render/infosources/imageinfosource.h"
#include "render/infosources/iteminfosource.h"
#include "templates/designs.h"

#include <QCollator>
#include <QtEndian>

#include <stdexcept>

namespace {

// The object types a collage accepts. checkType throws for other values, idImage picks the image
// by type and sourceOf the info source, so a new type has to be added in all three.
constexpr DWORD kNoType = 0;
constexpr DWORD kFolderType = 1;
constexpr DWORD kSubjectType = 2;
constexpr DWORD kFamilyType = 4;
constexpr DWORD kImageType = 6;
// Bit of the request flags that makes GetValue ask CPage before the collage's own sources.
constexpr UINT32 kChildSourcesFirst = 0x2;
// Values of a hole's "fill" property that ask for a pose picture of the entry's object. Each
// counts only for its own object type: 4 on the page of a folder is not handled as a pose hole.
constexpr int16_t kFamilyPosesFill = 4;
constexpr int16_t kFolderPosesFill = 3;
constexpr INT32 kFitOrientation = 1;
const char kDigestPrefix[] = "packpagecollage/"; // hashed with its terminating zero byte

// Feeds the UTF-16 units low byte first, so the digest does not depend on the machine's byte
// order: "A" goes in as the bytes 41 00. Neither a length nor an end mark is added, which is why
// GetDigest puts a comma after each list entry.
void hashText(MD5_CTX *md5, const CString &text)
{
    for (QChar unit : text.qstring()) {
        uint8_t bytes[2];
        qToLittleEndian<quint16>(unit.unicode(), bytes);
        MD5Update(md5, bytes, 2);
    }
}

// A fixed four bytes, low byte first: 1 goes in as 01 00 00 00.
void hashInt(MD5_CTX *md5, uint32_t value)
{
    uint8_t bytes[4];
    qToLittleEndian<quint32>(value, bytes);
    MD5Update(md5, bytes, 4);
}

void hashComma(MD5_CTX *md5)
{
    MD5Update(md5, ",", 1);
}

// Names that differ only in case compare as 0, which sends CompareFamilyMembers on to its next
// criterion.
int collate(const CString &a, const CString &b)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator.compare(a.qstring(), b.qstring());
}

// The property as text; empty when absent.
CString textProperty(const ItemProperties *properties, const char16_t *name, bool &present)
{
    present = false;
    if (!properties)
        return {};
    const Variant *found = FindItemProperty(*properties, name);
    if (!found)
        return {};
    present = true;
    return found->toText();
}

// "#n": true with n.
bool objectIndex(const CString *object, int &index)
{
    if (!object || object->Left(1) != CString(u"#"))
        return false;
    // "#3" gives 3, while "#" alone or "#x" fails the conversion and is then treated as an
    // ordinary object name. `index` is overwritten in both cases.
    bool ok = false;
    index = object->Mid(1).qstring().toInt(&ok);
    return ok;
}

void checkType(DWORD type)
{
    if (type != kNoType && type != kFolderType && type != kSubjectType && type != kFamilyType && type != kImageType)
        throw std::invalid_argument("Invalid object type in CPacksPageCollage::idImage()");
}

} // namespace

CString CPacksPageCollage::idImage(CTheDocument &document, const CObjectID &object, const CString &pose)
{
    // Checked before the early return, so a wrong type throws even when the id is empty.
    checkType(object.type);
    if (object.type == kNoType || object.id.IsEmpty())
        return {};
    const bool posed = !pose.IsEmpty();
    switch (object.type) {
    case kFolderType:
        return posed ? document.GetFolderPoseImage(object.id, pose) : document.GetFolderImage(object.id);
    case kSubjectType:
        return posed ? document.GetItemImageForPose(object.id, pose) : document.GetItemImage(object.id);
    case kFamilyType:
        return posed ? document.GetFamilyPoseImage(object.id, pose) : document.GetFamilyImage(object.id);
    // Only the image type is left here: the id already names the image, and the pose plays no
    // part.
    default:
        return object.id;
    }
}

int CPacksPageCollage::CompareFamilyMembers(CTheDocument &document, const CString &familyId, const CString &a,
                                            const CString &b)
{
    // Compared as numbers, so "9" comes before "10". Text that is no number converts to 0 and
    // sorts ahead of positive orders.
    const int orderA = document.GetFamilyMemberOrder(familyId, a).qstring().toInt();
    const int orderB = document.GetFamilyMemberOrder(familyId, b).qstring().toInt();
    if (orderA != orderB)
        return orderA < orderB ? -1 : 1;
    if (const int names = collate(document.GetItemNameAs(a, CTheDocument::kNameLastFirst),
                                  document.GetItemNameAs(b, CTheDocument::kNameLastFirst)))
        return names;
    if (const int match = document.GetItemNameKey(a).CompareNoCase(document.GetItemNameKey(b)))
        return match;
    return collate(document.GetItemNameAs(a, CTheDocument::kNameFirstLast),
                   document.GetItemNameAs(b, CTheDocument::kNameFirstLast));
}

CPacksPageCollage::CPacksPageCollage(CTheDocument *document, const CString &key) : CPage(document)
{
    const CQueueEntry entry = document->GetQueueEntry(key);
    const PageObjects objects = document->GetQueuePageObjects(key);
    // Checked here because idImage sees this type only once per listed object, and so not at all
    // when the list is empty.
    checkType(DWORD(objects.objectType));
    m_object = entry.object;
    m_pose = entry.pose;
    m_objectImage = idImage(*document, m_object, m_pose);
    m_objectsType = objects.objectType;
    m_objects = objects.ids;
    // Must come before the loop below: m_imageIds runs parallel to m_objects, with an empty id
    // where an object has no image.
    SortObjects();
    for (const CString &id : m_objects)
        m_imageIds.push_back(idImage(*document, {DWORD(m_objectsType), id}, m_pose));
    FindCommonFolder();
    m_number = FormatBase32(uint32_t(entry.number));
    m_owner = entry.owner;
    CPacks &packs = document->GetPacks();
    // Fetched only when the document has the layout; otherwise m_layout keeps its empty key, which
    // the test for m_problem below and GetPageSize rely on.
    if (document->HasPackLayout(entry.layout))
        m_layout = packs.GetEntry({-1, entry.layout});
    if (!entry.item.IsEmpty() && document->HasPackPlate(entry.item))
        m_plate = packs.GetPlate({-1, entry.item});
    // A layout the job lacks cannot be composed: the page says so instead of failing later.
    if (m_layout.key.IsEmpty())
        m_problem = CPackPage_::CheckLayouts(*document, entry.layout, CString());
    AddUsedImage(m_objectImage);
    for (const CString &id : m_imageIds)
        AddUsedImage(id);
}

CPacksPageCollage::~CPacksPageCollage() = default;

// Reorders only when a family is found: the entry's object itself or, for an entry without an
// object, one taken from the listed subjects. In other cases the objects stay as queued.
void CPacksPageCollage::SortObjects()
{
    CTheDocument &document = *GetDocument();
    CString family;
    if (m_object.type == kFamilyType) {
        family = m_object.id;
    } else if (m_object.type == kNoType && m_objectsType == INT32(kSubjectType)) {
        for (const CString &subject : m_objects) {
            const CString own = document.GetItemFamily(subject);
            if (family.IsEmpty()) {
                family = own;
            } else if (own != family) {
                // A subject's family differs from the one found so far; emptying it makes the test
                // after the loop keep the queued order.
                family.Empty();
                break;
            }
        }
    }
    if (family.IsEmpty())
        return;
    std::vector<CString> sorted(m_objects.begin(), m_objects.end());
    ShellSort(sorted, [&](const CString &a, const CString &b) { return CompareFamilyMembers(document, family, a, b); });
    m_objects = IdList(sorted.begin(), sorted.end());
}

void CPacksPageCollage::FindCommonFolder()
{
    CTheDocument &document = *GetDocument();
    for (const CString &image : m_imageIds) {
        // Objects without an image have no say in whether the folder is shared.
        if (image.IsEmpty())
            continue;
        const CString folder = document.GetImageFolder(image);
        if (m_commonFolder.IsEmpty()) {
            m_commonFolder = folder;
        } else if (folder != m_commonFolder) {
            // Leaving at once matters: with the folder empty again, a later image would set it
            // anew, and folders A, B, B would end up as B.
            m_commonFolder.Empty();
            return;
        }
    }
}

// The order and width of the fields are part of the result, the two constant zeros included.
// Adding, dropping or moving a call changes the digest of every collage page.
PageDigest CPacksPageCollage::GetDigest()
{
    MD5_CTX md5;
    MD5Init(&md5);
    MD5Update(&md5, kDigestPrefix, sizeof kDigestPrefix);
    hashInt(&md5, m_owner.type);
    hashText(&md5, m_owner.id);
    hashComma(&md5);
    hashInt(&md5, 0);
    hashComma(&md5);
    hashText(&md5, m_commonFolder);
    hashComma(&md5);
    hashInt(&md5, m_object.type);
    hashText(&md5, m_object.id);
    hashInt(&md5, uint32_t(m_objectsType));
    hashInt(&md5, uint32_t(m_objects.size()));
    for (const CString &id : m_objects) {
        hashText(&md5, id);
        hashComma(&md5);
    }
    hashText(&md5, m_objectImage);
    hashText(&md5, m_pose);
    hashInt(&md5, uint32_t(m_imageIds.size()));
    for (const CString &id : m_imageIds) {
        hashText(&md5, id);
        hashComma(&md5);
    }
    hashInt(&md5, 0);
    PageDigest digest;
    MD5Final(&md5, digest.data());
    return digest;
}

CString CPacksPageCollage::GetDescription()
{
    CString text;
    text.Format(CString(u"Collage%s: %s"), m_number, m_layout.description);
    return text;
}

CString CPacksPageCollage::GetUniqueName()
{
    CString text;
    text.Format(CString(u"Collage%s"), m_number);
    return text;
}

hvzImage::THvzSize CPacksPageCollage::GetPageSize()
{
    PackSize size;
    if (!m_layout.key.IsEmpty())
        GetLayoutSize(GetDocument()->GetPacks(), m_layout.key, false, size);
    // GetLayoutSize has already converted the size, so the unit is inches even for a layout kept
    // in millimetres: 508 mm comes out as 20.
    return {kInches, size.width, size.height, 0};
}

CCutMarks CPacksPageCollage::GetCutMarks()
{
    return GetLayoutCutMarks(GetDocument()->GetPacks(), m_layout.key);
}

// Pictures that could not be rendered are left out, so a place in record.pictures can be lower
// than the one in m_imageIds. If the second of three images gives no picture, a hole with index
// "2" shows the third.
void CPacksPageCollage::RenderPictures(MODE &record, INT32 mode)
{
    CTheDocument &document = *GetDocument();
    const auto render = [&](const CString &imageId) {
        ComPtr<IImage> picture = RenderImage({imageId, CString()}, CString(), mode, true);
        // The mark goes on each rendered picture itself, and pictures for display stay without it.
        if (picture && mode != kDisplayMode) {
            Variant mark;
            mark.vt = VT_I2;
            mark.iVal = 1;
            ComCheck(picture->SetProperty(kOutputMarkProperty, &mark));
        }
        if (picture && GetOptions().CorrectTemplateHolePlacement)
            ComCheck(picture->CorrectPlacement(0));
        return picture;
    };
    if (!m_objectImage.IsEmpty())
        record.mainPicture = render(m_objectImage);
    for (const CString &id : m_imageIds) {
        const ComPtr<IImage> picture = render(id);
        if (!picture)
            continue;
        // When the entry's object has no image, a folder's image becomes the main picture and
        // takes no numbered place; if several qualify, the last one wins.
        if (m_objectImage.IsEmpty() && document.IsImageForFolder(id))
            record.mainPicture = picture;
        else
            record.pictures.push_back(picture);
    }
}

ComPtr<IImage> CPacksPageCollage::GetComposition(INT32 mode)
{
    // Creates the record on the first request for a mode. References into a std::map stay valid
    // while other modes are added, so m_current may keep pointing at it.
    MODE &record = m_modes[mode];
    record.mode = mode;
    if (record.failed || !IsValid())
        return nullptr;
    if (record.picture)
        return record.picture;
    // Has to run before RenderComposition, because the holes are answered from the pictures
    // gathered here.
    RenderPictures(record, mode);
    CDesigns *designs = GetDesigns();
    if (!designs)
        RaiseComError(E_POINTER);
    ComPtr<IImage> picture;
    if (const ComPtr<IImageItems> items = designs->GetPackLayouts().GetVersionImage(m_layout.key, mode != 0))
        items.query(picture);
    if (!picture) {
        // Remembered so that later requests for this mode return null without rendering the
        // pictures again.
        record.failed = true;
        return nullptr;
    }
    // The former record is saved rather than taken to be null, so a composition started inside
    // another gives the outer one its record back. The catch block restores it as well before
    // passing the exception on.
    MODE *previous = m_current;
    m_current = &record;
    try {
        RenderComposition(picture.get(), this, mode != 0, kFitOrientation);
    } catch (...) {
        m_current = previous;
        throw;
    }
    m_current = previous;
    // Stored only once the composition is complete, so a picture whose filling threw is not handed
    // out by a later request.
    record.picture = picture;
    return picture;
}

ComPtr<IImage> CPacksPageCollage::renderHolder(const CString &imageId)
{
    // Outside a composition there is no current record, and the picture is rendered for display.
    return RenderImage({imageId, CString()}, CString(), m_current ? m_current->mode : kDisplayMode, true);
}

bool CPacksPageCollage::holderPicture(const ItemProperties *properties, const CString &field, VARIANT *value,
                                      bool &handled)
{
    CTheDocument &document = *GetDocument();
    handled = true;
    bool present = false;
    const CString fillText = textProperty(properties, u"fill", present);
    // A hole without "fill" gets -1, which matches neither pose value.
    const int fill = present ? fillText.qstring().toInt() : -1;
    if ((fill == kFamilyPosesFill && m_object.type == kFamilyType) ||
        (fill == kFolderPosesFill && m_object.type == kFolderType)) {
        CString poses = textProperty(properties, u"poses", present);
        CString imageId;
        // Tries the tab-separated poses from left to right and stops at the first that has an
        // image. If none has one, or "poses" is missing, the hole shows the plain image of the
        // entry's object.
        while (imageId.IsEmpty() && !poses.IsEmpty()) {
            const CString pose = TrimSpaces(TakeDelimitedField(poses, u'\t'));
            imageId = m_object.type == kFamilyType ? document.GetFamilyPoseImage(m_object.id, pose)
                                                   : document.GetFolderPoseImage(m_object.id, pose);
        }
        return AnswerPicture(value, renderHolder(imageId.IsEmpty() ? m_objectImage : imageId));
    }
    if (field.CompareNoCase(CString(u"folder")) == 0) {
        // `handled` stays true even when no folder image exists, so the hole remains unanswered
        // instead of taking the next numbered picture.
        const CString imageId = m_commonFolder.IsEmpty() ? CString() : document.GetImageForFolder(m_commonFolder);
        return !imageId.IsEmpty() && AnswerPicture(value, renderHolder(imageId));
    }
    handled = false;
    return false;
}

bool CPacksPageCollage::GetItemValue(const ItemProperties *properties, const CString *object, const CString &field,
                                     UINT32 flags, VARIANT *value, int kind)
{
    if (!GetDocument())
        return false;
    // Only picture requests get the hole rules below; the rest go straight to the chain in
    // GetValue.
    if (kind != kPictureRequest)
        return GetValue(object, field, flags, value, kind);
    if (!object || object->IsEmpty()) {
        bool handled = false;
        const bool answered = holderPicture(properties, field, value, handled);
        if (handled)
            return answered;
    }
    int index = 0;
    if (objectIndex(object, index))
        return GetObjectValue(index, field, flags, value, kPictureRequest);
    if (!field.IsEmpty())
        return GetValue(object, field, flags, value, kPictureRequest);
    // The numbered pictures belong to a mode's record, so these holes can be answered only while
    // GetComposition is running.
    if (!m_current)
        return false;
    bool present = false;
    const CString indexText = textProperty(properties, u"index", present);
    // Holes without "index" take the pictures in the order they are asked for, and only they move
    // the counter on. An explicit index counts from 1, so "1" means pictures[0].
    if (!present)
        index = m_current->runningIndex++;
    else if (indexText.CompareNoCase(CString(u"main")) == 0)
        return AnswerPicture(value, m_current->mainPicture);
    else
        index = indexText.qstring().toInt() - 1;
    // Also catches "0" and text that is no number, both of which become -1 above.
    if (index < 0 || index >= int(m_current->pictures.size()))
        return false;
    return AnswerPicture(value, m_current->pictures[size_t(index)]);
}

bool CPacksPageCollage::GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind)
{
    // If CPage has no answer, the search goes on below and ends with CPage being asked again.
    if ((flags & kChildSourcesFirst) && CPage::GetValue(object, field, flags, value, kind))
        return true;
    CTheDocument *document = GetDocument();
    if (!document)
        return false;
    if (!m_collageSource)
        m_collageSource = std::make_unique<CCollageInfoSource>(document, m_imageIds);
    if (m_collageSource->GetValue(object, field, flags, value, kind))
        return true;
    if (!m_commonFolder.IsEmpty()) {
        if (!m_folderSource)
            m_folderSource = std::make_unique<CFolderInfoSource>(document, m_commonFolder);
        if (m_folderSource->GetValue(object, field, flags, value, kind))
            return true;
    }
    const bool prefixed = object && !object->IsEmpty();
    // The first source to answer wins. An "#n" object that reaches this point is settled by its
    // own source, with no further fallback. Without a prefix the document comes before the pack
    // and the owner, so a document field called "layout" hides the pack's.
    if (prefixed) {
        int index = 0;
        if (objectIndex(object, index))
            return GetObjectValue(index, field, flags, value, kind);
        if (document->GetValue(object, field, flags, value, kind))
            return true;
        if (object->CompareNoCase(CString(u"pack")) == 0)
            return GetPackValue(field, value, kind);
    } else if (document->GetValue(nullptr, field, flags, value, kind) || GetPackValue(field, value, kind) ||
               GetOwnerValue(field, flags, value, kind)) {
        return true;
    }
    return CPage::GetValue(prefixed ? object : nullptr, field, flags, value, kind);
}

// A type without a source is stored as null, so the lookup is not repeated. The map owns the
// sources and the returned pointer is valid as long as the page.
CInfoSource *CPacksPageCollage::sourceOf(const CObjectID &object)
{
    const auto key = std::make_pair(object.type, object.id);
    const auto found = m_sources.find(key);
    if (found != m_sources.end())
        return found->second.get();
    CTheDocument *document = GetDocument();
    std::shared_ptr<CInfoSource> source;
    switch (object.type) {
    case kFolderType:
        source = std::make_shared<CFolderInfoSource>(document, object.id);
        break;
    case kSubjectType:
        source = std::make_shared<CItemInfoSource>(document, object.id);
        break;
    case kFamilyType:
        source = std::make_shared<CFamilyInfoSource>(document, object.id);
        break;
    case kImageType:
        source = std::make_shared<CImageInfoSource>(document, object.id);
        break;
    default:
        break;
    }
    return m_sources.emplace(key, source).first->second.get();
}

bool CPacksPageCollage::GetObjectValue(int index, const CString &field, UINT32 flags, VARIANT *value, int kind)
{
    CObjectID object;
    // "#0" is the entry's object and "#1" the first listed one in page order, so "#2" reads
    // m_objects[1].
    if (index == 0)
        object = m_object;
    else if (index >= 1 && index <= int(m_objects.size()))
        object = {DWORD(m_objectsType), m_objects[index - 1]};
    else
        return false;
    CInfoSource *source = sourceOf(object);
    return source && source->GetValue(nullptr, field, flags, value, kind);
}

bool CPacksPageCollage::GetOwnerValue(const CString &field, UINT32 flags, VARIANT *value, int kind)
{
    // The owner's type does not pass through checkType; one that sourceOf does not know gives null
    // and the field stays unanswered. An owner that is also a listed object shares its source.
    CInfoSource *source = sourceOf(m_owner);
    return source && source->GetValue(nullptr, field, flags, value, kind);
}

bool CPacksPageCollage::GetPackValue(const CString &field, VARIANT *value, int kind)
{
    if (kind != kTextRequest)
        return false;
    const CString *text = nullptr;
    if (field.CompareNoCase(CString(u"layout")) == 0 || field.CompareNoCase(CString(u"packlayout")) == 0)
        text = &m_layout.description;
    else if (field.CompareNoCase(CString(u"design")) == 0 || field.CompareNoCase(CString(u"packdesign")) == 0)
        text = &m_plate.description;
    // Only an unknown field name is refused. A known one with an empty description still answers
    // true, with a variant made from a null string, and that ends the search in GetValue.
    if (!text)
        return false;
    *value = (text->IsEmpty() ? Variant(static_cast<const OLECHAR *>(nullptr)) : Variant(*text)).detach();
    return true;
}
