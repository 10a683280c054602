// CTheDocumentGQV, part: the "@Details" tree (read, write, clear) and the whole detail-field set.
//
// Every stream below "@Details" opens with the store's schema word (high byte the version, low byte
// 0) ahead of the record's own stored form:
//   "@Attributes"  v1: job, folder, subject and image fields; folder and subject tags.
//                  v2: then image tags. v3: then family fields and family tags.
//   "@File"        v1: job detail values, the job detail record. v2: then the job tags text.
//   "@Folders/"    "@List" (folders) and the link streams named in kFolderLinks; the membership
//                  links of subjects and families are stored member first (read in either order).
//                  "@ExcludeOnline": the folders' exclude-online flags, apart from "@List" so that
//                  older readers, which open only the streams they know, pass over it.
//   "@Subjects/"   "@List" (subjects); "@List_copy" (a byte copy) and "@List_2" (serialised apart),
//                  both remade on every save and never read.
//   "@Families/"   "@Sets", "@List", "@Links#Folders" (set links without the empty set),
//                  "@Links#Subjects" (members, subject first), "@Subjects#Atts" (member attributes).
//   "@Match/"      "@Table": the match table, read and written by its topic (documentmatchgqv.cpp).
// A link stream that was never written and whose table is empty is not created.
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "filestore/jobfilestreams.h"
#include "filestore/streamwhole.h"

#include <algorithm>
#include <vector>

