// CTheDocumentGQV, part: composite pages ("#Composite") and the hand-adjusted holder frames of their
// versions ("@Tweaks", present only while some page has them).
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "filestore/idlist.h"
#include "filestore/jobfilestreams.h"
#include "filestore/pages/pagerecords.h"
#include "filestore/streamwhole.h"
#include "model/details/details.h"
#include "model/keycode.h"

#include <memory>

namespace {

const CString kCompositeStorage("#Composite");
const CString kTweaks("@Tweaks");

gqv::TweakKey tweakKey(const CompositeTweakKey &key)
{
    return {key.pageId, key.versionKey};
}

} // namespace

// Sets the record and nothing more: raising events and marking the topic modified is left to
// callers such as CreateCompositePage and EnsureCompositePageKey.
void CTheDocumentGQV::StoreComposite(const CString &pageId, const CComposite &composite)
{
    d->m_pages.composites.Set(pageId, composite);
}

// Unknown page ids raise CMyException E_INVALIDARG (compositeslist.cpp).
IdList CTheDocumentGQV::GetCompositePages()
{
    return toIdList(d->m_pages.composites.GetIds());
}

// AddCompositeEvent, then the events of setting the description, objects and versions.
CString CTheDocumentGQV::CreateCompositePage(const DescriptionPair &description, const CItemsSet &objects,
                                             const CCompositeVersions &versions)
{
    const CString pageId = MakeNewKey();
    CComposite composite;
    composite.Description = description.first;
    composite.SubType = description.second;
    // The record is in the list, with its description, before AddCompositeEvent goes out, so a
    // handler asking for the new page finds it. Its items and versions are still the defaults
    // until the setters below have run.
    StoreComposite(pageId, composite);
    RaiseEvent(AddCompositeEvent(pageId));
    SetCompositePageDescription(pageId, description);
    SetCompositePageItems(pageId, objects);
    SetCompositePageVersions(pageId, versions);
    SetModified(GqvTopic::CompositePages);
    return pageId;
}

// RemoveCompositeEvent; the page's tweaks stay.
void CTheDocumentGQV::DeleteCompositePage(const CString &pageId)
{
    // Called for its check alone: an unknown page id raises here, before the list is changed or
    // the event goes out.
    CompositeOf(pageId);
    d->m_pages.composites.Remove(pageId);
    RaisePageChange(GqvTopic::CompositePages, RemoveCompositeEvent(pageId));
}

// The key code, made quietly (no event) when there is none.
CString CTheDocumentGQV::EnsureCompositePageKey(const CString &pageId)
{
    // Works on a copy that is stored back only when a key had to be made, so a page that has one
    // does not mark the job modified.
    CComposite composite = CompositeOf(pageId);
    if (composite.Key.IsEmpty()) {
        composite.Key = MakeRandomKeyCode();
        StoreComposite(pageId, composite);
        SetModified(GqvTopic::CompositePages);
    }
    return composite.Key;
}

// A new key code; CompositeChangedEvent.
CString CTheDocumentGQV::RenewCompositePageKey(const CString &pageId)
{
    return RenewPageKey<CComposite>(pageId);
}

// The key code, made with CompositeChangedEvent when there is none.
CString CTheDocumentGQV::GetCompositePageKey(const CString &pageId)
{
    // Asking for the key can therefore change the page: a first call on a page without one goes
    // through RenewCompositePageKey, and a second returns the key made then.
    // EnsureCompositePageKey does the same without the event.
    if (CompositeOf(pageId).Key.IsEmpty())
        return RenewCompositePageKey(pageId);
    return CompositeOf(pageId).Key;
}

CString CTheDocumentGQV::FindCompositePageByKey(const CString &key)
{
    return d->m_pages.composites.FindByKey(key);
}

DescriptionPair CTheDocumentGQV::GetCompositePageDescription(const CString &pageId)
{
    return PageDescription<CComposite>(pageId);
}

// CompositeChangedEvent, CompositeNameChangedEvent.
void CTheDocumentGQV::SetCompositePageDescription(const CString &pageId, const DescriptionPair &description)
{
    SetPageDescription<CComposite>(pageId, description);
}

