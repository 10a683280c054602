// CTheDocumentGQV, part: what the match table answers about subjects, families and folders (their
// entries, images, main image and primary marks), the entry of an image, and the poses and primary
// image kept in the entries. The same questions are asked for each target kind; one body serves all
// three.
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"
#include "filestore/idlist.h"

#include <set>

namespace {

using Entry = CMatchTable::ENTRY;

constexpr QChar kTab(u'\t');

// The names of a pose text: each name is followed by a TAB, and the first empty name ends the list.
std::vector<CString> poseNames(const CString &poses)
{
    std::vector<CString> names;
    for (const QString &name : poses.qstring().split(kTab)) {
        if (name.isEmpty())
            break;
        names.emplace_back(name);
    }
    return names;
}

// The pose text without the name that equals the pose without regard to case and its TAB; nullopt
// when no name does.
std::optional<CString> withoutPose(const CString &poses, const CString &pose)
{
    const QString text = poses.qstring();
    int start = 0;
    for (const CString &name : poseNames(poses)) {
        if (name.CompareNoCase(pose) == 0) {
            QString cut = text;
            cut.remove(start, name.GetLength() + (start + name.GetLength() < text.size() ? 1 : 0));
            return CString(cut);
        }
        start += name.GetLength() + 1;
    }
    return std::nullopt;
}

bool isPoseTarget(LONG type)
{
    return type == CMatchTable::ObjectFolder || type == CMatchTable::ObjectSubject || type == CMatchTable::ObjectFamily;
}

} // namespace

// ---- Entries of a target and of an image ----

std::vector<CString> CTheDocumentGQV::TargetEntries(LONG type, const CString &id) const
{
    std::vector<CString> entries;
    for (const CString &entry : MatchTable().GetObjectEntries(type, id)) {
        const Entry &e = MatchTable().GetEntry(entry);
        if (e.objectType == type && e.objectId == id)
            entries.push_back(entry);
    }
    return entries;
}

// The entries of a target in the order of the table's target index; never fail.
IdList CTheDocumentGQV::GetItemMatches(const CString &subjectId)
{
    return toIdList(TargetEntries(CMatchTable::ObjectSubject, subjectId));
}

IdList CTheDocumentGQV::GetFamilyMatches(const CString &familyId)
{
    return toIdList(TargetEntries(CMatchTable::ObjectFamily, familyId));
}

IdList CTheDocumentGQV::GetFolderMatches(const CString &folderId)
{
    return toIdList(TargetEntries(CMatchTable::ObjectFolder, folderId));
}

CString CTheDocumentGQV::GetImageMatchKey(const CString &imageId)
{
    const LONG number = IndividualNumberOf(imageId);
    const CMatchTable::Iterator it = MatchTable().FindByNumber(number);
    return number != 0 && it.valid ? MatchTable().Current(it) : CString();
}

// ---- Images of a target ----

bool CTheDocumentGQV::TargetHasImage(LONG type, const CString &id) const
{
    for (const CString &entry : TargetEntries(type, id))
        if (MatchTable().GetEntry(entry).HasImage())
            return true;
    return false;
}

ImageSummary CTheDocumentGQV::TargetImageInfo(LONG type, const CString &id) const
{
    ImageSummary info;
    const std::vector<CString> entries = TargetEntries(type, id);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const Entry &e = MatchTable().GetEntry(*it);
        if (!e.HasImage()) {
            info.missingImage = true;
            continue;
        }
        ++info.count;
        if (e.IsPrimary()) {
            info.primaryFound = true;
            break;
        }
    }
    return info;
}