namespace {

constexpr const char *kSource = "documentdetailsgqv";
constexpr const char *kLinksSource = "documentgqv";

const CString kDetails("@Details");
const CString kAttributes("@Attributes");
const CString kFile("@File");
const CString kFolders("@Folders");
const CString kSubjects("@Subjects");
const CString kFamilies("@Families");
const CString kListCopy("@List_copy");
const CString kList2("@List_2");
const CString kSets("@Sets");
const CString kFamilySetLinks("@Links#Folders");
const CString kFamilyMemberLinks("@Links#Subjects");
const CString kMemberAttributes("@Subjects#Atts");
const CString kExcludeOnline("@ExcludeOnline");

bool isEmpty(const CObjectLinksOneMany &links)
{
    return links.IsEmpty();
}
bool isEmpty(const CObjectLinksOneOne &links)
{
    return links.IsEmpty();
}
bool isEmpty(const CObjectLinksManyMany &links)
{
    return links.GetAllA().empty();
}
bool isEmpty(const CItemRelationships &links)
{
    return links.IsEmpty();
}

// "@ExcludeOnline" after its store word: the count of folders whose flags are not 0, then each one's
// id and flags (DWORD). Flags of a folder the list does not hold are passed over.
void readExcludeOnline(Archive &ar, CFoldersList &folders)
{
    UINT32 count = 0;
    ar.ReadDword(count);
    for (UINT32 i = 0; i < count; ++i) {
        CString id;
        ReadId(ar, id);
        UINT32 flags = 0;
        ar.ReadDword(flags);
        if (folders.Contains(id))
            folders.Set<&FolderRecord::excludeOnline>(id, LONG(flags));
    }
}

bool noneExcludedOnline(const CFoldersList &folders)
{
    const auto &records = folders.GetRecords();
    return std::none_of(records.begin(), records.end(),
                        [](const FolderRecord &folder) { return folder.excludeOnline != 0; });
}

void writeExcludeOnline(Archive &ar, const CFoldersList &folders)
{
    std::vector<const FolderRecord *> flagged;
    for (const FolderRecord &folder : folders.GetRecords())
        if (folder.excludeOnline != 0)
            flagged.push_back(&folder);
    ar.WriteDword(UINT32(flagged.size()));
    for (const FolderRecord *folder : flagged) {
        WriteId(ar, folder->id);
        ar.WriteDword(UINT32(folder->excludeOnline));
    }
}

// One link stream of "@Folders": its name, its table and the stored form's reader (answering whether
// the stream is due to be rewritten in the current form) and writer.
struct FolderLinks {
    const char *name;
    std::function<bool(Archive &, gqv::StructureHoldings &)> read;
    std::function<void(Archive &, const gqv::StructureHoldings &)> write;
    std::function<bool(const gqv::StructureHoldings &)> empty;
};

template <class Links, Links gqv::StructureHoldings::*table, void (*read)(Archive &, Links &),
          void (*write)(Archive &, const Links &)>
FolderLinks linksOf(const char *name)
{
    return {name,
            [](Archive &ar, gqv::StructureHoldings &s) {
                read(ar, s.*table);
                return false;
            },
            [](Archive &ar, const gqv::StructureHoldings &s) { write(ar, s.*table); },
            [](const gqv::StructureHoldings &s) { return isEmpty(s.*table); }};
}

// A table of folders or families (A) and their members (B), stored member first.
template <CObjectLinksManyMany gqv::StructureHoldings::*table, class Members, Members gqv::StructureHoldings::*members>
FolderLinks memberLinksOf(const char *name)
{
    return {name,
            [](Archive &ar, gqv::StructureHoldings &s) {
                return ReadMemberLinks(ar, s.*table, [&](const CString &id) { return (s.*members).Contains(id); });
            },
            [](Archive &ar, const gqv::StructureHoldings &s) { WriteMemberLinks(ar, s.*table); },
            [](const gqv::StructureHoldings &s) { return isEmpty(s.*table); }};
}

using OneMany = CObjectLinksOneMany;
using S = gqv::StructureHoldings;

// In the order of reading and writing. They are read after the subjects and the families, which
// tell the member side of the membership tables.
const FolderLinks kFolderLinks[] = {
    linksOf<OneMany, &S::folderTree, ReadObjectLinksOneMany, WriteObjectLinksOneMany>("@Links"),
    linksOf<OneMany, &S::imageFolders, ReadObjectLinksOneMany, WriteObjectLinksOneMany>("@Links#ImagesFolder"),
    linksOf<CObjectLinksOneOne, &S::folderImage, ReadObjectLinksOneOne, WriteObjectLinksOneOne>("@Links#FolderImage"),
    memberLinksOf<&S::itemFolders, CItemsList, &S::items>("@Links#Subjects"),
    linksOf<OneMany, &S::itemHomes, ReadObjectLinksOneMany, WriteObjectLinksOneMany>("@Links#SubjectsHome"),
    linksOf<CItemRelationships, &S::relationships, ReadItemRelationships, WriteItemRelationships>(
        "@Links#SubjectsRelationships"),
    memberLinksOf<&S::familyFolders, CFamiliesList, &S::families>("@Links#Families"),
    linksOf<OneMany, &S::familyHomes, ReadObjectLinksOneMany, WriteObjectLinksOneMany>("@Links#FamiliesHome"),
    linksOf<OneMany, &S::folderGroups, ReadObjectLinksOneMany, WriteObjectLinksOneMany>("@Links#Groups"),
    linksOf<OneMany, &S::folderComposites, ReadObjectLinksOneMany, WriteObjectLinksOneMany>("@Links#Composites"),
};

// Gives every definition without id a new one, keeping the order; answers whether any had none.
bool normalise(CDetailsFields &fields)
{
    bool given = false;
    CDetailsFields normalised;
    for (int i = 0; i < fields.GetCount(); ++i) {
        CDetailsField field = fields.GetAt(i);
        if (field.id.IsEmpty()) {
            field.id = MakeNewKey();
            given = true;
        }
        normalised.Add(field);
    }
    fields = normalised;
    return given;
}

bool normaliseAll(DetailLevels &levels)
{
    bool given = false;
    for (CDetailsFields *fields :
         {&levels.fileFields, &levels.folderFields, &levels.itemFields, &levels.imageFields, &levels.familyFields})
        given = normalise(*fields) || given;
    return given;
}

} // namespace

// ---- Reading ----

namespace {

// ReadLinksStream: a missing stream leaves the table as it is.
template <class Read> void readLinks(CTheDocumentGQV &store, IStorage *parent, const CString &name, Read read)
{
    if (!CTheDocumentGQV::StreamExists(parent, name))
        return;
    gqv::WholeStream whole(store.OpenStream(parent, name, false).get());
    Archive &ar = whole.archive();
    ar.ReadKnownSchema(1, kLinksSource, __LINE__);
    read(ar);
}

} // namespace

