// CTheDocumentGQV, part: print queues, their pages and the pack definitions, with the queue storages
// of the file ("@Queues", and the legacy "#Packs*" that is only read).
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "filestore/gqvfailure.h"
#include "filestore/idlist.h"
#include "filestore/images/imagestorage.h"
#include "filestore/jobfilestreams.h"
#include "filestore/streamwhole.h"
#include "foundation/errors/myexception.h"
#include "model/details/details.h"
#include "platform/settings/profile.h"

#include <memory>
#include <set>
#include <stdexcept>

namespace {

const CString kQueues("@Queues");
const CString kLegacyQueues("#Packs*");
const CString kDefaultQueueName("[default]");
// The object type a legacy queue's old records give their objects.
constexpr DWORD kLegacyObjectType = 2;

// The key of the design a page was made from, by its kind code.
const CString &designKeyOf(const CQueueEntry &entry)
{
    switch (entry.kind) {
    case CQueueEntry::KindGroupPage:
        return entry.groupPage;
    case CQueueEntry::KindCompositePage:
        return entry.compositePage;
    default:
        return entry.layout;
    }
}

} // namespace

// ---- Queues ----

// A new 22-character key; QueuesAddedEvent, NewQueuesEvent; modified.
CString CTheDocumentGQV::AddQueue(const CString &description, const CString &packSetKey)
{
    const CString key = MakeNewKey();
    d->m_queues.queues.AddQueue(key, description, packSetKey);
    RaiseEvent(QueuesAddedEvent(key));
    RaiseEvent(NewQueuesEvent());
    SetModified();
    return key;
}

// In creation order.
IdList CTheDocumentGQV::GetQueueKeys()
{
    IdList keys;
    for (const CQueues::QUEUE &queue : d->m_queues.queues.GetData().queues)
        keys.append(queue.key);
    return keys;
}

CString CTheDocumentGQV::GetQueueName(const CString &queueKey)
{
    return d->m_queues.queues.GetQueue(queueKey).description;
}

CString CTheDocumentGQV::GetQueuePackSet(const CString &queueKey)
{
    return d->m_queues.queues.GetQueue(queueKey).packSetKey;
}

// QueuesSelectedEvent; not modified.
void CTheDocumentGQV::SelectQueue(const CString &queueKey)
{
    d->m_selectedQueue = queueKey;
    RaiseEvent(QueuesSelectedEvent(queueKey));
}

// PackSetSelectedEvent; not modified.
void CTheDocumentGQV::SelectPackSet(const CString &packSetKey)
{
    d->m_selectedPackSet = packSetKey;
    RaiseEvent(PackSetSelectedEvent(packSetKey));
}

// QueueSortChangeEvent; modified.
void CTheDocumentGQV::SetQueueSort(const CQueueSort &sort)
{
    d->m_queues.sort = sort;
    RaiseEvent(QueueSortChangeEvent());
    SetModified();
}

void CTheDocumentGQV::AddDefaultQueue()
{
    if (d->m_queues.queues.GetCount() == 0)
        d->m_queues.queues.AddQueue(MakeNewKey(), kDefaultQueueName, CString());
}

void CTheDocumentGQV::SelectStartQueue()
{
    const auto &queues = d->m_queues.queues.GetData().queues;
    if (queues.empty()) {
        d->m_selectedQueue.Empty();
        d->m_selectedPackSet.Empty();
        return;
    }
    if (!d->m_queues.queues.GetData().index.count(d->m_selectedQueue))
        d->m_selectedQueue = queues.front().key;
    d->m_selectedPackSet = queues.front().packSetKey;
}

// ---- Pages ----

std::pair<CString, const CQueueEntry *> CTheDocumentGQV::FindPage(const CString &pageKey)
{
    const auto owner = d->m_queues.owners.find(pageKey);
    const CString queueKey = owner == d->m_queues.owners.end() ? CString() : owner->second;
    return {queueKey, &d->m_queues.ListOf(queueKey).GetEntry(pageKey)};
}

// A copy of the entry under a new page key in the queue the entry names; QueueAddEvent; modified.
CString CTheDocumentGQV::AddQueueEntry(const CQueueEntry &entry)
{
    CQueueEntry page = entry;
    page.key = MakeNewKey();
    d->m_queues.ListOf(page.queueKey).AddEntry(page);
    d->m_queues.owners[page.key] = page.queueKey;
    RaiseEvent(QueueAddEvent(page.queueKey, page.key));
    SetModified();
    return page.key;
}

void CTheDocumentGQV::ChangePage(const CString &pageKey, const std::function<void(CQueueEntry &)> &change)
{
    const auto [queueKey, found] = FindPage(pageKey);
    CQueueEntry entry = *found;
    change(entry);
    d->m_queues.ListOf(queueKey).UpdateEntry(pageKey, entry);
    RaiseEvent(QueueChangeEvent(queueKey, pageKey));
    SetModified();
}

