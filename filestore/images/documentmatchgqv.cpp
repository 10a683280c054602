// CTheDocumentGQV, part: the match table. Entries are matched one after another along the table;
// shifts move targets along it to open a gap, stopping at locked entries. The table lives in
// "@Details/@Match/@Table": the store word 0x0100, then the table's stored form (lock flag first).
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "controls/options/options.h"
#include "filestore/images/imagerecordflags.h"
#include "filestore/jobfilestreams.h"
#include "filestore/streamwhole.h"
#include "model/details/details.h"

namespace {

using Entry = CMatchTable::ENTRY;
using Iterator = CMatchTable::Iterator;

const CString kDetails("@Details");
const CString kMatch("@Match");

[[noreturn]] void raiseOtherTarget(int line)
{
    throw CMyException(E_FAIL, "E_FAIL", "documentmatchgqv", line);
}

// The entry with the target's type, id and text.
template <class Target> Entry withTarget(Entry e, const Target &target)
{
    e.objectType = target.type;
    e.objectId = target.id;
    e.text = target.text;
    return e;
}

} // namespace

// ---- The table lock and the entries ----

// Advisory: no operation refuses a change while it is set. A change raises MatchTableLockEvent.
void CTheDocumentGQV::SetMatchTableLocked(bool locked)
{
    if (locked == MatchTable().IsLocked())
        return;
    MatchTable().SetLocked(locked);
    RaiseEvent(MatchTableLockEvent());
    SetMatchesChanged();
}

// In table order.
IdList CTheDocumentGQV::GetMatches()
{
    IdList ids;
    for (Iterator it = MatchTable().Begin(); it.valid; MatchTable().Next(it))
        ids.append(MatchTable().Current(it));
    return ids;
}

// False also for an unknown entry.
bool CTheDocumentGQV::IsMatched(const CString &entry)
{
    return MatchTable().Contains(entry) && MatchTable().GetEntry(entry).objectType != CMatchTable::ObjectNone;
}

bool CTheDocumentGQV::IsMatchedToFolder(const CString &entry)
{
    return MatchTable().GetEntry(entry).objectType == CMatchTable::ObjectFolder;
}

bool CTheDocumentGQV::IsMatchedToItem(const CString &entry)
{
    return MatchTable().GetEntry(entry).objectType == CMatchTable::ObjectSubject;
}

bool CTheDocumentGQV::IsMatchedToFamily(const CString &entry)
{
    return MatchTable().GetEntry(entry).objectType == CMatchTable::ObjectFamily;
}

bool CTheDocumentGQV::IsMatchedToMiscellaneous(const CString &entry)
{
    return MatchTable().GetEntry(entry).objectType == CMatchTable::ObjectText;
}

// -1 when the entry has no image.
int CTheDocumentGQV::GetMatchImageNumber(const CString &entry)
{
    const Entry &e = MatchTable().GetEntry(entry);
    return e.HasImage() ? int(e.imageNumber) : -1;
}

// The individual image of the entry's number; "" when there is none.
CString CTheDocumentGQV::GetMatchImage(const CString &entry)
{
    return IndividualImageOf(MatchTable().GetEntry(entry).imageNumber);
}

// The target id; an entry of another target type raises CMyException E_FAIL (documentmatchgqv).
CString CTheDocumentGQV::GetMatchFolder(const CString &entry)
{
    const Entry &e = MatchTable().GetEntry(entry);
    if (e.objectType != CMatchTable::ObjectFolder)
        raiseOtherTarget(__LINE__);
    return e.objectId;
}

CString CTheDocumentGQV::GetMatchItem(const CString &entry)
{
    const Entry &e = MatchTable().GetEntry(entry);
    if (e.objectType != CMatchTable::ObjectSubject)
        raiseOtherTarget(__LINE__);
    return e.objectId;
}

CString CTheDocumentGQV::GetMatchFamily(const CString &entry)
{
    const Entry &e = MatchTable().GetEntry(entry);
    if (e.objectType != CMatchTable::ObjectFamily)
        raiseOtherTarget(__LINE__);
    return e.objectId;
}

// Stores the text, keeping the target type; MatchChangedEvent.
void CTheDocumentGQV::SetMatchMiscellaneous(const CString &entry, const CString &text)
{
    Entry e = MatchTable().GetEntry(entry);
    e.text = text;
    UpdateMatch(MatchTable().Find(entry), e);
    SetMatchesChanged();
}