void CTheDocumentGQV::ReadDetails()
{
    ClearDetails();
    IStorage *root = d->m_root.get();
    if (!StorageExists(root, kDetails))
        return;
    gqv::StructureHoldings &s = d->m_structure;
    const ComPtr<IStorage> details = OpenStorage(root, kDetails, false);
    {
        gqv::WholeStream whole(OpenStream(details.get(), kAttributes, false).get());
        Archive &ar = whole.archive();
        const int version = ar.ReadKnownSchema(3, kSource, __LINE__) >> 8;
        ReadDetailsFields(ar, s.fields.fileFields);
        ReadDetailsFields(ar, s.fields.folderFields);
        ReadDetailsFields(ar, s.fields.itemFields);
        ReadDetailsFields(ar, s.fields.imageFields);
        ReadDetailsTags(ar, s.fields.folderTags);
        ReadDetailsTags(ar, s.fields.itemTags);
        if (version >= 2)
            ReadDetailsTags(ar, s.fields.imageTags);
        if (version == 3) {
            ReadDetailsFields(ar, s.fields.familyFields);
            ReadDetailsTags(ar, s.fields.familyTags);
        }
    }
    bool repaired = normaliseAll(s.fields);

    ComPtr<IStorage> folders;
    if (StorageExists(details.get(), kFolders)) {
        if (StreamExists(details.get(), kFile)) {
            gqv::WholeStream whole(OpenStream(details.get(), kFile, false).get());
            Archive &ar = whole.archive();
            const int version = ar.ReadKnownSchema(2, kSource, __LINE__) >> 8;
            ReadDetailsValues(ar, s.jobValues);
            ::ReadDetails(ar, s.jobRecord);
            if (version == 2)
                ar.ReadString(s.jobTags);
        }
        folders = OpenStorage(details.get(), kFolders, false);
        if (StreamExists(folders.get(), kList)) {
            gqv::WholeStream whole(OpenStream(folders.get(), kList, false).get());
            Archive &ar = whole.archive();
            ar.ReadKnownSchema(1, kSource, __LINE__);
            ::ReadFolders(ar, s.folders, &d->m_duplicateIds);
        }
        if (StreamExists(folders.get(), kExcludeOnline)) {
            gqv::WholeStream whole(OpenStream(folders.get(), kExcludeOnline, false).get());
            Archive &ar = whole.archive();
            ar.ReadKnownSchema(1, kSource, __LINE__);
            readExcludeOnline(ar, s.folders);
        }
    }

    if (StorageExists(details.get(), kSubjects)) {
        const ComPtr<IStorage> subjects = OpenStorage(details.get(), kSubjects, false);
        if (StreamExists(subjects.get(), kList)) {
            gqv::WholeStream whole(OpenStream(subjects.get(), kList, false).get());
            Archive &ar = whole.archive();
            ar.ReadKnownSchema(1, kSource, __LINE__);
            ReadItemsList(ar, s.items, &d->m_duplicateIds);
        }
    }

    if (StorageExists(details.get(), kFamilies))
        repaired = ReadFamilyStorage(details.get()) || repaired;
    if (folders.get()) {
        if (s.folders.GetCount() > 0)
            repaired = ReadFolderLinks(folders.get()) || repaired;
        repaired = s.RootUnlinkedFolders() || repaired;
        repaired = s.CutFolderCycles() || repaired;
        repaired = s.DropLinksOfMissingFolders() || repaired;
        repaired = DropLinksOfMissingImages() || repaired;
    }
    repaired = s.DropMissingSubjects() || repaired;
    repaired = s.DropMissingFamilies() || repaired;
    s.indexes.Reset();
    ReadMatchTableStream(details.get());
    // The lists' own marks say "changed since read"; a repair marks the topic for the next save.
    if (repaired)
        d->m_changed.set(size_t(GqvTopic::Details));
}

bool CTheDocumentGQV::ReadFolderLinks(IStorage *folders)
{
    bool due = false;
    for (const FolderLinks &links : kFolderLinks)
        readLinks(*this, folders, CString(links.name),
                  [&](Archive &ar) { due = links.read(ar, d->m_structure) || due; });
    return due;
}

