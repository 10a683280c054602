/*
 * Answers the fields of one order item by trying sources in turn: the item's own texts, then the
 * source of its target, then the source of its order. The target source is chosen at construction
 * from the target type and wraps an ordinary subject, family or folder source, adding a picture
 * answer to it. The item's own texts are read afresh at each request, but the target and its image
 * stay as they were at construction. itemText also tells GetValue whether the later sources may be
 * asked at all.
 */
#include "render/infosources/orderiteminfosource.h"

#include "document/document.h"
#include "document/subjects/fieldtext.h"
#include "foundation/text/texthelpers.h"
#include "render/infosources/fieldlookup.h"
#include "render/infosources/orderfields.h"
#include "render/infosources/orderitemimage.h"

#include <QString>

using namespace infosource;

namespace {

const CString kComposite(u"composite");
const CString kGroup(u"group");

// The target's source, or null for a target of another type.
std::unique_ptr<CInfoSource> makeTargetSource(CTheDocument &document, const COrderItem &item)
{
    // Only the first common image counts. Without one both ids stay empty, and the target source
    // uses the object's own picture instead. The emptiness test has to come before first().
    const COrderComponentImages common = item.GetCommonImages();
    const CString imageId = common.isEmpty() ? CString() : document.FindImageByKey(common.first().imageKey);
    const CString backgroundId =
        common.isEmpty() ? CString() : document.FindBackgroundByKey(common.first().backgroundKey);
    switch (item.targetType) {
    case kSubjectTarget:
        return std::make_unique<COrderItemInfoSource::CMyItemInfoSource>(
            &document, document.FindItemByKey(item.targetKey), imageId, backgroundId);
    case kFolderTarget:
        return std::make_unique<COrderItemInfoSource::CMyFolderInfoSource>(
            &document, document.FindFolderByKey(item.targetKey), imageId, backgroundId);
    case kFamilyTarget:
        return std::make_unique<COrderItemInfoSource::CMyFamilyInfoSource>(
            &document, document.FindFamilyByKey(item.targetKey), imageId, backgroundId);
    default:
        // With no target source, fallBack goes straight to the order's source.
        return nullptr;
    }
}

// The texts of the components' field, in component order with repeats, joined with ",".
CString componentsJoined(const COrderItem &item, CString COrderComponent::*field)
{
    CString text;
    for (const COrderComponent &component : item.components) {
        // The address marks the first component, not its text, so the codes A, A, B give "A,A,B"
        // with no comma lost.
        if (&component != &item.components.first())
            text += u',';
        text += component.*field;
    }
    return text;
}

} // namespace

template <class Base, CString (CTheDocument::*OwnImage)(const CString &)>
COrderItemTargetSource<Base, OwnImage>::COrderItemTargetSource(CTheDocument *document, const CString &objectId,
                                                               const CString &imageId, const CString &backgroundId)
    : Base(document, objectId, imageId), m_objectId(objectId), m_imageId(imageId), m_backgroundId(backgroundId)
{
}

template <class Base, CString (CTheDocument::*OwnImage)(const CString &)>
bool COrderItemTargetSource<Base, OwnImage>::GetValue(const CString *object, const CString &field, UINT32 flags,
                                                      VARIANT *value, int kind)
{
    // The base answers first; only a nameless picture request (kind 1) that it refuses is built
    // here.
    if (Base::GetValue(object, field, flags, value, kind))
        return true;
    CTheDocument *document = Base::GetDocument();
    if (!document || kind != 1 || !field.IsEmpty())
        return false;
    const CString imageId = m_imageId.IsEmpty() ? (document->*OwnImage)(m_objectId) : m_imageId;
    if (imageId.IsEmpty())
        return false;
    // The pass-through flag selects the full-size picture and background.
    const ComPtr<IImage> item = MakeOrderItemImage(*document, imageId, m_backgroundId, flags & kFieldPassThrough);
    Variant answer(item.get());
    // The old content is released before the assignment, which would otherwise overwrite it
    // without freeing it. detach then hands the new content to the caller, who has to clear it.
    VariantClear(value);
    *value = answer.detach();
    return true;
}

// The template's members are defined in this source file, so each combination used elsewhere has
// to be instantiated here. A new target type needs its own line.
template class COrderItemTargetSource<CItemInfoSource, &CTheDocument::GetItemImage>;
template class COrderItemTargetSource<CFamilyInfoSource, &CTheDocument::GetFamilyImage>;
template class COrderItemTargetSource<CFolderInfoSource, &CTheDocument::GetFolderImage>;

COrderItemInfoSource::COrderItemInfoSource(CTheDocument *document, const CString &orderItemId, const CString &text)
    : COrderItemInfoSource(document, orderItemId, AskedAtOnce())
{
    // Set after the delegated constructor has run, because that one sets the flag to false.
    m_noTargetFallback = !text.IsEmpty();
    orderSource(); // the order as it is now
}

