/*
 * Stands in front of the concrete page of a queue entry, so callers can use any entry through one
 * type. The constructor reads the entry, picks the page class by entry kind (and by object type
 * for entries made by object) and wraps the result in a CDownloadPage when the output is a
 * download. After that the page calls are passed to this inner page. Copies share the inner page,
 * so a change made through one shows in the others.
 */
#include "packs/packpages/packpage.h"

#include "controls/options/options.h"
#include "composite/compositepage.h"
#include "document/document.h"
#include "groups/page/grouppage.h"
#include "packs/packpages/imagepage.h"
#include "packs/packpages/packpagebase.h"
#include "packs/packpages/packpagefamily.h"
#include "packs/packpages/packpagefolder.h"
#include "packs/packpages/packpageimage.h"
#include "packs/packpages/packpageitem.h"
#include "packs/layout/packspagecollage.h"
#include "packs/layout/packspagesheet.h"
#include "render/composition/downloadpage.h"

#include <algorithm>
#include <stdexcept>

namespace {

// These values have to agree with the object kinds of CObjectPackPage and with
// CImagePage::kImageType.
constexpr DWORD kFolderType = 1;
constexpr DWORD kSubjectType = 2;
constexpr DWORD kFamilyType = 4;
constexpr DWORD kImageType = 6;
constexpr LONG kNoSize = -1;
constexpr LONG kOutputByDpi = 1;
constexpr LONG kOutputBySize = 2;

// An unexpected type raises an exception instead of giving null, so the CPackPage constructor
// fails and no half-made page exists.
std::shared_ptr<CPage> makeObjectPage(CTheDocument *document, const CQueueEntry &entry, const CString &key, int variant)
{
    switch (entry.object.type) {
    case kFolderType:
        return std::make_shared<CPackPageFolder>(document, key, variant);
    case kSubjectType:
        return std::make_shared<CPackPageItem>(document, key, variant);
    case kFamilyType:
        return std::make_shared<CPackPageFamily>(document, key, variant);
    case kImageType:
        return std::make_shared<CPackPageImage>(document, key, variant);
    default:
        throw std::invalid_argument("Invalid object type in CPackPage::CPackPage()");
    }
}

std::shared_ptr<CPage> makeGroupPage(CTheDocument &document, const CQueueEntry &entry)
{
    // An empty version means number 0, and the group page's version list is not consulted.
    const LONG number =
        entry.version.IsEmpty() ? 0 : document.GetGroupPageVersion(entry.groupPage).FindVersion(entry.version);
    auto page =
        std::make_shared<CGroupPage>(&document, entry.owner, std::make_pair(entry.groupPage, number), CString());
    // The variant depends on the entry's object, which the constructor is not given, so it is
    // selected before the page is handed out.
    page->SelectVariantFor(entry.object);
    return page;
}

std::shared_ptr<CPage> makeCompositePage(CTheDocument &document, const CQueueEntry &entry)
{
    // As with group pages, the version is looked up only when the entry names one; otherwise the
    // key stays empty.
    const CString versionKey = entry.version.IsEmpty()
                                   ? CString()
                                   : document.GetCompositePage(entry.compositePage).FindKeyByCode(entry.version);
    auto page = std::make_shared<CCompositePage>(&document, std::make_pair(entry.compositePage, versionKey), CString());
    page->SelectVariantFor(entry.object);
    return page;
}

std::shared_ptr<CPage> makeImagePage(CTheDocument &document, const CQueueEntry &entry)
{
    const CString imageId = document.GetImageForObject(entry.object, CString());
    const COptions::Record &options = GetOptions().record;
    // Half of the shorter view side: a view of 16 by 12 gives min(16, 12) * 0.5 = 6. If either
    // option is 0 the side is 0, and CImagePage then keeps its relative size.
    const double side = std::min(options.ViewSizeWidth, options.ViewSizeHeight) * 0.5;
    return std::make_shared<CImagePage>(&document, imageId, entry.background, entry.owner,
                                        CPackPage::ImageCaption(entry.size1, entry.size2), side);
}

std::shared_ptr<CPage> makeInnerPage(CTheDocument *document, const CQueueEntry &entry, const CString &key, int variant)
{
    switch (entry.kind) {
    case CQueueEntry::KindByObject:
        return makeObjectPage(document, entry, key, variant);
    case CQueueEntry::KindCollage:
        return std::make_shared<CPacksPageCollage>(document, key);
    case CQueueEntry::KindSheet:
        return std::make_shared<CPacksPageSheet>(document, key);
    case CQueueEntry::KindGroupPage:
        return makeGroupPage(*document, entry);
    case CQueueEntry::KindCompositePage:
        return makeCompositePage(*document, entry);
    case CQueueEntry::KindImagePage:
        return makeImagePage(*document, entry);
    default:
        throw std::invalid_argument("Invalid pack type in CPackPage::CPackPage()");
    }
}

} // namespace