bool CTheDocumentGQV::ReadFamilyStorage(IStorage *details)
{
    gqv::StructureHoldings &s = d->m_structure;
    const ComPtr<IStorage> families = OpenStorage(details, kFamilies, false);
    if (StreamExists(families.get(), kSets)) {
        gqv::WholeStream whole(OpenStream(families.get(), kSets, false).get());
        Archive &ar = whole.archive();
        ar.ReadKnownSchema(1, kSource, __LINE__);
        ReadFamilySets(ar, s.familySets);
    }
    if (!StreamExists(families.get(), kList))
        return false;
    {
        gqv::WholeStream whole(OpenStream(families.get(), kList, false).get());
        Archive &ar = whole.archive();
        ar.ReadKnownSchema(1, kSource, __LINE__);
        ::ReadFamilies(ar, s.families, &d->m_duplicateIds);
    }
    if (s.families.GetCount() == 0)
        return false;
    readLinks(*this, families.get(), kFamilySetLinks,
              [&](Archive &ar) { ReadObjectLinksOneMany(ar, s.familySetLinks); });
    bool due = false;
    readLinks(*this, families.get(), kFamilyMemberLinks, [&](Archive &ar) {
        due = ReadMemberLinks(ar, s.familyMembers, [&](const CString &id) { return s.items.Contains(id); });
    });
    // Families of no set are stored without a set entry.
    s.LinkFamiliesWithoutSet();
    if (StreamExists(families.get(), kMemberAttributes)) {
        gqv::WholeStream whole(OpenStream(families.get(), kMemberAttributes, false).get());
        Archive &ar = whole.archive();
        ar.ReadKnownSchema(1, kSource, __LINE__);
        ReadMemberAttributes(ar, s.memberAttributes);
    }
    return due;
}

// ---- Writing ----

namespace {

// WriteLinksStream: an absent stream is created only for a table that holds links; an existing
// one is always rewritten, so that a table emptied since is not read back stale.
template <class Write>
void writeLinks(CTheDocumentGQV &store, IStorage *parent, const CString &name, bool empty, Write write)
{
    if (empty && !CTheDocumentGQV::StreamExists(parent, name))
        return;
    gqv::RewriteStream(store.OpenStream(parent, name, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        write(ar);
    });
}

int attributesVersion(const DetailLevels &levels)
{
    if (levels.familyFields.GetCount() > 0 || levels.familyTags != CDetailsTags())
        return 3;
    return levels.imageTags != CDetailsTags() ? 2 : 1;
}

} // namespace

void CTheDocumentGQV::WriteDetails()
{
    IStorage *root = d->m_root.get();
    const bool treeDue = d->m_changed.test(size_t(GqvTopic::Details)) || !StorageExists(root, kDetails);
    WriteMatchTableStream(root);
    if (!treeDue)
        return;
    const gqv::StructureHoldings &s = d->m_structure;
    const ComPtr<IStorage> details = OpenStorage(root, kDetails, true);
    const int version = attributesVersion(s.fields);
    gqv::RewriteStream(OpenStream(details.get(), kAttributes, true).get(), [&](Archive &ar) {
        ar.WriteSchema(WORD(version << 8));
        WriteDetailsFields(ar, s.fields.fileFields);
        WriteDetailsFields(ar, s.fields.folderFields);
        WriteDetailsFields(ar, s.fields.itemFields);
        WriteDetailsFields(ar, s.fields.imageFields);
        WriteDetailsTags(ar, s.fields.folderTags);
        WriteDetailsTags(ar, s.fields.itemTags);
        if (version >= 2)
            WriteDetailsTags(ar, s.fields.imageTags);
        if (version == 3) {
            WriteDetailsFields(ar, s.fields.familyFields);
            WriteDetailsTags(ar, s.fields.familyTags);
        }
    });
    WriteFolderStorage(details.get());
    WriteSubjectStorage(details.get());
    WriteFamilyStorage(details.get());
}

