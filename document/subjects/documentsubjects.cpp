// CTheDocument: the subject texts, their sort, unique initials and subject details set from text.
#include "document/document.h"

#include "document/documentruntime.h"
#include "document/subjects/objecttexts.h"
#include "document/subjects/rankedsort.h"
#include "model/details/detailsnames.h"
#include "model/details/detailstext.h"
#include "model/details/detailvalue.h"

#include <algorithm>
#include <optional>

namespace {

// Stands for the subject's height where a field id is expected. Parsing returns it,
// SetItemDetailText tests for it and the sort reader matches it, so all three must use the same
// text.
const CString kHeightPseudoField(u"{height}");

// What the subject texts are made of, read once per subject.
struct SubjectParts {
    CDetailsValues details;
    CString key;
};

// The subject level's definitions and templates, read once per run.
class SubjectTexts {
public:
    // Copies the fields and tags and finds the sort field once, so reading many subjects does not
    // repeat that work. The document is held by reference and must outlive this object.
    explicit SubjectTexts(CTheDocument &document)
        : m_document(document), m_fields(*document.GetItemDetailFields()), m_tags(*document.GetItemDetailTags()),
          m_sortField(GetSortField(m_fields))
    {
    }

    SubjectParts parts(const CString &id) const { return {m_document.GetItemDetails(id), m_document.GetItemKey(id)}; }

    CString label(const CString &id, const SubjectParts &parts) const
    {
        const CString labelTemplate = TagTemplate(m_tags, kLabelSlot);
        if (!labelTemplate.IsEmpty())
            return ExpandObjectTemplate(m_document, CObjectID(2, id), labelTemplate);
        // The name argument is empty because SubjectParts carries no name; the families' fallback
        // passes one at this place.
        return FormatDetailsTextEx(CString(u"@<>[, ]"), m_fields, parts.details, CString(), parts.key);
    }

    // The sort template expanded, else the text of the sort field's value.
    CString sortText(const CString &id, const SubjectParts &parts) const
    {
        const CString sortTemplate = TagTemplate(m_tags, kSortSlot);
        if (!sortTemplate.IsEmpty())
            return ExpandObjectTemplate(m_document, CObjectID(2, id), sortTemplate);
        // No sort field gives an empty text, which is a valid result and leaves the order to the
        // later tie texts.
        return m_sortField.IsEmpty() ? CString() : DetailValueToText(parts.details.Get(m_sortField));
    }

    const CDetailsTags &tags() const { return m_tags; }
    const CDetailsFields &fields() const { return m_fields; }
    // Whether a template makes the label or the sort text: it may read anything of the job.
    bool templated() const
    {
        return !TagTemplate(m_tags, kLabelSlot).IsEmpty() || !TagTemplate(m_tags, kSortSlot).IsEmpty();
    }

private:
    CTheDocument &m_document;
    const CDetailsFields m_fields;
    const CDetailsTags m_tags;
    // Must stay declared after m_fields: members are initialised in order of declaration, and
    // GetSortField reads m_fields.
    const CString m_sortField;
};

// The keys of the subjects' full tie texts, kept from one sort run to the next.
CollationKeyMemo &subjectFullTexts()
{
    // Kept apart from the families' memo, and one per thread, so no lock is needed.
    thread_local CollationKeyMemo memo;
    return memo;
}

// The order a sort whose keys take no part last gave, and what it was made of. Such a sort compares
// the subjects' tie texts alone, lower-cased into collation keys or ranks of them; without templates
// those texts are made of the subjects' records and the fields. So while the records keep their
// stamp (text values changed at most in case), the fields stay and the same set is sorted, every
// comparison and so the order stay as they were.
struct TieOrder {
    // `stamp` is the value of GetItemsStamp the order was made under. `ids` keeps the sorted set
    // in the set's own sequence for the comparison in holds(), while `order` is the result handed
    // out.
    quint64 stamp = 0;
    CDetailsFields fields;
    std::vector<CString> ids;
    IdList order;