// MatchChangedEvent when the flag changes.
void CTheDocumentGQV::SetMatchLocked(const CString &entry, bool locked)
{
    Entry e = MatchTable().GetEntry(entry);
    if (e.IsLocked() == locked)
        return;
    e.flags = locked ? e.flags | CMatchTable::FlagLocked : e.flags & ~DWORD(CMatchTable::FlagLocked);
    UpdateMatch(MatchTable().Find(entry), e);
    SetMatchesChanged();
}

// Making an entry of a folder, subject or family primary first clears the mark of the target's
// other entries; MatchChangedEvent for each entry whose mark changes.
void CTheDocumentGQV::SetMatchPrimary(const CString &entry, bool primary)
{
    Entry e = MatchTable().GetEntry(entry);
    if (primary && e.objectType != CMatchTable::ObjectNone && !e.objectId.IsEmpty()) {
        for (const CString &other : TargetEntries(e.objectType, e.objectId)) {
            Entry o = MatchTable().GetEntry(other);
            if (other == entry || !o.IsPrimary())
                continue;
            o.flags &= ~DWORD(CMatchTable::FlagPrimary);
            UpdateMatch(MatchTable().Find(other), o);
            SetMatchesChanged();
        }
    }
    if (e.IsPrimary() == primary)
        return;
    e.flags = primary ? e.flags | CMatchTable::FlagPrimary : e.flags & ~DWORD(CMatchTable::FlagPrimary);
    UpdateMatch(MatchTable().Find(entry), e);
    SetMatchesChanged();
}

// The entry keeps its id and target and loses its image, flags and poses; MatchChangedEvent.
void CTheDocumentGQV::RemoveMatchImage(const CString &entry)
{
    Entry e = MatchTable().GetEntry(entry);
    e.imageId.Empty();
    e.imageNumber = 0;
    e.flags &= ~DWORD(CMatchTable::FlagLocked | CMatchTable::FlagPrimary);
    e.furtherText.Empty();
    UpdateMatch(MatchTable().Find(entry), e);
    SetMatchesChanged();
}

// UnmatchingWithEvent, then the entry loses its target, flags and poses (keeping its image),
// MatchChangedEvent. ClearAllMatches does so for every entry in table order.
void CTheDocumentGQV::ClearMatch(const CString &entry)
{
    Entry e = withTarget(MatchTable().GetEntry(entry), MatchTarget());
    RaiseEvent(UnmatchingWithEvent(entry));
    e.flags &= ~DWORD(CMatchTable::FlagLocked | CMatchTable::FlagPrimary);
    e.furtherText.Empty();
    UpdateMatch(MatchTable().Find(entry), e);
    SetMatchesChanged();
}

void CTheDocumentGQV::ClearAllMatches()
{
    for (const CString &entry : GetMatches())
        ClearMatch(entry);
    SetMatchesChanged();
}

// Removes every empty entry (MatchRemovedEvent each); answers false whatever it removed.
bool CTheDocumentGQV::RemoveEmptyMatches()
{
    for (const CString &entry : GetMatches())
        RemoveMatchIfEmpty(entry);
    return false;
}

// Removes the entry when it is empty (MatchRemovedEvent) and answers whether it did.
bool CTheDocumentGQV::RemoveMatchIfEmpty(const CString &entry)
{
    if (!MatchTable().GetEntry(entry).IsEmpty())
        return false;
    MatchTable().Remove(entry);
    RaiseEvent(MatchRemovedEvent(entry));
    SetMatchesChanged();
    return true;
}

void CTheDocumentGQV::UpdateMatch(const Iterator &at, const Entry &entry)
{
    MatchTable().Update(at, entry);
    RaiseEvent(MatchChangedEvent(entry.id));
}

Entry CTheDocumentGQV::NewMatch(LONG imageNumber, const MatchTarget &target)
{
    Entry e;
    e.id = MakeNewKey();
    e.imageNumber = imageNumber;
    return withTarget(e, target);
}

void CTheDocumentGQV::AppendMatch(const Entry &entry)
{
    MatchTable().Add(entry);
    RaiseEvent(MatchAddedEvent(entry.id, CString()));
}