CPackPage::CPackPage(CTheDocument *document, const CString &key, int variant) : CPage(document)
{
    const CQueueEntry entry = document->GetQueueEntry(key);
    m_inner = makeInnerPage(document, entry, key, variant);
    // The download page receives the page just made and takes its place, so all later calls pass
    // through it first.
    if (m_inner && IsDownload(entry.outputKind, entry.dpi, entry.size1, entry.size2))
        m_inner = std::make_shared<CDownloadPage>(document, m_inner);
}

// Wraps an existing page as it is, without the download check. A null page is accepted here and
// raises on the first forwarded call.
CPackPage::CPackPage(CTheDocument *document, std::shared_ptr<CPage> inner) : CPage(document), m_inner(std::move(inner))
{
}

// Only the inner page is shared; the CPage part is built anew from the document.
CPackPage::CPackPage(const CPackPage &other) : CPackPage(other.GetDocument(), other.m_inner) {}

CPackPage::~CPackPage() = default;

// By resolution, a dpi or a full size is enough: dpi 300 without sizes is a download, as is dpi 0
// with 10 by 15. For other kinds both sizes must be positive, apart from the case below.
bool CPackPage::IsDownload(LONG outputKind, LONG dpi, LONG size1, LONG size2)
{
    const bool sized = size1 > 0 && size2 > 0;
    if (outputKind == kOutputByDpi)
        return dpi != 0 || sized;
    // By size, -1 for both counts as a download although neither is positive; -1 with 15 does not.
    if (outputKind == kOutputBySize && size1 == kNoSize)
        return size2 == kNoSize;
    return sized;
}

CString CPackPage::ImageCaption(LONG size1, LONG size2)
{
    // Both sizes must be -1 for the plain caption. Sizes 10 and 15 give "Image 10:15", while -1
    // and 15 give "Image -1:15".
    if (size1 == kNoSize && size2 == kNoSize)
        return CString(u"Image");
    CString caption;
    // The casts match %d, because LONG is a long and variable arguments are not converted to the
    // format.
    caption.Format(CString(u"Image %d:%d"), int(size1), int(size2));
    return caption;
}

std::set<CString> CPackPage::GetObjectIDs() const
{
    // The cast gives null for a null inner page and for pages not derived from CPackPage_, so both
    // yield an empty set; unlike the forwarded calls, this one does not raise.
    if (const auto *page = dynamic_cast<const CPackPage_ *>(m_inner.get()))
        return page->GetObjectIDs();
    return {};
}

// The single place that checks for a missing page; forwarders go through it and never touch
// m_inner directly.
CPage &CPackPage::inner() const
{
    if (!m_inner)
        throw std::runtime_error("CPackPage is invalid");
    return *m_inner;
}