    bool holds(quint64 now, const CDetailsFields &fieldsNow, const CIdSet &idsNow) const
    {
        // The cheap stamp test comes first and the walk over the ids last. With both end iterators
        // given, std::equal also compares the lengths, so a set that merely begins with the same
        // ids does not match.
        return stamp == now && fields == fieldsNow && std::equal(ids.begin(), ids.end(), idsNow.begin(), idsNow.end());
    }
};

std::optional<TieOrder> &lastTieOrder()
{
    // Only the latest order is kept per thread. Sorting two different sets in turn therefore
    // replaces it each time.
    thread_local std::optional<TieOrder> order;
    return order;
}

// Reads the subjects' rows of one sort run; home folders' sort texts are read once each.
class SubjectRowReader : public SortRowReader {
public:
    SubjectRowReader(CTheDocument &document, const CItemsSort &sort, const ResolvedSort &resolved)
        : SortRowReader(document, sort, resolved, subjectFullTexts()), m_texts(document)
    {
    }

protected:
    // Fills the members that name(), fieldValue(), pseudoCell() and the others read, so it has to
    // succeed for a subject before they are called for it. An unknown subject returns false and
    // leaves the previous subject's state in place.
    bool load(const CString &id, TieTexts &ties) override
    {
        if (!m_document.ItemExists(id))
            return false;
        m_id = id;
        m_parts = m_texts.parts(id);
        // The sort text and label are kept as members because pseudoCell() uses them again for
        // "{sort}".
        m_sortText = m_texts.sortText(id, m_parts);
        m_label = m_texts.label(id, m_parts);
        m_name = m_document.GetItemNameKey(id);
        // The first tie text is the sort text alone, without the label that the families' reader
        // puts in. The label and the subject's key enter only in the last one.
        ties = {ObjectSortKey(m_sortText, CString(), CString(), false), m_name,
                ObjectSortKey(m_sortText, m_label, m_parts.key, true)};
        return true;
    }
    // This is the name key from GetItemNameKey, the same text that serves as the second tie text.
    CString name() override { return m_name; }
    Variant fieldValue(const CString &fieldId) override { return m_parts.details.Get(fieldId); }
    CString label() override { return m_document.GetItemLabel(m_id); }
    CString image() override { return m_document.GetItemImage(m_id); }
    CString homeFolder() override { return m_document.GetItemHomeFolder(m_id); }
    CString folderText(const CString &folderId) override
    {
        auto found = m_folderTexts.find(folderId);
        // Only a folder not met before in this reader is asked for its sort text. If 500 subjects
        // share 3 home folders, the text is built at most 3 times.
        if (found == m_folderTexts.end())
            found = m_folderTexts.emplace(folderId, m_document.GetFolderSortText(folderId, false)).first;
        return found->second;
    }
    // Makes the cell for a sort key that is no detail field. Its kind decides whether text or
    // number is filled in.
    SortCell pseudoCell(const CString &pseudoField) override
    {
        SortCell cell;
        if (pseudoField == u"{sort}") {
            cell.kind = SortCell::Text;
            // Built from the sort text and the label but with the final flag false, as
            // GetItemSortText does for modes other than 0 and 256.
            cell.text = CollationKey(ObjectSortKey(m_sortText, m_label, m_parts.key, false));
        } else if (pseudoField == kHeightPseudoField) {
            // The height text is converted to a number, so heights are compared by size and not by
            // the collation of their text.
            cell.kind = SortCell::Number;
            cell.number = m_document.GetHeightFromText(m_document.GetItemHeight(m_id));
        } else {
            // Any other pseudo field is taken as a question about the subject's image.
            cell = imageCell(image(), pseudoField);
        }
        return cell;
    }

private:
    SubjectTexts m_texts;
    CString m_id;
    SubjectParts m_parts;
    CString m_sortText, m_label, m_name;
    std::map<CString, CString> m_folderTexts;
};

} // namespace

CString CTheDocument::GetItemIdText(const CString &subjectId)
{
    return GetIdText(*GetItemDetailFields(), GetItemDetails(subjectId));
}

// Joins the two names only when both are there. Ann and Lee give "Lee, Ann" for kNameLastFirst and
// "Ann Lee" for any other form. If one is empty the other is returned without a separator, and if
// both are empty so is the result.
CString CTheDocument::GetItemNameAs(const CString &subjectId, int form)
{
    const CString first = GetItemFirstName(subjectId);
    const CString last = GetItemLastName(subjectId);
    if (first.IsEmpty() || last.IsEmpty())
        return first.IsEmpty() ? last : first;
    return form == kNameLastFirst ? last + CString(u", ") + first : first + CString(u" ") + last;
}

CString CTheDocument::GetItemLabelText(const CString &subjectId)
{
    if (!ItemExists(subjectId))
        return CString();
    const SubjectTexts texts(*this);
    return texts.label(subjectId, texts.parts(subjectId));
}

// Without a caption template the label text is used, and the image has no effect.
CString CTheDocument::GetItemCaption(const CString &subjectId, const CString &imageId)
{
    if (!ItemExists(subjectId))
        return CString();
    const CString caption = TagTemplate(*GetItemDetailTags(), kCaptionSlot);
    if (caption.IsEmpty())
        return GetItemLabelText(subjectId);
    return ExpandObjectTemplate(*this, CObjectID(2, subjectId), caption, imageId);
}

// Mode 0 gives the sort text alone, 256 gives sort text, label and key, and any other mode leaves
// the key out. Modes 0 and 256 match the first and last tie texts in SubjectRowReader::load, so a
// change in one place has to be made in the other.
CString CTheDocument::GetItemSortText(const CString &subjectId, int mode)
{
    if (!ItemExists(subjectId))
        return CString();
    const SubjectTexts texts(*this);
    const SubjectParts parts = texts.parts(subjectId);
    const CString sortText = texts.sortText(subjectId, parts);
    if (mode == 0)
        return ObjectSortKey(sortText, CString(), CString(), false);
    return ObjectSortKey(sortText, texts.label(subjectId, parts), parts.key, mode == 256);
}