void CTheDocumentGQV::InsertMatchBefore(const Iterator &before, const Entry &entry)
{
    if (!before.valid) {
        AppendMatch(entry);
        return;
    }
    const CString next = MatchTable().Current(before);
    MatchTable().InsertBefore(before, entry);
    RaiseEvent(MatchAddedEvent(entry.id, next));
}

Iterator CTheDocumentGQV::MatchBefore(const Iterator &place) const
{
    if (!place.valid)
        return MatchTable().Last();
    Iterator before = place;
    MatchTable().Prev(before);
    return before;
}

// ---- Matching by image number ----

// The image number's entry gets the target (UnmatchImage: the empty one). The entry of that
// number is changed and unlocked (MatchChangedEvent); else an empty entry just before its place
// is reused (MatchChangedEvent); else one is inserted or appended in number order
// (MatchAddedEvent).
void CTheDocumentGQV::UnmatchImage(int imageNumber)
{
    SetMatchTarget(imageNumber, {});
}

void CTheDocumentGQV::MatchImageToItem(int imageNumber, const CString &subjectId)
{
    SetMatchTarget(imageNumber, {CMatchTable::ObjectSubject, subjectId, CString()});
}

void CTheDocumentGQV::MatchImageToFamily(int imageNumber, const CString &familyId)
{
    SetMatchTarget(imageNumber, {CMatchTable::ObjectFamily, familyId, CString()});
}

void CTheDocumentGQV::MatchImageToFolder(int imageNumber, const CString &folderId)
{
    SetMatchTarget(imageNumber, {CMatchTable::ObjectFolder, folderId, CString()});
}

void CTheDocumentGQV::MatchImageToMiscellaneous(int imageNumber, const CString &text)
{
    SetMatchTarget(imageNumber, {CMatchTable::ObjectText, CString(), text});
}

void CTheDocumentGQV::SetMatchTarget(LONG imageNumber, const MatchTarget &target)
{
    Iterator place = MatchTable().LowerBoundByNumber(imageNumber);
    if (place.valid && MatchTable().CurrentEntry(place).imageNumber == imageNumber) {
        Entry e = withTarget(MatchTable().CurrentEntry(place), target);
        e.flags &= ~DWORD(CMatchTable::FlagLocked);
        UpdateMatch(place, e);
        SetMatchesChanged();
        return;
    }
    // Empty placeholders just before the number's place are used up first.
    for (Iterator before = MatchBefore(place); before.valid && MatchTable().CurrentEntry(before).IsEmpty();
         MatchTable().Prev(before))
        place = before;
    if (place.valid && MatchTable().CurrentEntry(place).IsEmpty()) {
        Entry e = NewMatch(imageNumber, target);
        e.id = MatchTable().Current(place);
        UpdateMatch(place, e);
    } else {
        InsertMatchBefore(place, NewMatch(imageNumber, target));
    }
    SetMatchesChanged();
}

// ---- Matching by entry ----

// Entry "": appends an entry without image (MatchAddedEvent, MatchedWithEvent). Otherwise, with
// the option InsertOnMatch and an entry that has a target, shifts the targets on from the entry
// carrying the new one; else the entry takes the target (MatchChangedEvent, MatchedWithEvent).
void CTheDocumentGQV::MatchToFolder(const CString &entry, const CString &folderId)
{
    MatchEntryOrAppend(entry, {CMatchTable::ObjectFolder, folderId, CString()});
}

void CTheDocumentGQV::MatchToItem(const CString &entry, const CString &subjectId)
{
    MatchEntryOrAppend(entry, {CMatchTable::ObjectSubject, subjectId, CString()});
}

void CTheDocumentGQV::MatchToFamily(const CString &entry, const CString &familyId)
{
    MatchEntryOrAppend(entry, {CMatchTable::ObjectFamily, familyId, CString()});
}

void CTheDocumentGQV::MatchToMiscellaneous(const CString &entry, const CString &text)
{
    MatchEntryOrAppend(entry, {CMatchTable::ObjectText, CString(), text});
}

void CTheDocumentGQV::MatchEntryOrAppend(const CString &entryId, const MatchTarget &target)
{
    if (entryId.IsEmpty()) {
        const Entry e = NewMatch(0, target);
        AppendMatch(e);
        RaiseEvent(MatchedWithEvent(e.id));
        SetMatchesChanged();
        return;
    }
    const Entry &e = MatchTable().GetEntry(entryId);
    if (GetOptions().InsertOnMatch && e.objectType != CMatchTable::ObjectNone) {
        ShiftTargetsOn(MatchTable().Find(entryId), target);
        return;
    }
    UpdateMatch(MatchTable().Find(entryId), withTarget(e, target));
    RaiseEvent(MatchedWithEvent(entryId));
    SetMatchesChanged();
}