// The next six change a copy of the entry and store it back: QueueChangeEvent; modified.
void CTheDocumentGQV::UpdateQueuePage(const CString &pageKey, const CQueueEntry &entry)
{
    ChangePage(pageKey, [&](CQueueEntry &page) { page = entry; });
}

void CTheDocumentGQV::SetQueuePageCopies(const CString &pageKey, INT32 copies)
{
    ChangePage(pageKey, [&](CQueueEntry &page) { page.copies = copies; });
}

// Sets the object the page is made for (the one the queue indexes it under).
void CTheDocumentGQV::ChangeInQueueObject(const CString &pageKey, const CObjectID &owner)
{
    ChangePage(pageKey, [&](CQueueEntry &page) { page.object = owner; });
}

// Appends the id to the page objects; their type becomes the object's when it is 0.
void CTheDocumentGQV::AddQueueEntryObject(const CString &pageKey, const CObjectID &object)
{
    ChangePage(pageKey, [&](CQueueEntry &page) {
        if (page.objectsType == 0)
            page.objectsType = LONG(object.type);
        page.objects.push_back(object.id);
    });
}

void CTheDocumentGQV::SetQueuePageObjects(const CString &pageKey, const PageObjects &objects)
{
    ChangePage(pageKey, [&](CQueueEntry &page) {
        page.objectsType = objects.objectType;
        page.objects.assign(objects.ids.begin(), objects.ids.end());
    });
}

// Empties the ids; the type stays.
void CTheDocumentGQV::ClearQueueEntryObjects(const CString &pageKey)
{
    ChangePage(pageKey, [](CQueueEntry &page) { page.objects.clear(); });
}

// QueueRemoveEvent; modified.
void CTheDocumentGQV::RemoveQueuePage(const CString &pageKey)
{
    // A copy: the caller's text may be the entry's own key, which the removal destroys.
    const CString page = pageKey;
    const CString queueKey = FindPage(page).first;
    d->m_queues.ListOf(queueKey).RemoveEntry(page);
    d->m_queues.owners.erase(page);
    RaiseEvent(QueueRemoveEvent(queueKey, page));
    SetModified();
}

void CTheDocumentGQV::RemoveImagePages(const CString &imageId)
{
    for (const CString &queueKey : GetQueueKeys()) {
        // An entry linked to the image twice is listed twice: each page goes once.
        const IdList found = FindObjectQueuePages(queueKey, CObjectID(6, imageId));
        const std::set<CString, IdLess> pages(found.begin(), found.end());
        for (const CString &page : pages)
            RemoveQueuePage(page);
    }
}

// Every queue's pages, queue by queue in queue order.
IdList CTheDocumentGQV::GetAllQueuePages()
{
    IdList pages;
    for (const CString &queueKey : GetQueueKeys())
        pages += FindQueuePages(queueKey);
    return pages;
}

IdList CTheDocumentGQV::FindQueuePages(const CString &queueKey)
{
    const auto found = d->m_queues.pages.find(queueKey);
    return found == d->m_queues.pages.end() ? IdList() : toIdList(found->second.GetEntries());
}

// The object's pages in the queue; a filter with a type and a key keeps the pages made from that
// design (kind code 4: the group page, 5: the composite page, else the layout).
IdList CTheDocumentGQV::FindObjectQueuePages(const CString &queueKey, const CObjectID &object, const CObjectID &filter)
{
    const auto found = d->m_queues.pages.find(queueKey);
    if (found == d->m_queues.pages.end())
        return {};
    const CQueueList &list = found->second;
    const std::vector<CString> keys = list.GetEntryKeysOf(object);
    if (filter.type == 0 || filter.id.IsEmpty())
        return toIdList(keys);
    IdList pages;
    for (const CString &key : keys) {
        const CQueueEntry &entry = list.GetEntry(key);
        if (entry.kind == LONG(filter.type) && designKeyOf(entry) == filter.id)
            pages.append(key);
    }
    return pages;
}

IdList CTheDocumentGQV::FindObjectPagesInQueues(const CObjectID &object, const CObjectID &filter)
{
    IdList pages;
    for (const CString &queueKey : GetQueueKeys())
        pages += FindObjectQueuePages(queueKey, object, filter);
    return pages;
}

// The pages of every queue whose order key equals the key exactly.
IdList CTheDocumentGQV::FindOrderQueuePages(const CString &orderKey)
{
    IdList pages;
    for (const CString &queueKey : GetQueueKeys()) {
        const auto found = d->m_queues.pages.find(queueKey);
        if (found == d->m_queues.pages.end())
            continue;
        for (const CQueueEntry &entry : found->second.GetEntryRecords())
            if (entry.orderKey == orderKey)
                pages.append(entry.key);
    }
    return pages;
}

