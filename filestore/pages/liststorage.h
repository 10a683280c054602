#pragma once
// The "@List" and "@Links" streams that the background, graphic and mask storages of a job file share:
// each holds the store word 0x0100 and then the list, or the image links (one-to-many stored form).
// Also what backgrounds and masks share beside them: their coded lists and paired picture streams.
#include "document/storagetypes.h"
#include "foundation/archive/archive.h"
#include "model/images/codedentrylist.h"
#include "model/objectlinks.h"

#include <functional>

class CTheDocumentGQV;

namespace gqv {

// Reads the storage's "@List" (through readList) and "@Links" when the root has the storage, each only
// when present. A store word of a version other than 1 raises Archive::BadSchema with `source`.
void ReadListStorage(CTheDocumentGQV &store, const char *storage, const char *source,
                     const std::function<void(Archive &)> &readList, CObjectLinksOneMany &links);
// Writes both streams (also when empty), creating the storage and the streams when missing. A list
// not `changed` since the last save is left as the file holds it, unless a stream is missing.
void WriteListStorage(CTheDocumentGQV &store, const char *storage, bool changed,
                      const std::function<void(Archive &)> &writeList, const CObjectLinksOneMany &links);

// The ids of a background or mask list, in id order.
IdList CodedIds(const CodedEntryList &list);
// The code of the id's entry; empty for an id the list does not hold.
CString CodeOf(const CodedEntryList &list, const CString &id);
// Destroys the id's picture stream in the storage (made when missing). A stream that is already
// gone is no failure; any other failure raises RaiseStoreFailure.
void DestroyPictureStream(CTheDocumentGQV &store, const char *storage, const CString &id);

} // namespace gqv