CString CTheDocumentGQV::TargetImage(LONG type, const CString &id)
{
    // The entries TargetEntries lists, walked where the index holds them: the first primary one,
    // else the first; the last of either when the primary is not first. Pictures are asked for
    // often: copying the ids and finding each entry again by its id cost more than the walk.
    const CMatchTable &matches = MatchTable();
    const bool fromFirst = d->m_primaryIsFirst;
    const Entry *chosen = nullptr;
    bool primary = false;
    for (CMatchTable::Iterator it = matches.FindByObject(type, id); it.valid; matches.Next(it)) {
        const Entry &e = matches.CurrentEntry(it);
        if (e.objectType != type || IdLess()(id, e.objectId)) // past the object's entries
            break;
        if (e.objectId != id)
            continue;
        if (fromFirst) {
            if (!chosen)
                chosen = &e;
            if (e.IsPrimary()) {
                chosen = &e;
                break;
            }
        } else if (e.IsPrimary()) {
            chosen = &e;
            primary = true;
        } else if (!primary) {
            chosen = &e;
        }
    }
    return chosen && chosen->HasImage() ? IndividualImageOf(chosen->imageNumber) : CString();
}

IdList CTheDocumentGQV::TargetImages(LONG type, const CString &id)
{
    std::set<LONG> numbers;
    for (const CString &entry : TargetEntries(type, id)) {
        const Entry &e = MatchTable().GetEntry(entry);
        if (e.HasImage())
            numbers.insert(e.imageNumber);
    }
    IdList images;
    for (LONG number : numbers) {
        const CString image = IndividualImageOf(number);
        if (!image.IsEmpty())
            images.append(image);
    }
    return images;
}

void CTheDocumentGQV::ClearTargetPrimaryImages(LONG type, const CString &id)
{
    for (const CString &entry : TargetEntries(type, id))
        SetMatchPrimary(entry, false);
}

// Whether an entry has an image.
bool CTheDocumentGQV::ItemHasImages(const CString &subjectId)
{
    return TargetHasImage(CMatchTable::ObjectSubject, subjectId);
}
bool CTheDocumentGQV::HasFamilyImage(const CString &familyId)
{
    return TargetHasImage(CMatchTable::ObjectFamily, familyId);
}
bool CTheDocumentGQV::HasFolderImages(const CString &folderId)
{
    return TargetHasImage(CMatchTable::ObjectFolder, folderId);
}

// Walking the entries from the last: each with an image counts, the first primary one ends the
// walk (primaryFound); one without image sets missingImage.
ImageSummary CTheDocumentGQV::GetItemImageInfo(const CString &subjectId)
{
    return TargetImageInfo(CMatchTable::ObjectSubject, subjectId);
}

ImageSummary CTheDocumentGQV::GetFamilyImageInfo(const CString &familyId)
{
    return TargetImageInfo(CMatchTable::ObjectFamily, familyId);
}

ImageSummary CTheDocumentGQV::GetFolderImageInfo(const CString &folderId)
{
    return TargetImageInfo(CMatchTable::ObjectFolder, folderId);
}

// The main image: with primary-image-first the first primary entry's image, else the first
// entry's; without it the same from the last entry. "" when that entry has no image.
CString CTheDocumentGQV::GetItemImage(const CString &subjectId)
{
    return TargetImage(CMatchTable::ObjectSubject, subjectId);
}
CString CTheDocumentGQV::GetFamilyImage(const CString &familyId)
{
    return TargetImage(CMatchTable::ObjectFamily, familyId);
}
CString CTheDocumentGQV::GetFolderImage(const CString &folderId)
{
    return TargetImage(CMatchTable::ObjectFolder, folderId);
}

// The images of the entries, each once, in number order (numbers without an image left out).
IdList CTheDocumentGQV::GetItemImages(const CString &subjectId)
{
    return TargetImages(CMatchTable::ObjectSubject, subjectId);
}
IdList CTheDocumentGQV::GetFamilyImages(const CString &familyId)
{
    return TargetImages(CMatchTable::ObjectFamily, familyId);
}
IdList CTheDocumentGQV::GetFolderImages(const CString &folderId)
{
    return TargetImages(CMatchTable::ObjectFolder, folderId);
}

// Clears the primary mark of each entry (MatchChangedEvent where one was set).
void CTheDocumentGQV::ClearItemPrimaryImages(const CString &subjectId)
{
    ClearTargetPrimaryImages(CMatchTable::ObjectSubject, subjectId);
}