// ---- Shifts ----

namespace {

// A shift moves the targets of entries that have one and are not locked.
bool isShifted(const Entry &e)
{
    return e.objectType != CMatchTable::ObjectNone && !e.IsLocked();
}

// The entry takes the carried target and the carried target becomes the entry's old one.
template <class Target> Entry exchanged(const Entry &entry, Target &carried)
{
    Entry e = entry;
    std::swap(e.objectType, carried.type);
    std::swap(e.objectId, carried.id);
    std::swap(e.text, carried.text);
    return e;
}

} // namespace

void CTheDocumentGQV::ShiftTargetsOn(Iterator from, MatchTarget carried)
{
    RaiseEvent(MatchMovingEvent());
    Iterator at = from;
    for (; at.valid && isShifted(MatchTable().CurrentEntry(at)); MatchTable().Next(at))
        UpdateMatch(at, exchanged(MatchTable().CurrentEntry(at), carried));
    if (at.valid && MatchTable().CurrentEntry(at).objectType == CMatchTable::ObjectNone)
        UpdateMatch(at, exchanged(MatchTable().CurrentEntry(at), carried));
    else // before the locked entry, or appended
        InsertMatchBefore(at, NewMatch(0, carried));
    RaiseEvent(MatchMovedEvent());
    SetMatchesChanged();
}

void CTheDocumentGQV::ShiftTargetsBack(Iterator before, MatchTarget carried)
{
    RaiseEvent(MatchMovingEvent());
    Iterator at = MatchBefore(before);
    Iterator after = before;
    for (; at.valid && isShifted(MatchTable().CurrentEntry(at)); after = at, MatchTable().Prev(at))
        UpdateMatch(at, exchanged(MatchTable().CurrentEntry(at), carried));
    if (at.valid && MatchTable().CurrentEntry(at).objectType == CMatchTable::ObjectNone)
        UpdateMatch(at, exchanged(MatchTable().CurrentEntry(at), carried));
    else // after the locked entry, or at the start
        InsertMatchBefore(at.valid ? after : MatchTable().Begin(), NewMatch(0, carried));
    RaiseEvent(MatchMovedEvent());
    SetMatchesChanged();
}

Iterator CTheDocumentGQV::MatchPlace(const CString &entry) const
{
    if (entry.IsEmpty())
        return MatchTable().End();
    MatchTable().GetEntry(entry); // raises for an unknown entry
    return MatchTable().Find(entry);
}

std::optional<Iterator> CTheDocumentGQV::MatchesOnStart(const CString &entry) const
{
    const Iterator start = MatchPlace(entry);
    if (!start.valid || MatchTable().CurrentEntry(start).IsLocked())
        return std::nullopt;
    return start;
}

std::optional<Iterator> CTheDocumentGQV::RunOnStart(const CString &entry) const
{
    Iterator start = MatchPlace(entry);
    for (Iterator before = MatchBefore(start); before.valid && isShifted(MatchTable().CurrentEntry(before));
         MatchTable().Prev(before))
        start = before;
    if (!start.valid || MatchTable().CurrentEntry(start).IsLocked())
        return std::nullopt;
    return start;
}

// A backward shift needs an entry before its place, and one that is not locked.
std::optional<Iterator> CTheDocumentGQV::BackPlace(const Iterator &place) const
{
    const Iterator before = MatchBefore(place);
    if (!before.valid || MatchTable().CurrentEntry(before).IsLocked())
        return std::nullopt;
    return place;
}

std::optional<Iterator> CTheDocumentGQV::MatchesBackPlace(const CString &entry) const
{
    return BackPlace(MatchPlace(entry));
}

std::optional<Iterator> CTheDocumentGQV::RunBackPlace(const CString &entry) const
{
    Iterator place = MatchPlace(entry);
    while (place.valid && isShifted(MatchTable().CurrentEntry(place)))
        MatchTable().Next(place);
    return BackPlace(place);
}

