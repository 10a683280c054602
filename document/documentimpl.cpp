// The storage interface's own bodies: the object checks, the freeze counter, and the answers that
// are the same in every store.
#include "document/documentimpl.h"

#include "document/document.h"
#include "model/graphics/graphicscache.h"

#include <stdexcept>

CTheDocumentImpl::CTheDocumentImpl(CTheDocument *owner) : m_owner(owner) {}

// Defaulted here rather than in the header because the header only forward-declares
// CGraphicsCache, and the unique_ptr members need the complete type to delete it.
CTheDocumentImpl::~CTheDocumentImpl() = default;

bool CTheDocumentImpl::IsValidObjectID(const CObjectID &id)
{
    // The check is passed to the store's own existence operations. A type outside the four cases,
    // such as 3 or 5, throws instead of answering false, so callers must not use this to probe
    // unknown types.
    switch (id.type) {
    case 1:
        return FolderExists(id.id);
    case 2:
        return ItemExists(id.id);
    case 4:
        return FamilyExists(id.id);
    case 6:
        return ImageExists(id.id);
    default:
        throw std::invalid_argument("Invalid object type in IsValidObjectID()");
    }
}

ChromaKeyParameters CTheDocumentImpl::GetDefaultChromaKey(const CString &imageId)
{
    // The provider is asked on each call, so a change made through SetChromaKeyProvider takes
    // effect at once.
    return m_chromaKeyProvider ? m_chromaKeyProvider->GetChromaKey(imageId) : ChromaKeyParameters();
}

// ---- Freeze ----

void CTheDocumentImpl::Freeze(int)
{
    // The post-increment tests the old value, so only the step from 0 to 1 raises the event and
    // nested calls just count. It stands before the owner test so that a store without an owner
    // counts too.
    if (m_freezeCount++ == 0 && m_owner)
        m_owner->RaiseEvent(FileFreezeEvent());
}

// True only for the call that ends the outermost freeze: after Freeze, Freeze, the first Unfreeze
// answers false and the second true.
bool CTheDocumentImpl::Unfreeze(int)
{
    // An Unfreeze without its Freeze leaves the counter at zero rather than below it, so the next
    // Freeze still announces itself.
    if (m_freezeCount <= 0) {
        m_freezeCount = 0;
        return false;
    }
    if (--m_freezeCount != 0)
        return false;
    // The counter is already zero here, so a handler of the event finds the store unfrozen.
    if (m_owner)
        m_owner->RaiseEvent(FileUnfreezeEvent());
    return true;
}

// ---- Answers every store gives alike unless it says otherwise ----

bool CTheDocumentImpl::SaveJob()
{
    return false;
}
bool CTheDocumentImpl::SaveJobAs()
{
    return false;
}
bool CTheDocumentImpl::CloseJob()
{
    return false;
}
bool CTheDocumentImpl::CloseAndCompactJob()
{
    return false;
}
bool CTheDocumentImpl::DeleteJob()
{
    return false;
}
bool CTheDocumentImpl::SaveCopyToFile(const CString &)
{
    return false;
}
void CTheDocumentImpl::SetJobActive(bool) {}
void CTheDocumentImpl::RefreshJob() {}
bool CTheDocumentImpl::IsDatabaseJob()
{
    return false;
}
bool CTheDocumentImpl::SupportsPreOrders()
{
    return false;
}
bool CTheDocumentImpl::KeepsImageNumbers(int)
{
    return false;
}
void CTheDocumentImpl::SetChromaKeyProvider(ChromaKeyProvider *provider)
{
    // The pointer is kept without taking ownership. The provider must stay alive while it is set;
    // setting null returns GetDefaultChromaKey to the neutral settings.
    m_chromaKeyProvider = provider;
}
CString CTheDocumentImpl::GetImageFilePath(const CString &imageId)
{
    return GetImageFiles(imageId).image;
}
bool CTheDocumentImpl::ValidatePreOrderEntries(const QList<PreOrderItem> &)
{
    // Unlike the refusing defaults around it this one accepts, so a store without checks of its
    // own turns no entry down.
    return true;
}
void CTheDocumentImpl::CreateRetouchRequests() {}
bool CTheDocumentImpl::CountUnprocessedPreOrders(const CString &)
{
    return false;
}
void CTheDocumentImpl::PreOrderHook() {}
void CTheDocumentImpl::RetouchHook() {}
CString CTheDocumentImpl::GetOfferDescription(const CString &)
{
    return CString();
}
COleCurrency CTheDocumentImpl::GetPackageSellPrice(const CString &, int)
{
    return COleCurrency();
}
QList<PreOrderItem> CTheDocumentImpl::GetPackageTemplates(const QList<PreOrderItem> &items)
{
    return items;
}
CImageInfoSource *CTheDocumentImpl::GetImageInfoSource()
{
    return nullptr;
}
CString CTheDocumentImpl::GetCompositeArrangement(const CString &)
{
    return CString();
}
void CTheDocumentImpl::AddCompositeArrangement(const CString &, const CString &) {}
bool CTheDocumentImpl::QueueDigitalDelivery(const CString &)
{
    return false;
}
void CTheDocumentImpl::QueueHook() {}
bool CTheDocumentImpl::CanLookupImage()
{
    return false;
}
bool CTheDocumentImpl::LookupImage()
{
    return false;
}
bool CTheDocumentImpl::CanLookupSubject()
{
    return false;
}
bool CTheDocumentImpl::LookupSubject()
{
    return false;
}
bool CTheDocumentImpl::CanShowImagePreviews()
{
    return false;
}
bool CTheDocumentImpl::ShowImagePreviews(int)
{
    return false;
}
void CTheDocumentImpl::SetAspectRatios(int, const CAspectRatios &) {}
INT32 CTheDocumentImpl::GetOpenCount()
{
    // A value no real count can have, so a caller can tell it from a count of zero.
    return -1;
}
CUsageRecord CTheDocumentImpl::GetCreatedUsage()
{
    return CUsageRecord();
}
CUsageRecord CTheDocumentImpl::GetSavedUsage()
{
    return CUsageRecord();
}
CString CTheDocumentImpl::GetWorkspaceCode()
{
    return CString();
}
CString CTheDocumentImpl::GetWorkspaceText2()
{
    return CString();
}
CString CTheDocumentImpl::GetWorkspaceText3()
{
    return CString();
}
CString CTheDocumentImpl::GetJobTemplateFolder()
{
    return CString();
}
CDesigns *CTheDocumentImpl::GetDesigns()
{
    // Nothing is cached here: each call goes to CreateDesigns again.
    return CreateDesigns();
}