void CTheDocumentGQV::ClearFamilyPrimaryImages(const CString &familyId)
{
    ClearTargetPrimaryImages(CMatchTable::ObjectFamily, familyId);
}

void CTheDocumentGQV::ClearFolderPrimaryImages(const CString &folderId)
{
    ClearTargetPrimaryImages(CMatchTable::ObjectFolder, folderId);
}

// ---- Poses and primary image ----

PoseSet CTheDocumentGQV::TargetPoses(LONG type) const
{
    PoseSet poses;
    for (CMatchTable::Iterator it = MatchTable().Begin(); it.valid; MatchTable().Next(it)) {
        const Entry &e = MatchTable().CurrentEntry(it);
        if (e.objectType != type)
            continue;
        for (const CString &name : poseNames(e.furtherText))
            poses.insert(name);
    }
    return poses;
}

// A pose text holds each pose name followed by a TAB; reading it stops at the first empty name.
// The pose names of every entry of subjects / families / folders.
PoseSet CTheDocumentGQV::GetSubjectPoses()
{
    return TargetPoses(CMatchTable::ObjectSubject);
}
PoseSet CTheDocumentGQV::GetFamilyPoses()
{
    return TargetPoses(CMatchTable::ObjectFamily);
}
PoseSet CTheDocumentGQV::GetFolderPoses()
{
    return TargetPoses(CMatchTable::ObjectFolder);
}

// The poses of the image's entry (none without one).
PoseSet CTheDocumentGQV::GetImagePose(const CString &imageId)
{
    const CString entry = GetImageMatchKey(imageId);
    if (entry.IsEmpty())
        return {};
    const std::vector<CString> names = poseNames(MatchTable().GetEntry(entry).furtherText);
    return PoseSet(names.begin(), names.end());
}

// Gives the pose to the image's entry, taking it from the other entries of the same folder,
// subject or family (MatchChangedEvent for each entry changed). Nothing happens for an image
// without entry or target, or one that holds the pose already.
void CTheDocumentGQV::SetImagePose(const CString &imageId, const CString &pose)
{
    const CString own = GetImageMatchKey(imageId);
    if (own.IsEmpty())
        return;
    const Entry target = MatchTable().GetEntry(own);
    if (!isPoseTarget(target.objectType))
        return;
    // The pose leaves the target's other images; the image that holds it already keeps it.
    for (const CString &entry : TargetEntries(target.objectType, target.objectId)) {
        Entry e = MatchTable().GetEntry(entry);
        const std::optional<CString> cut = withoutPose(e.furtherText, pose);
        if (!cut)
            continue;
        if (e.HasImage() && IndividualImageOf(e.imageNumber) == imageId)
            return;
        e.furtherText = *cut;
        UpdateMatch(MatchTable().Find(entry), e);
        SetMatchesChanged();
    }
    Entry e = MatchTable().GetEntry(own);
    e.furtherText += pose + CString(u"\t");
    UpdateMatch(MatchTable().Find(own), e);
    SetMatchesChanged();
}

// Empties the poses of the image's entry; MatchChangedEvent.
void CTheDocumentGQV::ClearImagePoses(const CString &imageId)
{
    const CString entry = GetImageMatchKey(imageId);
    if (entry.IsEmpty())
        return;
    Entry e = MatchTable().GetEntry(entry);
    e.furtherText.Empty();
    UpdateMatch(MatchTable().Find(entry), e);
    SetMatchesChanged();
}

// Makes the image's entry the only primary one of its folder, subject or family.
void CTheDocumentGQV::MakeImagePrimary(const CString &imageId)
{
    const CString own = GetImageMatchKey(imageId);
    if (own.IsEmpty())
        return;
    const Entry target = MatchTable().GetEntry(own);
    if (!isPoseTarget(target.objectType))
        return;
    for (const CString &entry : TargetEntries(target.objectType, target.objectId))
        if (entry != own)
            SetMatchPrimary(entry, false);
    SetMatchPrimary(own, true);
}