bool CTheDocumentGQV::CanShiftMatchesOn(const CString &entry)
{
    return MatchesOnStart(entry).has_value();
}
bool CTheDocumentGQV::CanShiftRunOn(const CString &entry)
{
    return RunOnStart(entry).has_value();
}
// The shifts carry the empty target along the table ("" stands for the end), opening a gap. On:
// from the entry (MatchesOn), or from the start of the matched run that holds it (RunOn), towards
// the end. Back: from the entry before the entry (MatchesBack), or before the first entry after
// the run that starts at it (RunBack), towards the start. Targets move until an entry without
// target takes the carried one; at a locked entry, or past either end, a new entry beside it
// takes it. MatchMovingEvent, MatchChangedEvent and MatchAddedEvent, MatchMovedEvent. Refused
// (false, nothing raised): on from the end or a locked entry; back when no entry, or a locked
// one, lies before the place. Each Can answers whether its shift would run.
bool CTheDocumentGQV::CanShiftMatchesBack(const CString &entry)
{
    return MatchesBackPlace(entry).has_value();
}
bool CTheDocumentGQV::CanShiftRunBack(const CString &entry)
{
    return RunBackPlace(entry).has_value();
}

bool CTheDocumentGQV::ShiftMatchesOn(const CString &entry)
{
    const std::optional<Iterator> start = MatchesOnStart(entry);
    if (start)
        ShiftTargetsOn(*start, {});
    return start.has_value();
}

bool CTheDocumentGQV::ShiftRunOn(const CString &entry)
{
    const std::optional<Iterator> start = RunOnStart(entry);
    if (start)
        ShiftTargetsOn(*start, {});
    return start.has_value();
}

bool CTheDocumentGQV::ShiftMatchesBack(const CString &entry)
{
    const std::optional<Iterator> place = MatchesBackPlace(entry);
    if (place)
        ShiftTargetsBack(*place, {});
    return place.has_value();
}

bool CTheDocumentGQV::ShiftRunBack(const CString &entry)
{
    const std::optional<Iterator> place = RunBackPlace(entry);
    if (place)
        ShiftTargetsBack(*place, {});
    return place.has_value();
}

// ---- The table in the file ----

void CTheDocumentGQV::ReadMatchTableStream(IStorage *details)
{
    if (!StorageExists(details, kMatch)) {
        BuildMatchTableFromImages();
        return;
    }
    const ComPtr<IStorage> match = OpenStorage(details, kMatch, false);
    if (!StreamExists(match.get(), kTable)) {
        BuildMatchTableFromImages();
        return;
    }
    gqv::WholeStream whole(OpenStream(match.get(), kTable, false).get());
    Archive &ar = whole.archive();
    ar.ReadKnownSchema(1, "documentdetailsgqv", __LINE__);
    d->m_matches.Clear();
    ReadMatchTable(ar, MatchTable());
}

void CTheDocumentGQV::BuildMatchTableFromImages()
{
    const CImagesList &images = GetImagesList(kIndividualImages);
    std::vector<LONG> numbers(size_t(images.GetCount(kImageListGroup)));
    for (size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = images.GetAt(int(i), kImageListGroup).number;
    d->m_matches.NoteEntries(std::move(numbers));
    // Made while reading, as a repair is: the next save keeps it, and the job is not modified.
    d->m_changed.set(size_t(GqvTopic::Match));
}

void CTheDocumentGQV::WriteMatchTableStream(IStorage *root)
{
    if (!d->m_changed.test(size_t(GqvTopic::Match)))
        return;
    const ComPtr<IStorage> details = OpenStorage(root, kDetails, true);
    const ComPtr<IStorage> match = OpenStorage(details.get(), kMatch, true);
    gqv::RewriteStream(OpenStream(match.get(), kTable, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        WriteMatchTable(ar, MatchTable());
    });
}

void CTheDocumentGQV::ClearMatchTable()
{
    d->m_matches.Clear();
    d->m_changed.reset(size_t(GqvTopic::Match));
}

// ---- Individual images by number ----

CString CTheDocumentGQV::IndividualImageOf(LONG number)
{
    const CImagesList &images = GetImagesList(kIndividualImages);
    return number != 0 && images.ContainsNumber(number, kImageListGroup) ? images.GetByNumber(number, kImageListGroup).id : CString();
}

LONG CTheDocumentGQV::IndividualNumberOf(const CString &imageId)
{
    const CImagesList &images = GetImagesList(kIndividualImages);
    return images.Contains(imageId) ? images.GetImage(imageId).number : 0;
}
