// CTheDocument: families made from subjects, the family texts, their sort and family details set
// from text.
#include "document/document.h"

#include "document/subjects/objecttexts.h"
#include "document/subjects/rankedsort.h"
#include "model/details/detailsnames.h"
#include "model/details/detailstext.h"
#include "model/details/detailvalue.h"

#include <set>

namespace {

// These constants number the family templates that TagTemplate picks out of the family detail
// tags. An empty template means the slot is not in use, and each reader then has its own fallback.
constexpr int kIdentifyingSlot = 1;
constexpr int kMatchingSlot = 2;
constexpr int kSortingSlot = 3;
// Applied with Left() in CreateFamilyFromMembers, so a longer joined name is cut at this length,
// even in the middle of a last name.
constexpr int kMaxFamilyName = 255;

// What the family texts are made of, read once per family.
struct FamilyParts {
    CDetailsValues details;
    CString name;
    CString key;
};

// The family level's definitions and templates, read once per run.
class FamilyTexts {
public:
    // The field definitions and tags are copied into the object, so one run works with one state
    // of them. The document is held by reference and must outlive this object.
    explicit FamilyTexts(CTheDocument &document)
        : m_document(document), m_fields(*document.GetFamilyDetailFields()), m_tags(*document.GetFamilyDetailTags())
    {
    }

    // Callers check FamilyExists before they come here; this method makes no check of its own.
    FamilyParts parts(const CString &id) const
    {
        return {m_document.GetFamilyDetails(id), m_document.GetFamilyName(id), m_document.GetFamilyKey(id)};
    }

    // The identifying template wins when there is one, and it is expanded by id from the document.
    // Only the fallback uses the details, name and key already read into `parts`.
    CString displayName(const CString &id, const FamilyParts &parts) const
    {
        const CString identifying = TagTemplate(m_tags, kIdentifyingSlot);
        if (!identifying.IsEmpty())
            return ExpandObjectTemplate(m_document, CObjectID(4, id), identifying);
        return FormatDetailsTextEx(CString(u"@<>[, ]"), m_fields, parts.details, parts.name, parts.key);
    }

    // The sorting template expanded, else the text of the sort field's value.
    CString sortValue(const CString &id, const FamilyParts &parts) const
    {
        const CString sorting = TagTemplate(m_tags, kSortingSlot);
        if (!sorting.IsEmpty())
            return ExpandObjectTemplate(m_document, CObjectID(4, id), sorting);
        // With neither a sorting template nor a sort field the value is empty, and ObjectSortKey
        // gets only the display name and key to work with.
        const CString sortField = GetSortField(m_fields);
        return sortField.IsEmpty() ? CString() : DetailValueToText(parts.details.Get(sortField));
    }

private:
    CTheDocument &m_document;
    const CDetailsFields m_fields;
    const CDetailsTags m_tags;
};

// The keys of the families' full tie texts, kept from one sort run to the next.
CollationKeyMemo &familyFullTexts()
{
    // Each thread has its own memo, so sorts on different threads share no keys and need no lock.
    thread_local CollationKeyMemo memo;
    return memo;
}

// Holds one family at a time: load() fills m_id and m_parts, and the other overrides answer for
// that family. They give the values of the family loaded before if they are called without a new
// load().
class FamilyRowReader : public SortRowReader {
public:
    FamilyRowReader(CTheDocument &document, const CFamiliesSort &sort, const ResolvedSort &resolved)
        : SortRowReader(document, sort, resolved, familyFullTexts()), m_texts(document)
    {
    }

protected:
    bool load(const CString &id, TieTexts &ties) override
    {
        // Leaves before m_id, m_parts and `ties` are touched, so a family that does not exist
        // supplies no row data.
        if (!m_document.FamilyExists(id))
            return false;
        m_id = id;
        m_parts = m_texts.parts(id);
        // Both texts are worked out once and used in two of the tie texts below, as each may mean
        // a template expansion.
        const CString sortValue = m_texts.sortValue(id, m_parts);
        const CString displayName = m_texts.displayName(id, m_parts);
        // Three tie texts from coarse to fine: the sort key without the family key, the plain
        // name, then the sort key with the family key. The first and last are what
        // GetFamilySortText gives for withKey false and true.
        ties = {ObjectSortKey(sortValue, displayName, m_parts.key, false), m_parts.name,
                ObjectSortKey(sortValue, displayName, m_parts.key, true)};
        return true;
    }
    CString name() override { return m_parts.name; }
    Variant fieldValue(const CString &fieldId) override { return m_parts.details.Get(fieldId); }
    CString label() override { return m_document.GetFamilyLabel(m_id); }
    CString image() override { return m_document.GetFamilyImage(m_id); }
    CString homeFolder() override { return m_document.GetFamilyHomeFolder(m_id); }
    // Families take the folder's plain name, while the subjects' reader takes the folder's sort
    // text.
    CString folderText(const CString &folderId) override { return m_document.GetFolderName(folderId); }

private:
    FamilyTexts m_texts;
    CString m_id;
    FamilyParts m_parts;
};

} // namespace