COrderItemInfoSource::COrderItemInfoSource(CTheDocument *document, const CString &orderItemId, AskedAtOnce)
    : CInfoSource(document), m_itemId(orderItemId), m_noTargetFallback(false)
{
    // Without a document both source pointers stay null, and GetValue refuses before it would use
    // them.
    if (!document)
        return;
    const COrderItem item = document->GetOrderItemOrderKey(document->GetOrderItemKey(orderItemId));
    m_orderId = document->FindOrderByKey(item.orderKey);
    m_targetSource = makeTargetSource(*document, item);
}

COrderInfoSource &COrderItemInfoSource::orderSource()
{
    // Building an order source only collects item ids and creates no item sources, so the two
    // classes do not construct each other endlessly.
    if (!m_orderSource)
        m_orderSource = std::make_unique<COrderInfoSource>(GetDocument(), m_orderId);
    return *m_orderSource;
}

COrderItemInfoSource::~COrderItemInfoSource() = default;

// Code "A1", name "Prints", 2 copies and key "77" give "A1: Prints x2 - 77". A composite or group
// page name goes before the count, and an identification follows the key in brackets.
CString COrderItemInfoSource::description(CTheDocument &document, const COrderItem &item)
{
    CString text = item.packageCode + CString(u": ") + item.packageName;
    const CString composite = GetTagText(item.packageQualifier, kComposite);
    const CString group = GetTagText(item.packageQualifier, kGroup);
    // A composite tag wins when the qualifier holds both; the group is read only without one.
    if (!composite.IsEmpty())
        text +=
            CString(u" - ") + document.GetCompositePageDescription(document.FindCompositePageByKey(composite)).first;
    else if (!group.IsEmpty())
        text += CString(u" - ") + document.GetGroupPageName(document.FindGroupPageByKey(group));
    if (item.copies > 1)
        text += CString(u" x") + CString(QString::number(item.copies));
    text += CString(u" - ") + item.key;
    if (item.identification || item.contact.HasContact())
        text += CString(u" (") + item.GetIdentification().GetText() + CString(u")");
    return text;
}

bool COrderItemInfoSource::itemText(CTheDocument &document, const CString &field, CString &text, bool &fallBack)
{
    const COrderItem item = document.GetOrderItemOrderKey(document.GetOrderItemKey(m_itemId));
    // Set before the name is tested, so an unknown name goes on to the target and the order.
    fallBack = true;
    if (NameIs(field, "description"))
        text = description(document, item);
    else if (NameIs(field, "packagecode"))
        text = item.packageCode;
    else if (NameIs(field, "packagename"))
        text = item.packageName;
    else if (NameIs(field, "copies"))
        text = CString(QString::number(item.copies));
    else if (NameIs(field, "productcodes"))
        text = componentsJoined(item, &COrderComponent::productCode);
    else if (NameIs(field, "productdescriptions"))
        text = componentsJoined(item, &COrderComponent::productDescription);
    else if (NameIs(field, "homefolder")) {
        // Only a subject or family has a home folder; for other targets nothing answers the name.
        fallBack = item.targetType == kSubjectTarget || item.targetType == kFamilyTarget;
        const CString folderId = TargetHomeFolder(document, item.targetType, item.targetKey);
        // A subject or family without a home folder returns false with fallBack still true, so the
        // later sources are asked. For other target types GetValue stops here.
        if (folderId.IsEmpty())
            return false;
        text = document.GetFolderName(folderId);
    } else if (NameIs(field, "images"))
        text = ImageNamesList(document, item.GetAllImages());
    else if (NameIs(field, "backgrounds"))
        text = BackgroundCodesList(document, item.GetAllImages());
    else
        return false;
    return true;
}

bool COrderItemInfoSource::GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind)
{
    CTheDocument *document = GetDocument();
    if (!document || m_itemId.IsEmpty() || (flags & kFieldQuestion))
        return false;
    // If the order does not answer, the request goes on to fallBack with its qualifier unchanged.
    if (object && NameIs(*object, "order")) {
        if (orderSource().GetValue(nullptr, field, flags, value, kind))
            return true;
    } else if ((!object || NameIs(*object, "orderitem")) && kind == 0) {
        CString text;
        bool mayFallBack = true;
        if (itemText(*document, field, text, mayFallBack)) {
            PutText(value, text);
            return true;
        }
        if (!mayFallBack)
            return false;
    }
    return fallBack(object, field, flags, value, kind);
}

// The second half of the lookup, reached when the item itself has no answer. The order's source
// comes last, and through it an unqualified name can still reach the document's own fields.
bool COrderItemInfoSource::fallBack(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind)
{
    if (m_targetSource && object && NameIs(*object, "shoot", "shootitem")) {
        // The field may carry a second qualifier: "folder:name" asks the target for "name" of its
        // "folder", while a plain "name" is asked without a qualifier. The target's answer is
        // final, so a failure does not reach the order.
        CString first, second;
        SplitQualifiedName(field, first, second);
        return second.IsEmpty() ? m_targetSource->GetValue(nullptr, first, flags, value, kind)
                                : m_targetSource->GetValue(&first, second, flags, value, kind);
    }
    // The flag closes only this path; "shoot" and "shootitem" requests have already been handled
    // above.
    if (m_targetSource && !m_noTargetFallback && m_targetSource->GetValue(object, field, flags, value, kind))
        return true;
    return orderSource().GetValue(object, field, flags, value, kind);
}