CQueueEntry CTheDocumentGQV::GetQueueEntry(const CString &pageKey)
{
    return *FindPage(pageKey).second;
}

// The pack's name (its description), "unknown layout" for a layout key that names no pack.
CString CTheDocumentGQV::GetQueueEntryLayoutName(const CString &pageKey)
{
    const CString layout = FindPage(pageKey).second->layout;
    if (!HasPackLayout(layout))
        return CString("unknown layout");
    return GetPacks().GetEntry(CPacks::KEY{-1, layout}).description;
}

PageObjects CTheDocumentGQV::GetQueuePageObjects(const CString &pageKey)
{
    const CQueueEntry &entry = *FindPage(pageKey).second;
    PageObjects objects;
    objects.objectType = entry.objectsType;
    for (const CString &id : entry.objects)
        objects.ids.append(id);
    return objects;
}

CSheetDesigns CTheDocumentGQV::GetQueuePageSheetDesigns(const CString &pageKey)
{
    return FindPage(pageKey).second->sheetDesigns;
}

bool CTheDocumentGQV::IsObjectQueued(const CObjectID &object)
{
    for (const auto &[queueKey, list] : d->m_queues.pages)
        if (list.HasObject(object))
            return true;
    return false;
}

bool CTheDocumentGQV::IsQueuePageHeld(const CString &pageKey)
{
    return (FindPage(pageKey).second->status & CQueueEntry::StatusHeld) != 0;
}

bool CTheDocumentGQV::IsQueuePagePrinted(const CString &pageKey)
{
    return (FindPage(pageKey).second->status & CQueueEntry::StatusPrinted) != 0;
}

void CTheDocumentGQV::SetPageStatus(const CString &pageKey, DWORD bit, bool on)
{
    const auto [queueKey, found] = FindPage(pageKey);
    const DWORD status = on ? (found->status | bit) : (found->status & ~bit);
    if (status == found->status)
        return;
    CQueueEntry entry = *found;
    entry.status = status;
    d->m_queues.ListOf(queueKey).UpdateEntry(pageKey, entry);
    RaiseEvent(QueueStatusEvent(queueKey, pageKey));
    SetModified();
}

// Set or clear the held (bit 0) or done (bit 1) status; only a change raises QueueStatusEvent
// and marks the job modified.
void CTheDocumentGQV::SetQueuePageHeld(const CString &pageKey, bool held)
{
    SetPageStatus(pageKey, CQueueEntry::StatusHeld, held);
}

void CTheDocumentGQV::SetQueueEntryDone(const CString &pageKey, bool done)
{
    SetPageStatus(pageKey, CQueueEntry::StatusPrinted, done);
}

// ---- Packs ----

// The pack definitions; the first call reads the pack sets of the profile value "General"/"Packs"
// (a failed read keeps what was read and is not retried).
CPacks &CTheDocumentGQV::GetPacks()
{
    // The catalogue is the one of the job's designs, which register its layouts and plates; only a
    // store without a host keeps one of its own.
    CPacks *designsPacks = CreateDesigns() ? GetFileStoreHost()->GetDesignsPacks(d->m_designs.get()) : nullptr;
    CPacks &packs = designsPacks ? *designsPacks : d->m_queues.packs;
    if (!d->m_queues.packsLoaded) {
        d->m_queues.packsLoaded = true;
        BYTE *data = nullptr;
        UINT size = 0;
        if (GetProfileBinary(u"General", u"Packs", &data, &size)) {
            const std::unique_ptr<BYTE[]> owner(data);
            try {
                if (size != 0) {
                    ArchiveMemory ar(data, ULONG(size));
                    ReadPacks(ar, packs);
                }
            } catch (...) {
                // The definitions stay as far as they were read.
            }
        }
    }
    return packs;
}

// ---- The queues in the file ----

void CTheDocumentGQV::DropPagesOfMissingOwners(CQueueList &list)
{
    for (const CObjectID &object : list.GetObjects()) {
        if (object.type == 0 || object.id.IsEmpty())
            continue;
        // Only the kinds of object a job holds can be missing; a ticket or an old record's owner
        // cannot be checked and keeps its pages.
        if (object.type != 1 && object.type != 2 && object.type != 4 && object.type != 6)
            continue;
        if (!IsValidObjectID(object))
            list.RemoveObject(object);
    }
}