CItemsSet CTheDocumentGQV::GetCompositeObjects(const CString &pageId)
{
    return CompositeOf(pageId).Items;
}

// CompositeChangedEvent, CompositeItemsChangedEvent.
void CTheDocumentGQV::SetCompositePageItems(const CString &pageId, const CItemsSet &objects)
{
    // The event holds its own copy of the items, so it stays valid after the caller's set is gone.
    SetPageField(pageId, &CComposite::Items, objects, CompositeChangedEvent(pageId),
                 CompositeItemsChangedEvent(pageId, std::make_shared<const CItemsSet>(objects)));
}

CCompositeVersions CTheDocumentGQV::GetCompositePage(const CString &pageId)
{
    return CompositeOf(pageId).Versions;
}

// CompositeChangedEvent, CompositeVersionsChangedEvent.
void CTheDocumentGQV::SetCompositePageVersions(const CString &pageId, const CCompositeVersions &versions)
{
    SetPageField(pageId, &CComposite::Versions, versions, CompositeChangedEvent(pageId),
                 CompositeVersionsChangedEvent(pageId, std::make_shared<const CCompositeVersions>(versions)));
}

// The subjects the page covers, those of them without an image, and those with copies overrides.
CompositeMembers CTheDocumentGQV::GetCompositeSubjects(const CString &pageId)
{
    // Both inclusions run before both exclusions, so an exclusion wins. With folder F (subjects A
    // and B) and subject C included and subject A excluded, the page covers B and C. A subject
    // included by itself is dropped too when a folder holding it is excluded.
    const CItemsSet objects = CompositeOf(pageId).Items;
    CompositeMembers members;
    CIdSet &all = members.all;
    const auto addAll = [&all](const IdList &ids) { all.insert(ids.begin(), ids.end()); };
    for (const CString &folderId : objects.includedFolders) {
        // The empty id stands for the whole job and is tested first, so it does not depend on
        // FolderExists.
        if (folderId.IsEmpty())
            addAll(GetItems());
        else if (FolderExists(folderId))
            addAll(GetFolderItems(folderId));
    }
    // Ids of subjects that do not exist are passed over instead of raising, as with the folders,
    // so the result names existing subjects only.
    for (const CString &subjectId : objects.includedSubjects)
        if (ItemExists(subjectId))
            all.insert(subjectId);
    // The empty id has no special meaning among the exclusions; it must pass FolderExists like the
    // others.
    for (const CString &folderId : objects.excludedFolders)
        if (FolderExists(folderId))
            for (const CString &subjectId : GetFolderItems(folderId))
                all.erase(subjectId);
    // No existence check is needed here, since erasing an id that is not in the set does nothing.
    for (const CString &subjectId : objects.excludedSubjects)
        all.erase(subjectId);
    // The first further set holds the folders with copies overrides, the second the subjects.
    for (const CString &folderId : objects.firstIds)
        if (FolderExists(folderId))
            for (const CString &subjectId : GetFolderItems(folderId))
                if (all.count(subjectId))
                    members.overridden.insert(subjectId);
    // An override counts only for a covered subject, which keeps overridden a subset of all: with
    // overrides on a folder of A and B, and A excluded, only B is entered.
    for (const CString &subjectId : objects.secondIds)
        if (all.count(subjectId))
            members.overridden.insert(subjectId);
    // Runs on the final set, so an excluded subject is not reported as lacking an image.
    for (const CString &subjectId : all)
        if (!ItemHasImages(subjectId))
            members.withoutImage.insert(subjectId);
    return members;
}

// The frames of the edited designs given become the key's static and rotated maps;
// CompositeChangedEvent. The designs as made take no part.
void CTheDocumentGQV::SetCompositePageTweaks(const CompositeTweakKey &key, IImageItems *, IImageItems *staticEdited,
                                             IImageItems *, IImageItems *rotatedEdited)
{
    // A null design leaves the frames stored earlier for that orientation as they are. The
    // subscript makes the key's entry when missing, so from the first design given
    // HasCompositePageTweaks is true, even if no frames were collected.
    if (staticEdited)
        d->m_pages.tweaks[tweakKey(key)].staticFrames = CollectDesignHolderFrames(staticEdited);
    if (rotatedEdited)
        d->m_pages.tweaks[tweakKey(key)].rotated = CollectDesignHolderFrames(rotatedEdited);
    RaisePageChange(GqvTopic::CompositePages, CompositeChangedEvent(key.pageId));
}

