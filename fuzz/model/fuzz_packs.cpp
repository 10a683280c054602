// The readers of the pack, sheet and queue records and of a stored look-up table entry over arbitrary
// bytes: they may raise only the archive's exceptions (or the packages' repeated-code error), and
// what they read writes again and reads back.
#include "foundation/myexception.h"
#include "model/images/imageadjustments.h"
#include "model/packs/packages.h"
#include "model/packs/packs.h"
#include "model/packs/queuelist.h"
#include "model/packs/sheetslist.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

template <class T, class Read, class Write> T rewrite(const T &value, Read read, Write write)
{
    ArchiveMemory out(4000);
    write(out, value);
    out.Seek(0, STREAM_SEEK_SET);
    T back;
    read(out, back);
    return back;
}

void readOne(Archive &ar, uint8_t kind)
{
    switch (kind % 5) {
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
        StoredLut lut;
        ReadStoredLut(ar, lut);
        if (!(rewrite(lut, ReadStoredLut, WriteStoredLut) == lut))
            abort();
        break;
    }
    }
}

} // namespace

// The first byte chooses the reader; the rest is read with it until the archive raises.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 0xFFFFFFFF)
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    try {
        for (;;)
            readOne(ar, data[0]);
    } catch (const Archive::Exception &) {
    }
    return 0;
}