namespace {

// Reads each queue's page list with `read`; a queue whose stream is missing or bad stays empty.
template <class Read> void readQueuePages(gqv::QueueHoldings &holdings, IStorage *storage, Read read)
{
    for (const CQueues::QUEUE &queue : holdings.queues.GetData().queues) {
        CQueueList &list = holdings.ListOf(queue.key);
        try {
            ComPtr<IStream> stream;
            const HRESULT hr = storage->OpenStream(MakeKeyElementName(queue.key), nullptr,
                                                   STGM_SHARE_EXCLUSIVE | STGM_READ, 0, stream.put());
            if (FAILED(hr))
                throw CMyException(hr, "hr", "documentpacksgqv", __LINE__);
            read(stream.get(), queue.key, list);
        } catch (...) {
            // A queue whose page list is missing or damaged stays empty.
            list.Clear();
        }
    }
}

} // namespace

bool CTheDocumentGQV::ReadQueueStorage()
{
    IStorage *root = d->m_root.get();
    if (!StorageExists(root, kQueues))
        return false;
    const ComPtr<IStorage> storage = OpenStorage(root, kQueues, false);
    if (!StreamExists(storage.get(), kList))
        return false;
    CQueues queues;
    BYTE flag = 0;
    CString selected;
    {
        gqv::WholeStream whole(OpenStream(storage.get(), kList, false).get());
        Archive &ar = whole.archive();
        ar.ReadKnownSchema(1, "documentpacksgqv", __LINE__);
        UINT32 openCount = 0;
        ar.ReadDword(openCount);
        if (openCount != d->m_openCount)
            return false; // saved since by a program that keeps no queues
        ar.ReadByte(flag);
        ReadId(ar, selected);
        ::ReadQueues(ar, queues);
    }
    d->m_queues.queues = queues;
    d->m_queues.flag = flag;
    d->m_selectedQueue = selected;
    readQueuePages(d->m_queues, storage.get(), [this](IStream *stream, const CString &, CQueueList &list) {
        gqv::WholeStream whole(stream);
        whole.archive().ReadKnownSchema(1, "documentpacksgqv", __LINE__);
        ReadQueuePageList(whole.archive(), list);
        DropPagesOfMissingOwners(list);
    });
    return true;
}

void CTheDocumentGQV::ReadLegacyQueues()
{
    IStorage *root = d->m_root.get();
    if (!StorageExists(root, kLegacyQueues))
        return;
    const ComPtr<IStorage> storage = OpenStorage(root, kLegacyQueues, false);
    if (StreamExists(storage.get(), kList)) {
        gqv::WholeStream whole(OpenStream(storage.get(), kList, false).get());
        Archive &ar = whole.archive();
        ar.ReadKnownSchema(1, "documentpacksgqv", __LINE__);
        ar.ReadByte(d->m_queues.flag);
        ReadId(ar, d->m_selectedQueue);
        ::ReadQueues(ar, d->m_queues.queues);
    }
    readQueuePages(d->m_queues, storage.get(), [this](IStream *stream, const CString &queueKey, CQueueList &list) {
        QueueArchive ar(stream, queueKey, kLegacyObjectType);
        ar.ReadKnownSchema(1, "documentpacksgqv", __LINE__);
        ReadQueueList(ar, list);
        DropPagesOfMissingOwners(list);
    });
}

void CTheDocumentGQV::ReadQueues()
{
    if (!ReadQueueStorage())
        ReadLegacyQueues();
    d->m_queues.IndexOwners();
    AddDefaultQueue();
}

void CTheDocumentGQV::WriteQueues()
{
    IStorage *root = d->m_root.get();
    // Rewritten whole, so that the streams of removed queues go with it.
    const HRESULT hr = DestroyElementIfAny(root, kQueues);
    if (FAILED(hr) && hr != STG_E_FILENOTFOUND)
        RaiseStoreFailure(hr, __LINE__);
    const ComPtr<IStorage> storage = OpenStorage(root, kQueues, true);
    gqv::RewriteStream(OpenStream(storage.get(), kList, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        ar.WriteDword(d->m_openCount);
        ar.WriteByte(d->m_queues.flag);
        WriteId(ar, d->m_selectedQueue);
        ::WriteQueues(ar, d->m_queues.queues);
    });
    for (const CQueues::QUEUE &queue : d->m_queues.queues.GetData().queues) {
        const CQueueList &list = d->m_queues.ListOf(queue.key);
        gqv::RewriteStream(OpenStream(storage.get(), MakeKeyElementName(queue.key), true).get(), [&](Archive &ar) {
            ar.WriteSchema(kStreamSchema);
            WriteQueuePageList(ar, list);
        });
    }
}

void CTheDocumentGQV::ClearQueues()
{
    d->m_queues.Clear();
    d->m_selectedQueue.Empty();
    d->m_selectedPackSet.Empty();
}