CTheDocument::FieldValueText CTheDocument::ParseItemFieldValueText(const CString &text)
{
    const ReferenceText parts = SplitReferenceText(text);
    // Detail fields are tried first, so a field that matches the reference "height" hides the
    // subject's own height.
    if (const CDetailsField *field = FindFieldReference(*GetItemDetailFields(), parts.reference))
        return {field->id, Variant(parts.value)};
    if (parts.reference.CompareNoCase(CString(u"height")) == 0)
        return {kHeightPseudoField, Variant(parts.value)};
    return {};
}

// The height is stored on the subject itself, as text, and everything else goes to the details. A
// reference that matches nothing arrives at SetItemDetailValue with an empty field.
void CTheDocument::SetItemDetailText(const CString &subjectId, const CString &text)
{
    const FieldValueText parsed = ParseItemFieldValueText(text);
    if (parsed.field == kHeightPseudoField)
        SetItemHeight(subjectId, DetailValueToText(parsed.value));
    else
        SetItemDetailValue(subjectId, parsed.field, parsed.value);
}

ResolvedSort CTheDocument::ResolveItemSort(const CItemsSort &sort)
{
    return ResolveSort(sort, *GetItemDetailFields(), *GetFolderDetailFields());
}

int CTheDocument::CompareItems(const CString &a, const CString &b, const CItemsSort &sort, const ResolvedSort &resolved,
                               const ObjectComparison &compare, bool noTieBreak)
{
    // `noTieBreak` takes the place that SortItemIds fills with false.
    return SubjectRowReader(*this, sort, resolved).compare(a, b, SortRowComparer(sort, resolved, compare, noTieBreak));
}

// Sorts in two ways: an order remembered by lastTieOrder() is returned at once if it still holds,
// otherwise all rows are read and compared. Only sorts without active keys or templates take part
// in the remembering.
IdList CTheDocument::SortItemIds(const CIdSet &subjectIds, const CItemsSort &sort, const ObjectComparison &compare)
{
    // Stays empty when the order may not be reused. An active key or a template can draw on data
    // that the subjects' stamp does not cover, such as a folder's text.
    std::optional<quint64> stamp;
    if (std::none_of(sort.keys.begin(), sort.keys.end(), IsActiveSortKey) && !SubjectTexts(*this).templated())
        stamp = GetItemsStamp();
    std::optional<TieOrder> &last = lastTieOrder();
    if (stamp && last && last->holds(*stamp, *GetItemDetailFields(), subjectIds))
        return last->order;
    const ResolvedSort resolved = ResolveItemSort(sort);
    const std::vector<SortRow> rows = SubjectRowReader(*this, sort, resolved).read(subjectIds);
    const IdList order = SortRowsIds(rows, sort, SortRowComparer(sort, resolved, compare, false));
    // A sort with active keys leaves the remembered order alone, so the next sort without keys can
    // still use it.
    if (stamp)
        last = TieOrder{*stamp, *GetItemDetailFields(), {subjectIds.begin(), subjectIds.end()}, order};
    return order;
}

// Works in two passes: the first groups and counts the initials, the second hands them out. Ann
// Lee, Al Long and Bob Ray have AL, AL and BR; LEE sorts before LONG, so the result is AL1, AL2
// and BR.
std::map<CString, CString> CTheDocument::MakeUniqueInitials(const CIdSet &subjectIds)
{
    std::map<CString, std::pair<CString, CString>> byOrder; // ordering key -> (subject, initials)
    std::map<CString, int> counts;
    for (const CString &id : subjectIds) {
        const CString first = GetItemFirstName(id);
        const CString last = GetItemLastName(id);
        // A subject with no name at all gets no entry in the result, so callers must expect
        // missing ids.
        if (first.IsEmpty() && last.IsEmpty())
            continue;
        CString initials = first.Left(1) + last.Left(1);
        initials.MakeUpper();
        CString upperLast = last;
        upperLast.MakeUpper();
        // The key sorts by initials, then upper-cased last name, then first name. The id at the
        // end keeps two subjects of the same name apart; without it emplace would drop the second
        // one.
        byOrder.emplace(initials + u'\t' + upperLast + first + id, std::make_pair(id, initials));
        ++counts[initials];
    }
    std::map<CString, CString> result;
    std::map<CString, int> numbers;
    for (const auto &[order, entry] : byOrder) {
        const auto &[id, initials] = entry;
        // This needs the finished counts, which is why it cannot be done in the first loop.
        // Initials that occur once stay without a number.
        if (counts[initials] == 1) {
            result[id] = initials;
        } else {
            CString numbered;
            // A new entry in `numbers` starts at 0 and is raised before use, so numbering begins
            // at 1 for each group.
            numbered.Format(CString(u"%s%d"), initials, ++numbers[initials]);
            result[id] = numbered;
        }
    }
    return result;
}
