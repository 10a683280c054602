/*
 * Reads and writes a topic kept as one storage with two streams, a record list and its one-to-many
 * links, both led by a schema word. The caller's callback handles the list's records; the links
 * are handled here.
 */
#include "filestore/liststorage.h"

#include "filestore/documentgqv.h"
#include "filestore/streamwhole.h"

namespace gqv {

namespace {

constexpr WORD kStoreWord = 0x0100;
const CString kList("@List");
const CString kLinks("@Links");

} // namespace

void ReadListStorage(CTheDocumentGQV &store, const char *storage, const char *source,
                     const std::function<void(Archive &)> &readList, CObjectLinksOneMany &links)
{
    IStorage *root = store.Root();
    // A missing storage is no error: readList is not called and links keeps what it held.
    if (!CTheDocumentGQV::StorageExists(root, CString(storage)))
        return;
    const ComPtr<IStorage> topic = store.OpenStorage(root, CString(storage), false);
    // Checks the schema word before read runs, so the callbacks start right after it and must not
    // read it themselves.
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

void WriteListStorage(CTheDocumentGQV &store, const char *storage,
                      const std::function<void(Archive &)> &writeList, const CObjectLinksOneMany &links)
{
    // Passing true creates the storage on a first save; in a read-only store a missing one raises
    // a failure instead.
    const ComPtr<IStorage> topic = store.OpenStorage(store.Root(), CString(storage), true);
    RewriteStream(store.OpenStream(topic.get(), kList, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStoreWord);
        writeList(ar);
    });
    RewriteStream(store.OpenStream(topic.get(), kLinks, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStoreWord);
        WriteObjectLinksOneMany(ar, links);
    });
}

} // namespace gqv