// Names the new family after its members' last names, sorted and without repeats. Members named
// Smith, Jones and Smith give "Jones, Smith". If no member has a last name, the family is added
// with an empty name.
CString CTheDocument::CreateFamilyFromMembers(const CString &setId, const CString &folderId, const IdList &subjectIds,
                                              const CDetailsValues &details)
{
    const CDetailsFields subjectFields = *GetItemDetailFields();
    // The set both drops repeated last names and fixes their order, so the order of `subjectIds`
    // has no effect on the name.
    std::set<CString> lastNames;
    for (const CString &subject : subjectIds)
        lastNames.insert(GetLastName(subjectFields, GetItemDetails(subject)));
    CString name;
    for (const CString &lastName : lastNames) {
        // A subject without a last name adds nothing to the name but is still made a member below.
        if (lastName.IsEmpty())
            continue;
        if (!name.IsEmpty())
            name += u", ";
        name += lastName;
    }
    // The family has to be added first, because AddFamilyMember needs its id.
    const CString familyId = AddFamily(setId, folderId, name.Left(kMaxFamilyName), details);
    for (const CString &subject : subjectIds)
        AddFamilyMember(familyId, subject);
    return familyId;
}

CString CTheDocument::GetFamilyDisplayName(const CString &familyId)
{
    if (!FamilyExists(familyId))
        return CString();
    const FamilyTexts texts(*this);
    return texts.displayName(familyId, texts.parts(familyId));
}

// Uses the same identifying template as the display name, but passes the image on to the
// expansion. Without a template the image plays no part and the result is the display name.
CString CTheDocument::GetFamilyCaption(const CString &familyId, const CString &imageId)
{
    if (!FamilyExists(familyId))
        return CString();
    const CString identifying = TagTemplate(*GetFamilyDetailTags(), kIdentifyingSlot);
    if (identifying.IsEmpty())
        return GetFamilyDisplayName(familyId);
    return ExpandObjectTemplate(*this, CObjectID(4, familyId), identifying, imageId);
}

// Falls back to the display name, not to an empty text, so the identifying template can still
// shape the result when no matching template is set.
CString CTheDocument::GetFamilyMatchingText(const CString &familyId, const CString &imageId)
{
    if (!FamilyExists(familyId))
        return CString();
    const CString matching = TagTemplate(*GetFamilyDetailTags(), kMatchingSlot);
    if (matching.IsEmpty())
        return GetFamilyDisplayName(familyId);
    return ExpandObjectTemplate(*this, CObjectID(4, familyId), matching, imageId);
}

CString CTheDocument::GetFamilySortText(const CString &familyId, bool withKey)
{
    if (!FamilyExists(familyId))
        return CString();
    const FamilyTexts texts(*this);
    // Read once and shared by the sort value, the display name and the key.
    const FamilyParts parts = texts.parts(familyId);
    return ObjectSortKey(texts.sortValue(familyId, parts), texts.displayName(familyId, parts), parts.key, withKey);
}

ResolvedSort CTheDocument::ResolveFamilySort(const CFamiliesSort &sort)
{
    return ResolveSort(sort, *GetFamilyDetailFields(), *GetFolderDetailFields());
}

IdList CTheDocument::SortFamilies(const CIdSet &familyIds, const CFamiliesSort &sort, const ObjectComparison &compare)
{
    // The reader and the comparer get the same resolved sort, so the cells that are read line up
    // with the keys that are compared.
    const ResolvedSort resolved = ResolveFamilySort(sort);
    const std::vector<SortRow> rows = FamilyRowReader(*this, sort, resolved).read(familyIds);
    // The closing false stands where CompareFamilies passes `keysOnly`, so families with equal
    // keys are still ordered by their tie texts.
    return SortRowsIds(rows, sort, SortRowComparer(sort, resolved, compare, false));
}

// Takes the sort already resolved, so a caller that compares many pairs calls ResolveFamilySort
// once. Each call still builds a reader, which copies the fields and tags again; SortFamilies
// builds one reader for a whole set.
int CTheDocument::CompareFamilies(const CString &a, const CString &b, const CFamiliesSort &sort,
                                  const ObjectComparison &compare, bool keysOnly, const ResolvedSort &resolved)
{
    return FamilyRowReader(*this, sort, resolved).compare(a, b, SortRowComparer(sort, resolved, compare, keysOnly));
}

// Gives the field's name, where the folder and subject counterparts give its id. Callers that need
// the id have to look it up again, as SetFamilyFieldFromText does. An unknown field gives an empty
// result.
CTheDocument::FieldValueText CTheDocument::ParseFamilyFieldAssignment(const CString &text)
{
    const ReferenceText parts = SplitReferenceText(text);
    const CDetailsField *field = FindFieldReference(*GetFamilyDetailFields(), parts.reference);
    if (!field)
        return {};
    return {field->name, Variant(parts.value)};
}

void CTheDocument::SetFamilyDetailText(const CString &familyId, const CString &text)
{
    const ReferenceText parts = SplitReferenceText(text);
    const CDetailsField *field = FindFieldReference(*GetFamilyDetailFields(), parts.reference);
    // An unknown reference still leads to this call, with an empty field id and an empty text.
    // SetFamilyFieldFromText makes no call in that case.
    SetFamilyDetailValue(familyId, field ? field->id : CString(), Variant(field ? parts.value : CString()));
}

void CTheDocument::SetFamilyFieldFromText(const CString &familyId, const CString &text)
{
    const FieldValueText parsed = ParseFamilyFieldAssignment(text);
    if (parsed.field.IsEmpty())
        return;
    // The parsed field is a name, so it is turned back into the id that SetFamilyDetailValue
    // takes.
    SetFamilyDetailValue(familyId, GetFamilyDetailFields()->LookupKey(parsed.field).id, parsed.value);
}
