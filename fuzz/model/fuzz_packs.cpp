// The readers of the pack, sheet and queue records (the queue's page list too) and of a stored look-up table entry over
// arbitrary bytes: they may raise only the archive's exceptions (or the packages' repeated-code error), and what they
// read writes again and reads back (an entry's table object with the same table).
#include "foundation/errors/myexception.h"
#include "fuzz/foundation/recordfuzz.h"
#include "imaging/include/hvz/imaging.h"
#include "model/images/lutentry.h"
#include "model/packs/packages.h"
#include "model/packs/packs.h"
#include "model/packs/queuelist.h"
#include "model/packs/sheetslist.h"

#include <cstdlib>
#include <vector>

namespace {

// The bytes of an entry's table; none for an empty entry.
std::vector<uint8_t> tableOf(const LUTEntry &entry)
{
    Variant table;
    entry.GetTable(&table);
    if (table.vt != (VT_ARRAY | VT_UI1))
        return {};
    const auto *bytes = static_cast<const uint8_t *>(table.parray->pvData);
    return std::vector<uint8_t>(bytes, bytes + 1024);
}

void readOne(Archive &ar, uint8_t kind)
{
    switch (kind % 6) {
    case 0: {
        CQueueEntry entry;
        ReadQueueEntry(ar, entry, 2);
        CQueueList queue;
        queue.AddEntry(entry);
        CQueueList back;
        ArchiveMemory out(4000);
        WriteQueuePageList(out, queue);
        out.Seek(0, STREAM_SEEK_SET);
        ReadQueuePageList(out, back);
        if (back.GetEntryRecords().front().objects != entry.objects)
            abort();
        break;
    }
    case 1: {
        CSheetsList list;
        ReadSheetsList(ar, list);
        if (rewrite(list, ReadSheetsList, WriteSheetsList).GetCount() != list.GetCount())
            abort();
        break;
    }
    case 2: {
        CPackages offer;
        try {
            ReadPackages(ar, offer);
        } catch (const CMyException &) {
            return; // a repeated code
        }
        if (rewrite(offer, ReadPackages, WritePackages).Packages().size() != offer.Packages().size())
            abort();
        break;
    }
    case 3: {
        CPacks packs;
        ReadPacks(ar, packs);
        break;
    }
    case 4: {
        LUTEntry entry;
        ReadLUTEntry(ar, entry);
        const LUTEntry back = rewrite(entry, ReadLUTEntry, WriteLUTEntry);
        if (back.Id != entry.Id || back.Name != entry.Name || back.IsSet() != entry.IsSet() ||
            tableOf(back) != tableOf(entry))
            abort();
        break;
    }
    case 5: {
        CQueueList queue;
        ReadQueuePageList(ar, queue);
        const CQueueList back = rewrite(queue, ReadQueuePageList, WriteQueuePageList);
        if (back.GetCount() != queue.GetCount() ||
            (queue.GetCount() && back.GetEntryRecords().front().texts != queue.GetEntryRecords().front().texts))
            abort();
        break;
    }
    }
}

} // namespace

// The first byte chooses the reader; the rest is read with it until the archive raises.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = (RegisterImagingClasses(), true);
    (void)registered;
    return readRecordsUntilTheEnd(data, size, readOne);
}
