#pragma once
// The info source of one order item: its own fields (read at each request), then, for a name it
// does not know, the source of the subject, family or folder it was ordered for (its target), then
// the source of its order. The target's source adds the order item's picture: a picture request
// with no name shows the item's first image on its background, ready for a picture holder.
#include "document/subjects/infosource.h"
#include "platform/text/cstring.h"
#include "render/infosources/familyinfosource.h"
#include "render/infosources/folderinfosource.h"
#include "render/infosources/iteminfosource.h"
#include "render/infosources/orderinfosource.h"

#include <memory>

// The source of an order item's target: its base's fields, and for a picture request without a
// name the image item of the order item's image (else the object's own picture).
template <class Base, CString (CTheDocument::*OwnImage)(const CString &)> class COrderItemTargetSource : public Base {
public:
    COrderItemTargetSource(CTheDocument *document, const CString &objectId, const CString &imageId,
                           const CString &backgroundId);

    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override;

private:
    CString m_objectId;
    CString m_imageId;
    CString m_backgroundId;
};

class COrderItemInfoSource : public CInfoSource {
public:
    using CMyItemInfoSource = COrderItemTargetSource<CItemInfoSource, &CTheDocument::GetItemImage>;
    using CMyFamilyInfoSource = COrderItemTargetSource<CFamilyInfoSource, &CTheDocument::GetFamilyImage>;
    using CMyFolderInfoSource = COrderItemTargetSource<CFolderInfoSource, &CTheDocument::GetFolderImage>;

    // A non-empty text keeps names without the qualifiers "shoot" and "shootitem" from the target.
    COrderItemInfoSource(CTheDocument *document, const CString &orderItemId, const CString &text);
    ~COrderItemInfoSource() override;

    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override;

private:
    friend class COrderInfoSource;
    // For a source asked at once and then dropped (the order's gathered values and pictures by
    // index): the order's source is made at its first use, which is then the same moment.
    struct AskedAtOnce {};
    COrderItemInfoSource(CTheDocument *document, const CString &orderItemId, AskedAtOnce);

    COrderInfoSource &orderSource();
    // The item's own field; false for another name. `fallBack` false: nothing else may answer.
    bool itemText(CTheDocument &document, const CString &field, CString &text, bool &fallBack);
    CString description(CTheDocument &document, const COrderItem &item);
    bool fallBack(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind);

    CString m_itemId;
    CString m_orderId;
    bool m_noTargetFallback;
    std::unique_ptr<COrderInfoSource> m_orderSource; // made by orderSource()
    std::unique_ptr<CInfoSource> m_targetSource;
};