void CTheDocumentGQV::WriteFolderStorage(IStorage *details)
{
    const gqv::StructureHoldings &s = d->m_structure;
    const ComPtr<IStorage> folders = OpenStorage(details, kFolders, true);
    const bool withTags = !s.jobTags.IsEmpty();
    gqv::RewriteStream(OpenStream(details, kFile, true).get(), [&](Archive &ar) {
        ar.WriteSchema(withTags ? 0x0200 : 0x0100);
        WriteDetailsValues(ar, s.jobValues);
        ::WriteDetails(ar, s.jobRecord);
        if (withTags)
            ar.WriteString(s.jobTags);
    });
    gqv::RewriteStream(OpenStream(folders.get(), kList, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        ::WriteFolders(ar, s.folders);
    });
    for (const FolderLinks &links : kFolderLinks)
        writeLinks(*this, folders.get(), CString(links.name), links.empty(s), [&](Archive &ar) { links.write(ar, s); });
    writeLinks(*this, folders.get(), kExcludeOnline, noneExcludedOnline(s.folders),
               [&](Archive &ar) { writeExcludeOnline(ar, s.folders); });
}

void CTheDocumentGQV::WriteSubjectStorage(IStorage *details)
{
    const ComPtr<IStorage> subjects = OpenStorage(details, kSubjects, true);
    const ComPtr<IStream> list = OpenStream(subjects.get(), kList, true);
    gqv::RewriteStream(list.get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        WriteItemsList(ar, d->m_structure.items);
    });

    // A byte copy of the list; a failed copy leaves it empty and the save goes on.
    (void)DestroyElementIfAny(subjects.get(), kListCopy);
    const ComPtr<IStream> copy = OpenStream(subjects.get(), kListCopy, true);
    LARGE_INTEGER start{};
    ULARGE_INTEGER all{};
    all.QuadPart = ~ULONGLONG(0);
    HRESULT hr = list->Seek(start, STREAM_SEEK_SET, nullptr);
    if (SUCCEEDED(hr))
        hr = list->CopyTo(copy.get(), all, nullptr, nullptr);
    if (FAILED(hr)) {
        copy->Seek(start, STREAM_SEEK_SET, nullptr);
        copy->SetSize(ULARGE_INTEGER{});
    }

    // The list serialised a second time, through memory.
    (void)DestroyElementIfAny(subjects.get(), kList2);
    ArchiveMemory memory(4000);
    WriteItemsList(memory, d->m_structure.items);
    gqv::RewriteStream(OpenStream(subjects.get(), kList2, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        ar.Write(memory.GetData(), memory.GetSize());
    });
}

void CTheDocumentGQV::WriteFamilyStorage(IStorage *details)
{
    const gqv::StructureHoldings &s = d->m_structure;
    const ComPtr<IStorage> families = OpenStorage(details, kFamilies, true);
    gqv::RewriteStream(OpenStream(families.get(), kSets, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        WriteFamilySets(ar, s.familySets);
    });
    gqv::RewriteStream(OpenStream(families.get(), kList, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        ::WriteFamilies(ar, s.families);
    });
    const CObjectLinksOneMany setLinks = s.FamilySetLinksWithoutEmptySet();
    writeLinks(*this, families.get(), kFamilySetLinks, isEmpty(setLinks),
               [&](Archive &ar) { WriteObjectLinksOneMany(ar, setLinks); });
    writeLinks(*this, families.get(), kFamilyMemberLinks, isEmpty(s.familyMembers),
               [&](Archive &ar) { WriteMemberLinks(ar, s.familyMembers); });
    gqv::RewriteStream(OpenStream(families.get(), kMemberAttributes, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        WriteMemberAttributes(ar, s.memberAttributes);
    });
}

// ---- Clearing and whole sets ----

void CTheDocumentGQV::ClearDetails()
{
    d->m_structure.Clear();
    d->m_changed.reset(size_t(GqvTopic::Details));
}

void CTheDocumentGQV::SetDetailFieldSet(const DetailLevels &levels)
{
    DetailLevels normalised = levels;
    normaliseAll(normalised);
    d->m_structure.fields = normalised;
    d->m_structure.indexes.Reset(); // id texts and name keys follow the fields
    d->m_changed.set(size_t(GqvTopic::Details));
}