// A page call without a forwarder would be answered by this object's own CPage part, which knows
// nothing of the entry. A new virtual method of CPage therefore needs one here too.
PageDigest CPackPage::GetDigest()
{
    return inner().GetDigest();
}
std::set<INT32> CPackPage::GetPageTypes()
{
    return inner().GetPageTypes();
}
CObjectID CPackPage::GetOwnerID()
{
    return inner().GetOwnerID();
}
CObjectID CPackPage::GetObjectID()
{
    return inner().GetObjectID();
}
CString CPackPage::GetDescription()
{
    return inner().GetDescription();
}
CString CPackPage::GetErrorText()
{
    return inner().GetErrorText();
}
CString CPackPage::GetObjectNumber()
{
    return inner().GetObjectNumber();
}
CString CPackPage::GetObjectTag()
{
    return inner().GetObjectTag();
}
CString CPackPage::GetUniqueName()
{
    return inner().GetUniqueName();
}
CString CPackPage::GetColorCorrections()
{
    return inner().GetColorCorrections();
}
CString CPackPage::GetDesignKey()
{
    return inner().GetDesignKey();
}
CString CPackPage::GetDesignName()
{
    return inner().GetDesignName();
}
CString CPackPage::GetPackTextA()
{
    return inner().GetPackTextA();
}
CString CPackPage::GetPackTextB()
{
    return inner().GetPackTextB();
}
CString CPackPage::GetProductCode()
{
    return inner().GetProductCode();
}
CString CPackPage::GetProductKey()
{
    return inner().GetProductKey();
}
bool CPackPage::ShowsOwner()
{
    return inner().ShowsOwner();
}
bool CPackPage::HasSelectedVariant()
{
    return inner().HasSelectedVariant();
}
INT32 CPackPage::GetVariantCount()
{
    return inner().GetVariantCount();
}
INT32 CPackPage::GetVariantIndex()
{
    return inner().GetVariantIndex();
}
// Changes the inner page itself, so the copies of this page switch variant as well.
void CPackPage::SelectVariant(INT32 index)
{
    inner().SelectVariant(index);
}
void CPackPage::SelectVariantFor(const CObjectID &object)
{
    inner().SelectVariantFor(object);
}
void CPackPage::ClearContextObject()
{
    inner().ClearContextObject();
}
INT32 CPackPage::GetRepeatCount()
{
    return inner().GetRepeatCount();
}
bool CPackPage::IsValid()
{
    return inner().IsValid();
}
hvzImage::THvzSize CPackPage::GetPageSize()
{
    return inner().GetPageSize();
}
// The picture may be one the inner page keeps, as CImagePage does per mode, so altering it would
// show in later requests.
ComPtr<IImage> CPackPage::GetComposition(INT32 mode)
{
    return inner().GetComposition(mode);
}
// Preparation state is not held here, so preparation started through one copy can be continued
// through another.
bool CPackPage::NeedsPreparation()
{
    return inner().NeedsPreparation();
}
void CPackPage::StartPreparation()
{
    inner().StartPreparation();
}
bool CPackPage::HasPendingFill()
{
    return inner().HasPendingFill();
}
bool CPackPage::IsPrepared()
{
    return inner().IsPrepared();
}
bool CPackPage::FillStep(INT32 *progress)
{
    return inner().FillStep(progress);
}
void CPackPage::FinishPreparation()
{
    inner().FinishPreparation();
}
CCutMarks CPackPage::GetCutMarks()
{
    return inner().GetCutMarks();
}
bool CPackPage::GetPrintJobFlag()
{
    return inner().GetPrintJobFlag();
}
INT32 CPackPage::GetPackDesignType()
{
    return inner().GetPackDesignType();
}

void CPackPage::DrawBackground(RenderDevice &device, INT32 mode, const DrawingRecord *record,
                               const hvzImage::THvzFrame *frame, const hvzImage::THvzRegion *region, INT32 flags,
                               INT32 subjectNumber)
{
    inner().DrawBackground(device, mode, record, frame, region, flags, subjectNumber);
}

ImageKeySet CPackPage::GetInfoSourceImages()
{
    return inner().GetInfoSourceImages();
}

// The visited set is passed on unchanged, and this object does not enter itself. Used images are
// noted by the inner page, for instance in its constructor, so they have to be collected there.
void CPackPage::CollectUsedImages(ImageKeySet &images, VisitedPages &visited)
{
    inner().CollectUsedImages(images, visited);
}

void CPackPage::AddInfoSource(std::shared_ptr<CInfoSource> source)
{
    inner().AddInfoSource(std::move(source));
}

// Hole requests have to reach the page that is composing, because the current image state they
// depend on belongs to it.
bool CPackPage::GetItemValue(const ItemProperties *properties, const CString *object, const CString &field,
                             UINT32 flags, VARIANT *value, int kind)
{
    return inner().GetItemValue(properties, object, field, flags, value, kind);
}

bool CPackPage::GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind)
{
    return inner().GetValue(object, field, flags, value, kind);
}

bool CPackPage::IsMultiple()
{
    return inner().IsMultiple();
}
// No record position is kept here, so copies that share an inner page must not walk its records
// independently.
void CPackPage::Rewind()
{
    inner().Rewind();
}
bool CPackPage::NextRecord()
{
    return inner().NextRecord();
}
void CPackPage::EndRecords()
{
    inner().EndRecords();
}