// Puts the key's frames onto the designs given; no event.
void CTheDocumentGQV::ApplyCompositeTweaks(const CompositeTweakKey &key, IImageItems *staticDesign,
                                           IImageItems *rotatedDesign)
{
    // Looked up with find, because a subscript would enter an empty record for the key;
    // HasCompositePageTweaks would then report tweaks and WriteCompositePages would write a stream
    // for them.
    const auto found = d->m_pages.tweaks.find(tweakKey(key));
    const gqv::TweakFrames none;
    const gqv::TweakFrames &frames = found == d->m_pages.tweaks.end() ? none : found->second;
    ApplyItemFrames(staticDesign, frames.staticFrames);
    ApplyItemFrames(rotatedDesign, frames.rotated);
}

bool CTheDocumentGQV::HasCompositePageTweaks(const CompositeTweakKey &key)
{
    return d->m_pages.tweaks.count(tweakKey(key)) != 0;
}

// CompositeChangedEvent only when the key had tweaks.
void CTheDocumentGQV::DeleteCompositePageTweaks(const CompositeTweakKey &key)
{
    if (d->m_pages.tweaks.erase(tweakKey(key)))
        RaisePageChange(GqvTopic::CompositePages, CompositeChangedEvent(key.pageId));
}

void CTheDocumentGQV::ReadCompositePages()
{
    IStorage *root = d->m_root.get();
    // Neither this exit nor the one for a missing list empties what is held in memory;
    // ClearCompositePages does that.
    if (!StorageExists(root, kCompositeStorage))
        return;
    const ComPtr<IStorage> storage = OpenStorage(root, kCompositeStorage, false);
    // Tweaks belong to the pages: without the list they are not read.
    if (!StreamExists(storage.get(), kList))
        return;
    {
        gqv::WholeStream whole(OpenStream(storage.get(), kList, false).get());
        // WriteCompositePages puts the schema at the head of the stream, so it has to be read
        // before the entries, which are read only when it is accepted. The tweaks stream below is
        // built the same way.
        if (KnownListSchema(whole.archive(), IDS_TOPIC_COMPOSITE_PAGES, "documentcompositegqv", __LINE__))
            ReadCompositesList(whole.archive(), d->m_pages.composites, &d->m_duplicateIds);
    }
    if (!StreamExists(storage.get(), kTweaks)) {
        d->m_pages.tweaks.clear();
        return;
    }
    gqv::WholeStream whole(OpenStream(storage.get(), kTweaks, false).get());
    if (KnownListSchema(whole.archive(), IDS_TOPIC_COMPOSITE_PAGES, "documentcompositegqv", __LINE__))
        gqv::ReadTweaks(whole.archive(), d->m_pages.tweaks);
}

void CTheDocumentGQV::WriteCompositePages()
{
    IStorage *root = d->m_root.get();
    // Skipping takes both an unchanged topic and an existing list stream. A root without the
    // stream gets it written even when no page was changed.
    if (!d->m_changed.test(size_t(GqvTopic::CompositePages)) && StorageExists(root, kCompositeStorage) &&
        StreamExists(OpenStorage(root, kCompositeStorage, false).get(), kList))
        return;
    const ComPtr<IStorage> storage = OpenStorage(root, kCompositeStorage, true);
    gqv::RewriteStream(OpenStream(storage.get(), kList, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        WriteCompositesList(ar, d->m_pages.composites);
    });
    // A tweaks stream from an earlier save has to go when no tweaks are left, or the next
    // ReadCompositePages would bring the deleted ones back. Its absence is read as no tweaks.
    if (d->m_pages.tweaks.empty()) {
        (void)DestroyElementIfAny(storage.get(), kTweaks);
        return;
    }
    gqv::RewriteStream(OpenStream(storage.get(), kTweaks, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        gqv::WriteTweaks(ar, d->m_pages.tweaks);
    });
}

void CTheDocumentGQV::ClearCompositePages()
{
    d->m_pages.composites.Clear();
    d->m_pages.tweaks.clear();
}
