/*
 * Reads and writes a storage that keeps a list in one stream and its image links in another, and
 * offers small helpers for lists of coded entries and their picture streams. Both directions put a
 * schema word ahead of the record and leave the list's own form to the caller's callback, while
 * the links are handled here. Streams pass through memory whole, so a callback works on an
 * in-memory archive that already stands past the schema word.
 */
#include "filestore/pages/liststorage.h"

#include "filestore/documentgqv.h"
#include "filestore/gqvfailure.h"
#include "filestore/images/imagestorage.h"
#include "filestore/jobfilestreams.h"
#include "filestore/streamwhole.h"

namespace gqv {

namespace {

const CString kLinks("@Links");

} // namespace

void ReadListStorage(CTheDocumentGQV &store, const char *storage, const char *source,
                     const std::function<void(Archive &)> &readList, CObjectLinksOneMany &links)
{
    IStorage *root = store.Root();
    // With no such storage nothing is read, so the caller's list and links stay as they were;
    // nothing here clears them.
    if (!CTheDocumentGQV::StorageExists(root, CString(storage)))
        return;
    const ComPtr<IStorage> topic = store.OpenStorage(root, CString(storage), false);
    const auto readStream = [&](const CString &name, const std::function<void(Archive &)> &read) {
        if (!CTheDocumentGQV::StreamExists(topic.get(), name))
            return;
        WholeStream whole(store.OpenStream(topic.get(), name, false).get());
        whole.archive().ReadKnownSchema(1, source, __LINE__);
        read(whole.archive());
    };
    readStream(kList, readList);
    readStream(kLinks, [&](Archive &ar) { ReadObjectLinksOneMany(ar, links); });
}

void WriteListStorage(CTheDocumentGQV &store, const char *storage, bool changed,
                      const std::function<void(Archive &)> &writeList, const CObjectLinksOneMany &links)
{
    IStorage *root = store.Root();
    const CString name(storage);
    // The flag has to cover the links too: with false and both streams present, a change to the
    // links alone would not be written.
    if (!changed && CTheDocumentGQV::StorageExists(root, name)) {
        // A save costs an unchanged list nothing.
        const ComPtr<IStorage> held = store.OpenStorage(root, name, false);
        if (CTheDocumentGQV::StreamExists(held.get(), kList) && CTheDocumentGQV::StreamExists(held.get(), kLinks))
            return;
    }
    const ComPtr<IStorage> topic = store.OpenStorage(root, name, true);
    RewriteStream(store.OpenStream(topic.get(), kList, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        writeList(ar);
    });
    RewriteStream(store.OpenStream(topic.get(), kLinks, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        WriteObjectLinksOneMany(ar, links);
    });
}

IdList CodedIds(const CodedEntryList &list)
{
    IdList ids;
    for (const auto &entry : list)
        ids.append(entry.first);
    return ids;
}

CString CodeOf(const CodedEntryList &list, const CString &id)
{
    return list.Contains(id) ? list.Get(id).Code : CString();
}

void DestroyPictureStream(CTheDocumentGQV &store, const char *storage, const CString &id)
{
    // Opening with true makes a missing storage, so the destroy below then finds no stream and
    // ends without failure.
    const ComPtr<IStorage> topic = store.OpenStorage(store.Root(), CString(storage), true);
    const HRESULT hr = CTheDocumentGQV::DestroyElementIfAny(topic.get(), MakeKeyElementName(id));
    if (FAILED(hr) && hr != STG_E_FILENOTFOUND)
        RaiseStoreFailure(hr, __LINE__);
}

} // namespace gqv
