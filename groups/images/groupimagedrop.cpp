/*
 * Decodes a drag of image ids and computes the changed image lists of groups, without touching the
 * document. ReadImageIdsDrop turns the bytes into a source group and ids; the other functions
 * search a list or edit one, building the new list entry by entry and keeping the order of what
 * remains. An image id may occur more than once in a list, and the functions differ in how they
 * treat repeats.
 */
#include "groups/images/groupimagedrop.h"

#include "foundation/archive/archive.h"
#include "model/objectid.h"

#include <map>
#include <set>
#include <vector>

namespace {

// The fewest bytes a stored bare id takes: its schema word and a one-byte length.
constexpr qint64 kSmallestId = 3;

} // namespace

bool ReadImageIdsDrop(const QByteArray &bytes, ImageIdsDrop &drop)
{
    drop = ImageIdsDrop();
    // The archive only reads: the bytes stay the caller's.
    ArchiveMemory ar(const_cast<char *>(bytes.constData()), ULONG(bytes.size()));
    try {
        ReadId(ar, drop.sourceGroup);
        DWORD count = 0;
        ar.ReadDword(count);
        // The check comes before the reserve, so a damaged count cannot ask for a huge allocation.
        // With 29 bytes left a count of 10 fails, as it needs at least 30; the 64-bit product
        // cannot overflow.
        if (qint64(count) * kSmallestId > qint64(bytes.size()) - qint64(ar.GetPosition()))
            return false;
        drop.imageIds.reserve(int(count));
        for (DWORD i = 0; i < count; ++i) {
            CString id;
            ReadId(ar, id);
            drop.imageIds.push_back(id);
        }
    } catch (const Archive::Exception &) {
        drop = ImageIdsDrop();
        return false;
    }
    return true;
}

int FindImage(const CGroupImages &images, const CString &imageId)
{
    for (int i = 0; i < images.GetCount(); ++i)
        if (images[i].ImageID == imageId)
            return i;
    return -1;
}

int RemoveFirstEntries(CGroupImages &images, const QList<CString> &imageIds)
{
    // The entries to take, found in turn as each removal would leave the list.
    std::vector<bool> taken(size_t(images.GetCount()), false);
    int removed = 0;
    // Taken entries are skipped: removing A, A from [A, B, A] takes entries 0 and 2, and a third A
    // would find nothing.
    for (const CString &id : imageIds)
        for (int i = 0; i < images.GetCount(); ++i)
            if (!taken[size_t(i)] && images[i].ImageID == id) {
                taken[size_t(i)] = true;
                ++removed;
                break;
            }
    if (removed == 0)
        return 0;
    CGroupImages kept;
    for (int i = 0; i < images.GetCount(); ++i)
        if (!taken[size_t(i)])
            kept.Insert(kept.GetCount(), images[i]);
    images = kept;
    return removed;
}

CGroupImages WithImagesFirst(const CGroupImages &images, const QList<CString> &imageIds)
{
    // The first entry of each image the list holds.
    std::map<CString, int> held;
    // Walking backwards lets the lowest index overwrite the later ones.
    for (int i = images.GetCount() - 1; i >= 0; --i)
        held[images[i].ImageID] = i;
    CGroupImages result;
    std::set<CString> front;
    for (const CString &id : imageIds) {
        if (!front.insert(id).second)
            continue;
        const auto found = held.find(id);
        CGroupImages::IMAGE entry;
        if (found != held.end())
            entry = images[found->second];
        else
            entry.ImageID = id;
        result.Insert(result.GetCount(), entry);
    }
    // Leaves out all entries of a front image: [A, B, A] with B, A listed gives [B, A].
    for (int i = 0; i < images.GetCount(); ++i)
        if (front.count(images[i].ImageID) == 0)
            result.Insert(result.GetCount(), images[i]);
    return result;
}

void MoveToFront(CGroupImages &images, int index)
{
    // Index 0 is already in front, and -1 from FindImage changes nothing.
    if (index <= 0 || index >= images.GetCount())
        return;
    CGroupImages moved;
    moved.Insert(0, images[index]);
    for (int i = 0; i < images.GetCount(); ++i)
        if (i != index)
            moved.Insert(moved.GetCount(), images[i]);
    images = moved;
}
